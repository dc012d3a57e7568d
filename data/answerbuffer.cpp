/*
 * Owns one malloc'd block that holds the answer bytes plus padding bytes kept zero past the end;
 * append and reserve enlarge it through grow, and a move hands the block over and leaves the
 * source empty.
 */
#include "answerbuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace mivo
{

AnswerBuffer::~AnswerBuffer()
{
    std::free(m_data);
}

AnswerBuffer::AnswerBuffer(AnswerBuffer &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_capacity(std::exchange(other.m_capacity, 0))
{
}

AnswerBuffer &AnswerBuffer::operator=(AnswerBuffer &&other) noexcept
{
    if (this != &other) {
        std::free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

bool AnswerBuffer::grow(std::size_t needed)
{
    if (m_data && needed <= m_capacity)
        return true;
    // Growth adds half the current capacity, with a floor of 4096, so one byte more than a full
    // 4096 block gives 6144; padding is allocated beyond the capacity.
    std::size_t capacity = std::max<std::size_t>(needed, m_capacity + m_capacity / 2);
    capacity = std::max<std::size_t>(capacity, 4096);
    // realloc moves big blocks by remapping pages instead of copying them
    char *data = static_cast<char *>(std::realloc(m_data, capacity + padding));
    // On failure realloc leaves the old block in place, so the buffer keeps its contents.
    if (!data)
        return false;
    m_data = data;
    m_capacity = capacity;
    return true;
}

bool AnswerBuffer::append(const char *data, std::size_t size)
{
    if (!grow(m_size + size))
        return false;
    if (size > 0)
        std::memcpy(m_data + m_size, data, size);
    m_size += size;
    std::memset(m_data + m_size, 0, padding);
    return true;
}

void AnswerBuffer::reserve(std::size_t size)
{
    grow(size);
    if (m_data)
        std::memset(m_data + m_size, 0, padding);
}

void AnswerBuffer::clear()
{
    std::free(m_data);
    m_data = nullptr;
    m_size = m_capacity = 0;
}

} // namespace mivo
