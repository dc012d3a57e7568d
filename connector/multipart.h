#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mivo::connector
{

// One part of a multipart/form-data body. `content` points into the parsed body.
struct MultipartPart final {
    std::string name;
    std::string filename;
    bool hasFilename = false;
    std::string contentType;
    std::string_view content;
};

// The boundary parameter of a "multipart/form-data; boundary=..." content type.
// Returns false when the type is not multipart/form-data or the boundary is unusable.
bool multipartBoundary(std::string_view contentType, std::string &boundary);

// Splits a multipart body (RFC 2046 framing, RFC 7578 form-data parts). Returns false
// with a short reason for a malformed or truncated body, or more than maxParts parts.
bool parseMultipart(std::string_view body, std::string_view boundary,
    std::vector<MultipartPart> &parts, std::string &error, std::size_t maxParts = 16);

} // namespace mivo::connector
