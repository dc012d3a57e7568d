// Small pieces the platform benchmarks share (no Qt): the stack folder's settings, the
// MariaDB C API session the connector itself opens, percentiles and process memory.
#pragma once

#include <mysql.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace mivo::bench
{

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

inline double usSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

[[noreturn]] inline void die(const std::string &what)
{
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
}

inline std::string trim(std::string s)
{
    const auto notBlank = [](unsigned char c) { return c > ' '; };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notBlank));
    s.erase(std::find_if(s.rbegin(), s.rend(), notBlank).base(), s.end());
    return s;
}

// KEY=value lines (the stack's env file) or key=value lines with # comments (connector.ini).
inline std::map<std::string, std::string> readKeyValues(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        die("cannot read " + path);
    std::map<std::string, std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            out[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
    }
    return out;
}

inline std::string firstLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The process listening on a local TCP port (0 when none is found), so a second
// connector's CPU time can be measured like the stack's own.
inline long pidListeningOn(unsigned short port)
{
    std::ifstream tcp("/proc/net/tcp");
    std::string line, inode;
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    std::getline(tcp, line); // header
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retr, uid, timeout;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout
            >> inode;
        if (state == "0A" && local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0)
            break;
        inode.clear();
    }
    if (inode.empty())
        return 0;
    const std::string target = "socket:[" + inode + "]";
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator proc("/proc", ec), end; !ec && proc != end; proc.increment(ec)) {
        const std::string name = proc->path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code fdEc; // a process may be gone or not ours to look into
        for (fs::directory_iterator fd(proc->path() / "fd", fdEc); !fdEc && fd != end;
             fd.increment(fdEc))
            if (fs::read_symlink(fd->path(), fdEc) == target)
                return std::atol(name.c_str());
    }
    return 0;
}

// What a benchmark needs of a running stack (scripts/teststack.sh layout).
struct Stack {
    std::string dir;
    std::string url, host, token;
    unsigned short port = 0;
    bool tls = false; // https: the cluster stack's front
    std::string caFile; // the authority its certificate is checked against
    std::string dbSocket, dbName, adminUser, defaultsFile;
    std::string connectorUser, connectorPassword;
    long connectorPid = 0;
    long mariadbPid = 0;

    // The same stack reached through another connector (same token) at `url`.
    Stack withUrl(const std::string &url) const
    {
        Stack s = *this;
        s.url = url;
        s.parseUrl();
        s.connectorPid = s.host == "127.0.0.1" ? pidListeningOn(s.port) : 0;
        return s;
    }

    void parseUrl()
    {
        tls = url.compare(0, 8, "https://") == 0;
        const std::string prefix = tls ? "https://" : "http://";
        if (url.compare(0, prefix.size(), prefix) != 0)
            die("not an http:// or https:// address: " + url);
        const std::string hostPort = url.substr(prefix.size());
        const auto colon = hostPort.rfind(':');
        host = hostPort.substr(0, colon);
        port = static_cast<unsigned short>(std::atoi(hostPort.substr(colon + 1).c_str()));
    }

    static Stack load(const std::string &dir)
    {
        Stack s;
        s.dir = dir;
        auto env = readKeyValues(dir + "/env");
        s.url = env["MIVO_URL"];
        s.token = env["MIVO_TOKEN"];
        s.caFile = env["MIVO_CA_FILE"];
        s.dbSocket = env["MIVO_DB_SOCKET"];
        s.dbName = env["MIVO_DB_NAME"];
        s.adminUser = env["MIVO_DB_USER"];
        s.defaultsFile = env["MIVO_DB_DEFAULTS"];
        s.connectorPid = std::atol(env["MIVO_CONNECTOR_PID"].c_str());
        s.mariadbPid = std::atol(env["MIVO_MARIADB_PID"].c_str());
        s.parseUrl();
        auto ini = readKeyValues(env["MIVO_CONNECTOR_CONFIG"]);
        s.connectorUser = ini["db_user"];
        s.connectorPassword = trim(firstLine(ini["db_password_file"]));
        return s;
    }
};

// A session like the connector's own: its account, utf8mb4, its sql_mode, over the socket.
inline MYSQL *openConnectorSession(const Stack &s, std::string *error = nullptr)
{
    MYSQL *m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(m, "localhost", s.connectorUser.c_str(), s.connectorPassword.c_str(),
            s.dbName.c_str(), 0, s.dbSocket.c_str(), 0)) {
        if (error)
            *error = mysql_error(m);
        mysql_close(m);
        return nullptr;
    }
    const char *init = "SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')";
    if (mysql_real_query(m, init, std::strlen(init)) != 0) {
        if (error)
            *error = mysql_error(m);
        mysql_close(m);
        return nullptr;
    }
    return m;
}

