#pragma once

#include "recordset.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace mivo::detail
{

// Column-wise records of one record set: texts as UTF-8 in paged arenas (8 bytes per
// cell), integers and day counts in typed arrays with a bitmap of filled cells.
// An empty text is an empty field.
class Storage final
{
public:
    explicit Storage(const QList<FieldDef> &fields);
    ~Storage();
    Storage(const Storage &) = delete;
    Storage &operator=(const Storage &) = delete;

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_cols.size()); }
    FieldKind kind(int col) const { return m_cols[col].kind; }

    int appendRow(); // every cell empty
    void removeRow(int row);
    void clearRows();
    void copyRow(const Storage &src, int srcRow, int dstRow); // same field list

    bool isNull(int row, int col) const
    {
        const Column &c = m_cols[col];
        if (c.type == Type::Str)
            return c.refs[row] == 0;
        return !(c.filled[row >> 6] >> (row & 63) & 1);
    }
    void setNull(int row, int col);

    std::string_view text(int row, int col) const;
    void setText(int row, int col, std::string_view utf8); // caller cuts; "" = empty

    // Writing a text in place: room for up to maxBytes, then commit the bytes used
    // (which must start at the returned pointer).
    char *beginText(std::size_t maxBytes);
    void commitText(int row, int col, std::size_t bytes);

    qint32 integer(int row, int col) const { return m_cols[col].ints[row]; }
    double number(int row, int col) const { return m_cols[col].dbls[row]; }
    void setInteger(int row, int col, qint32 v)
    {
        Column &c = m_cols[col];
        c.ints[row] = v;
        c.filled[row >> 6] |= std::uint64_t(1) << (row & 63);
    }
    void setNumber(int row, int col, double v)
    {
        Column &c = m_cols[col];
        c.dbls[row] = v;
        c.filled[row >> 6] |= std::uint64_t(1) << (row & 63);
    }

    std::size_t bytesUsed() const; // for the benchmark

private:
    enum class Type { Str, Int, Dbl };
    struct Column {
        FieldKind kind;
        Type type;
        std::vector<std::uint64_t> refs; // Str: page:24 | offset:20 | length:20; 0 = empty
        std::vector<qint32> ints; // Int
        std::vector<double> dbls; // Dbl
        std::vector<std::uint64_t> filled; // Int, Dbl: bit per row
    };
    struct Page {
        char *data;
        std::uint32_t size;
        std::uint32_t used;
    };

    static constexpr std::uint32_t maxPage = 1u << 20;
    static constexpr std::uint32_t bigText = 1u << 16; // longer texts get a page each
    static constexpr std::uint64_t bigMark = (1u << 20) - 1;

    void freePages();

    std::vector<Column> m_cols;
    std::vector<Page> m_pages;
    int m_current = -1; // the page small texts go to
    std::uint32_t m_nextSize = 4096;
    char *m_pending = nullptr; // beginText's room
    bool m_pendingBig = false;
    int m_rows = 0;
};

// The number of bytes of the first `maxChars` characters of a UTF-8 text.
inline std::size_t utf8Cut(const char *p, std::size_t len, int maxChars)
{
    if (maxChars <= 0 || len <= std::size_t(maxChars))
        return len;
    int chars = 0;
    for (std::size_t i = 0; i < len; ++i) {
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) {
            if (chars == maxChars)
                return i;
            ++chars;
        }
    }
    return len;
}

} // namespace mivo::detail
