/*
 * Splits a multipart/form-data request body into parts without copying their contents.
 * multipartBoundary takes the boundary out of a Content-Type value, and parseMultipart walks the
 * body from delimiter to delimiter, reads each part's header block and leaves `content` as a view
 * into the body. Params is a small cursor over semicolon-separated parameter lists and is used by
 * both; head() has to be called before next(). Because parts point into the body, the body must
 * outlive the vector the caller passes in. Header names, parameter keys and media types are
 * compared without regard to ASCII case.
 */
#include "multipart.h"

namespace mivo::connector
{

namespace
{

// The longest header block one part may have, in bytes. A longer block fails with "part headers
// not terminated", the same as a block with no end.
constexpr std::size_t kMaxHeaderBlock = 8192;

// Lowers ASCII letters only; every other byte, including those above 0x7F, passes unchanged.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Strings of unequal length fail at once, before any character is compared.
bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// Only spaces and tabs are removed. A stray CR or LF stays in place and makes the value differ.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Walks "type; k=v; k2="quoted value"" parameter lists.
class Params final
{
public:
    explicit Params(std::string_view s)
        : rest_(s)
    {
    }

    // The leading value before the first ';'.
    std::string_view head()
    {
        // The head is everything up to the first ';'. Example: "multipart/form-data; boundary=x"
        // gives "multipart/form-data" and leaves " boundary=x" for next(). With no ';' the whole
        // rest is the head, and next() then finds nothing.
        auto semi = rest_.find(';');
        auto h = trim(rest_.substr(0, semi));
        rest_ = semi == std::string_view::npos ? std::string_view() : rest_.substr(semi + 1);
        return h;
    }

