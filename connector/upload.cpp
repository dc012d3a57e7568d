/*
 * Checks a multipart picture upload rule by rule and stores the picture, turning the first rule
 * broken into a status and a JSON error body: 400 for a bad form, a missing image part or a bad
 * name, 413 for an oversize picture, 500 when storing fails.
 */
#include "upload.h"

#include "pictures.h"
#include "text.h"

namespace mivo::connector
{

UploadAnswer acceptUpload(std::string_view contentType, std::string_view body,
    std::size_t maxImageBytes, PictureStore &pictures, std::vector<MultipartPart> &parts)
{
    UploadAnswer answer;
    std::string boundary;
    std::string error;
    const MultipartPart *image = nullptr;
    parts.clear();
    if (!multipartBoundary(contentType, boundary)) {
        answer.status = 400;
        error = "expected multipart/form-data with a boundary";
    } else if (!parseMultipart(body, boundary, parts, error)) {
        answer.status = 400;
    } else {
        // Only the first part named image that carries a filename counts; image points into parts,
        // so parts must not change until the answer body is built.
        for (auto &p : parts)
            if (p.name == "image" && p.hasFilename) {
                image = &p;
                break;
            }
        if (!image) {
            answer.status = 400;
            error = "no file part named image";
        } else if (!validPictureName(image->filename)) {
            answer.status = 400;
            error = "invalid picture name";
        } else if (image->content.size() > maxImageBytes) {
            answer.status = 413;
            error = "picture too large";
        } else if (!pictures.store(image->filename, image->content, error)) {
            answer.status = 500;
        } else {
            answer.status = 200;
        }
    }
    // The name passed validPictureName and the errors are our own ASCII texts.
    if (answer.status == 200)
        answer.body = R"({"status":"OK","name":")" + image->filename + R"(","bytes":)"
            + std::to_string(image->content.size()) + "}";
    else
        answer.body = R"({"error":")" + error + R"("})";
    // Clearing after the body is built drops the parsed content while the caller keeps the vector
    // for the next upload.
    parts.clear();
    return answer;
}

} // namespace mivo::connector
