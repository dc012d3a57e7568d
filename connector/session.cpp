/*
 * Drives one HTTP/1.x connection through handlers on its socket's executor. readHeader leads to
 * onHeader, which picks the route and body limit and checks the token; then readBody,
 * dispatchRequest, and either respond or a streamed answer; finished loops back to readHeader or
 * closes. Statements run as a coroutine on the lane and stream their answer through sendPart and
 * sendLast into a queue of pieces that writeNext sends one at a time. Uploads go to the worker
 * pool, whose thread posts its answer back to the executor. Each pending handler holds
 * shared_from_this, which keeps the session alive.
 */
#include "session.h"

#include "health.h"
#include "lane.h"
#include "log.h"
#include "pictures.h"
#include "text.h"
#include "tokenguard.h"
#include "upload.h"

#include <mivo/cp1252.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <cstdio>

namespace mivo::connector
{

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace
{

// Header block larger than this gives 431.
constexpr std::size_t kHeaderLimit = 16 * 1024;
// Routes without a body of their own (pictures, health, unknown paths) take almost none,
// so idle unauthenticated connections cannot park memory in the service.
constexpr std::size_t kSmallBodyLimit = 1024;
// Added to maxImageBytes for an upload's body limit, leaving room for boundary lines and part
// headers.
constexpr std::size_t kMultipartSlack = 64 * 1024;
// Upper bound on the bytes read and dropped while lingering before the socket is closed anyway.
constexpr std::size_t kLingerBytes = 64u << 20;
// A request buffer grown by a large request is given back before the next one.
constexpr std::size_t kKeptBufferBytes = 64 * 1024;
// /healthz answers 503 when the database has not answered in this time.
constexpr auto kHealthDeadline = std::chrono::milliseconds(1800);

constexpr std::string_view kUnauthorized = R"({"error":"unauthorized"})";
constexpr std::string_view kTooManyTokens = R"({"error":"too many wrong tokens, try later"})";
constexpr std::string_view kNotFound = R"({"error":"not found"})";
constexpr std::string_view kBadMethod = R"({"error":"method not allowed"})";
constexpr std::string_view kTooLarge = R"({"error":"request too large"})";
constexpr std::string_view kHeadersTooLarge = R"({"error":"request headers too large"})";
constexpr std::string_view kBadRequest = R"({"error":"bad request"})";
constexpr std::string_view kBusy = R"({"error":"busy, try again"})";
constexpr std::string_view kHealthy = R"({"status":"ok"})";
constexpr std::string_view kUnhealthy = R"({"status":"database unavailable"})";
constexpr std::string_view kJson = "application/json";

// Reason phrases for the status lines written by formatHead; any code not listed gets "Unknown".
const char *reason(unsigned status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Unknown";
    }
}

bool isHttpParseError(beast::error_code ec)
{
    // All beast HTTP parser errors share one category, taken here from bad_chunk. end_of_stream
    // and partial_message are left out because they mean the peer stopped sending, not that it
    // sent bad syntax.
    return ec.category() == http::make_error_code(http::error::bad_chunk).category()
        && ec != http::error::end_of_stream && ec != http::error::partial_message;
}

} // namespace

Session::Session(Server &server, Lane &lane, tcp::socket socket)
    : m_server(server)
    , m_lane(lane)
    , m_config(server.config())
    , m_stream(std::move(socket))
    , m_timer(m_stream.get_executor())
    , m_drained(m_stream.get_executor())
{
    beast::error_code ec;
    // remote_endpoint fails when the peer is already gone; m_address then stays empty.
    auto peer = m_stream.socket().remote_endpoint(ec);
    if (!ec)
        m_address = peer.address().to_string();
}

Session::~Session()
{
    // Only a session that reached start is in the registry.
    if (m_enrolled)
        m_server.leave(m_registryPos);
}

void Session::start()
{
    // enroll needs shared_from_this, so it cannot run in the constructor. start must therefore be
    // called on a session already owned by a shared_ptr.
    m_registryPos = m_server.enroll(shared_from_this());
    m_enrolled = true;
    net::dispatch(m_stream.get_executor(), [self = shared_from_this()] { self->readHeader(); });
}

