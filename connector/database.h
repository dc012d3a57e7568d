#pragma once

#include "config.h"
#include "watchdog.h"

#include <nlohmann/json.hpp>

#include <mysql.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mivo::connector
{

// One database session, opened lazily with the connector's session settings.
class DbConnection final
{
public:
    // Statements wait as long as their time limit; the health check and the watchdog
    // must answer quickly even when the server does not.
    enum class Purpose { Statements, Health, Watchdog };

    explicit DbConnection(const Config &config, Purpose purpose = Purpose::Statements);
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    // An open connection, or null with the reason in `error`. A connection the server
    // has closed while idle is replaced first, so a restart costs no failed statement.
    MYSQL *get(std::string &error);
    // Forgets the connection; the next get() opens a new one.
    void drop();
    // Back to a fresh session (user variables, locks, transaction and settings a
    // statement changed are gone) with the connector's settings applied again. A failure
    // drops the connection.
    void reset();
    bool isOpen() const { return m_mysql != nullptr; }
    // After a failed call: whether the connection can no longer be trusted.
    static bool isLost(unsigned error);

private:
    bool open(std::string &error);
    bool applySettings(std::string &error);
    bool idleClosedByServer() const;

    const Config &m_config;
    const Purpose m_purpose;
    MYSQL *m_mysql = nullptr;
};

// Receives the answer of one statement, possibly in several pieces (on a worker thread).
class ResultSink
{
public:
    // A piece of a long answer; the text is taken and `buf` comes back empty. Blocks
    // while the previous piece is still being written. False when the client is gone.
    virtual bool sendPart(std::string &buf) = 0;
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
    StatementRunner(const Config &config, Watchdog::Slot &watch);

    // `sql` is UTF-8. Answers the rows, "[]", or the error object through `sink`. A
    // statement kind the program does not send is refused without reaching the server.
    // Afterwards the session is reset for the next request.
    void run(std::string_view sql, ResultSink &sink);
    // After an exception in the middle of a statement: the connection's state is unknown.
    void discardConnection() { m_conn.drop(); }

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
    void runQuery(std::string_view sql, ResultSink &sink);
    void appendString(std::string_view s, std::string &out);
    void drainResults(MYSQL *mysql);
    // The cluster refused the statement without applying it: it is run once more.
    static bool refusedUnapplied(unsigned error);
    void fail(MYSQL *mysql, ResultSink &sink);

    const Config &m_config;
    DbConnection m_conn;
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
