#include "statementkind.h"

#include <array>
#include <cstddef>

namespace mivo::connector
{

namespace
{

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
        || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Moves `i` past blanks and comments; false on a comment the server would execute or one
// left open.
bool skipBlanksAndComments(std::string_view s, std::size_t &i)
{
    while (i < s.size()) {
        const char c = s[i];
        if (isBlank(c)) {
            ++i;
        } else if (c == '#'
            || (c == '-' && i + 1 < s.size() && s[i + 1] == '-'
                && (i + 2 == s.size() || static_cast<unsigned char>(s[i + 2]) <= ' '))) {
            const auto nl = s.find('\n', i);
            i = nl == std::string_view::npos ? s.size() : nl + 1;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const auto rest = s.substr(i + 2);
            if (rest.starts_with('!') || rest.starts_with("M!") || rest.starts_with("m!"))
                return false; // code to the server, not a comment
            const auto end = s.find("*/", i + 2);
            if (end == std::string_view::npos)
                return false;
            i = end + 2;
        } else {
            return true;
        }
    }
    return true;
}

bool containsNoCase(std::string_view text, std::string_view word)
{
    if (word.size() > text.size())
        return false;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < word.size() && lower(text[i + k]) == word[k])
            ++k;
        if (k == word.size())
            return true;
    }
    return false;
}

} // namespace

StatementCheck checkStatement(std::string_view sql)
{
    std::size_t i = 0;
    if (!skipBlanksAndComments(sql, i))
        return StatementCheck::RefusedKind;
    std::size_t end = i;
    while (end < sql.size() && isWordChar(sql[end]) && end - i < 8)
        ++end;
    if (end < sql.size() && isWordChar(sql[end]))
        return StatementCheck::RefusedKind; // longer than any accepted keyword
    char word[8] {};
    for (std::size_t k = i; k < end; ++k)
        word[k - i] = lower(sql[k]);
    const std::string_view keyword(word, end - i);
    static constexpr std::array<std::string_view, 4> kAccepted { "select", "insert", "update",
        "delete" };
    bool accepted = false;
    for (auto k : kAccepted)
        accepted = accepted || keyword == k;
    if (!accepted)
        return StatementCheck::RefusedKind;
    if (containsNoCase(sql, "information_schema") || containsNoCase(sql, "performance_schema"))
        return StatementCheck::RefusedCatalog;
    return StatementCheck::Accepted;
}

bool mayLeaveSessionState(std::string_view sql)
{
    return sql.find('@') != std::string_view::npos || containsNoCase(sql, "lock");
}

std::string_view refusalMessage(StatementCheck check)
{
    switch (check) {
    case StatementCheck::Accepted:
        return {};
    case StatementCheck::RefusedKind:
        return "statement refused: only SELECT, INSERT, UPDATE and DELETE are accepted";
    case StatementCheck::RefusedCatalog:
        return "statement refused: the server catalogues are not available";
    }
    return {};
}

} // namespace mivo::connector