void Session::shutdown()
{
    m_stopping = true;
    // Only a session waiting for a new request is closed here. A busy one finishes its answer;
    // respond and writeNext see m_stopping and end the connection afterwards.
    if (m_idle) {
        beast::error_code ec;
        m_stream.socket().close(ec);
    }
}

// ---- reading a request (strand) ----

void Session::readHeader()
{
    if (m_stopping || m_server.stopping()) {
        m_stopping = true;
        return closeNow();
    }
    // A fresh parser per request, because a beast parser handles a single message.
    m_parser.emplace();
    m_method = http::verb::unknown;
    m_headSent = false;
    m_parser->header_limit(kHeaderLimit);
    // The route decides the body limit once the header is in.
    m_parser->body_limit(boost::none);
    m_idle = true;
    // The read timeout also bounds how long an idle keep-alive connection may wait for its next
    // request.
    m_stream.expires_after(std::chrono::seconds(m_config.readTimeoutS));
    http::async_read_header(m_stream, m_buffer, *m_parser,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
}

void Session::onHeader(beast::error_code ec)
{
    m_idle = false;
    if (ec) {
        if (ec == http::error::body_limit) {
            m_started = Clock::now();
            logPath("-");
            // These errors arrive before any body was read, so the answer sets `close` and the
            // connection lingers before it ends.
            return respond(413, kJson, kTooLarge, true);
        }
        if (ec == http::error::header_limit) {
            m_started = Clock::now();
            logPath("-");
            return respond(431, kJson, kHeadersTooLarge, true);
        }
        // The peer closed, reset or timed out with no request under way, so there is nothing to
        // answer.
        if (ec == http::error::end_of_stream || ec == net::error::operation_aborted
            || ec == beast::error::timeout || ec == net::error::eof
            || ec == net::error::connection_reset) {
            return closeNow();
        }
        m_started = Clock::now();
        logPath("-");
        return respond(400, kJson, kBadRequest, true);
    }
    m_started = Clock::now();
    auto &req = m_parser->get();
    const std::string_view target(req.target().data(), req.target().size());
    const std::string_view path = targetPath(target);
    logPath(path);
    m_method = req.method();
    m_keepAlive = req.keep_alive();
    // HTTP/1.0 changes how answers are framed and whether keep-alive must be stated.
    m_http10 = req.version() < 11;

    std::size_t limit = kSmallBodyLimit;
    bool needsToken = false;
    m_route = Route::NotFound;
    bool methodOk = true;
    // Only the statement and upload routes need a token and get a large body limit; pictures and
    // health keep kSmallBodyLimit.
    if (path == "/v1/desktop") {
        m_route = Route::Statement;
        methodOk = m_method == http::verb::post;
        needsToken = true;
        limit = m_config.maxBodyBytes;
    } else if (path == "/v1/desktop/image") {
        m_route = Route::Upload;
        methodOk = m_method == http::verb::post;
        needsToken = true;
        limit = m_config.maxImageBytes + kMultipartSlack;
    } else if (path.substr(0, 5) == "/pic/") {
        m_route = Route::Picture;
        methodOk = m_method == http::verb::get;
    } else if (path == "/healthz") {
        m_route = Route::Health;
        methodOk = m_method == http::verb::get;
    }
    // Unknown paths fall through to 404 whatever the method; only known routes check it.
    if (m_route != Route::NotFound && !methodOk)
        return respond(405, kJson, kBadMethod, true);
    // Refused before the body is read: nothing of the request is looked at.
    if (needsToken && !tokenAccepted(target))
        return;
    // A declared Content-Length over the limit is refused at once. A chunked body is caught later
    // by the parser's body_limit.
    auto length = m_parser->content_length();
    if (length && *length > limit)
        return respond(413, kJson, kTooLarge, true);
    m_parser->body_limit(limit);

    auto expect = req[http::field::expect];
    // The 100 Continue line goes out only after the route, token and length checks have passed,
    // and only while body bytes are still to come.
    if (!m_parser->is_done() && beast::iequals(expect, "100-continue")) {
        static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        return net::async_write(m_stream, net::buffer(kContinue.data(), kContinue.size()),
            [self = shared_from_this()](beast::error_code e, std::size_t) {
                if (e)
                    return self->closeNow();
                self->readBody();
            });
    }
    readBody();
}

// False after answering 401 or 429.
bool Session::tokenAccepted(std::string_view target)
{
    TokenGuard &guard = m_server.tokenGuard();
    const auto now = Clock::now();
    // The guard is asked first, so an address over its failure count gets 429 even with the right
    // token.
    if (!guard.allowed(m_address, now)) {
        respond(429, kJson, kTooManyTokens, true);
        return false;
    }
    // The token is taken from the target's query string and compared with the token currently in
    // force.
    if (queryValue(target, "token", m_token) && sameSecret(m_token, *m_server.token()))
        return true;
    const auto failure = guard.failed(m_address, now);
    if (failure.firstThisMinute) {
        // One line per address and minute, however many tries come.
        char line[160];
        const int n = std::snprintf(line, sizeof line,
            "wrong or missing token from %s (more in this minute are not logged)\n",
            m_address.c_str());
        if (n > 0)
            Log::instance().write(
                std::string_view(line, std::min(std::size_t(n), sizeof line - 1)));
    }
    respond(401, kJson, kUnauthorized, true);
    return false;
}

void Session::readBody()
{
    // A request with no body is already complete after its header, so no further read is needed.
    if (m_parser->is_done())
        return dispatchRequest();
    m_stream.expires_after(std::chrono::seconds(m_config.readTimeoutS));
    http::async_read(m_stream, m_buffer, *m_parser,
        [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec == http::error::body_limit)
                return self->respond(413, kJson, kTooLarge, true);
            if (isHttpParseError(ec)) // a bad chunk size and the like
                return self->respond(400, kJson, kBadRequest, true);
            if (ec)
                return self->closeNow();
            self->dispatchRequest();
        });
}

