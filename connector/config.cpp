/*
 * Turns the connector's key=value config text into a Config, checking each value as it is read and
 * the settings as a whole once every line is in. loadConfig reads the whole file, works out the
 * folder it sits in, and passes the text and that folder to parseConfig. resolve joins relative
 * file names to that folder, and readSecret takes secrets from the first line of their files.
 * reloadToken reads token_file again later with the same trimming and 16-character minimum, and
 * throws rather than return a token the caller should not use. Errors are std::runtime_error, with
 * "config line N" when one entry is at fault.
 */
#include "config.h"

#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace mivo::connector
{

namespace
{

// Lines are split on '\n' only, so dropping '\r' here is what lets files with CRLF line ends
// parse; inner blanks stay part of the value.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

[[noreturn]] void fail(int line, const std::string &what)
{
    throw std::runtime_error("config line " + std::to_string(line) + ": " + what);
}

// from_chars into an unsigned type takes no sign, '+' or blanks, so "-1" or "+5" fail; the end
// check rejects trailing text such as "10s", and an empty value fails too. Example:
// listen_port=70000 parses but exceeds 65535 and fails. Each caller's max keeps its cast to a
// narrower type exact.
std::uint64_t number(std::string_view v, int line, std::string_view key, std::uint64_t max)
{
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || end != v.data() + v.size() || n > max)
        fail(line, std::string(key) + " must be a whole number up to " + std::to_string(max));
    return n;
}

// The words are case-sensitive ("True" fails); fail never returns, so no value is needed after it.
bool flag(std::string_view v, int line, std::string_view key)
{
    if (v == "true" || v == "1" || v == "yes" || v == "on")
        return true;
    if (v == "false" || v == "0" || v == "no" || v == "off")
        return false;
    fail(line, std::string(key) + " must be true or false");
}

// An empty name stays empty, so "log_file=" still means no file, and absolute names are kept as
// given. Example: base "/etc/mivo" and "token" give "/etc/mivo/token".
std::string resolve(const std::string &baseDir, std::string_view file)
{
    if (file.empty() || file.front() == '/' || baseDir.empty())
        return std::string(file);
    return baseDir + "/" + std::string(file);
}

// A secret file holds the secret on its first line; trailing blanks and the newline go.
std::string readSecret(const std::string &path, int line, std::string_view key)
{
    // Binary mode keeps a '\r' that trim then removes; an empty or unreadable-past-open file
    // leaves `first` empty, which parseConfig refuses for the token but accepts as a database
    // password.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail(line, std::string(key) + ": cannot read " + path);
    std::string first;
    std::getline(in, first);
    return std::string(trim(first));
}

} // namespace

