#include "database.h"

#include "faults.h"
#include "statementkind.h"

#include <mivo/jsonescape.h>

#include <errmsg.h>
#include <mysqld_error.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <poll.h>

#include <cstring>

namespace mivo::connector
{

namespace net = boost::asio;

MYSQL *newDbHandle(DbPurpose purpose)
{
    MYSQL *mysql = mysql_init(nullptr);
    if (!mysql)
        return nullptr;
    unsigned connectTimeout = 5;
    unsigned readTimeout = 0;
    unsigned writeTimeout = 0;
    if (purpose == DbPurpose::Health) {
        connectTimeout = readTimeout = writeTimeout = 1;
    } else if (purpose == DbPurpose::Watchdog) {
        connectTimeout = 2;
        readTimeout = writeTimeout = 5;
    }
    unsigned localInfile = 0; // a posted LOAD DATA LOCAL must never read our files
    my_bool reconnect = 0; // we reconnect ourselves, between statements only
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    if (readTimeout)
        mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    if (writeTimeout)
        mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
    mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &localInfile);
    mysql_options(mysql, MYSQL_OPT_RECONNECT, &reconnect);
    // Statements wait through the network thread's deadline sweep instead of time-outs.
    if (purpose == DbPurpose::Statements
        && mysql_options(mysql, MYSQL_OPT_NONBLOCK, nullptr) != 0) {
        mysql_close(mysql);
        return nullptr;
    }
    return mysql;
}

namespace
{

struct ConnectArgs {
    const char *host;
    unsigned port;
    const char *socket;
};

ConnectArgs connectArgs(const Config &config)
{
    const bool viaSocket = !config.dbSocket.empty();
    return { viaSocket ? "localhost" : config.dbHost.c_str(), viaSocket ? 0 : config.dbPort,
        viaSocket ? config.dbSocket.c_str() : nullptr };
}

bool readableWhileIdle(MYSQL *mysql)
{
    // An idle connection has nothing to read; readable means EOF or a farewell packet.
    pollfd p {};
    p.fd = static_cast<int>(mysql_get_socket(mysql));
    p.events = POLLIN | POLLRDHUP;
    return ::poll(&p, 1, 0) != 0;
}

} // namespace

DbConnection::DbConnection(const Config &config, DbPurpose purpose)
    : m_config(config)
    , m_purpose(purpose)
{
}

DbConnection::~DbConnection()
{
    drop();
}

void DbConnection::drop()
{
    if (m_mysql) {
        mysql_close(m_mysql);
        m_mysql = nullptr;
    }
}

bool DbConnection::isLost(unsigned error)
{
    // Client-side errors (20xx) leave the protocol state unknown; a killed or
    // shut-down server session is gone as well.
    return (error >= CR_MIN_ERROR && error <= CR_MAX_ERROR) || error == ER_CONNECTION_KILLED
        || error == ER_SERVER_SHUTDOWN;
}

MYSQL *DbConnection::get(std::string &error)
{
    if (m_mysql && !readableWhileIdle(m_mysql))
        return m_mysql;
    drop();
    m_mysql = newDbHandle(m_purpose);
    if (!m_mysql) {
        error = "out of memory";
        return nullptr;
    }
    const ConnectArgs where = connectArgs(m_config);
    if (!mysql_real_connect(m_mysql, where.host, m_config.dbUser.c_str(),
            m_config.dbPassword.c_str(), m_config.dbName.c_str(), where.port, where.socket, 0)) {
        error = mysql_error(m_mysql);
        drop();
        return nullptr;
    }
    return m_mysql;
}

AsyncConnection::AsyncConnection(const Config &config, net::io_context &ioc)
    : m_config(config)
    , m_ioc(ioc)
    , m_socket(ioc)
{
}

AsyncConnection::~AsyncConnection()
{
    drop();
}

void AsyncConnection::releaseSocket()
{
    if (m_socket.is_open()) {
        boost::system::error_code ec;
        m_socket.cancel(ec);
        m_socket.release(); // the descriptor is Connector/C's to close
    }
}

void AsyncConnection::drop()
{
    releaseSocket();
    if (m_mysql) {
        // No call is in progress here, so the blocking close is allowed; it only sends
        // the farewell packet.
        mysql_close(m_mysql);
        m_mysql = nullptr;
    }
}