void Session::dispatchRequest()
{
    switch (m_route) {
    case Route::Statement:
        // No stream timeout while the statement runs; writeNext sets the write timeout again once
        // an answer goes out.
        m_stream.expires_never(); // the statement time limit bounds the wait
        net::co_spawn(m_stream.get_executor(), runStatement(shared_from_this()), net::detached);
        return;
    case Route::Upload:
        m_stream.expires_never();
        // The session itself is the Task, and a pool thread calls its runOnWorker. When the queue
        // is full the answer is 503 and the connection stays open, since the body has been read.
        if (!m_server.pool().submit(shared_from_this()))
            return respond(503, kJson, kBusy, false);
        return;
    case Route::Health:
        return checkHealth();
    case Route::Picture:
        return servePicture();
    case Route::NotFound:
        return respond(404, kJson, kNotFound, false);
    }
}

// ---- simple answers (strand) ----

std::size_t Session::formatHead(
    unsigned status, std::string_view type, std::size_t length, bool chunked, bool close)
{
    // Builds the status line and headers into m_head. A length of size_t(-1) means no
    // Content-Length is written, as for the unframed HTTP/1.0 stream that ends when the connection
    // closes.
    int n = std::snprintf(m_head.data(), m_head.size(), "HTTP/1.1 %u %s\r\nContent-Type: %.*s\r\n",
        status, reason(status), static_cast<int>(type.size()), type.data());
    std::size_t used = static_cast<std::size_t>(n);
    const auto add = [&](const char *text) {
        used += static_cast<std::size_t>(
            std::snprintf(m_head.data() + used, m_head.size() - used, "%s", text));
    };
    if (chunked)
        add("Transfer-Encoding: chunked\r\n");
    else if (length != std::size_t(-1))
        used += static_cast<std::size_t>(std::snprintf(
            m_head.data() + used, m_head.size() - used, "Content-Length: %zu\r\n", length));
    // nosniff goes on every answer except a 200 JSON one.
    if (status != 200 || type != kJson)
        add("X-Content-Type-Options: nosniff\r\n");
    if (status == 429)
        add("Retry-After: 60\r\n");
    if (close)
        add("Connection: close\r\n");
    else if (m_http10)
        add("Connection: keep-alive\r\n");
    add("\r\n");
    return used;
}

