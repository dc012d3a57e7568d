#pragma once
// Windows-1252, the code page of the statement bodies the desktop program posts. One
// table for both ends, so what the program sends is what the connector reads.
//
// The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for
// the C1 control characters of the same value, both ways (as Windows and browsers map
// them). A stored U+0081 read by the program and written back is then the same U+0081,
// where turning it into '?' on the way out would change stored data.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mivo::cp1252
{

// Code points of bytes 0x80..0x9F; every other byte is its own code point.
inline constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};

// What a character the code page cannot hold becomes.
inline constexpr char kReplacement = '?';

// The code point of one byte.
constexpr char32_t toUnicode(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? char32_t(kHigh[byte - 0x80]) : char32_t(byte);
}

// The byte of a code point, or false when the code page has none (the caller writes
// kReplacement; a surrogate pair is one character and so one replacement).
constexpr bool fromUnicode(char32_t cp, unsigned char &byte)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        byte = static_cast<unsigned char>(cp);
        return true;
    }
    for (unsigned i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    return false;
}

// One byte for one code point, kReplacement when there is none.
constexpr char encode(char32_t cp)
{
    unsigned char byte = 0;
    return fromUnicode(cp, byte) ? static_cast<char>(byte) : kReplacement;
}

// Appends Windows-1252 text as UTF-8 (every byte has a code point, so nothing is lost).
inline void appendAsUtf8(std::string_view in, std::string &out)
{
    out.reserve(out.size() + in.size() + in.size() / 8);
    for (unsigned char b : in) {
        if (b < 0x80) {
            out += static_cast<char>(b);
            continue;
        }
        const char32_t cp = toUnicode(b);
        if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
}

} // namespace mivo::cp1252