void AsyncConnection::expireIfLate(std::chrono::steady_clock::time_point now)
{
    if (now < m_deadline || m_timedOut)
        return;
    m_timedOut = true;
    boost::system::error_code ec;
    if (m_socket.is_open())
        m_socket.cancel(ec);
}

net::awaitable<int> AsyncConnection::wait(int status)
{
    if (!m_timedOut) {
        const int fd = static_cast<int>(mysql_get_socket(m_mysql));
        if (m_socket.is_open() && m_socket.native_handle() != fd)
            releaseSocket();
        if (!m_socket.is_open())
            m_socket.assign(fd);
        // Connector/C asks for one direction at a time in practice; writing first when
        // both are asked cannot hang, since the call simply asks again.
        const auto what = (status & MYSQL_WAIT_WRITE) ? net::posix::descriptor_base::wait_write
            : (status & MYSQL_WAIT_READ)              ? net::posix::descriptor_base::wait_read
                                                      : net::posix::descriptor_base::wait_error;
        auto [ec] = co_await m_socket.async_wait(what, net::as_tuple(net::use_awaitable));
        if (!ec && !m_timedOut)
            co_return (status & MYSQL_WAIT_WRITE) ? MYSQL_WAIT_WRITE
                : (status & MYSQL_WAIT_READ)      ? MYSQL_WAIT_READ
                                                  : MYSQL_WAIT_EXCEPT;
    }
    m_timedOut = true;
    co_return MYSQL_WAIT_TIMEOUT;
}

bool AsyncConnection::idleClosedByServer() const
{
    return readableWhileIdle(m_mysql);
}

net::awaitable<bool> AsyncConnection::open(std::string &error)
{
    drop();
    m_timedOut = false;
    m_mysql = newDbHandle(DbPurpose::Statements);
    if (!m_mysql) {
        error = "out of memory";
        co_return false;
    }
    setDeadline(std::chrono::steady_clock::now() + std::chrono::seconds(5));
    const ConnectArgs where = connectArgs(m_config);
    MYSQL *connected = nullptr;
    // No CLIENT_MULTI_STATEMENTS: a body holds one statement and nothing more runs.
    const int status
        = mysql_real_connect_start(&connected, m_mysql, where.host, m_config.dbUser.c_str(),
            m_config.dbPassword.c_str(), m_config.dbName.c_str(), where.port, where.socket, 0);
    co_await finish(status, [&](int s) { return mysql_real_connect_cont(&connected, m_mysql, s); });
    clearDeadline();
    if (!connected) {
        error = m_timedOut ? std::string("connecting to the database timed out")
                           : std::string(mysql_error(m_mysql));
        drop();
        co_return false;
    }
    if (!co_await applySettings(error)) {
        drop();
        co_return false;
    }
    co_return true;
}

net::awaitable<bool> AsyncConnection::applySettings(std::string &error)
{
    // After a reset the session variables are the server's defaults again, so the one
    // added mode and the time limit are set on top of them every time.
    char init[160];
    const int n = std::snprintf(init, sizeof init,
        "SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES'), "
        "max_statement_time = %u",
        m_config.statementTimeoutS);
    int failed = 0;
    setDeadline(std::chrono::steady_clock::now() + std::chrono::seconds(5));
    const int status
        = mysql_real_query_start(&failed, m_mysql, init, static_cast<unsigned long>(n));
    co_await finish(status, [&](int s) { return mysql_real_query_cont(&failed, m_mysql, s); });
    clearDeadline();
    if (failed != 0) {
        error = mysql_error(m_mysql);
        co_return false;
    }
    co_return true;
}

net::awaitable<void> AsyncConnection::reset()
{
    if (!m_mysql)
        co_return;
    int failed = 0;
    setDeadline(std::chrono::steady_clock::now() + std::chrono::seconds(5));
    const int status = mysql_reset_connection_start(&failed, m_mysql);
    co_await finish(
        status, [&](int s) { return mysql_reset_connection_cont(&failed, m_mysql, s); });
    clearDeadline();
    std::string error;
    if (failed != 0 || !co_await applySettings(error))
        drop();
}

net::awaitable<MYSQL *> AsyncConnection::get(std::string &error)
{
    if (m_mysql && !idleClosedByServer())
        co_return m_mysql;
    if (co_await open(error))
        co_return m_mysql;
    // One more try for the connect only (a server just coming back).
    net::steady_timer pause(m_ioc, std::chrono::milliseconds(100));
    co_await pause.async_wait(net::use_awaitable);
    co_return co_await open(error) ? m_mysql : nullptr;
}

