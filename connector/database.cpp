#include "database.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include <poll.h>

#include <cstring>
#include <thread>

namespace mivo::connector
{

DbConnection::DbConnection(const Config &config)
    : config_(config)
{
}

DbConnection::~DbConnection()
{
    drop();
}

void DbConnection::drop()
{
    if (mysql_) {
        mysql_close(mysql_);
        mysql_ = nullptr;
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
    mysql_ = mysql_init(nullptr);
    if (!mysql_) {
        error = "out of memory";
        return false;
    }
    unsigned connectTimeout = 5;
    unsigned readTimeout = config_.statementTimeoutS ? config_.statementTimeoutS + 60 : 0;
    unsigned localInfile = 0; // a posted LOAD DATA LOCAL must never read our files
    my_bool reconnect = 0; // we reconnect ourselves, between statements only
    mysql_options(mysql_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    if (readTimeout)
        mysql_options(mysql_, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    mysql_options(mysql_, MYSQL_OPT_LOCAL_INFILE, &localInfile);
    mysql_options(mysql_, MYSQL_OPT_RECONNECT, &reconnect);

    const bool viaSocket = !config_.dbSocket.empty();
    // No CLIENT_MULTI_STATEMENTS: a body holds one statement and nothing more runs.
    if (!mysql_real_connect(mysql_, viaSocket ? "localhost" : config_.dbHost.c_str(),
            config_.dbUser.c_str(), config_.dbPassword.c_str(), config_.dbName.c_str(),
            viaSocket ? 0 : config_.dbPort, viaSocket ? config_.dbSocket.c_str() : nullptr, 0)) {
        error = mysql_error(mysql_);
        drop();
        return false;
    }
    char init[160];
    std::snprintf(init, sizeof init,
        "SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES'), "
        "max_statement_time = %u",
        config_.statementTimeoutS);
    if (mysql_real_query(mysql_, init, std::strlen(init)) != 0) {
        error = mysql_error(mysql_);
        drop();
        return false;
    }
    return true;
}

bool DbConnection::idleClosedByServer() const
{
    // An idle connection has nothing to read; readable means EOF or a farewell packet.
    pollfd p {};
    p.fd = static_cast<int>(mysql_get_socket(mysql_));
    p.events = POLLIN | POLLRDHUP;
    return ::poll(&p, 1, 0) != 0;
}

MYSQL *DbConnection::get(std::string &error)
{
    if (mysql_ && !idleClosedByServer())
        return mysql_;
    if (open(error))
        return mysql_;
    // One more try for the connect only (a server just coming back).
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return open(error) ? mysql_ : nullptr;
}

bool DbConnection::ping(std::string &error)
{
    MYSQL *m = get(error);
    if (!m)
        return false;
    if (mysql_ping(m) == 0)
        return true;
    error = mysql_error(m);
    drop();
    if (!get(error))
        return false;
    if (mysql_ping(mysql_) == 0)
        return true;
    error = mysql_error(mysql_);
    drop();
    return false;
}

StatementRunner::StatementRunner(const Config &config)
    : conn_(config)
    , cell_(std::string())
    , serializer_(nlohmann::detail::output_adapter<char, std::string>(escaped_), ' ',
          nlohmann::json::error_handler_t::replace)
{
    out_.reserve(kPieceBytes + 4096);
}

bool StatementRunner::healthy()
{
    return conn_.ping(error_);
}

void StatementRunner::appendString(std::string_view s, std::string &out)
{
    // Printable ASCII is copied, and the accented letters of names (two-byte UTF-8) are
    // written \u00e3 here, byte for byte as nlohmann writes them: its escaper took a third
    // of the time of a million customers. Anything else (control characters, quotes,
    // longer sequences, invalid UTF-8) goes through nlohmann.
    static constexpr char hex[] = "0123456789abcdef";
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
            const char escape[6]
                = { '\\', 'u', '0', hex[cp >> 8], hex[(cp >> 4) & 15], hex[cp & 15] };
            out.append(escape, 6);
            p += 2;
            continue;
        }
        out.resize(start);
        cell_.get_ref<std::string &>().assign(s);
        escaped_.clear();
        serializer_.dump(cell_, false, true, 0);
        out.append(escaped_);
        return;
    }
    out += '"';
}

void StatementRunner::appendError(std::string_view message, std::string &out)
{
    out.append(R"({"desktopStatus":"ERROR","message":)");
    appendString(message, out);
    out += '}';
}

void StatementRunner::prepareColumns(MYSQL_RES *res)
{
    const unsigned n = mysql_num_fields(res);
    MYSQL_FIELD *fields = mysql_fetch_fields(res);
    keys_.clear();
    keyEnd_.clear();
    kinds_.clear();
    for (unsigned i = 0; i < n; ++i) {
        keys_ += i == 0 ? '{' : ',';
        appendString(std::string_view(fields[i].name, fields[i].name_length), keys_);
        keys_ += ':';
        keyEnd_.push_back(static_cast<std::uint32_t>(keys_.size()));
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
        kinds_.push_back(k);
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
    std::string_view keys(keys_);
    std::uint32_t from = 0;
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
        out.append(keys.substr(from, keyEnd_[i] - from));
        from = keyEnd_[i];
        if (!row[i]) {
            out.append("null");
            continue;
        }
        std::string_view v(row[i], lengths[i]);
        switch (kinds_[i]) {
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

void StatementRunner::fail(MYSQL *mysql, ResultSink &sink)
{
    out_.clear();
    appendError(mysql_error(mysql), out_);
    if (DbConnection::isLost(mysql_errno(mysql)))
        conn_.drop();
    sink.sendLast(out_);
}

void StatementRunner::run(std::string_view sql, ResultSink &sink)
{
    out_.clear();
    MYSQL *mysql = conn_.get(error_);
    if (!mysql) {
        appendError(error_, out_);
        sink.sendLast(out_);
        return;
    }
    if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) {
        fail(mysql, sink);
        return;
    }
    if (mysql_field_count(mysql) == 0) {
        drainResults(mysql);
        out_.assign("[]");
        sink.sendLast(out_);
        return;
    }
    MYSQL_RES *res = mysql_use_result(mysql);
    if (!res) {
        fail(mysql, sink);
        return;
    }
    prepareColumns(res);
    bool streaming = false;
    bool any = false;
    out_ += '[';
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        if (any)
            out_ += ',';
        any = true;
        appendRow(row, mysql_fetch_lengths(res), out_);
        if (out_.size() >= kPieceBytes) {
            streaming = true;
            if (!sink.sendPart(out_)) {
                // The client left: closing is cheaper than reading the rest of the rows.
                mysql_free_result(res);
                conn_.drop();
                sink.abort();
                return;
            }
        }
    }
    if (mysql_errno(mysql) != 0) {
        // Failed in the middle of the rows (time limit, killed, lost).
        unsigned err = mysql_errno(mysql);
        out_.clear();
        appendError(mysql_error(mysql), out_);
        mysql_free_result(res);
        if (DbConnection::isLost(err))
            conn_.drop();
        if (streaming)
            sink.abort();
        else
            sink.sendLast(out_);
        return;
    }
    mysql_free_result(res);
    drainResults(mysql);
    out_ += ']';
    sink.sendLast(out_);
}

} // namespace mivo::connector