// Writes a whole answer. `close` marks a request whose body was not read: the
// connection ends after a short drain so the client still receives the answer.
void Session::respond(unsigned status, std::string_view type, std::string_view body, bool close)
{
    m_status = status;
    // The connection also ends when the client did not ask to keep it or a shutdown is under way.
    const bool end = close || !m_keepAlive || m_stopping || m_server.stopping();
    std::size_t headLen = formatHead(status, type, body.size(), false, end);
    std::array<net::const_buffer, 2> bufs { net::buffer(m_head.data(), headLen),
        net::buffer(body.data(), body.size()) };
    m_stream.expires_after(std::chrono::seconds(m_config.writeTimeoutS));
    net::async_write(
        m_stream, bufs, [self = shared_from_this(), end, close](beast::error_code ec, std::size_t) {
            self->finished(ec, end, close);
        });
}

// The answer is out (or failed): log, then read the next request or end.
void Session::finished(beast::error_code ec, bool end, bool linger)
{
    logLine(ec ? "write failed" : nullptr);
    m_parser.reset(); // frees a large body now rather than at the next request
    // The buffer is shrunk only when empty, so bytes of a pipelined next request are never
    // dropped.
    if (m_buffer.capacity() > kKeptBufferBytes && m_buffer.size() == 0)
        m_buffer.shrink_to_fit();
    if (ec)
        return closeNow();
    if (!end)
        return readHeader();
    // linger is set only when the request body was never read.
    if (linger)
        return startLinger();
    closeGracefully();
}

void Session::closeGracefully()
{
    beast::error_code ec;
    m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    m_stream.socket().close(ec);
}

void Session::closeNow()
{
    beast::error_code ec;
    m_stream.socket().close(ec);
}

// Reads and drops what the client still sends, so closing does not reset the
// connection before it has read our answer.
void Session::startLinger()
{
    beast::error_code ec;
    m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    m_lingerLeft = kLingerBytes;
    // Lingering waits at most 5 s, or less when readTimeoutS is shorter.
    m_stream.expires_after(std::chrono::seconds(std::min(m_config.readTimeoutS, 5u)));
    linger();
}

void Session::linger()
{
    // The buffer is cleared on each round, so dropped bytes never pile up.
    m_buffer.clear();
    m_stream.async_read_some(m_buffer.prepare(16 * 1024),
        [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            // Ends on an error, which includes the client closing, or once the next read would use
            // up kLingerBytes.
            if (ec || n >= self->m_lingerLeft)
                return self->closeNow();
            self->m_lingerLeft -= n;
            self->linger();
        });
}

// ---- pictures and health (strand) ----

void Session::servePicture()
{
    auto &req = m_parser->get();
    std::string_view target(req.target().data(), req.target().size());
    // substr(5) removes "/pic/". Checking the name is left to PictureStore, which returns -1 for a
    // bad one, so the client gets a 404.
    std::string_view name = targetPath(target).substr(5);
    const PictureStore::Served picture = m_server.pictures().openForServing(name);
    if (picture.fd < 0)
        return respond(404, kJson, kNotFound, false);

    m_fileResponse.emplace();
    beast::error_code ec;
    beast::file_posix file;
    // The response body takes the descriptor from here on.
    file.native_handle(picture.fd);
    m_fileResponse->body().reset(std::move(file), ec);
    if (ec) {
        m_fileResponse.reset();
        return respond(404, kJson, kNotFound, false);
    }
    m_status = 200;
    const bool end = !m_keepAlive || m_stopping || m_server.stopping();
    m_fileResponse->result(http::status::ok);
    m_fileResponse->version(11);
    m_fileResponse->set(
        http::field::content_type, beast::string_view(picture.type.data(), picture.type.size()));
    m_fileResponse->set("X-Content-Type-Options", "nosniff");
    m_fileResponse->keep_alive(!end);
    m_fileResponse->content_length(picture.size);
    m_stream.expires_after(std::chrono::seconds(m_config.writeTimeoutS));
    http::async_write(m_stream, *m_fileResponse,
        [self = shared_from_this(), end](beast::error_code e, std::size_t) {
            // The response is reset before finished, so the file is released before the next
            // request begins.
            self->m_fileResponse.reset();
            self->finished(e, end, false);
        });
}

