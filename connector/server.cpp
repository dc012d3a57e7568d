#include "server.h"

#include "pictures.h"
#include "pool.h"
#include "text.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <unistd.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <optional>
#include <vector>

namespace mivo::connector
{

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace
{

constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr std::size_t kSmallBodyLimit = 64 * 1024;
constexpr std::size_t kMultipartSlack = 64 * 1024;
constexpr std::size_t kLingerBytes = 64u << 20;

constexpr std::string_view kUnauthorized = R"({"error":"unauthorized"})";
constexpr std::string_view kNotFound = R"({"error":"not found"})";
constexpr std::string_view kBadMethod = R"({"error":"method not allowed"})";
constexpr std::string_view kTooLarge = R"({"error":"request too large"})";
constexpr std::string_view kHeadersTooLarge = R"({"error":"request headers too large"})";
constexpr std::string_view kBadRequest = R"({"error":"bad request"})";
constexpr std::string_view kBusy = R"({"error":"busy, try again"})";
constexpr std::string_view kHealthy = R"({"status":"ok"})";
constexpr std::string_view kUnhealthy = R"({"status":"database unavailable"})";
constexpr std::string_view kJson = "application/json";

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

enum class Route { Statement, Upload, Picture, Health, NotFound };

} // namespace

class Session final : public Task, public ResultSink, public std::enable_shared_from_this<Session>
{
public:
    Session(Server &server, tcp::socket socket)
        : server_(server)
        , config_(server.config())
        , stream_(std::move(socket))
    {
    }

    ~Session() override
    {
        if (enrolled_)
            server_.leave(registryPos_);
    }

    void start()
    {
        registryPos_ = server_.enroll(shared_from_this());
        enrolled_ = true;
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->readHeader(); });
    }

    beast::tcp_stream::executor_type executor() { return stream_.get_executor(); }

    // On the strand: the server is stopping.
    void shutdown()
    {
        stopping_ = true;
        if (idle_) {
            beast::error_code ec;
            stream_.socket().close(ec);
        }
    }

    void runOnWorker(Worker &worker) override;
    bool sendPart(std::string &buf) override;
    void sendLast(std::string &buf) override;
    void abort() override;