Config parseConfig(std::string_view text, const std::string &baseDir)
{
    Config c;
    // Set when listen_port appears but never read afterwards, so a missing listen_port keeps the
    // default 8080.
    bool havePort = false;
    int tokenLine = 0;
    int lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        auto nl = text.find('\n');
        auto raw = text.substr(0, nl);
        // A last line without '\n' empties the text and ends the loop; a trailing '\n' also ends
        // it without an extra empty line.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        auto line = trim(raw);
        // Only a '#' as the first non-blank character starts a comment; "key=value # note" keeps
        // "# note" in the value.
        if (line.empty() || line.front() == '#')
            continue;
        // Splitting at the first '=' lets values contain '=' themselves.
        auto eq = line.find('=');
        if (eq == std::string_view::npos)
            fail(lineNo, "expected key=value");
        auto key = trim(line.substr(0, eq));
        auto v = trim(line.substr(eq + 1));
        // Used as the limit for settings stored as unsigned, so their casts below cannot drop high
        // bits.
        constexpr auto u32 = std::numeric_limits<unsigned>::max();
        if (key == "listen_address")
            c.listenAddress = v;
        else if (key == "listen_port") {
            // listen_port=0 passes; the help text gives it the meaning of a free port.
            c.listenPort = static_cast<std::uint16_t>(number(v, lineNo, key, 65535));
            havePort = true;
        } else if (key == "port_file")
            c.portFile = resolve(baseDir, v);
        else if (key == "token") {
            c.token = v;
            // With an inline token there is no file to read again, and reloadToken throws on an
            // empty tokenFile.
            c.tokenFile.clear();
            tokenLine = lineNo;
        } else if (key == "token_file") {
            c.tokenFile = resolve(baseDir, v);
            // The token file is read now, so a missing file fails on this line rather than at
            // start-up; tokenLine points the short-token message here.
            c.token = readSecret(c.tokenFile, lineNo, key);
            tokenLine = lineNo;
        } else if (key == "db_socket")
            c.dbSocket = v;
        else if (key == "db_host")
            c.dbHost = v;
        else if (key == "db_port")
            c.dbPort = static_cast<unsigned>(number(v, lineNo, key, 65535));
        else if (key == "db_user")
            c.dbUser = v;
        else if (key == "db_password_file")
            c.dbPassword = readSecret(resolve(baseDir, v), lineNo, key);
        else if (key == "db_name")
            c.dbName = v;
        else if (key == "picture_dir")
            c.pictureDir = resolve(baseDir, v);
        else if (key == "workers")
            c.workers = static_cast<unsigned>(number(v, lineNo, key, 1024));
        else if (key == "queue_limit")
            c.queueLimit = static_cast<unsigned>(number(v, lineNo, key, 1u << 20));
        else if (key == "max_body_bytes")
            c.maxBodyBytes = number(v, lineNo, key, std::uint64_t(1) << 32);
        else if (key == "max_image_bytes")
            c.maxImageBytes = number(v, lineNo, key, std::uint64_t(1) << 32);
        else if (key == "statement_timeout_s")
            c.statementTimeoutS = static_cast<unsigned>(number(v, lineNo, key, u32));
        else if (key == "io_threads")
            c.ioThreads = static_cast<unsigned>(number(v, lineNo, key, 256));
        else if (key == "read_timeout_s")
            c.readTimeoutS = static_cast<unsigned>(number(v, lineNo, key, 86400));
        else if (key == "write_timeout_s")
            c.writeTimeoutS = static_cast<unsigned>(number(v, lineNo, key, 86400));
        else if (key == "answer_buffer_bytes")
            c.answerBufferBytes = number(v, lineNo, key, std::uint64_t(1) << 32);
        else if (key == "max_cell_bytes")
            c.maxCellBytes = number(v, lineNo, key, std::uint64_t(1) << 32);
        else if (key == "max_connections")
            c.maxConnections = static_cast<unsigned>(number(v, lineNo, key, 1u << 20));
        else if (key == "token_failures_per_minute")
            c.tokenFailuresPerMinute = static_cast<unsigned>(number(v, lineNo, key, u32));
        else if (key == "log_requests")
            c.logRequests = flag(v, lineNo, key);
        else if (key == "log_file")
            c.logFile = resolve(baseDir, v);
        else if (key == "log_max_bytes")
            c.logMaxBytes = number(v, lineNo, key, std::uint64_t(1) << 40);
        else if (key == "log_files")
            c.logFiles = static_cast<unsigned>(number(v, lineNo, key, 100));
        else
            fail(lineNo, "unknown key '" + std::string(key) + "'");
    }
    (void)havePort;
    // These checks run after all lines, so the order of keys in the file does not matter. An empty
    // token is reported before a short one.
    if (c.token.empty())
        throw std::runtime_error("config: token or token_file is required (and not empty)");
    // Length is counted in bytes of the trimmed value.
    if (c.token.size() < 16)
        throw std::runtime_error("config line " + std::to_string(tokenLine)
            + ": the token is too short (16 characters at least)");
    if (c.dbSocket.empty() && c.dbHost.empty())
        throw std::runtime_error("config: db_socket or db_host is required");
    if (c.dbUser.empty())
        throw std::runtime_error("config: db_user is required");
    if (c.dbName.empty())
        throw std::runtime_error("config: db_name is required");
    if (c.pictureDir.empty())
        throw std::runtime_error("config: picture_dir is required");
    // statement_timeout_s is left out on purpose because 0 there means no limit.
    if (c.workers == 0 || c.ioThreads == 0 || c.queueLimit == 0)
        throw std::runtime_error("config: workers, io_threads and queue_limit must be at least 1");
    if (c.readTimeoutS == 0 || c.writeTimeoutS == 0)
        throw std::runtime_error("config: read_timeout_s and write_timeout_s must be at least 1");
    if (c.maxConnections == 0 || c.tokenFailuresPerMinute == 0)
        throw std::runtime_error(
            "config: max_connections and token_failures_per_minute must be at least 1");
    if (c.answerBufferBytes < 64 * 1024)
        throw std::runtime_error("config: answer_buffer_bytes must be at least 65536");
    // log_max_bytes is only checked when logging goes to a file; with stderr any value is
    // accepted.
    if (!c.logFile.empty() && c.logMaxBytes < 4096)
        throw std::runtime_error("config: log_max_bytes must be at least 4096");
    return c;
}