void Session::checkHealth()
{
    // Whichever comes first answers: the health thread's result or the deadline.
    m_healthAnswered = false;
    m_stream.expires_never();
    m_timer.expires_after(kHealthDeadline);
    m_timer.async_wait([self = shared_from_this()](beast::error_code ec) {
        // ec is set when the check answered first and cancelled the timer. The flag covers a timer
        // that had already fired before the cancel.
        if (ec || self->m_healthAnswered)
            return;
        self->m_healthAnswered = true;
        self->respond(503, kJson, kUnhealthy, false);
    });
    m_server.health().check([self = shared_from_this()](bool ok) {
        // check's callback may run on another thread. Posting moves the answer onto the
        // connection's executor, where m_healthAnswered is read and written.
        net::post(self->m_stream.get_executor(), [self, ok] {
            if (self->m_healthAnswered)
                return;
            self->m_healthAnswered = true;
            self->m_timer.cancel();
            self->respond(ok ? 200 : 503, kJson, ok ? kHealthy : kUnhealthy, false);
        });
    });
}

// ---- statements: run, answered and written on the lane's thread ----

net::awaitable<void> Session::runStatement([[maybe_unused]] std::shared_ptr<Session> self)
{
    StatementRunner *runner = co_await m_lane.acquire();
    // No runner from the lane means 503, answered before any SQL is touched.
    if (!runner) {
        respond(503, kJson, kBusy, false);
        co_return;
    }
    Lane::Lease lease(m_lane, *runner);
    // Per-statement flags are reset here, because a keep-alive session runs several statements in
    // turn.
    m_streamed = false;
    m_answered = false;
    m_failed = false;
    m_lastQueued = false;
    // Whatever a statement throws (bad_alloc on a huge value, a bug) ends that request
    // with an error answer, never the service. The text is copied without allocating.
    std::array<char, 200> what {};
    bool threw = false;
    bool reset = false;
    try {
        runner->sql.clear();
        // The body is converted from CP1252 to UTF-8 into the runner's reused `sql` buffer.
        cp1252::appendAsUtf8(m_parser->get().body(), runner->sql);
        // While it runs, the runner sends the answer through sendPart and sendLast on this
        // session. Its result tells tidyUp whether to reset.
        reset = co_await runner->run(runner->sql, *this);
    } catch (const std::exception &e) {
        threw = true;
        std::snprintf(what.data(), what.size(), "%s", e.what());
    } catch (...) {
        threw = true;
        std::snprintf(what.data(), what.size(), "unknown exception");
    }
    if (threw) {
        // After an exception the runner's database connection is in an unknown state, so it is
        // dropped.
        runner->discardConnection();
        statementFailed(what.data());
        co_return;
    }
    try {
        co_await runner->tidyUp(reset);
    } catch (...) {
        runner->discardConnection(); // the answer is out; the next request starts afresh
    }
}

void Session::statementFailed(const char *what)
{
    char line[256];
    const int n = std::snprintf(line, sizeof line, "statement: request failed: %s\n", what);
    if (n > 0)
        Log::instance().write(std::string_view(line, std::min(std::size_t(n), sizeof line - 1)));
    if (m_answered)
        return; // the answer went out; the log has the failure
    if (m_streamed)
        return abort(); // pieces went out: only a cut transfer is honest
    m_answered = true;
    m_failed = true;
    // The client shows the message of the error object; the status says it was not the
    // statement that failed.
    m_jobBody = R"({"desktopStatus":"ERROR","message":"internal error: )";
    // Only printable ASCII other than '"' and '\' is kept, so the message cannot break out of the
    // JSON string.
    for (const char *p = what; *p; ++p)
        if (*p >= 0x20 && *p < 0x7F && *p != '"' && *p != '\\')
            m_jobBody += *p;
    m_jobBody += "\"}";
    // The body lives in the member m_jobBody, so it outlives the asynchronous write.
    respond(500, kJson, m_jobBody, false);
}