private:
    // ---- reading a request (strand) ----
    void readHeader()
    {
        if (stopping_ || server_.stopping()) {
            stopping_ = true;
            return closeNow();
        }
        parser_.emplace();
        method_ = http::verb::unknown;
        parser_->header_limit(kHeaderLimit);
        // The route decides the body limit once the header is in.
        parser_->body_limit(boost::none);
        idle_ = true;
        stream_.expires_after(std::chrono::seconds(config_.readTimeoutS));
        http::async_read_header(stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
    }

    void onHeader(beast::error_code ec)
    {
        idle_ = false;
        if (ec) {
            if (ec == http::error::body_limit) {
                started_ = Clock::now();
                logPath("-");
                return respond(413, kJson, kTooLarge, true);
            }
            if (ec == http::error::header_limit) {
                started_ = Clock::now();
                logPath("-");
                return respond(431, kJson, kHeadersTooLarge, true);
            }
            if (ec == http::error::end_of_stream || ec == net::error::operation_aborted
                || ec == beast::error::timeout || ec == net::error::eof
                || ec == net::error::connection_reset) {
                return closeNow();
            }
            started_ = Clock::now();
            logPath("-");
            return respond(400, kJson, kBadRequest, true);
        }
        started_ = Clock::now();
        auto &req = parser_->get();
        const std::string_view target(req.target().data(), req.target().size());
        const std::string_view path = targetPath(target);
        logPath(path);
        method_ = req.method();
        keepAlive_ = req.keep_alive();
        http10_ = req.version() < 11;

        std::size_t limit = kSmallBodyLimit;
        bool needsToken = false;
        route_ = Route::NotFound;
        bool methodOk = true;
        if (path == "/v1/desktop") {
            route_ = Route::Statement;
            methodOk = method_ == http::verb::post;
            needsToken = true;
            limit = config_.maxBodyBytes;
        } else if (path == "/v1/desktop/image") {
            route_ = Route::Upload;
            methodOk = method_ == http::verb::post;
            needsToken = true;
            limit = config_.maxImageBytes + kMultipartSlack;
        } else if (path.substr(0, 5) == "/pic/") {
            route_ = Route::Picture;
            methodOk = method_ == http::verb::get;
        } else if (path == "/healthz") {
            route_ = Route::Health;
            methodOk = method_ == http::verb::get;
        }
        if (route_ != Route::NotFound && !methodOk)
            return respond(405, kJson, kBadMethod, true);
        if (needsToken) {
            // Refused before the body is read: nothing of the request is looked at.
            if (!queryValue(target, "token", token_) || !sameSecret(token_, config_.token))
                return respond(401, kJson, kUnauthorized, true);
        }
        auto length = parser_->content_length();
        if (length && *length > limit)
            return respond(413, kJson, kTooLarge, true);
        parser_->body_limit(limit);

        auto expect = req[http::field::expect];
        if (!parser_->is_done() && beast::iequals(expect, "100-continue")) {
            static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            return net::async_write(stream_, net::buffer(kContinue.data(), kContinue.size()),
                [self = shared_from_this()](beast::error_code e, std::size_t) {
                    if (e)
                        return self->closeNow();
                    self->readBody();
                });
        }
        readBody();
    }

    void readBody()
    {
        if (parser_->is_done())
            return dispatchRequest();
        stream_.expires_after(std::chrono::seconds(config_.readTimeoutS));
        http::async_read(stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec == http::error::body_limit)
                    return self->respond(413, kJson, kTooLarge, true);
                if (ec)
                    return self->closeNow();
                self->dispatchRequest();
            });
    }

    void dispatchRequest()
    {
        switch (route_) {
        case Route::Statement:
        case Route::Upload:
        case Route::Health:
            stream_.expires_never(); // the statement time limit bounds the wait
            if (!server_.pool().submit(shared_from_this()))
                return respond(503, kJson, kBusy, false);
            return;
        case Route::Picture:
            return servePicture();
        case Route::NotFound:
            return respond(404, kJson, kNotFound, false);
        }
    }

    // ---- simple answers (strand) ----
    std::size_t formatHead(
        unsigned status, std::string_view type, std::size_t length, bool chunked, bool close)
    {
        int n
            = std::snprintf(head_.data(), head_.size(), "HTTP/1.1 %u %s\r\nContent-Type: %.*s\r\n",
                status, reason(status), static_cast<int>(type.size()), type.data());
        std::size_t used = static_cast<std::size_t>(n);
        if (chunked)
            used += static_cast<std::size_t>(std::snprintf(
                head_.data() + used, head_.size() - used, "Transfer-Encoding: chunked\r\n"));
        else if (length != std::size_t(-1))
            used += static_cast<std::size_t>(std::snprintf(
                head_.data() + used, head_.size() - used, "Content-Length: %zu\r\n", length));
        if (status != 200 || type != kJson)
            used += static_cast<std::size_t>(std::snprintf(
                head_.data() + used, head_.size() - used, "X-Content-Type-Options: nosniff\r\n"));
        if (close)
            used += static_cast<std::size_t>(
                std::snprintf(head_.data() + used, head_.size() - used, "Connection: close\r\n"));
        else if (http10_)
            used += static_cast<std::size_t>(std::snprintf(
                head_.data() + used, head_.size() - used, "Connection: keep-alive\r\n"));
        used += static_cast<std::size_t>(
            std::snprintf(head_.data() + used, head_.size() - used, "\r\n"));
        return used;
    }

    // Writes a whole answer. `close` marks a request whose body was not read: the
    // connection ends after a short drain so the client still receives the answer.
    void respond(unsigned status, std::string_view type, std::string_view body, bool close)
    {
        status_ = status;
        const bool end = close || !keepAlive_ || stopping_ || server_.stopping();
        std::size_t headLen = formatHead(status, type, body.size(), false, end);
        std::array<net::const_buffer, 2> bufs { net::buffer(head_.data(), headLen),
            net::buffer(body.data(), body.size()) };
        stream_.expires_after(std::chrono::seconds(config_.readTimeoutS));
        net::async_write(stream_, bufs,
            [self = shared_from_this(), end, close](
                beast::error_code ec, std::size_t) { self->finished(ec, end, close); });
    }

    // The answer is out (or failed): log, then read the next request or end.
    void finished(beast::error_code ec, bool end, bool linger)
    {
        logLine(ec ? "write failed" : nullptr);
        parser_.reset(); // frees a large body now rather than at the next request
        if (ec)
            return closeNow();
        if (!end)
            return readHeader();
        if (linger)
            return startLinger();
        closeGracefully();
    }

    void closeGracefully()
    {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream_.socket().close(ec);
    }

    void closeNow()
    {
        beast::error_code ec;
        stream_.socket().close(ec);
    }

    // Reads and drops what the client still sends, so closing does not reset the
    // connection before it has read our answer.
    void startLinger()
    {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        lingerLeft_ = kLingerBytes;
        stream_.expires_after(std::chrono::seconds(std::min(config_.readTimeoutS, 5u)));
        linger();
    }

    void linger()
    {
        buffer_.clear();
        stream_.async_read_some(buffer_.prepare(16 * 1024),
            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                if (ec || n >= self->lingerLeft_)
                    return self->closeNow();
                self->lingerLeft_ -= n;
                self->linger();
            });
    }

    // ---- pictures (strand) ----
    void servePicture()
    {
        auto &req = parser_->get();
        std::string_view target(req.target().data(), req.target().size());
        std::string_view name = targetPath(target).substr(5);
        std::size_t size = 0;
        int fd = server_.pictures().open(name, size);
        if (fd < 0)
            return respond(404, kJson, kNotFound, false);
        char head[16];
        ssize_t got = ::pread(fd, head, sizeof head, 0);
        std::string_view type = PictureStore::contentType(
            std::string_view(head, got > 0 ? std::size_t(got) : 0), name);

        fileResponse_.emplace();
        beast::error_code ec;
        beast::file_posix file;
        file.native_handle(fd);
        fileResponse_->body().reset(std::move(file), ec);
        if (ec) {
            fileResponse_.reset();
            return respond(404, kJson, kNotFound, false);
        }
        status_ = 200;
        const bool end = !keepAlive_ || stopping_ || server_.stopping();
        fileResponse_->result(http::status::ok);
        fileResponse_->version(11);
        fileResponse_->set(http::field::content_type, beast::string_view(type.data(), type.size()));
        fileResponse_->set("X-Content-Type-Options", "nosniff");
        fileResponse_->keep_alive(!end);
        fileResponse_->content_length(size);
        stream_.expires_after(std::chrono::seconds(config_.readTimeoutS));
        http::async_write(stream_, *fileResponse_,
            [self = shared_from_this(), end](beast::error_code e, std::size_t) {
                self->fileResponse_.reset();
                self->finished(e, end, false);
            });
    }

    // ---- statement answers: worker side hands pieces to the strand ----
    void writePiece(bool first)
    {
        std::size_t headLen = 0;
        const bool framed = !http10_;
        if (first) {
            status_ = 200;
            headLen = formatHead(200, kJson, std::size_t(-1), framed, !framed);
        }
        int n = std::snprintf(chunkHead_.data(), chunkHead_.size(), "%zx\r\n", slot_.size());
        std::array<net::const_buffer, 4> bufs { net::buffer(head_.data(), headLen),
            net::buffer(chunkHead_.data(), framed ? std::size_t(n) : 0), net::buffer(slot_),
            net::buffer("\r\n", framed ? 2 : 0) };
        stream_.expires_after(std::chrono::seconds(config_.readTimeoutS));
        net::async_write(
            stream_, bufs, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                {
                    std::lock_guard lock(self->mutex_);
                    self->writing_ = false;
                    self->failed_ = static_cast<bool>(ec);
                }
                self->written_.notify_one();
                if (ec)
                    self->closeNow();
            });
    }

    void writeLast(bool streamed)
    {
        const bool end = !keepAlive_ || stopping_ || server_.stopping() || (streamed && http10_);
        if (!streamed) {
            status_ = 200;
            std::size_t headLen = formatHead(200, kJson, slot_.size(), false, end);
            std::array<net::const_buffer, 2> bufs { net::buffer(head_.data(), headLen),
                net::buffer(slot_) };
            stream_.expires_after(std::chrono::seconds(config_.readTimeoutS));
            return net::async_write(
                stream_, bufs, [self = shared_from_this(), end](beast::error_code ec, std::size_t) {
                    self->finished(ec, end, false);
                });
        }
        const bool framed = !http10_;
        int n = std::snprintf(chunkHead_.data(), chunkHead_.size(), "%zx\r\n", slot_.size());
        std::array<net::const_buffer, 3> bufs { net::buffer(
                                                    chunkHead_.data(), framed ? std::size_t(n) : 0),
            net::buffer(slot_), net::buffer("\r\n0\r\n\r\n", framed ? 7 : 0) };
        stream_.expires_after(std::chrono::seconds(config_.readTimeoutS));
        net::async_write(
            stream_, bufs, [self = shared_from_this(), end](beast::error_code ec, std::size_t) {
                self->finished(ec, end, false);
            });
    }

    // Waits (worker thread) until no piece is being written; false if writing failed.
    bool waitWritten()
    {
        std::unique_lock lock(mutex_);
        written_.wait(lock, [this] { return !writing_; });
        return !failed_;
    }

    void takePiece(std::string &buf)
    {
        slot_.clear();
        if (slot_.capacity() > 4 * StatementRunner::kPieceBytes)
            slot_.shrink_to_fit();
        slot_.swap(buf);
    }

    void logPath(std::string_view path)
    {
        logPathLen_ = std::min(path.size(), logPath_.size());
        std::copy_n(path.data(), logPathLen_, logPath_.data());
    }

    void logLine(const char *note)
    {
        if (!config_.logRequests)
            return;
        auto ms = std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
        auto verb = http::to_string(method_);
        char line[400];
        int n = std::snprintf(line, sizeof line, "%.*s %.*s %u %.1fms%s%s\n",
            static_cast<int>(verb.size()), verb.data(), static_cast<int>(logPathLen_),
            logPath_.data(), status_, ms, note ? " " : "", note ? note : "");
        if (n > 0)
            (void)!::write(2, line, std::min<std::size_t>(std::size_t(n), sizeof line - 1));
    }

    Server &server_;
    const Config &config_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<http::response<http::file_body>> fileResponse_;
    Server::Registry::iterator registryPos_;
    bool enrolled_ = false;
    bool idle_ = false;
    bool stopping_ = false;
    bool keepAlive_ = true;
    bool http10_ = false;
    Route route_ = Route::NotFound;
    http::verb method_ = http::verb::unknown;
    unsigned status_ = 0;
    Clock::time_point started_;
    std::string token_;
    std::array<char, 256> head_ {};
    std::array<char, 24> chunkHead_ {};
    std::array<char, 200> logPath_ {};
    std::size_t logPathLen_ = 0;
    std::size_t lingerLeft_ = 0;

    // Hand-over between the worker writing the answer and the strand sending it.
    std::string slot_;
    std::mutex mutex_;
    std::condition_variable written_;
    bool writing_ = false;
    bool failed_ = false;
    bool streamed_ = false; // worker side: a piece went out already

    // Result of a health check or an upload, set by the worker.
    unsigned jobStatus_ = 0;
    std::string jobBody_;
};

