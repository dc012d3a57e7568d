#include "database.h"

#include "faults.h"
#include "statementkind.h"

#include <mivo/jsonescape.h>

#include <errmsg.h>
#include <mysqld_error.h>

#include <poll.h>

#include <cstring>
#include <thread>

namespace mivo::connector
{

DbConnection::DbConnection(const Config &config, Purpose purpose)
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

bool DbConnection::open(std::string &error)
{
    drop();
    m_mysql = mysql_init(nullptr);
    if (!m_mysql) {
        error = "out of memory";
        return false;
    }
    unsigned connectTimeout = 5;
    unsigned readTimeout = m_config.statementTimeoutS ? m_config.statementTimeoutS + 60 : 0;
    unsigned writeTimeout = 0;
    if (m_purpose == Purpose::Health) {
        connectTimeout = readTimeout = writeTimeout = 1;
    } else if (m_purpose == Purpose::Watchdog) {
        connectTimeout = 2;
        readTimeout = writeTimeout = 5;
    }
    unsigned localInfile = 0; // a posted LOAD DATA LOCAL must never read our files
    my_bool reconnect = 0; // we reconnect ourselves, between statements only
    mysql_options(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(m_mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    if (readTimeout)
        mysql_options(m_mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    if (writeTimeout)
        mysql_options(m_mysql, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
    mysql_options(m_mysql, MYSQL_OPT_LOCAL_INFILE, &localInfile);
    mysql_options(m_mysql, MYSQL_OPT_RECONNECT, &reconnect);

    const bool viaSocket = !m_config.dbSocket.empty();
    // No CLIENT_MULTI_STATEMENTS: a body holds one statement and nothing more runs.
    if (!mysql_real_connect(m_mysql, viaSocket ? "localhost" : m_config.dbHost.c_str(),
            m_config.dbUser.c_str(), m_config.dbPassword.c_str(), m_config.dbName.c_str(),
            viaSocket ? 0 : m_config.dbPort, viaSocket ? m_config.dbSocket.c_str() : nullptr, 0)) {
        error = mysql_error(m_mysql);
        drop();
        return false;
    }
    if (m_purpose == Purpose::Statements && !applySettings(error)) {
        drop();
        return false;
    }
    return true;
}

bool DbConnection::applySettings(std::string &error)
{
    // After a reset the session variables are the server's defaults again, so the one
    // added mode and the time limit are set on top of them every time.
    char init[160];
    const int n = std::snprintf(init, sizeof init,
        "SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES'), "
        "max_statement_time = %u",
        m_config.statementTimeoutS);
    if (mysql_real_query(m_mysql, init, static_cast<unsigned long>(n)) != 0) {
        error = mysql_error(m_mysql);
        return false;
    }
    return true;
}

void DbConnection::reset()
{
    if (!m_mysql)
        return;
    std::string error;
    if (mysql_reset_connection(m_mysql) != 0 || !applySettings(error))
        drop();
}

bool DbConnection::idleClosedByServer() const
{
    // An idle connection has nothing to read; readable means EOF or a farewell packet.
    pollfd p {};
    p.fd = static_cast<int>(mysql_get_socket(m_mysql));
    p.events = POLLIN | POLLRDHUP;
    return ::poll(&p, 1, 0) != 0;
}

MYSQL *DbConnection::get(std::string &error)
{
    if (m_mysql && !idleClosedByServer())
        return m_mysql;
    if (open(error))
        return m_mysql;
    if (m_purpose != Purpose::Statements)
        return nullptr; // must answer within its own time-outs
    // One more try for the connect only (a server just coming back).
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return open(error) ? m_mysql : nullptr;
}

StatementRunner::StatementRunner(const Config &config, Watchdog::Slot &watch)
    : m_config(config)
    , m_conn(config)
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

void StatementRunner::drainResults(MYSQL *mysql)
{
    // A CALL may leave further results; the connection must be clean for the next request.
    while (mysql_more_results(mysql)) {
        if (mysql_next_result(mysql) != 0)
            break;
        if (MYSQL_RES *r = mysql_use_result(mysql))
            mysql_free_result(r);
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

void StatementRunner::run(std::string_view sql, ResultSink &sink)
{
    m_out.clear();
    const StatementCheck check = checkStatement(sql);
    if (check != StatementCheck::Accepted) {
        appendError(refusalMessage(check), m_out);
        sink.sendLast(m_out);
        return;
    }
    struct Cleanup {
        StatementRunner &runner;
        bool reset;
        ~Cleanup()
        {
            // The next request starts from a fresh session, whatever this one did; the
            // client has its answer by now, so it does not wait for this.
            if (reset)
                runner.m_conn.reset();
            if (runner.m_out.capacity() > 4 * kPieceBytes) {
                std::string().swap(runner.m_out);
            }
        }
    } cleanup { *this, mayLeaveSessionState(sql) };
    runQuery(sql, sink);
}

void StatementRunner::runQuery(std::string_view sql, ResultSink &sink)
{
    MYSQL *mysql = m_conn.get(m_error);
    if (!mysql) {
        appendError(m_error, m_out);
        sink.sendLast(m_out);
        return;
    }
    injectFault(sql, FaultPoint::BeforeQuery);
    struct Armed {
        Watchdog::Slot &slot;
        ~Armed() { slot.disarm(); }
    } armed { m_watch };
    for (int attempt = 0;; ++attempt) {
        // Armed for this connection's session: a retry may run on a new one.
        m_watch.arm(mysql_thread_id(mysql));
        const std::string_view query = faultyQuery(sql, m_error, attempt);
        if (mysql_real_query(mysql, query.data(), query.size()) == 0)
            break;
        const unsigned error = mysql_errno(mysql);
        if (attempt > 0 || !refusedUnapplied(error)) {
            fail(mysql, sink);
            return;
        }
        if (error == ER_UNKNOWN_COM_ERROR) {
            // This node is out of the group: a new connection through the balancer, once
            // its health check has had time to move the writer elsewhere.
            m_conn.drop();
            std::this_thread::sleep_for(kNotReadyPause);
        }
        mysql = m_conn.get(m_error);
        if (!mysql) {
            appendError(m_error, m_out);
            sink.sendLast(m_out);
            return;
        }
    }
    if (mysql_field_count(mysql) == 0) {
        drainResults(mysql);
        m_out.assign("[]");
        sink.sendLast(m_out);
        return;
    }
    struct Result {
        MYSQL_RES *res;
        ~Result()
        {
            if (res)
                mysql_free_result(res);
        }
    } result { mysql_use_result(mysql) };
    if (!result.res) {
        fail(mysql, sink);
        return;
    }
    prepareColumns(result.res);
    bool streaming = false;
    bool any = false;
    m_out += '[';
    while (MYSQL_ROW row = mysql_fetch_row(result.res)) {
        const unsigned long *lengths = mysql_fetch_lengths(result.res);
        if (cellTooLarge(lengths, m_error)) {
            // Reading the rest is not worth it: the connection goes.
            mysql_free_result(std::exchange(result.res, nullptr));
            m_conn.drop();
            if (streaming)
                return sink.abort();
            m_out.clear();
            appendError(m_error, m_out);
            return sink.sendLast(m_out);
        }
        if (any)
            m_out += ',';
        any = true;
        appendRow(row, lengths, m_out);
        if (m_out.size() >= kPieceBytes) {
            streaming = true;
            if (!sink.sendPart(m_out)) {
                // The client left: the rest of the rows are not wanted.
                mysql_free_result(std::exchange(result.res, nullptr));
                m_conn.drop();
                sink.abort();
                return;
            }
            injectFault(sql, FaultPoint::AfterFirstPiece);
        }
    }
    if (mysql_errno(mysql) != 0) {
        // Failed in the middle of the rows (time limit, killed, lost).
        unsigned err = mysql_errno(mysql);
        m_out.clear();
        appendError(mysql_error(mysql), m_out, err);
        mysql_free_result(std::exchange(result.res, nullptr));
        if (DbConnection::isLost(err))
            m_conn.drop();
        if (streaming)
            sink.abort();
        else
            sink.sendLast(m_out);
        return;
    }
    mysql_free_result(std::exchange(result.res, nullptr));
    drainResults(mysql);
    m_out += ']';
    sink.sendLast(m_out);
}

} // namespace mivo::connector