void Session::writeNext()
{
    if (m_pieces.empty() || m_failed) {
        m_writing = false;
        return;
    }
    std::string *piece = &m_pieces.front(); // stays put while more are added at the back
    // `last` means the final piece has been queued and is the only one left.
    const bool last = m_lastQueued && m_pieces.size() == 1;
    const bool end = last && (!m_keepAlive || m_stopping || m_server.stopping());
    // Nothing has been sent yet and this piece is the whole answer.
    if (!m_headSent && last) {
        // The whole answer in one piece: Content-Length, one write.
        m_status = 200;
        m_headSent = true;
        std::size_t headLen = formatHead(200, kJson, piece->size(), false, end);
        std::array<net::const_buffer, 2> bufs { net::buffer(m_head.data(), headLen),
            net::buffer(*piece) };
        m_stream.expires_after(std::chrono::seconds(m_config.writeTimeoutS));
        return net::async_write(
            m_stream, bufs, [self = shared_from_this(), end](beast::error_code ec, std::size_t) {
                self->m_pendingBytes = 0;
                self->m_pieces.clear();
                self->m_writing = false;
                self->m_failed = static_cast<bool>(ec);
                self->m_drained.cancel();
                self->finished(ec, end, false);
            });
    }
    // HTTP/1.0 has no chunks: the answer runs to the end of the connection.
    const bool framed = !m_http10;
    std::size_t headLen = 0;
    if (!m_headSent) {
        m_status = 200;
        m_headSent = true;
        headLen = formatHead(200, kJson, std::size_t(-1), framed, !framed);
    }
    // The chunk size is written in hex; a 300-byte piece gives "12c\r\n".
    int n = std::snprintf(m_chunkHead.data(), m_chunkHead.size(), "%zx\r\n", piece->size());
    // An empty piece gets no chunk header, since a chunk of size 0 would end the chunked body
    // early.
    const std::size_t chunkHeadLen = framed && !piece->empty() ? std::size_t(n) : 0;
    // Each chunk ends with CRLF. On the last piece the zero chunk "0\r\n\r\n" is added, which
    // closes the body.
    const std::string_view trailer = !framed ? ""
        : last                               ? (piece->empty() ? "0\r\n\r\n" : "\r\n0\r\n\r\n")
                                             : (piece->empty() ? "" : "\r\n");
    std::array<net::const_buffer, 4> bufs { net::buffer(m_head.data(), headLen),
        net::buffer(m_chunkHead.data(), chunkHeadLen), net::buffer(*piece),
        net::buffer(trailer.data(), trailer.size()) };
    m_stream.expires_after(std::chrono::seconds(m_config.writeTimeoutS));
    // An HTTP/1.0 answer has no framing, so the connection must close after its last piece.
    const bool endAfter = last && (end || m_http10);
    net::async_write(m_stream, bufs,
        [self = shared_from_this(), last, endAfter](beast::error_code ec, std::size_t) {
            bool more = false;
            if (ec) {
                self->m_failed = true;
                self->m_writing = false;
            } else {
                std::string done = std::move(self->m_pieces.front());
                self->m_pieces.pop_front();
                self->m_pendingBytes -= done.size();
                // Up to two written buffers are kept for reuse by queuePiece, unless they grew
                // beyond four times the piece size.
                if (self->m_spare.size() < 2
                    && done.capacity() <= 4 * StatementRunner::kPieceBytes) {
                    done.clear();
                    self->m_spare.push_back(std::move(done));
                }
                more = !self->m_pieces.empty();
                self->m_writing = more;
            }
            // Wakes a sendPart that waits for room; its wait then completes with
            // operation_aborted.
            self->m_drained.cancel();
            if (ec) {
                self->logLine("write failed");
                return self->closeNow();
            }
            if (last)
                return self->finished(ec, endAfter, false);
            if (more)
                self->writeNext();
        });
}

void Session::queuePiece(std::string &buf, bool last)
{
    // m_pendingBytes counts bytes queued but not yet written.
    m_pendingBytes += buf.size();
    m_pieces.push_back(std::move(buf));
    // buf comes back empty; a spare buffer's capacity goes back to the runner, which saves a new
    // allocation.
    buf = std::string();
    if (!m_spare.empty()) {
        buf.swap(m_spare.back());
        m_spare.pop_back();
    }
    m_lastQueued = last;
    // Only one write runs at a time. An ongoing chain picks up the new piece when its current
    // write completes.
    if (!m_writing) {
        m_writing = true;
        writeNext();
    }
}

