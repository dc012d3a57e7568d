#pragma once
// The \uXXXX escapes of the answer rows: the connector writes every character outside
// ASCII as \u followed by four lower-case hexadecimal digits (two escapes, a surrogate
// pair, beyond U+FFFF); the desktop program turns the accented letters back.

#include <array>
#include <string>
#include <string_view>

namespace mivo::jsonescape
{

// The accented letters the program's escape decoding turns back, in its order.
inline constexpr std::array<char16_t, 49> kAccentedLetters = {
    0xE1, 0xE0, 0xE2, 0xE3, 0xE4, 0xC1, 0xC0, 0xC2, 0xC3, 0xC4, // a A
    0xE9, 0xE8, 0xEA, 0xEB, 0xC9, 0xC8, 0xCA, 0xCB, // e E
    0xED, 0xEC, 0xEE, 0xEF, 0xCD, 0xCC, 0xCE, 0xCF, // i I
    0xF3, 0xF2, 0xF4, 0xF5, 0xF6, 0xD3, 0xD2, 0xD4, 0xD5, 0xD6, // o O
    0xFA, 0xF9, 0xFB, 0xFC, 0xDA, 0xD9, 0xDC, // u U
    0xE7, 0xC7, 0xF1, 0xD1, 0xE5, 0xC5, // c C n N a-ring A-ring
};

inline constexpr char kHexDigits[] = "0123456789abcdef";

// Appends "\u" and four lower-case hexadecimal digits of one UTF-16 unit.
inline void appendUnitEscape(char16_t unit, std::string &out)
{
    const char escape[6] = { '\\', 'u', kHexDigits[(unit >> 12) & 15], kHexDigits[(unit >> 8) & 15],
        kHexDigits[(unit >> 4) & 15], kHexDigits[unit & 15] };
    out.append(escape, 6);
}

// Appends the escape of a code point: one unit, or a surrogate pair beyond U+FFFF.
inline void appendEscape(char32_t cp, std::string &out)
{
    if (cp < 0x10000) {
        appendUnitEscape(static_cast<char16_t>(cp), out);
        return;
    }
    cp -= 0x10000;
    appendUnitEscape(static_cast<char16_t>(0xD800 + (cp >> 10)), out);
    appendUnitEscape(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)), out);
}

// Reads "\uXXXX" (digits in either case) at the start of `text`; false when it is not one.
constexpr bool readUnitEscape(std::string_view text, char16_t &unit)
{
    if (text.size() < 6 || text[0] != '\\' || text[1] != 'u')
        return false;
    unsigned value = 0;
    for (std::size_t i = 2; i < 6; ++i) {
        const char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            return false;
        value = value * 16 + digit;
    }
    unit = static_cast<char16_t>(value);
    return true;
}

// Whether the program's escape decoding turns this letter back.
constexpr bool isAccentedLetter(char16_t unit)
{
    for (char16_t letter : kAccentedLetters)
        if (letter == unit)
            return true;
    return false;
}

} // namespace mivo::jsonescape