    // Next key and (unquoted) value; false at the end or on a malformed list.
    bool next(std::string_view &key, std::string &value, bool &bad)
    {
        rest_ = trim(rest_);
        if (rest_.empty())
            return false;
        // A parameter without '=' marks the list as bad, so callers refuse the header instead of
        // skipping that parameter.
        auto eq = rest_.find('=');
        if (eq == std::string_view::npos) {
            bad = true;
            return false;
        }
        key = trim(rest_.substr(0, eq));
        rest_ = trim(rest_.substr(eq + 1));
        value.clear();
        if (!rest_.empty() && rest_.front() == '"') {
            std::size_t i = 1;
            // Browsers and libcurl write '"' as %22 and leave '\\' alone, so a backslash
            // is taken literally (a name holding one is then refused, not altered).
            for (; i < rest_.size() && rest_[i] != '"'; ++i)
                value += rest_[i];
            // There is no closing quote before the end, so the value is unterminated.
            if (i >= rest_.size()) {
                bad = true;
                return false;
            }
            rest_ = trim(rest_.substr(i + 1));
            // After the closing quote only ';' or the end may follow. Input such as name="a"b is
            // refused.
            if (!rest_.empty() && rest_.front() != ';') {
                bad = true;
                return false;
            }
        } else {
            // An unquoted value runs to the next ';'. rest_ keeps that ';' so the shared step
            // below drops it for both kinds of value.
            auto semi = rest_.find(';');
            value = trim(rest_.substr(0, semi));
            rest_ = semi == std::string_view::npos ? std::string_view() : rest_.substr(semi);
        }
        if (!rest_.empty())
            rest_.remove_prefix(1); // the ';'
        return true;
    }

private:
    std::string_view rest_;
};

// Reads the CRLF-separated "Name: value" lines of one part and ignores every header except
// Content-Disposition and Content-Type. A repeated name or filename parameter overwrites the
// earlier one. An empty block, as for a part without headers, succeeds and leaves the part at its
// defaults.
bool parseHeaders(std::string_view block, MultipartPart &part, std::string &error)
{
    while (!block.empty()) {
        auto eol = block.find("\r\n");
        auto line = block.substr(0, eol);
        block = eol == std::string_view::npos ? std::string_view() : block.substr(eol + 2);
        auto colon = line.find(':');
        // A line with no colon, or with an empty name, fails the whole body.
        if (colon == std::string_view::npos || colon == 0) {
            error = "malformed part header";
            return false;
        }
        auto name = line.substr(0, colon);
        auto value = trim(line.substr(colon + 1));
        if (iequals(name, "Content-Disposition")) {
            Params p(value);
            if (!iequals(p.head(), "form-data")) {
                error = "part is not form-data";
                return false;
            }
            std::string_view key;
            std::string v;
            bool bad = false;
            while (p.next(key, v, bad)) {
                if (iequals(key, "name"))
                    part.name = v;
                else if (iequals(key, "filename")) {
                    part.filename = v;
                    part.hasFilename = true;
                }
            }
            // `bad` is checked only after the loop, because next() returns false both at a normal
            // end and on an error.
            if (bad) {
                error = "malformed Content-Disposition";
                return false;
            }
        } else if (iequals(name, "Content-Type")) {
            part.contentType = value;
        }
    }
    return true;
}

} // namespace

// The last boundary parameter wins. The boundary must be non-empty and at most 70 characters long.
// Any malformed parameter fails the call, even when a boundary was found.
bool multipartBoundary(std::string_view contentType, std::string &boundary)
{
    Params p(contentType);
    if (!iequals(p.head(), "multipart/form-data"))
        return false;
    std::string_view key;
    std::string v;
    bool bad = false;
    boundary.clear();
    while (p.next(key, v, bad))
        if (iequals(key, "boundary"))
            boundary = v;
    return !bad && !boundary.empty() && boundary.size() <= 70;
}

bool parseMultipart(std::string_view body, std::string_view boundary,
    std::vector<MultipartPart> &parts, std::string &error, std::size_t maxParts)
{
    parts.clear();
    if (boundary.empty()) {
        error = "empty boundary";
        return false;
    }
    // Each delimiter after the first is CRLF, "--" and the boundary. The CRLF counts as part of
    // the delimiter, so it never ends up in the content of the part before it.
    std::string delimiter = "\r\n--";
    delimiter += boundary;

    // The first delimiter may open the body directly, without the CRLF before it.
    std::size_t pos;
    // Example: boundary "xyz" gives the 7-byte delimiter "\r\n--xyz". A body that starts with
    // "--xyz" sets pos to 5, just past it. Any other body is searched for the first full
    // delimiter, which skips a preamble.
    if (body.substr(0, delimiter.size() - 2) == std::string_view(delimiter).substr(2)) {
        pos = delimiter.size() - 2;
    } else {
        auto at = body.find(delimiter);
        if (at == std::string_view::npos) {
            error = "no boundary in body";
            return false;
        }
        pos = at + delimiter.size();
    }

    while (true) {
        // After a delimiter: "--" closes the body, else optional blanks and CRLF.
        if (body.substr(pos, 2) == "--")
            return true;
        // Spaces and tabs after a delimiter are allowed before its CRLF.
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t'))
            ++pos;
        if (body.substr(pos, 2) != "\r\n") {
            error = "malformed boundary line";
            return false;
        }
        pos += 2;
        // This is checked only when another part is about to begin. Exactly maxParts parts
        // followed by the closing "--" still pass.
        if (parts.size() == maxParts) {
            error = "too many parts";
            return false;
        }

        MultipartPart part;
        std::string_view headers;
        // A CRLF straight after the boundary line means the header block is empty.
        if (body.substr(pos, 2) == "\r\n") {
            pos += 2; // a part without headers
        } else {
            auto end = body.find("\r\n\r\n", pos);
            // end - pos is the number of header bytes before the blank line.
            if (end == std::string_view::npos || end - pos > kMaxHeaderBlock) {
                error = "part headers not terminated";
                return false;
            }
            headers = body.substr(pos, end - pos);
            pos = end + 4;
        }
        if (!parseHeaders(headers, part, error))
            return false;

        // Content runs up to the next delimiter. A body without one stops in the middle of a part.
        // After the last part, the check at the top of the loop finds the closing "--".
        auto next = body.find(delimiter, pos);
        if (next == std::string_view::npos) {
            error = "body truncated";
            return false;
        }
        part.content = body.substr(pos, next - pos);
        parts.push_back(std::move(part));
        pos = next + delimiter.size();
    }
}

} // namespace mivo::connector