net::awaitable<bool> Session::sendPart(std::string &buf)
{
    m_streamed = true;
    // The write time-out closes a client that stops reading; this wait only backs it up.
    while (!m_failed && !m_pieces.empty()
        && m_pendingBytes + buf.size() > m_config.answerBufferBytes) {
        m_drained.expires_after(
            std::chrono::seconds(m_config.writeTimeoutS) + std::chrono::seconds(1));
        // writeNext cancels this timer after each write, which ends the wait with an error and the
        // loop checks again. A timer that runs out without an error means no write finished within
        // writeTimeoutS plus 1 s, and the answer is given up.
        auto [ec] = co_await m_drained.async_wait(net::as_tuple(net::use_awaitable));
        if (!ec)
            m_failed = true;
    }
    if (m_failed) {
        buf.clear();
        co_return false;
    }
    queuePiece(buf, false);
    co_return true;
}

void Session::sendLast(std::string &buf)
{
    m_answered = true;
    if (m_failed) {
        buf.clear();
        logLine("client gone");
        // The client is gone, so the final piece is dropped and the connection is closed.
        return closeNow();
    }
    queuePiece(buf, true);
}

void Session::abort()
{
    m_answered = true;
    m_failed = true;
    // Closing cuts what is still being written: the client sees a failed transfer.
    logLine("answer not completed");
    // m_answered and m_failed are set first, so statementFailed and writeNext send nothing more.
    closeNow();
}

// ---- uploads (upload thread) ----

void Session::runOnWorker(Worker &worker)
{
    auto &req = m_parser->get();
    auto type = req[http::field::content_type];
    // Runs on an upload thread. Parsing uses the Worker's reused `parts` vector, and the file is
    // written through the Worker's store.
    UploadAnswer answer = acceptUpload(std::string_view(type.data(), type.size()), req.body(),
        m_config.maxImageBytes, worker.pictures, worker.parts);
    m_jobStatus = answer.status;
    m_jobBody = std::move(answer.body);
    // The answer is posted back to the connection's executor. Until then m_jobStatus and m_jobBody
    // hold it.
    net::post(m_stream.get_executor(), [self = shared_from_this()] {
        self->respond(self->m_jobStatus, kJson, self->m_jobBody, false);
    });
}

void Session::failedOnWorker(const char *) noexcept
{
    // Everything here can allocate and so can throw; the catch below keeps this function noexcept.
    try {
        m_jobStatus = 500;
        m_jobBody = R"({"error":"internal error"})";
        net::post(m_stream.get_executor(), [self = shared_from_this()] {
            self->respond(self->m_jobStatus, kJson, self->m_jobBody, false);
        });
    } catch (...) {
        // Out of memory even for this: close, the client sees a failed transfer.
        beast::error_code ec;
        m_stream.socket().close(ec);
    }
}

// ---- log ----

void Session::logPath(std::string_view path)
{
    // Paths longer than m_logPath are cut to fit it.
    m_logPathLen = std::min(path.size(), m_logPath.size());
    std::copy_n(path.data(), m_logPathLen, m_logPath.data());
}

void Session::logLine(const char *note)
{
    // Wrong tokens are logged once a minute per address by tokenAccepted.
    if (!m_config.logRequests || m_status == 401 || m_status == 429)
        return;
    // The time is measured from m_started, which is set when the request header arrived.
    auto ms = std::chrono::duration<double, std::milli>(Clock::now() - m_started).count();
    auto verb = http::to_string(m_method);
    char line[400];
    int n = std::snprintf(line, sizeof line, "%.*s %.*s %u %.1fms%s%s\n",
        static_cast<int>(verb.size()), verb.data(), static_cast<int>(m_logPathLen),
        m_logPath.data(), m_status, ms, note ? " " : "", note ? note : "");
    if (n > 0)
        Log::instance().write(
            std::string_view(line, std::min<std::size_t>(std::size_t(n), sizeof line - 1)));
}

} // namespace mivo::connector
