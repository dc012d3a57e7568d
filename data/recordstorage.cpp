/*
 * Keeps a record set's records column by column. Each field becomes a Str, Int or Dbl column
 * according to its kind, and numeric columns carry a bitmap with one filled bit per row. A text
 * cell holds a 64-bit reference into arena pages of UTF-8 bytes. Small texts share a current page;
 * pages start at 4 KiB and double up to 1 MiB, and each text over 64 KiB gets a page of its own.
 * Texts are written either by setText() or by beginText() then commitText(), with no other text
 * allocation in between, which lets a caller unescape straight into the arena. Pages are freed
 * only all at once, so a rewritten text leaves its old bytes in place until clearRows() or
 * destruction.
 */
#include "recordstorage.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace mivo::detail
{

Storage::Storage(const QList<FieldDef> &fields)
{
    m_cols.reserve(fields.size());
    for (const FieldDef &f : fields) {
        Column c;
        c.kind = f.kind;
        switch (f.kind) {
        case FieldKind::Text:
        case FieldKind::Memo:
            c.type = Type::Str;
            break;
        case FieldKind::Integer:
            c.type = Type::Int;
            break;
        // Float, Currency, Date, Time and DateTime all become doubles; the date and time kinds
        // hold day counts.
        default:
            c.type = Type::Dbl;
            break;
        }
        m_cols.push_back(std::move(c));
    }
}

Storage::~Storage()
{
    freePages();
}

void Storage::freePages()
{
    for (Page &p : m_pages)
        std::free(p.data);
    m_pages.clear();
    m_current = -1;
    // The next small page starts again at 4096 bytes.
    m_nextSize = 4096;
}

int Storage::appendRow()
{
    const int row = m_rows++;
    // A new 64-bit bitmap word is added at rows 0, 64, 128 and so on. The added bits start at 0,
    // so every new numeric cell reads as empty, just as a text ref of 0 does.
    const bool newWord = (row & 63) == 0;
    for (Column &c : m_cols) {
        switch (c.type) {
        case Type::Str:
            c.refs.push_back(0);
            break;
        case Type::Int:
            c.ints.push_back(0);
            break;
        case Type::Dbl:
            c.dbls.push_back(0);
            break;
        }
        if (c.type != Type::Str) {
            if (newWord)
                c.filled.push_back(0);
        }
    }
    return row;
}

void Storage::removeRow(int row)
{
    for (Column &c : m_cols) {
        switch (c.type) {
        case Type::Str:
            c.refs.erase(c.refs.begin() + row);
            // Text columns have no bitmap, so they skip the shift below.
            continue;
        case Type::Int:
            c.ints.erase(c.ints.begin() + row);
            break;
        case Type::Dbl:
            c.dbls.erase(c.dbls.begin() + row);
            break;
        }
        // shift the bitmap down by one from `row`
        for (int r = row; r < m_rows - 1; ++r) {
            // Each bit from `row` onward takes the value of the bit one row higher. Removing row 3
            // of 70 copies bit 4 to bit 3, and so on through bit 69 to bit 68.
            const bool bit = c.filled[(r + 1) >> 6] >> ((r + 1) & 63) & 1;
            if (bit)
                c.filled[r >> 6] |= std::uint64_t(1) << (r & 63);
            else
                c.filled[r >> 6] &= ~(std::uint64_t(1) << (r & 63));
        }
        // The old last row, m_rows - 1, is cleared. When it was alone in its word (index 64, 128,
        // and so on), the whole word is dropped.
        if (((m_rows - 1) & 63) == 0)
            c.filled.pop_back();
        else
            c.filled[(m_rows - 1) >> 6] &= ~(std::uint64_t(1) << ((m_rows - 1) & 63));
    }
    --m_rows;
}

void Storage::clearRows()
{
    for (Column &c : m_cols) {
        // Swapping with empty vectors releases their capacity, which clear() would keep.
        std::vector<std::uint64_t>().swap(c.refs);
        std::vector<qint32>().swap(c.ints);
        std::vector<double>().swap(c.dbls);
        std::vector<std::uint64_t>().swap(c.filled);
    }
    freePages();
    m_rows = 0;
}

void Storage::setNull(int row, int col)
{
    Column &c = m_cols[col];
    if (c.type == Type::Str)
        c.refs[row] = 0;
    else
        c.filled[row >> 6] &= ~(std::uint64_t(1) << (row & 63));
}

std::string_view Storage::text(int row, int col) const
{
    const std::uint64_t ref = m_cols[col].refs[row];
    if (ref == 0)
        return {};
    // The page number is in the top 24 bits, the byte offset in the next 20 and the length in the
    // low 20. A small page never exceeds 1 MiB and a small text never exceeds 64 KiB, so both
    // values fit. The all-ones length marks a big page, whose text is the whole page.
    const std::uint64_t page = ref >> 40;
    const std::uint64_t offset = (ref >> 20) & 0xFFFFF;
    const std::uint64_t len = ref & 0xFFFFF;
    const Page &p = m_pages[page];
    if (len == bigMark)
        return { p.data, p.size };
    return { p.data + offset, std::size_t(len) };
}

char *Storage::beginText(std::size_t maxBytes)
{
    if (maxBytes > bigText) {
        char *data = static_cast<char *>(std::malloc(maxBytes));
        if (!data)
            throw std::bad_alloc();
        m_pages.push_back({ data, std::uint32_t(maxBytes), 0 });
        m_pendingBig = true;
        m_pending = data;
        return data;
    }
    // A new page is started when the text will not fit in the rest of the current one; the unused
    // tail of that page stays unused.
    if (m_current < 0 || m_pages[m_current].used + maxBytes > m_pages[m_current].size) {
        std::uint32_t size = m_nextSize;
        if (m_nextSize < maxPage)
            m_nextSize *= 2;
        // The page is never smaller than the text: asking for 10000 bytes on the first page gives
        // a 10000-byte page, and the next page is planned at 8192.
        size = std::max<std::uint32_t>(size, std::uint32_t(maxBytes));
        char *data = static_cast<char *>(std::malloc(size));
        if (!data)
            throw std::bad_alloc();
        m_pages.push_back({ data, size, 0 });
        m_current = int(m_pages.size()) - 1;
    }
    Page &p = m_pages[m_current];
    m_pendingBig = false;
    m_pending = p.data + p.used;
    return m_pending;
}

void Storage::commitText(int row, int col, std::size_t bytes)
{
    std::uint64_t ref = 0;
    if (m_pendingBig) {
        // An empty big text gives its page back at once and leaves the cell empty.
        if (bytes == 0) {
            std::free(m_pages.back().data);
            m_pages.pop_back();
        } else {
            Page &p = m_pages.back();
            // The recorded size shrinks to the bytes written, so text() and bytesUsed() see only
            // those; the allocation itself keeps its size.
            p.size = p.used = std::uint32_t(bytes);
            ref = (std::uint64_t(m_pages.size() - 1) << 40) | bigMark;
        }
    } else if (bytes > 0) {
        Page &p = m_pages[m_current];
        const std::uint64_t offset = std::uint64_t(m_pending - p.data);
        p.used += std::uint32_t(bytes);
        ref = (std::uint64_t(m_current) << 40) | (offset << 20) | std::uint64_t(bytes);
    }
    m_pending = nullptr;
    m_pendingBig = false;
    // Committing 0 bytes stores ref 0, the empty cell, and takes no room.
    m_cols[col].refs[row] = ref;
}

void Storage::setText(int row, int col, std::string_view utf8)
{
    if (utf8.empty()) {
        m_cols[col].refs[row] = 0;
        return;
    }
    char *room = beginText(utf8.size());
    std::memcpy(room, utf8.data(), utf8.size());
    commitText(row, col, utf8.size());
}

void Storage::copyRow(const Storage &src, int srcRow, int dstRow)
{
    for (int col = 0; col < int(m_cols.size()); ++col) {
        const Column &s = src.m_cols[col];
        // Texts are copied into this storage's own pages, so the source's pages are not referenced
        // afterwards.
        if (s.type == Type::Str) {
            setText(dstRow, col, src.text(srcRow, col));
            continue;
        }
        if (src.isNull(srcRow, col)) {
            setNull(dstRow, col);
        } else if (s.type == Type::Int) {
            setInteger(dstRow, col, s.ints[srcRow]);
        } else {
            setNumber(dstRow, col, s.dbls[srcRow]);
        }
    }
}

std::size_t Storage::bytesUsed() const
{
    std::size_t total = 0;
    for (const Page &p : m_pages)
        total += p.size;
    // Vectors are counted by capacity, not size, at their element widths.
    for (const Column &c : m_cols)
        total += c.refs.capacity() * 8 + c.ints.capacity() * 4 + c.dbls.capacity() * 8
            + c.filled.capacity() * 8;
    return total;
}

} // namespace mivo::detail
