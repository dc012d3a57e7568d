#pragma once

#include "multipart.h"

#include <string>
#include <string_view>
#include <vector>

namespace mivo::connector
{

class PictureStore;

// The answer to a picture upload: status and JSON body.
struct UploadAnswer final {
    unsigned status = 500;
    std::string body;
};

// The upload rules: a multipart/form-data body, a file part named "image", a valid
// picture name, at most maxImageBytes; then the picture is stored. `parts` is scratch
// space the caller keeps between uploads.
UploadAnswer acceptUpload(std::string_view contentType, std::string_view body,
    std::size_t maxImageBytes, PictureStore &pictures, std::vector<MultipartPart> &parts);

} // namespace mivo::connector
