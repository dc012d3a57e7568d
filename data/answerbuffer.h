#pragma once

#include <cstddef>

namespace mivo
{

// The raw bytes of one connector answer, with spare room at the end so the JSON parser
// can read it in place. Grows with realloc, which moves large blocks without copying.
class AnswerBuffer final
{
public:
    static constexpr std::size_t padding = 64; // at least SIMDJSON_PADDING

    AnswerBuffer() = default;
    explicit AnswerBuffer(const char *data, std::size_t size) { append(data, size); }
    ~AnswerBuffer();
    AnswerBuffer(AnswerBuffer &&other) noexcept;
    AnswerBuffer &operator=(AnswerBuffer &&other) noexcept;
    AnswerBuffer(const AnswerBuffer &) = delete;
    AnswerBuffer &operator=(const AnswerBuffer &) = delete;

    bool append(const char *data, std::size_t size); // false when out of memory
    void clear();
    void reserve(std::size_t size);

    const char *data() const { return m_data ? m_data : ""; }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; } // without the padding
    bool isEmpty() const { return m_size == 0; }

private:
    bool grow(std::size_t needed);

    char *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace mivo