void Session::runOnWorker(Worker &worker)
{
    switch (route_) {
    case Route::Statement: {
        streamed_ = false;
        {
            std::lock_guard lock(mutex_);
            failed_ = false;
        }
        worker.sql.clear();
        appendCp1252AsUtf8(parser_->get().body(), worker.sql);
        worker.runner.run(worker.sql, *this);
        return;
    }
    case Route::Health: {
        bool ok = worker.runner.healthy();
        net::post(stream_.get_executor(), [self = shared_from_this(), ok] {
            self->respond(ok ? 200 : 503, kJson, ok ? kHealthy : kUnhealthy, false);
        });
        return;
    }
    case Route::Upload: {
        auto &req = parser_->get();
        std::string boundary;
        std::string error;
        jobBody_.clear();
        auto type = req[http::field::content_type];
        const MultipartPart *image = nullptr;
        if (!multipartBoundary(std::string_view(type.data(), type.size()), boundary)) {
            jobStatus_ = 400;
            error = "expected multipart/form-data with a boundary";
        } else if (!parseMultipart(req.body(), boundary, worker.parts, error)) {
            jobStatus_ = 400;
        } else {
            for (auto &p : worker.parts)
                if (p.name == "image" && p.hasFilename) {
                    image = &p;
                    break;
                }
            if (!image) {
                jobStatus_ = 400;
                error = "no file part named image";
            } else if (!validPictureName(image->filename)) {
                jobStatus_ = 400;
                error = "invalid picture name";
            } else if (image->content.size() > config_.maxImageBytes) {
                jobStatus_ = 413;
                error = "picture too large";
            } else if (!worker.pictures.store(image->filename, image->content, error)) {
                jobStatus_ = 500;
            } else {
                jobStatus_ = 200;
            }
        }
        // The name passed validPictureName and the errors are our own ASCII texts.
        if (jobStatus_ == 200)
            jobBody_ = R"({"status":"OK","name":")" + image->filename + R"(","bytes":)"
                + std::to_string(image->content.size()) + "}";
        else
            jobBody_ = R"({"error":")" + error + R"("})";
        worker.parts.clear();
        net::post(stream_.get_executor(), [self = shared_from_this()] {
            self->respond(self->jobStatus_, kJson, self->jobBody_, false);
        });
        return;
    }
    case Route::Picture:
    case Route::NotFound:
        return;
    }
}

