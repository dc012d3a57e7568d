// The connector's handling of one request up to the socket: Beast's parser with the
// service's limits, then what the routes do with it (path, token, statement text,
// upload rules into a scratch picture folder).
#include "fuzzdriver.h"
#include "pictures.h"
#include "statementkind.h"
#include "text.h"
#include "upload.h"

#include <mivo/cp1252.h>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace http = boost::beast::http;
using namespace mivo::connector;

namespace
{

// Kept outside the static initializer so that the atexit lambda, which captures nothing, can still
// name the folder it removes.
std::string g_scratchDir;

PictureStore &scratchPictures()
{
    // The folder is made once per process, on first use. mkdtemp rewrites the XXXXXX in place,
    // which is why the template is a writable array and not a literal pointer.
    static std::string dir = [] {
        char name[] = "/tmp/mivo-fuzz-request-XXXXXX";
        g_scratchDir = ::mkdtemp(name);
        std::atexit([] { std::filesystem::remove_all(g_scratchDir); });
        return g_scratchDir;
    }();
    // Built after dir, so the store is always given the folder that was just created. Every input
    // in the run shares this one store.
    static PictureStore store(dir);
    return store;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    http::request_parser<http::string_body> parser;
    // Headers over 16 KiB or bodies over 64 KiB make put fail with an error, and such inputs end
    // at the next check.
    parser.header_limit(16 * 1024);
    parser.body_limit(64 * 1024);
    boost::beast::error_code ec;
    // Eager parsing lets the single put read the body too, instead of stopping once the header is
    // done.
    parser.eager(true);
    parser.put(boost::asio::buffer(data, size), ec);
    // An input that stops mid-message is closed with put_eof. This either completes a body that
    // runs to end of file or turns the truncation into an error.
    if (!ec && !parser.is_done())
        parser.put_eof(ec);
    // Nothing past this point runs without a complete, error-free header.
    if (ec || !parser.is_header_done())
        return 0;
    auto &req = parser.get();
    const std::string_view target(req.target().data(), req.target().size());
    const std::string_view path = targetPath(target);
    std::string token;
    if (queryValue(target, "token", token))
        (void)sameSecret(token, "0123456789abcdef0123456789abcdef");
    // The picture route needs only the target, so it runs even when the body is incomplete.
    if (path.substr(0, 5) == "/pic/") {
        if (validPictureName(path.substr(5)) && path.substr(5).find('/') != std::string_view::npos)
            std::abort(); // a name with a slash would leave the folder
        std::size_t bytes = 0;
        const int fd = scratchPictures().open(path.substr(5), bytes);
        if (fd >= 0)
            ::close(fd);
    }
    // The two routes below read the body, so they need the whole message.
    if (!parser.is_done())
        return 0;
    if (path == "/v1/desktop") {
        std::string sql;
        // The body is taken as CP1252 bytes and converted to UTF-8 before the statement check, as
        // the service reads it.
        mivo::cp1252::appendAsUtf8(req.body(), sql);
        (void)checkStatement(sql);
    } else if (path == "/v1/desktop/image") {
        auto type = req[http::field::content_type];
        std::vector<MultipartPart> parts;
        const UploadAnswer answer = acceptUpload(
            std::string_view(type.data(), type.size()), req.body(), 4096, scratchPictures(), parts);
        // 200, 400, 413 and 500 are the only answers the upload may give. Any other status stops
        // the run.
        if (answer.status != 200 && answer.status != 400 && answer.status != 413
            && answer.status != 500)
            std::abort();
    }
    return 0;
}