StatementRunner::StatementRunner(const Config &config, net::io_context &ioc, Watchdog::Slot &watch)
    : m_config(config)
    , m_conn(config, ioc)
    , m_watch(watch)
    , m_cell(std::string())
    , m_serializer(nlohmann::detail::output_adapter<char, std::string>(m_escaped), ' ',
          nlohmann::json::error_handler_t::replace)
{
    m_out.reserve(kPieceBytes + 4096);
}

void StatementRunner::appendString(std::string_view s, std::string &out)
{
    // Printable ASCII is copied, and the accented letters of names (two-byte UTF-8) are
    // written \u00e3 here, byte for byte as nlohmann writes them: its escaper took a third
    // of the time of a million customers. Anything else (control characters, quotes,
    // longer sequences, invalid UTF-8) goes through nlohmann.
    const std::size_t start = out.size();
    out += '"';
    auto p = reinterpret_cast<const unsigned char *>(s.data());
    const auto end = p + s.size();
    while (p < end) {
        const auto run = p;
        while (p < end && *p >= 0x20 && *p < 0x7F && *p != '"' && *p != '\\')
            ++p;
        out.append(reinterpret_cast<const char *>(run), std::size_t(p - run));
        if (p == end)
            break;
        if (*p >= 0xC2 && *p <= 0xDF && p + 1 < end && (p[1] & 0xC0) == 0x80) {
            const unsigned cp = (unsigned(*p & 0x1F) << 6) | unsigned(p[1] & 0x3F);
            jsonescape::appendUnitEscape(static_cast<char16_t>(cp), out);
            p += 2;
            continue;
        }
        out.resize(start);
        m_cell.get_ref<std::string &>().assign(s);
        m_escaped.clear();
        m_serializer.dump(m_cell, false, true, 0);
        out.append(m_escaped);
        return;
    }
    out += '"';
}

void StatementRunner::appendError(std::string_view message, std::string &out, unsigned code)
{
    out.append(R"({"desktopStatus":"ERROR","message":)");
    appendString(message, out);
    if (code != 0) {
        out.append(R"(,"code":)");
        out.append(std::to_string(code));
    }
    out += '}';
}

void StatementRunner::prepareColumns(MYSQL_RES *res)
{
    const unsigned n = mysql_num_fields(res);
    MYSQL_FIELD *fields = mysql_fetch_fields(res);
    m_keys.clear();
    m_keyEnd.clear();
    m_kinds.clear();
    for (unsigned i = 0; i < n; ++i) {
        m_keys += i == 0 ? '{' : ',';
        appendString(std::string_view(fields[i].name, fields[i].name_length), m_keys);
        m_keys += ':';
        m_keyEnd.push_back(static_cast<std::uint32_t>(m_keys.size()));
        Kind k = Kind::Text;
        switch (fields[i].type) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_YEAR:
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE:
            k = Kind::Number;
            break;
        case MYSQL_TYPE_BIT:
            k = Kind::Bit;
            break;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
            k = Kind::Date;
            break;
        case MYSQL_TYPE_TIME:
            k = Kind::Time;
            break;
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
            k = Kind::DateTime;
            break;
        default:
            break;
        }
        m_kinds.push_back(k);
    }
}