bool Session::sendPart(std::string &buf)
{
    if (!waitWritten())
        return false;
    takePiece(buf);
    {
        std::lock_guard lock(mutex_);
        writing_ = true;
    }
    const bool first = !streamed_;
    streamed_ = true;
    net::post(
        stream_.get_executor(), [self = shared_from_this(), first] { self->writePiece(first); });
    return true;
}

void Session::sendLast(std::string &buf)
{
    if (!waitWritten()) {
        buf.clear();
        net::post(stream_.get_executor(), [self = shared_from_this()] {
            self->logLine("client gone");
            self->closeNow();
        });
        return;
    }
    takePiece(buf);
    const bool streamed = streamed_;
    net::post(stream_.get_executor(),
        [self = shared_from_this(), streamed] { self->writeLast(streamed); });
}

void Session::abort()
{
    waitWritten();
    net::post(stream_.get_executor(), [self = shared_from_this()] {
        self->logLine("answer not completed");
        self->closeNow();
    });
}

// ---------------------------------------------------------------------------

Server::Server(net::io_context &ioc, const Config &config, WorkerPool &pool, PictureStore &pictures)
    : ioc_(ioc)
    , config_(config)
    , pool_(pool)
    , pictures_(pictures)
    , acceptor_(net::make_strand(ioc))
    , retry_(acceptor_.get_executor())
    , drain_(acceptor_.get_executor())
{
}

