/*
 * Small text routines for the connector's request handling: comparing a given secret with the
 * expected one in time that does not depend on where they differ, reading one percent-decoded
 * query parameter, cutting the query off a request target, and checking the characters of a
 * picture name.
 */
#include "text.h"

#include <cstdint>

namespace mivo::connector
{

namespace
{

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Replaces out with the decoded text: '+' becomes a space and '%' with two hex digits becomes that
// byte, so "a%2Fb" gives "a/b"; a '%' without two valid digits after it, as in "50%" or "%zz", is
// copied as it stands.
void percentDecode(std::string_view in, std::string &out)
{
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0
            && hexValue(in[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
}

} // namespace

bool sameSecret(std::string_view given, std::string_view expected)
{
    // Walk the expected secret in full whatever was given; only its length can leak.
    unsigned diff = given.size() != expected.size();
    const std::size_t n = given.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // When given is shorter its bytes repeat through i % n, so each expected byte is still
        // read once; an empty given compares zeros, and the length test above has already made
        // diff nonzero.
        unsigned char g = n ? static_cast<unsigned char>(given[i % n]) : 0;
        diff |= g ^ static_cast<unsigned char>(expected[i]);
    }
    volatile unsigned sink = diff;
    return sink == 0;
}

// Scans the pairs after the first '?' in order and takes the first whose key matches exactly; a
// key without '=' yields an empty value. For "/p?a=1&b=x%20y" and key "b", value becomes "x y".
bool queryValue(std::string_view target, std::string_view key, std::string &value)
{
    auto q = target.find('?');
    if (q == std::string_view::npos)
        return false;
    auto query = target.substr(q + 1);
    while (true) {
        auto amp = query.find('&');
        auto pair = query.substr(0, amp);
        auto eq = pair.find('=');
        auto k = pair.substr(0, eq);
        if (k == key) {
            percentDecode(
                eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), value);
            return true;
        }
        if (amp == std::string_view::npos)
            return false;
        query.remove_prefix(amp + 1);
    }
}

std::string_view targetPath(std::string_view target)
{
    return target.substr(0, target.find('?'));
}

bool validPictureName(std::string_view name)
{
    // A leading '.' is refused, which excludes "." and ".."; with no '/' or '\\' in the allowed
    // set below, a name cannot name another folder.
    if (name.empty() || name.size() > 128 || name.front() == '.')
        return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '-' || c == '_' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace mivo::connector