// Runs a statement and reads every row (as the connector does, unbuffered). Returns the
// number of rows, -1 on failure.
inline long long queryAll(MYSQL *m, std::string_view sql, std::string *error = nullptr)
{
    if (mysql_real_query(m, sql.data(), sql.size()) != 0) {
        if (error)
            *error = mysql_error(m);
        return -1;
    }
    if (mysql_field_count(m) == 0)
        return 0;
    MYSQL_RES *res = mysql_use_result(m);
    if (!res) {
        if (error)
            *error = mysql_error(m);
        return -1;
    }
    long long rows = 0;
    while (mysql_fetch_row(res))
        ++rows;
    const bool failed = mysql_errno(m) != 0;
    if (failed && error)
        *error = mysql_error(m);
    mysql_free_result(res);
    return failed ? -1 : rows;
}

// Every row of a small answer as texts ("" for NULL).
inline std::vector<std::vector<std::string>> queryRows(MYSQL *m, std::string_view sql)
{
    std::vector<std::vector<std::string>> out;
    if (mysql_real_query(m, sql.data(), sql.size()) != 0)
        die(std::string(mysql_error(m)) + "\n" + std::string(sql));
    MYSQL_RES *res = mysql_store_result(m);
    if (!res)
        return out;
    const unsigned n = mysql_num_fields(res);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long *len = mysql_fetch_lengths(res);
        std::vector<std::string> r;
        for (unsigned i = 0; i < n; ++i)
            r.emplace_back(row[i] ? std::string(row[i], len[i]) : std::string());
        out.push_back(std::move(r));
    }
    mysql_free_result(res);
    return out;
}

// Percentile (0..100) of unsorted samples, nearest rank.
inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const double rank = std::ceil(p / 100.0 * double(v.size()));
    const std::size_t i = rank < 1 ? 0 : std::min(v.size() - 1, std::size_t(rank) - 1);
    return v[i];
}

inline double median(std::vector<double> v)
{
    return percentile(std::move(v), 50);
}

// A field of /proc/PID/status in kB (VmRSS, VmHWM); -1 when unreadable.
inline long long procStatusKb(long pid, const char *field)
{
    std::ifstream in("/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) == 0)
            return std::atoll(line.c_str() + key.size());
    }
    return -1;
}

// Starts a new VmHWM measurement of a process from its current resident size.
inline bool resetPeak(long pid)
{
    std::ofstream out("/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/clear_refs");
    out << "5";
    out.flush();
    return bool(out);
}

// Load of the machine while measuring: the 1-minute load average and the core count.
inline std::string machineLoad()
{
    std::ifstream in("/proc/loadavg");
    double one = 0, five = 0;
    in >> one >> five;
    char buf[96];
    std::snprintf(buf, sizeof buf, "load average %.2f (1 min), %.2f (5 min) on %u cores", one, five,
        unsigned(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN))));
    return buf;
}

// Busy share of every core between two readings of /proc/stat, in percent.
struct CpuMeter {
    unsigned long long busy = 0, total = 0;
    void start() { read(busy, total); }
    double percent() const
    {
        unsigned long long b = 0, t = 0;
        read(b, t);
        return t > total ? 100.0 * double(b - busy) / double(t - total) : 0;
    }
    static void read(unsigned long long &busy, unsigned long long &total)
    {
        std::ifstream in("/proc/stat");
        std::string cpu;
        unsigned long long v[8] = {};
        in >> cpu >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5] >> v[6] >> v[7];
        total = 0;
        for (auto x : v)
            total += x;
        busy = total - v[3] - v[4];
    }
};

// Seconds of CPU a process has used so far (user + system); -1 when unreadable.
inline double processCpuSeconds(long pid)
{
    std::ifstream in("/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = all.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::vector<std::string> f;
    std::size_t at = close + 2;
    while (at < all.size()) {
        auto sp = all.find(' ', at);
        if (sp == std::string::npos)
            sp = all.size();
        f.push_back(all.substr(at, sp - at));
        at = sp + 1;
    }
    if (f.size() < 13)
        return -1;
    // fields 14 and 15 of the line (utime, stime) are f[11], f[12] after the name
    return double(std::atoll(f[11].c_str()) + std::atoll(f[12].c_str()))
        / double(sysconf(_SC_CLK_TCK));
}

} // namespace mivo::bench
