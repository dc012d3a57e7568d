#pragma once

#include "config.h"
#include "watchdog.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <nlohmann/json.hpp>

#include <mysql.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mivo::connector
{

// A handle with the options every connection of the service shares (charset, no
// LOAD DATA LOCAL, no automatic reconnect) and the time-outs of its purpose.
enum class DbPurpose { Statements, Health, Watchdog };
MYSQL *newDbHandle(DbPurpose purpose);

// A blocking database session for the health check and the watchdog, which must answer
// quickly even when the server does not (short time-outs).
class DbConnection final
{
public:
    explicit DbConnection(const Config &config, DbPurpose purpose);
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    // An open connection, or null with the reason in `error`. A connection the server
    // has closed while idle is replaced first.
    MYSQL *get(std::string &error);
    // Forgets the connection; the next get() opens a new one.
    void drop();
    bool isOpen() const { return m_mysql != nullptr; }
    // After a failed call: whether the connection can no longer be trusted.
    static bool isLost(unsigned error);

private:
    const Config &m_config;
    const DbPurpose m_purpose;
    MYSQL *m_mysql = nullptr;
};

// A statement session driven with Connector/C's non-blocking calls on the network thread
// that owns it: while the server works, the thread waits on the connection's socket
// through Asio and serves its other clients.
class AsyncConnection final
{
public:
    AsyncConnection(const Config &config, boost::asio::io_context &ioc);
    ~AsyncConnection();
    AsyncConnection(const AsyncConnection &) = delete;
    AsyncConnection &operator=(const AsyncConnection &) = delete;

    // An open connection with the connector's session settings, or null with the reason
    // in `error`. A connection the server has closed while idle is replaced first, so a
    // restart costs no failed statement.
    boost::asio::awaitable<MYSQL *> get(std::string &error);
    void drop();
    // Back to a fresh session (user variables, locks, transaction and settings a
    // statement changed are gone) with the connector's settings applied again. A failure
    // drops the connection.
    boost::asio::awaitable<void> reset();

    // The status a *_cont call takes after the wait that `status` (from *_start or
    // *_cont) asked for. Past the deadline it is MYSQL_WAIT_TIMEOUT: the call fails.
    boost::asio::awaitable<int> wait(int status);
    // Runs `cont` until the call that answered `status` is done.
    template <class Cont> boost::asio::awaitable<void> finish(int status, Cont cont)
    {
        while (status != 0)
            status = cont(co_await wait(status));
    }

    // A backstop for a server that stops answering: calls waiting past it fail. The
    // owner's sweep calls expireIfLate now and then.
    void setDeadline(std::chrono::steady_clock::time_point deadline) { m_deadline = deadline; }
    void clearDeadline() { m_deadline = std::chrono::steady_clock::time_point::max(); }
    void expireIfLate(std::chrono::steady_clock::time_point now);

private:
    boost::asio::awaitable<bool> open(std::string &error);
    boost::asio::awaitable<bool> applySettings(std::string &error);
    bool idleClosedByServer() const;
    void releaseSocket();

    const Config &m_config;
    boost::asio::io_context &m_ioc;
    MYSQL *m_mysql = nullptr;
    // Watches the connection's socket; the descriptor stays Connector/C's.
    boost::asio::posix::stream_descriptor m_socket;
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    bool m_timedOut = false;
};

// Receives the answer of one statement, possibly in several pieces (on the thread that
// runs the statement).
class ResultSink
{
public:
    // A piece of a long answer; the text is taken and `buf` comes back empty. Waits
    // while too much is still unsent. False when the client is gone.
    virtual boost::asio::awaitable<bool> sendPart(std::string &buf) = 0;
    // The rest of the answer (all of it if no piece went before). `buf` comes back empty.
    virtual void sendLast(std::string &buf) = 0;
    // The answer cannot be completed after pieces went out (statement failed, client
    // gone): the client must see a failed transfer rather than a short success.
    virtual void abort() = 0;

protected:
    ~ResultSink() = default;
};

// Runs statements on one connection and writes their rows as JSON.
class StatementRunner final
{
public:
    StatementRunner(const Config &config, boost::asio::io_context &ioc, Watchdog::Slot &watch);

    // `sql` is UTF-8. Answers the rows, "[]", or the error object through `sink`. A
    // statement kind the program does not send is refused without reaching the server.
    // True when the session must be reset (tidyUp) before the next statement.
    boost::asio::awaitable<bool> run(std::string_view sql, ResultSink &sink);
    // After the answer went out: the next request starts from a fresh session.
    boost::asio::awaitable<void> tidyUp(bool reset);
    // After an exception in the middle of a statement: the connection's state is unknown.
    void discardConnection() { m_conn.drop(); }
    AsyncConnection &connection() { return m_conn; }
    // The statement text in UTF-8, kept between requests.
    std::string sql;

    // Appends the error object {"desktopStatus":"ERROR","message":...}.
    // `code` is MariaDB's error number (0: the service's own refusal, written without one),
    // so the program can word the refusal for the operator.
    void appendError(std::string_view message, std::string &out, unsigned code = 0);

    static constexpr std::size_t kPieceBytes = 32 * 1024;
    // About the time the balancer's health check takes to notice a node left the group.
    static constexpr std::chrono::milliseconds kNotReadyPause { 1000 };

private:
    enum class Kind : std::uint8_t { Number, Bit, Text, Date, Time, DateTime };

    void prepareColumns(MYSQL_RES *res);
    void appendRow(MYSQL_ROW row, const unsigned long *lengths, std::string &out);
    bool cellTooLarge(const unsigned long *lengths, std::string &message) const;
    boost::asio::awaitable<void> runQuery(std::string_view sql, ResultSink &sink);
    void appendString(std::string_view s, std::string &out);
    boost::asio::awaitable<void> freeResult(MYSQL_RES *res);
    boost::asio::awaitable<void> drainResults(MYSQL *mysql);
    // The cluster refused the statement without applying it: it is run once more.
    static bool refusedUnapplied(unsigned error);
    void fail(MYSQL *mysql, ResultSink &sink);

    const Config &m_config;
    AsyncConnection m_conn;
    Watchdog::Slot &m_watch;
    std::string m_out;
    std::string m_error;
    // "{\"a\":" ",\"b\":" ... for the current result, cut at m_keyEnd.
    std::string m_keys;
    std::vector<std::uint32_t> m_keyEnd;
    std::vector<Kind> m_kinds;
    // Escaping goes through nlohmann's serializer into m_escaped, reusing one string value.
    nlohmann::json m_cell;
    std::string m_escaped;
    nlohmann::detail::serializer<nlohmann::json> m_serializer;
};

} // namespace mivo::connector