tcp::endpoint Server::listen()
{
    tcp::endpoint ep(net::ip::make_address(config_.listenAddress), config_.listenPort);
    acceptor_.open(ep.protocol());
    acceptor_.set_option(net::socket_base::reuse_address(true));
    acceptor_.bind(ep);
    acceptor_.listen(net::socket_base::max_listen_connections);
    return acceptor_.local_endpoint();
}

void Server::start()
{
    net::dispatch(acceptor_.get_executor(), [this] { accept(); });
}

void Server::accept()
{
    acceptor_.async_accept(net::make_strand(ioc_), [this](beast::error_code ec, tcp::socket s) {
        if (stopping_)
            return;
        if (ec) {
            // Out of descriptors and the like: wait a little instead of spinning.
            retry_.expires_after(std::chrono::milliseconds(100));
            retry_.async_wait([this](beast::error_code) {
                if (!stopping_)
                    accept();
            });
            return;
        }
        beast::error_code ignored;
        s.set_option(tcp::no_delay(true), ignored);
        std::make_shared<Session>(*this, std::move(s))->start();
        accept();
    });
}

Server::Registry::iterator Server::enroll(const std::shared_ptr<Session> &session)
{
    std::lock_guard lock(mutex_);
    sessions_.push_front(session);
    return sessions_.begin();
}

void Server::leave(Registry::iterator it)
{
    std::lock_guard lock(mutex_);
    sessions_.erase(it);
}

void Server::beginShutdown(std::function<void(bool)> done)
{
    net::dispatch(acceptor_.get_executor(), [this, done = std::move(done)]() mutable {
        if (stopping_.exchange(true))
            return;
        done_ = std::move(done);
        beast::error_code ec;
        acceptor_.close(ec);
        retry_.cancel();
        std::vector<std::shared_ptr<Session>> live;
        {
            std::lock_guard lock(mutex_);
            for (auto &w : sessions_)
                if (auto s = w.lock())
                    live.push_back(std::move(s));
        }
        // Released outside the lock: a last reference ends a session, which leaves the list.
        for (auto &s : live)
            net::post(s->executor(), [s] { s->shutdown(); });
        live.clear();
        unsigned grace = (config_.statementTimeoutS ? config_.statementTimeoutS : 60)
            + config_.readTimeoutS + 5;
        deadline_ = Clock::now() + std::chrono::seconds(grace);
        checkDrained();
    });
}

void Server::checkDrained()
{
    bool empty;
    {
        std::lock_guard lock(mutex_);
        empty = sessions_.empty();
    }
    if (empty || Clock::now() >= deadline_) {
        if (done_)
            std::exchange(done_, nullptr)(empty);
        return;
    }
    drain_.expires_after(std::chrono::milliseconds(20));
    drain_.async_wait([this](beast::error_code) { checkDrained(); });
}

} // namespace mivo::connector
