#pragma once

#include "config.h"

#include <nlohmann/json.hpp>

#include <mysql.h>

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
    explicit DbConnection(const Config &config);
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    // An open connection, or null with the reason in `error`. A connection the server
    // has closed while idle is replaced first, so a restart costs no failed statement.
    MYSQL *get(std::string &error);
    // Round trip to the server (reconnecting once when needed).
    bool ping(std::string &error);
    // Forgets the connection; the next get() opens a new one.
    void drop();
    // After a failed call: whether the connection can no longer be trusted.
    static bool isLost(unsigned error);

private:
    bool open(std::string &error);
    bool idleClosedByServer() const;

    const Config &config_;
    MYSQL *mysql_ = nullptr;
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
    explicit StatementRunner(const Config &config);

    // `sql` is UTF-8. Answers the rows, "[]", or the error object through `sink`.
    void run(std::string_view sql, ResultSink &sink);
    bool healthy();

    // Appends the error object {"desktopStatus":"ERROR","message":...}.
    void appendError(std::string_view message, std::string &out);

    static constexpr std::size_t kPieceBytes = 32 * 1024;

private:
    enum class Kind : std::uint8_t { Number, Bit, Text, Date, Time, DateTime };

    void prepareColumns(MYSQL_RES *res);
    void appendRow(MYSQL_ROW row, const unsigned long *lengths, std::string &out);
    void appendString(std::string_view s, std::string &out);
    void drainResults(MYSQL *mysql);
    void fail(MYSQL *mysql, ResultSink &sink);

    DbConnection conn_;
    std::string out_;
    std::string error_;
    // "{\"a\":" ",\"b\":" ... for the current result, cut at keyEnd_.
    std::string keys_;
    std::vector<std::uint32_t> keyEnd_;
    std::vector<Kind> kinds_;
    // Escaping goes through nlohmann's serializer into escaped_, reusing one string value.
    nlohmann::json cell_;
    std::string escaped_;
    nlohmann::detail::serializer<nlohmann::json> serializer_;
};

} // namespace mivo::connector