Config loadConfig(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read config file " + path);
    std::ostringstream all;
    all << in.rdbuf();
    auto slash = path.rfind('/');
    // Examples: "mivo.conf" gives ".", "/etc/mivo/c.conf" gives "/etc/mivo", and "/c.conf" gives
    // an empty prefix that the next line turns into "/".
    std::string base = slash == std::string::npos ? "." : path.substr(0, slash);
    if (base.empty())
        base = "/";
    return parseConfig(all.str(), base);
}

// The same rules as readSecret and the parse-time length check, applied again; config itself is
// not changed, so the caller installs the returned token.
std::string reloadToken(const Config &config)
{
    // An inline token (or none) leaves tokenFile empty, since the token key clears it.
    if (config.tokenFile.empty())
        throw std::runtime_error("the token is written in the config file, not in token_file");
    std::ifstream in(config.tokenFile, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + config.tokenFile);
    std::string first;
    std::getline(in, first);
    std::string token(trim(first));
    if (token.size() < 16)
        throw std::runtime_error(
            config.tokenFile + ": the token is too short (16 characters at least)");
    return token;
}

// The listed defaults and limits describe Config's initializers and the checks in parseConfig; the
// three must be changed together.
std::string_view helpText()
{
    return R"(usage: mivo-connector --config FILE
       mivo-connector --help

Runs SQL statements posted by Mivo Desktop against MariaDB and serves pictures.

Config file: key=value lines; lines starting with # are comments. Relative file
names are taken from the config file's folder.

  listen_address=127.0.0.1   address to listen on
  listen_port=8080           TCP port; 0 picks a free port
  port_file=                 if set, the port actually used is written there
  token=                     access token the client sends as ?token= (16+ chars)
  token_file=                file whose first line is the token (instead of token);
                             read again on SIGHUP
  db_socket=                 MariaDB unix socket (or db_host + db_port)
  db_host=                   MariaDB host when no socket is given
  db_port=3306               MariaDB TCP port
  db_user=                   database account (it should only select, insert,
                             update and delete on the platform's tables)
  db_password_file=          file whose first line is the database password
  db_name=                   database (schema) name
  picture_dir=               folder holding uploaded pictures, served at /pic/
  workers=16                 database connections for statements, shared out
                             among the I/O threads
  queue_limit=1024           requests waiting for a connection; beyond it: 503
  max_body_bytes=4194304     largest SQL body; beyond it: 413
  max_image_bytes=10485760   largest picture upload; beyond it: 413
  statement_timeout_s=60     max_statement_time of each statement; 0 = none
  io_threads=2               threads doing network I/O and driving the database
                             connections (at most one per connection)
  read_timeout_s=30          time allowed to receive a request
  write_timeout_s=10         time allowed to send each piece of an answer; a client
                             that stops reading loses its connection
  answer_buffer_bytes=1048576  answer bytes waiting for a slow client before the
                             statement's worker waits too
  max_cell_bytes=1048576     largest value of one answer cell; beyond it the
                             statement fails with an error object
  max_connections=1000       open client connections; beyond it new ones get 503
  token_failures_per_minute=30  wrong tokens from one address in a minute before
                             its token requests get 429 for the rest of the minute
  log_requests=true          one log line per request (method, path, status, ms)
  log_file=                  log to this file instead of stderr, rotated by size
  log_max_bytes=10485760     size at which log_file is rotated
  log_files=5                rotated files kept (log_file.1 .. log_file.N)

On start it prints "listening on ADDR:PORT". SIGTERM or SIGINT stops accepting,
finishes the requests in flight and exits 0; a second signal exits at once (1).
SIGHUP reads token_file again (a bad or short token there keeps the old one).
)";
}

} // namespace mivo::connector