namespace
{

// JSON's number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view v)
{
    std::size_t i = 0;
    const auto digits = [&] {
        std::size_t from = i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < v.size() && v[i] == '-')
        ++i;
    if (i < v.size() && v[i] == '0')
        ++i;
    else if (digits() == 0)
        return false;
    if (i < v.size() && v[i] == '.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        if (i < v.size() && (v[i] == '+' || v[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == v.size();
}

bool digitsAt(std::string_view s, std::size_t at, std::size_t n)
{
    for (std::size_t i = at; i < at + n; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// "yyyy-mm-dd" -> dd/mm/yyyy; false when the text is not in that form.
bool appendDate(std::string_view v, std::string &out)
{
    if (v.size() < 10 || !digitsAt(v, 0, 4) || v[4] != '-' || !digitsAt(v, 5, 2) || v[7] != '-'
        || !digitsAt(v, 8, 2))
        return false;
    out += '"';
    out.append(v.substr(8, 2));
    out += '/';
    out.append(v.substr(5, 2));
    out += '/';
    out.append(v.substr(0, 4));
    return true;
}

// A time without its fraction of a second.
std::string_view wholeSeconds(std::string_view v)
{
    auto dot = v.find('.');
    return dot == std::string_view::npos ? v : v.substr(0, dot);
}

} // namespace

void StatementRunner::appendRow(MYSQL_ROW row, const unsigned long *lengths, std::string &out)
{
    std::string_view keys(m_keys);
    std::uint32_t from = 0;
    for (std::size_t i = 0; i < m_kinds.size(); ++i) {
        out.append(keys.substr(from, m_keyEnd[i] - from));
        from = m_keyEnd[i];
        if (!row[i]) {
            out.append("null");
            continue;
        }
        std::string_view v(row[i], lengths[i]);
        switch (m_kinds[i]) {
        case Kind::Number:
            // ZEROFILL and YEAR give "00042" or "0000", which JSON does not take bare.
            if (isJsonNumber(v))
                out.append(v);
            else
                appendString(v, out);
            break;
        case Kind::Bit: {
            std::uint64_t n = 0;
            for (unsigned char c : v)
                n = (n << 8) | c;
            char digits[24];
            int len
                = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(n));
            out.append(digits, static_cast<std::size_t>(len));
            break;
        }
        case Kind::Date:
            if (v.size() == 10 && appendDate(v, out))
                out += '"';
            else
                appendString(v, out);
            break;
        case Kind::DateTime:
            if (v.size() >= 19 && v[10] == ' ' && appendDate(v, out)) {
                out += ' ';
                out.append(wholeSeconds(v.substr(11)));
                out += '"';
            } else {
                appendString(v, out);
            }
            break;
        case Kind::Time:
            appendString(wholeSeconds(v), out);
            break;
        case Kind::Text:
            appendString(v, out);
            break;
        }
    }
    out += '}';
}

net::awaitable<void> StatementRunner::freeResult(MYSQL_RES *res)
{
    // Freeing an unfinished result reads the rest of its rows.
    const int status = mysql_free_result_start(res);
    co_await m_conn.finish(status, [res](int s) { return mysql_free_result_cont(res, s); });
}

net::awaitable<void> StatementRunner::drainResults(MYSQL *mysql)
{
    // A CALL may leave further results; the connection must be clean for the next request.
    while (mysql_more_results(mysql)) {
        int failed = 0;
        const int status = mysql_next_result_start(&failed, mysql);
        co_await m_conn.finish(
            status, [&](int s) { return mysql_next_result_cont(&failed, mysql, s); });
        if (failed != 0)
            break;
        if (MYSQL_RES *r = mysql_use_result(mysql))
            co_await freeResult(r);
    }
}

bool StatementRunner::refusedUnapplied(unsigned error)
{
    // A certification conflict (or deadlock) rolled the statement back, and a node that
    // is not ready ran nothing. Every statement here commits on its own (transactions are
    // refused), so running it once more cannot apply it twice. A lost connection or any
    // other error may come after the statement was applied: never retried.
    return error == ER_LOCK_DEADLOCK || error == ER_UNKNOWN_COM_ERROR;
}

void StatementRunner::fail(MYSQL *mysql, ResultSink &sink)
{
    m_out.clear();
    appendError(mysql_error(mysql), m_out, mysql_errno(mysql));
    if (DbConnection::isLost(mysql_errno(mysql)))
        m_conn.drop();
    sink.sendLast(m_out);
}

bool StatementRunner::cellTooLarge(const unsigned long *lengths, std::string &message) const
{
    for (std::size_t i = 0; i < m_kinds.size(); ++i)
        if (lengths[i] > m_config.maxCellBytes) {
            message = "answer cell too large: " + std::to_string(lengths[i])
                + " bytes in one value, at most " + std::to_string(m_config.maxCellBytes)
                + " (max_cell_bytes)";
            return true;
        }
    return false;
}

net::awaitable<bool> StatementRunner::run(std::string_view sql, ResultSink &sink)
{
    m_out.clear();
    const StatementCheck check = checkStatement(sql);
    if (check != StatementCheck::Accepted) {
        appendError(refusalMessage(check), m_out);
        sink.sendLast(m_out);
        co_return false;
    }
    co_await runQuery(sql, sink);
    co_return mayLeaveSessionState(sql);
}

net::awaitable<void> StatementRunner::tidyUp(bool reset)
{
    // The client has its answer by now, so it does not wait for this.
    if (reset)
        co_await m_conn.reset();
    if (m_out.capacity() > 4 * kPieceBytes)
        std::string().swap(m_out);
}

net::awaitable<void> StatementRunner::runQuery(std::string_view sql, ResultSink &sink)
{
    MYSQL *mysql = co_await m_conn.get(m_error);
    if (!mysql) {
        appendError(m_error, m_out);
        sink.sendLast(m_out);
        co_return;
    }
    injectFault(sql, FaultPoint::BeforeQuery);
    struct Armed {
        Watchdog::Slot &slot;
        AsyncConnection &conn;
        ~Armed()
        {
            slot.disarm();
            conn.clearDeadline();
        }
    } armed { m_watch, m_conn };
    // A server that stops answering altogether: well past the statement's own limit.
    const auto backstop = [this] {
        if (m_config.statementTimeoutS > 0)
            m_conn.setDeadline(std::chrono::steady_clock::now()
                + std::chrono::seconds(m_config.statementTimeoutS + 60));
    };
    for (int attempt = 0;; ++attempt) {
        // Armed for this connection's session: a retry may run on a new one.
        m_watch.arm(mysql_thread_id(mysql));
        backstop();
        const std::string_view query = faultyQuery(sql, m_error, attempt);
        int failed = 0;
        const int status = mysql_real_query_start(&failed, mysql, query.data(), query.size());
        co_await m_conn.finish(
            status, [&](int s) { return mysql_real_query_cont(&failed, mysql, s); });
        if (failed == 0)
            break;
        const unsigned error = mysql_errno(mysql);
        if (attempt > 0 || !refusedUnapplied(error)) {
            fail(mysql, sink);
            co_return;
        }
        if (error == ER_UNKNOWN_COM_ERROR) {
            // This node is out of the group: a new connection through the balancer, once
            // its health check has had time to move the writer elsewhere.
            m_conn.drop();
            net::steady_timer pause(co_await net::this_coro::executor, kNotReadyPause);
            co_await pause.async_wait(net::use_awaitable);
        }
        mysql = co_await m_conn.get(m_error);
        if (!mysql) {
            appendError(m_error, m_out);
            sink.sendLast(m_out);
            co_return;
        }
    }
    if (mysql_field_count(mysql) == 0) {
        co_await drainResults(mysql);
        m_out.assign("[]");
        sink.sendLast(m_out);
        co_return;
    }
    MYSQL_RES *res = mysql_use_result(mysql);
    if (!res) {
        fail(mysql, sink);
        co_return;
    }
    // Whatever ends this statement early, the result is not left behind.
    struct Result {
        MYSQL_RES *res;
        AsyncConnection &conn;
        ~Result()
        {
            if (res) {
                mysql_free_result(res);
                conn.drop();
            }
        }
    } result { res, m_conn };
    prepareColumns(res);
    bool streaming = false;
    bool any = false;
    m_out += '[';
    while (true) {
        MYSQL_ROW row = nullptr;
        const int status = mysql_fetch_row_start(&row, res);
        if (status != 0)
            co_await m_conn.finish(
                status, [&](int s) { return mysql_fetch_row_cont(&row, res, s); });
        if (!row)
            break;
        const unsigned long *lengths = mysql_fetch_lengths(res);
        if (cellTooLarge(lengths, m_error)) {
            // Reading the rest is not worth it: the connection goes (with the result).
            if (streaming) {
                sink.abort();
                co_return;
            }
            m_out.clear();
            appendError(m_error, m_out);
            sink.sendLast(m_out);
            co_return;
        }
        if (any)
            m_out += ',';
        any = true;
        appendRow(row, lengths, m_out);
        if (m_out.size() >= kPieceBytes) {
            streaming = true;
            if (!co_await sink.sendPart(m_out)) {
                // The client left: the rest of the rows are not wanted.
                sink.abort();
                co_return;
            }
            injectFault(sql, FaultPoint::AfterFirstPiece);
        }
    }
    result.res = nullptr;
    if (mysql_errno(mysql) != 0) {
        // Failed in the middle of the rows (time limit, killed, lost).
        unsigned err = mysql_errno(mysql);
        m_out.clear();
        appendError(mysql_error(mysql), m_out, err);
        co_await freeResult(res);
        if (DbConnection::isLost(err))
            m_conn.drop();
        if (streaming)
            sink.abort();
        else
            sink.sendLast(m_out);
        co_return;
    }
    co_await freeResult(res);
    co_await drainResults(mysql);
    m_out += ']';
    sink.sendLast(m_out);
}

} // namespace mivo::connector
