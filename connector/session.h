#pragma once

#include "database.h"
#include "pool.h"
#include "server.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/file_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <chrono>
#include <deque>
#include <optional>
#include <string>

namespace mivo::connector
{

class Lane;

// One client connection: reads requests, routes them (statements and pictures on its
// lane's thread, health checks to the health thread, uploads to the upload threads) and
// writes the answers. What a route does lives in its own unit; this class only moves bytes.
class Session final : public Task, public ResultSink, public std::enable_shared_from_this<Session>
{
public:
    Session(Server &server, Lane &lane, boost::asio::ip::tcp::socket socket);
    ~Session() override;

    void start();
    boost::beast::tcp_stream::executor_type executor() { return m_stream.get_executor(); }
    // On the strand: the server is stopping.
    void shutdown();

    // Task (upload thread)
    void runOnWorker(Worker &worker) override;
    void failedOnWorker(const char *what) noexcept override;
    // ResultSink (lane thread)
    boost::asio::awaitable<bool> sendPart(std::string &buf) override;
    void sendLast(std::string &buf) override;
    void abort() override;

private:
    enum class Route { Statement, Upload, Picture, Health, NotFound };
    using Clock = std::chrono::steady_clock;

    // reading (strand)
    void readHeader();
    void onHeader(boost::beast::error_code ec);
    bool tokenAccepted(std::string_view target);
    void readBody();
    void dispatchRequest();

    // answers (strand)
    std::size_t formatHead(
        unsigned status, std::string_view type, std::size_t length, bool chunked, bool close);
    void respond(unsigned status, std::string_view type, std::string_view body, bool close);
    void finished(boost::beast::error_code ec, bool end, bool linger);
    void closeGracefully();
    void closeNow();
    void startLinger();
    void linger();
    void servePicture();
    void checkHealth();
    void writeNext();

    // statements (lane thread)
    // `self` keeps the session alive while its statement runs.
    boost::asio::awaitable<void> runStatement(std::shared_ptr<Session> self);
    void statementFailed(const char *what);
    void queuePiece(std::string &buf, bool last);

    void logPath(std::string_view path);
    void logLine(const char *note);

    Server &m_server;
    Lane &m_lane;
    const Config &m_config;
    boost::beast::tcp_stream m_stream;
    boost::asio::steady_timer m_timer;
    boost::beast::flat_buffer m_buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> m_parser;
    std::optional<boost::beast::http::response<boost::beast::http::file_body>> m_fileResponse;
    Server::Registry::iterator m_registryPos;
    std::string m_address;
    bool m_enrolled = false;
    bool m_idle = false;
    bool m_stopping = false;
    bool m_keepAlive = true;
    bool m_http10 = false;
    bool m_headSent = false;
    bool m_healthAnswered = false;
    Route m_route = Route::NotFound;
    boost::beast::http::verb m_method = boost::beast::http::verb::unknown;
    unsigned m_status = 0;
    Clock::time_point m_started;
    std::string m_token;
    std::array<char, 256> m_head {};
    std::array<char, 24> m_chunkHead {};
    std::array<char, 200> m_logPath {};
    std::size_t m_logPathLen = 0;
    std::size_t m_lingerLeft = 0;

    // Answer pieces waiting to be written: at most answer_buffer_bytes, then the
    // statement waits (at most the write time-out) until m_drained is cancelled.
    boost::asio::steady_timer m_drained;
    std::deque<std::string> m_pieces;
    std::vector<std::string> m_spare;
    std::size_t m_pendingBytes = 0;
    bool m_writing = false;
    bool m_failed = false;
    bool m_lastQueued = false;
    bool m_streamed = false; // a piece went before the last one
    bool m_answered = false; // sendLast or abort was called

    // Result of an upload or a failed upload, set by the upload thread.
    unsigned m_jobStatus = 0;
    std::string m_jobBody;
};

} // namespace mivo::connector
