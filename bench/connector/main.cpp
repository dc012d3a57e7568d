// Connector benchmark: mivo-connector against its floor, measured side by side in one run.
//   mivo-bench-connector STACK_DIR [--samples N] [--seconds S] [--operators N]
//                        [--operator-seconds S] [--compare URL|STACK_DIR]
//                        [--only latency|throughput|big|operators]...
// STACK_DIR is a running stack with the scale data (bench/run.sh connector prepares it).
#include "benchutil.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <thread>

// Passed to posix_spawnp, so the spawned mariadb client inherits this process's environment,
// including the PATH it is looked up in.
extern char **environ;

using namespace mivo::bench;

namespace
{

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// Defaults for every phase; main lets the command line change samples, seconds, operators,
// operatorSeconds, compareUrl and only, while operatorPeriod and bigRounds stay as set here.
struct Options {
    int samples = 2000;
    double seconds = 3;
    int operators = 1000;
    double operatorSeconds = 60;
    double operatorPeriod = 10;
    int bigRounds = 3;
    std::string compareUrl; // a second connector (another build) measured beside the first
    std::set<std::string> only;
    // An empty set runs every phase; each --only adds one name, and a name that matches no phase
    // selects nothing.
    bool wants(const char *phase) const { return only.empty() || only.count(phase); }
};

// The order monitor's query: open orders (not delivered, rejected or returned) joined with their
// restaurant and customer, oldest first; only the operators phase sends it.
const char *const kMonitorSql
    = "select o.id, o.restaurant_id, o.status, o.total, o.payment_type, o.created_at, r.name, "
      "r.phone, u.name as CliName, u.phone as CliFone from orders o inner join restaurant r on "
      "o.restaurant_id = r.id  inner join user u on o.user_id = u.id  where status <> "
      "'DELIVERED'and  status <> 'REJECTED'and  status <> 'RETURNED' order by created_at";
// On the scale data this reads all 1,000,000 customers; main refuses to run with fewer.
const char *const kEveryCustomer = "select name, phone, enabled, id from user";

// The scale data's customer ids: 5CA1E004-0000-4000-8000- and the number in 12 hex digits.
std::string customerId(unsigned n)
{
    // 24 fixed characters plus 12 padded hex digits plus the terminator fit in 48; for example n =
    // 1000000 gives 5CA1E004-0000-4000-8000-0000000F4240.
    char buf[48];
    std::snprintf(buf, sizeof buf, "5CA1E004-0000-4000-8000-%012X", n);
    return buf;
}

std::string pointSelect(unsigned n)
{
    // The id is pasted between quotes; it holds only hex digits and dashes, so it needs no
    // escaping.
    return "select name, phone, enabled, id from user where id = '" + customerId(n) + "'";
}

// The raw request the program's client sends (libcurl: POST, the two headers, no Expect).
std::string requestText(const Stack &s, std::string_view sql)
{
    // Built by hand so the bytes on the wire match the program's client; the token travels in the
    // query string, Content-Length is the byte size of the SQL, and with no Connection header
    // HTTP/1.1 leaves the connection open by default.
    std::string r = "POST /v1/desktop?token=" + s.token + " HTTP/1.1\r\nHost: " + s.host + ":"
        + std::to_string(s.port)
        + "\r\nUser-Agent: mivo-bench\r\nAccept: */*\r\nContent-Encoding: UTF-8\r\n"
          "Content-Type: text/plain; charset=windows-1252\r\nContent-Length: "
        + std::to_string(sql.size()) + "\r\n\r\n";
    r.append(sql);
    return r;
}

bool rowAnswer(const http::response<http::string_body> &res)
{
    // A body of a 200 answer that is not a JSON array, or that carries a "desktopStatus" key,
    // counts as an error answer.
    const std::string &b = res.body();
    return res.result_int() == 200 && !b.empty() && b[0] == '['
        && b.find("\"desktopStatus\"") == std::string::npos;
}

// A blocking HTTP client: one connection kept open (keep-alive) or one per request; over
// TLS, checked against the stack's CA, for an https address.
class HttpClient final
{
public:
    // The address is resolved once here and the first result is reused for every reconnect; the
    // TLS context is set up only for https, falling back to the system's default authorities when
    // the stack names no CA file.
    explicit HttpClient(const Stack &s)
        : stack_(s)
        , ep_(*tcp::resolver(ioc_).resolve(s.host, std::to_string(s.port)).begin())
        , tlsContext_(net::ssl::context::tls_client)
    {
        if (s.tls) {
            tlsContext_.set_verify_mode(net::ssl::verify_peer);
            if (s.caFile.empty())
                tlsContext_.set_default_verify_paths();
            else
                tlsContext_.load_verify_file(s.caFile);
        }
    }

    // Opens a new connection when keepAlive is false or no connection is left; returns true only
    // for a row answer, and on any failure leaves the client closed, with the reason in why when
    // given.
    bool post(std::string_view sql, bool keepAlive, std::string *why = nullptr)
    {
        beast::error_code ec;
        if (!keepAlive || !socket_) {
            // Drops any earlier connection together with its unread bytes, so a new connection
            // never parses leftovers of the old one.
            close();
            socket_.emplace(ioc_, tlsContext_);
            socket_->next_layer().connect(ep_, ec);
            if (ec)
                return fail("connect: " + ec.message(), why);
            // Turns off Nagle's delay so the small request leaves at once instead of waiting on an
            // acknowledgement.
            socket_->next_layer().set_option(tcp::no_delay(true), ec);
            if (stack_.tls) {
                // The certificate must name the stack's host; this callback has to be installed
                // before the handshake to take effect.
                socket_->set_verify_callback(net::ssl::host_name_verification(stack_.host));
                socket_->handshake(net::ssl::stream_base::client, ec);
                if (ec)
                    return fail("TLS handshake: " + ec.message(), why);
            }
        }
        request_ = requestText(stack_, sql);
        // Generic so one body serves both the TLS stream and the bare TCP socket; it returns false
        // only when the write fails, and a read error is left in ec for the check after it.
        const auto io = [&](auto &stream) {
            net::write(stream, net::buffer(request_), ec);
            if (ec)
                return fail("write: " + ec.message(), why);
            // A beast parser handles a single message, so each response gets a new one; lifting
            // the body limit keeps a large answer from being cut off by the default size cap.
            auto &parser = parser_.emplace();
            parser.body_limit(boost::none);
            http::read(stream, buffer_, parser, ec);
            return true;
        };
        // Plain HTTP talks through next_layer only; the TLS layer is never touched then.
        if (!(stack_.tls ? io(*socket_) : io(socket_->next_layer())))
            return false;
        http::response_parser<http::string_body> &parser = *parser_;
        if (ec)
            return fail("read: " + ec.message(), why);
        // Judged before closing; when the caller wants a fresh connection or the server ends
        // keep-alive, close empties socket_ so the next post reconnects.
        const bool ok = rowAnswer(parser.get());
        if (!keepAlive || !parser.get().keep_alive())
            close();
        // Only the first 200 characters of the body go into the message, so a large error page
        // stays readable.
        if (!ok)
            return fail("answer " + std::to_string(parser.get().result_int()) + ": "
                    + parser.get().body().substr(0, 200),
                why);
        return true;
    }

    void close()
    {
        beast::error_code ec;
        // Closes the TCP layer directly, without a TLS shutdown exchange; close errors are
        // ignored.
        if (socket_)
            socket_->next_layer().close(ec);
        socket_.reset();
        buffer_.clear();
    }

private:
    // Records the reason when asked, closes the connection and returns false, so callers can
    // return its result directly.
    bool fail(const std::string &text, std::string *why)
    {
        if (why)
            *why = text;
        close();
        return false;
    }

    // A reference: the Stack must outlive the client.
    const Stack &stack_;
    // Declared before ep_ because ep_'s initializer resolves the address on this context; members
    // are built in declaration order.
    net::io_context ioc_;
    tcp::endpoint ep_;
    net::ssl::context tlsContext_;
    // Plain HTTP uses the TCP layer only.
    std::optional<net::ssl::stream<tcp::socket>> socket_;
    std::optional<http::response_parser<http::string_body>> parser_;
    beast::flat_buffer buffer_;
    std::string request_;
};

// The floor: the C API on an open connection over the unix socket.
class CApiClient final
{
public:
    // Ends the program when the session cannot open, so a constructed client always holds a live
    // handle; copying is removed because the destructor closes that handle.
    explicit CApiClient(const Stack &s)
    {
        std::string error;
        m_ = openConnectorSession(s, &error);
        if (!m_)
            die("C API connect: " + error);
    }
    ~CApiClient() { mysql_close(m_); }
    CApiClient(const CApiClient &) = delete;
    CApiClient &operator=(const CApiClient &) = delete;

    bool run(std::string_view sql, std::string *why = nullptr)
    {
        // The rows are read and discarded; only success or failure is kept.
        return queryAll(m_, sql, why) >= 0;
    }
    MYSQL *handle() { return m_; }

private:
    MYSQL *m_ = nullptr;
};

// What --compare names: another connector of this stack (an address, same token), or
// another stack by its folder (the cluster stack: its HTTPS front, token and CA).
Stack compareStack(const Stack &s, const std::string &compare)
{
    // Anything beginning with "http" is an address; everything else is taken as a stack folder.
    if (compare.rfind("http", 0) == 0)
        return s.withUrl(compare);
    Stack other = Stack::load(compare);
    // -1 makes processCpuSeconds fail, whereas 0 would read this benchmark's own figures;
    // throughput therefore prints connector B's CPU only for a positive pid.
    other.connectorPid = other.mariadbPid = -1; // several processes: no CPU figures
    return other;
}

// ------------------------------------------------------------------------- latency

void latency(const Stack &s, const Options &o)
{
    std::printf("\n## Point select by id, latency\n\n");
    std::printf("`select name, phone, enabled, id from user where id = '…'` on 1,000,000 "
                "customers, random ids, %d samples per path, the three paths interleaved "
                "request by request.\n\n",
        o.samples);
    // A fixed seed draws the same ids on every run, so runs can be compared.
    std::mt19937 rng(8);
    std::uniform_int_distribution<unsigned> pick(1, 1000000);
    CApiClient capi(s);
    HttpClient keep(s), fresh(s);
    // Without --compare, keepB is still built from a copy of s but never used, because paths stays
    // at 3.
    const Stack other = o.compareUrl.empty() ? s : compareStack(s, o.compareUrl);
    HttpClient keepB(other);
    const int paths = o.compareUrl.empty() ? 3 : 4;
    std::string why;
    const auto send = [&](int which, const std::string &sql) {
        switch (which) {
        case 0:
            return capi.run(sql, &why);
        case 1:
            return keep.post(sql, true, &why);
        case 2:
            return fresh.post(sql, false, &why);
        default:
            return keepB.post(sql, true, &why);
        }
    };
    // 300 rounds through every path before measuring; any failure here ends the program.
    for (int i = 0; i < 300; ++i) { // warm the caches and the connector's workers
        const std::string sql = pointSelect(pick(rng));
        for (int which = 0; which < paths; ++which)
            if (!send(which, sql))
                die("warm-up: " + why);
    }
    // Indexed by path number, as in send: 0 C API, 1 keep-alive, 2 fresh, 3 compared connector.
    std::vector<double> times[4];
    int errors = 0;
    for (int i = 0; i < o.samples; ++i) {
        const std::string sql = pointSelect(pick(rng));
        for (int k = 0; k < paths; ++k) {
            // Each sample starts with a different path: with 3 paths, i = 0 runs 0,1,2 and i = 1
            // runs 1,2,0, so no path always follows the others and profits from the caches they
            // warmed.
            const int which = (i + k) % paths; // rotate who goes first
            const auto t0 = Clock::now();
            const bool ok = send(which, sql);
            // For the fresh path this time includes the connect and, over https, the TLS
            // handshake.
            const double us = usSince(t0);
            // A failed request leaves no sample; only the count and the last reason are kept.
            if (!ok) {
                ++errors;
                continue;
            }
            times[which].push_back(us);
        }
    }
    const auto &tc = times[0];
    // Every ratio divides a path's percentile by the floor's: a p50 of 300 µs against a floor of
    // 100 µs prints 3.00.
    const double c50 = percentile(tc, 50), c99 = percentile(tc, 99);
    std::printf("| path | p50 µs | p99 µs | mean µs | p50 ratio | p99 ratio |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    const auto row = [&](const char *name, const std::vector<double> &v) {
        double sum = 0;
        for (double x : v)
            sum += x;
        const double p50 = percentile(v, 50), p99 = percentile(v, 99);
        std::printf("| %s | %.0f | %.0f | %.0f | %.2f | %.2f |\n", name, p50, p99,
            v.empty() ? 0 : sum / double(v.size()), p50 / c50, p99 / c99);
    };
    row("C API, open connection, unix socket (floor)", tc);
    row("connector, keep-alive", times[1]);
    row("connector, fresh connection per request (as the program)", times[2]);
    if (paths == 4)
        row(("connector at " + other.url + ", keep-alive").c_str(), times[3]);
    if (errors)
        std::printf("\nerrors: %d (last: %s)\n", errors, why.c_str());
}

// ------------------------------------------------------------------------- throughput

enum class Path { CApi, KeepAlive, Fresh, KeepAliveB };

// What one path achieved: requests per second and the CPU each request cost in the
// benchmark's own clients, the connector and MariaDB (µs of CPU time per request).
struct Rate {
    // Requests per second and the CPU microseconds per request spent in this benchmark, the
    // connector and MariaDB.
    double rps = 0, clientUs = 0, connectorUs = 0, mariadbUs = 0;
    Rate &operator+=(const Rate &o)
    {
        rps += o.rps;
        clientUs += o.clientUs;
        connectorUs += o.connectorUs;
        mariadbUs += o.mariadbUs;
        return *this;
    }
    // Two rounds are summed with += and halved, giving the mean of the rounds.
    Rate halved() const { return { rps / 2, clientUs / 2, connectorUs / 2, mariadbUs / 2 }; }
};

// `clients` closed loops on one path for `seconds`.
Rate throughputOf(const Stack &s, Path path, int clients, double seconds, long long *errors)
{
    // ready counts clients that have opened their connection; go releases all of them together and
    // stop ends every loop.
    std::atomic<bool> go { false }, stop { false };
    std::atomic<long long> done { 0 }, failed { 0 };
    std::atomic<int> ready { 0 };
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            // Each client gets its own seed, so the clients draw different but repeatable ids.
            std::mt19937 rng(1000 + unsigned(c));
            std::uniform_int_distribution<unsigned> pick(1, 1000000);
            std::optional<CApiClient> capi;
            std::optional<HttpClient> http;
            // Every thread owns its client and its connection; a failed C API connect ends the
            // whole program.
            if (path == Path::CApi)
                capi.emplace(s);
            else
                http.emplace(s);
            ++ready;
            // Spins until every client is ready, so connection set-up stays out of the timed
            // window.
            while (!go)
                std::this_thread::yield();
            long long n = 0, bad = 0;
            while (!stop) {
                const std::string sql = pointSelect(pick(rng));
                // The keep-alive paths, including the compared connector, reuse one connection;
                // Fresh reconnects for each request.
                const bool ok = capi ? capi->run(sql) : http->post(sql, path != Path::Fresh);
                ok ? ++n : ++bad;
            }
            // Counts are merged only once a thread leaves its loop, so there is no shared counter
            // per request.
            done += n;
            failed += bad;
        });
    }
    while (ready < clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // CPU readings are taken after every client has connected, so set-up cost is left out; pid 0
    // reads this process.
    const double self0 = processCpuSeconds(0), conn0 = processCpuSeconds(s.connectorPid),
                 db0 = processCpuSeconds(s.mariadbPid);
    const auto t0 = Clock::now();
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto &t : threads)
        t.join();
    // The span runs to the last join, so the request each client had in flight when stop was set
    // is counted over a slightly longer time.
    const double elapsed = msSince(t0) / 1000.0;
    *errors += failed;
    Rate r;
    // At least 1, so per-request CPU avoids a division by zero when nothing was answered; rps
    // still uses the real count.
    const double n = std::max(1.0, double(done));
    r.rps = double(done) / elapsed;
    r.clientUs = (processCpuSeconds(0) - self0) * 1e6 / n;
    // The C API path never goes through the connector, so the connector's idle CPU is not charged
    // to it.
    r.connectorUs = path == Path::CApi ? 0 : (processCpuSeconds(s.connectorPid) - conn0) * 1e6 / n;
    r.mariadbUs = (processCpuSeconds(s.mariadbPid) - db0) * 1e6 / n;
    return r;
}

void throughput(const Stack &s, const Options &o)
{
    std::printf("\n## Point select by id, throughput\n\n");
    std::printf("Closed loops (each client sends its next request when the answer is in), "
                "%.0f s per path and round, two rounds in alternating order; req/s is the mean of "
                "the rounds. Clients and servers share the machine's cores.\n\n",
        o.seconds);
    const bool b = !o.compareUrl.empty();
    const Stack other = b ? compareStack(s, o.compareUrl) : s;
    std::printf("| clients | C API req/s (floor) | connector keep-alive req/s | ratio | "
                "connector fresh connections req/s | ratio |%s\n",
        b ? " connector B keep-alive req/s | ratio |" : "");
    std::printf("|---:|---:|---:|---:|---:|---:|%s\n", b ? "---:|---:|" : "");
    std::vector<std::string> cpuRows;
    // Each client count gets two rounds through every path.
    for (int clients : { 1, 8, 64 }) {
        // Indexed by int(Path), so the order of the enum's members must stay C API, keep-alive,
        // fresh, compared connector.
        Rate sum[4];
        long long errors = 0;
        for (int round = 0; round < 2; ++round) {
            std::vector<Path> order { Path::CApi, Path::KeepAlive, Path::Fresh };
            if (b)
                order.push_back(Path::KeepAliveB);
            // Round 0 runs C API first and round 1 runs it last, so effects of position, such as
            // warmed caches, average out over the two rounds.
            if (round == 1)
                std::reverse(order.begin(), order.end());
            for (Path p : order)
                sum[int(p)] += throughputOf(
                    p == Path::KeepAliveB ? other : s, p, clients, o.seconds, &errors);
        }
        const Rate c = sum[0].halved(), k = sum[1].halved(), f = sum[2].halved(),
                   kb = sum[3].halved();
        // Ratios against the floor: 20000 req/s through the connector against 40000 through the C
        // API prints 0.50.
        std::printf("| %d | %.0f | %.0f | %.2f | %.0f | %.2f |", clients, c.rps, k.rps,
            k.rps / c.rps, f.rps, f.rps / c.rps);
        if (b)
            std::printf(" %.0f | %.2f |", kb.rps, kb.rps / c.rps);
        if (errors)
            std::printf(" %lld errors", errors);
        std::printf("\n");
        // Flushed after each row so the table can be read while the next, longer client count
        // runs.
        std::fflush(stdout);
        // The CPU rows are gathered here and printed as a second table after the req/s table.
        const auto cpu = [&](const char *path, const Rate &r) {
            char line[200];
            std::snprintf(line, sizeof line, "| %d | %s | %.0f | %.0f | %.0f | %.0f |", clients,
                path, r.clientUs, r.connectorUs, r.mariadbUs,
                r.clientUs + r.connectorUs + r.mariadbUs);
            cpuRows.push_back(line);
        };
        cpu("C API", c);
        cpu("connector, keep-alive", k);
        cpu("connector, fresh connections", f);
        if (b && other.connectorPid > 0)
            cpu("connector B, keep-alive", kb);
    }
    std::printf("\nCPU time per request (µs) in the same runs: the benchmark's clients, the "
                "connector, MariaDB (every process of the machine shares its %ld cores):\n\n",
        std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    std::printf("| clients | path | clients µs | connector µs | MariaDB µs | total µs |\n");
    std::printf("|---:|---|---:|---:|---:|---:|\n");
    for (const auto &row : cpuRows)
        std::printf("%s\n", row.c_str());
}

// ------------------------------------------------------------------------- 1M rows

struct BigResult {
    // ms runs from connect to the last byte, firstByteMs to the end of the headers; rows counts
    // '{' bytes in the body.
    double ms = 0, firstByteMs = 0;
    std::size_t bytes = 0;
    long long rows = 0;
};

// Plain TCP only, and make_address needs the host as a literal IP address, not a name.
BigResult bigThroughConnector(const Stack &s, const std::string &sql)
{
    BigResult r;
    net::io_context ioc;
    tcp::socket socket(ioc);
    beast::error_code ec;
    const auto t0 = Clock::now();
    socket.connect(tcp::endpoint(net::ip::make_address(s.host), s.port), ec);
    if (ec)
        die("connect: " + ec.message());
    const std::string req = requestText(s, sql);
    net::write(socket, net::buffer(req), ec);
    if (ec)
        die("write: " + ec.message());
    beast::flat_buffer buffer;
    // A buffer_body parser writes body bytes straight into the caller's chunk, so a million-row
    // answer is never held whole in memory.
    http::response_parser<http::buffer_body> parser;
    parser.body_limit(boost::none);
    http::read_header(socket, buffer, parser, ec);
    if (ec)
        die("read: " + ec.message());
    r.firstByteMs = msSince(t0);
    if (parser.get().result_int() != 200)
        die("HTTP " + std::to_string(parser.get().result_int()));
    std::vector<char> chunk(1 << 16);
    char first = 0, last = 0;
    // Each pass points the body at the whole 64 KiB chunk; read fills it until the chunk is full
    // or the message ends, and got is the chunk size minus the room left.
    while (!parser.is_done()) {
        parser.get().body().data = chunk.data();
        parser.get().body().size = chunk.size();
        http::read(socket, buffer, parser, ec);
        // need_buffer only means the chunk is full, so the loop goes on with a fresh chunk.
        if (ec == http::error::need_buffer)
            ec = {};
        if (ec)
            die("read: " + ec.message());
        const std::size_t got = chunk.size() - parser.get().body().size;
        if (got) {
            // The first byte is taken from the first non-empty chunk only, while last is
            // overwritten by every chunk until the final one.
            if (!r.bytes)
                first = chunk[0];
            last = chunk[got - 1];
            // Counts every '{' byte, one per row object plus any that appear inside values.
            r.rows += std::count(chunk.data(), chunk.data() + got, '{');
        }
        r.bytes += got;
    }
    r.ms = msSince(t0);
    // The body must start with '[' and end with ']', which an error answer does not.
    if (first != '[' || last != ']')
        die("the answer is not a row list");
    return r;
}

// `mariadb --batch --quick` writing the rows to /dev/null.
double bigThroughCli(const Stack &s, const std::string &sql)
{
    const std::string defaults = "--defaults-file=" + s.defaultsFile;
    const std::string user = "--user=" + s.adminUser;
    // Runs the statement with -e against the stack's database with the admin account; --quick
    // streams rows instead of buffering them, and file action fd 1 sends the output to /dev/null.
    std::vector<const char *> argv { "mariadb", defaults.c_str(), user.c_str(), "--batch",
        "--quick", "-e", sql.c_str(), s.dbName.c_str(), nullptr };
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto t0 = Clock::now();
    // The time includes starting the client process and its connection, both part of this floor.
    if (posix_spawnp(&pid, "mariadb", &fa, nullptr, const_cast<char *const *>(argv.data()), environ)
        != 0)
        die("cannot run mariadb");
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = msSince(t0);
    posix_spawn_file_actions_destroy(&fa);
    // A non-zero exit or a death by signal ends the benchmark.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die("mariadb failed");
    return ms;
}

void bigAnswer(const Stack &s, const Options &o)
{
    std::printf("\n## One million rows\n\n");
    std::printf("`%s` (every customer): time to the last byte, %d rounds in alternating order "
                "(best and median). The C API row reads the same rows unbuffered on an open "
                "connection (no text output).\n\n",
        kEveryCustomer, o.bigRounds);
    std::vector<double> conn, cli, capiMs;
    BigResult last;
    long long capiRows = 0;
    CApiClient capi(s);
    for (int round = 0; round < o.bigRounds; ++round) {
        for (int k = 0; k < 3; ++k) {
            // Rotates as in latency: round 0 runs connector, mariadb, C API; round 1 runs mariadb,
            // C API, connector.
            const int which = (round + k) % 3;
            if (which == 0) {
                // Keeps the last connector run for the summary line on rows, size and first byte.
                last = bigThroughConnector(s, kEveryCustomer);
                conn.push_back(last.ms);
            } else if (which == 1) {
                cli.push_back(bigThroughCli(s, kEveryCustomer));
            } else {
                const auto t0 = Clock::now();
                std::string why;
                // queryAll reads unbuffered, as the connector does; the row count is kept for the
                // summary line beside the connector's.
                capiRows = queryAll(capi.handle(), kEveryCustomer, &why);
                if (capiRows < 0)
                    die(why);
                capiMs.push_back(msSince(t0));
            }
        }
    }
    // min_element needs a non-empty range; bigRounds is 3, so every list holds three times.
    const double cliBest = *std::min_element(cli.begin(), cli.end());
    const double cliMed = median(cli);
    std::printf("| path | best ms | median ms | ratio to mariadb (best / median) |\n");
    std::printf("|---|---:|---:|---:|\n");
    std::printf("| `mariadb --batch --quick` > /dev/null (floor) | %.0f | %.0f | 1.00 / 1.00 |\n",
        cliBest, cliMed);
    std::printf("| connector, streamed JSON | %.0f | %.0f | %.2f / %.2f |\n",
        *std::min_element(conn.begin(), conn.end()), median(conn),
        *std::min_element(conn.begin(), conn.end()) / cliBest, median(conn) / cliMed);
    std::printf("| C API, open connection (no output) | %.0f | %.0f | %.2f / %.2f |\n",
        *std::min_element(capiMs.begin(), capiMs.end()), median(capiMs),
        *std::min_element(capiMs.begin(), capiMs.end()) / cliBest, median(capiMs) / cliMed);
    std::printf("\nconnector answer: %lld rows (C API: %lld), %.1f MB, first byte after %.1f ms\n",
        last.rows, capiRows, double(last.bytes) / 1e6, last.firstByteMs);

    // Memory: the peak while answering 1000 rows, 100,000 rows and a million rows.
    std::printf("\nConnector memory (pid %ld), peak resident size (VmHWM, reset before each "
                "answer) against the resident size before it:\n\n",
        s.connectorPid);
    std::printf("| answer | rows | before MB | peak MB | growth MB |\n|---|---:|---:|---:|---:|\n");
    const std::pair<const char *, std::string> answers[] = {
        { "1,000 customers", std::string(kEveryCustomer) + " limit 1000" },
        { "100,000 customers", std::string(kEveryCustomer) + " limit 100000" },
        { "1,000,000 customers", kEveryCustomer },
    };
    for (const auto &[name, sql] : answers) {
        const long long before = procStatusKb(s.connectorPid, "VmRSS");
        // Writing to clear_refs resets VmHWM to the current resident size; it fails when this user
        // may not write to the connector's files.
        if (!resetPeak(s.connectorPid)) {
            std::printf("| %s | cannot reset the connector's peak (not our process?) |\n", name);
            continue;
        }
        const BigResult r = bigThroughConnector(s, sql);
        const long long peak = procStatusKb(s.connectorPid, "VmHWM");
        // kB to MB: with VmRSS 20480 kB before and VmHWM 71680 kB after, the row shows 20.0, 70.0
        // and a growth of 50.0.
        std::printf("| %s | %lld | %.1f | %.1f | %.1f |\n", name, r.rows, double(before) / 1024,
            double(peak) / 1024, double(peak - before) / 1024);
    }
}

// ------------------------------------------------------------------------- operators

struct OperatorsState {
    // Shared by every Operator on one io_context run by one thread, so the counters and lists need
    // no atomics.
    net::io_context ioc;
    tcp::endpoint ep;
    std::string request;
    Clock::time_point start, end;
    std::chrono::milliseconds period;
    std::vector<double> latencies;
    long long answered = 0, sent = 0;
    std::map<std::string, long long> errors;
};

// One operator's monitor: fetch, then the next fetch 10 s after this one ended (the
// program switches its timer off during the fetch), as long as the test runs.
class Operator final : public std::enable_shared_from_this<Operator>
{
public:
    // Holds a reference to the shared state, which must outlive every pending operation;
    // operators() keeps it alive until run returns.
    explicit Operator(OperatorsState &st)
        : st_(st)
        , timer_(st.ioc)
    {
    }

    // Needs the Operator to be owned by a shared_ptr; the captured copy keeps it alive while the
    // wait is pending, and the wait's error is ignored.
    void startAfter(Clock::duration d)
    {
        timer_.expires_after(d);
        timer_.async_wait([self = shared_from_this()](beast::error_code) { self->fetch(); });
    }

private:
    void fetch()
    {
        // Past the end no request and no new timer are started, so the last reference goes and the
        // Operator is freed; once all have stopped, ioc.run returns.
        if (Clock::now() >= st_.end)
            return;
        ++st_.sent;
        sentAt_ = Clock::now();
        // A new stream for each fetch, so every request opens a new connection; the 60 s limit
        // fails whatever operation is still pending, and finish records that as an error.
        stream_.emplace(st_.ioc);
        stream_->expires_after(std::chrono::seconds(60));
        stream_->async_connect(st_.ep, [self = shared_from_this()](beast::error_code ec) {
            if (ec)
                return self->finish("connect: " + ec.message());
            self->stream_->socket().set_option(tcp::no_delay(true), ec);
            net::async_write(*self->stream_, net::buffer(self->st_.request),
                [self](beast::error_code ec, std::size_t) {
                    if (ec)
                        return self->finish("write: " + ec.message());
                    // One parser per response, with the body limit lifted so a long monitor answer
                    // is not cut off.
                    self->parser_.emplace();
                    self->parser_->body_limit(boost::none);
                    http::async_read(*self->stream_, self->buffer_, *self->parser_,
                        [self](beast::error_code ec, std::size_t) {
                            if (ec)
                                return self->finish("read: " + ec.message());
                            const auto &res = self->parser_->get();
                            // Checked apart from rowAnswer so the error list tells HTTP failures
                            // from error answers in a 200 body.
                            if (res.result_int() != 200)
                                return self->finish("HTTP " + std::to_string(res.result_int()));
                            if (!rowAnswer(res))
                                return self->finish("error answer");
                            self->finish({});
                        });
                });
        });
    }

    void finish(const std::string &error)
    {
        // Latency runs from the start of the fetch, so it includes connecting.
        const double ms = msSince(sentAt_);
        if (error.empty()) {
            ++st_.answered;
            st_.latencies.push_back(ms);
        } else {
            // Errors are grouped by their text, with one count per distinct message.
            ++st_.errors[error];
        }
        beast::error_code ec;
        stream_->socket().close(ec);
        stream_.reset();
        parser_.reset();
        buffer_.clear();
        // Rescheduled after errors too, and counted from now, so the next fetch comes one period
        // after this one ended.
        startAfter(st_.period);
    }

    OperatorsState &st_;
    net::steady_timer timer_;
    std::optional<beast::tcp_stream> stream_;
    beast::flat_buffer buffer_;
    std::optional<http::response_parser<http::string_body>> parser_;
    Clock::time_point sentAt_;
};

void operators(const Stack &s, const Options &o)
{
    std::printf("\n## %d operators polling the order monitor\n\n", o.operators);
    {
        CApiClient capi(s);
        // Open orders are counted only for the description; an empty answer prints "?".
        const auto rows = queryRows(capi.handle(),
            "select count(*) from orders where status <> 'DELIVERED' and status <> 'REJECTED' "
            "and status <> 'RETURNED'");
        std::printf("Each operator sends the monitor query of a full operator (every city; %s "
                    "open orders) on a fresh connection, first at a random moment of the first "
                    "%.0f s, then %.0f s after each answer, for %.0f s.\n\n",
            rows.empty() ? "?" : rows[0][0].c_str(), o.operatorPeriod, o.operatorPeriod,
            o.operatorSeconds);
    }
    OperatorsState st;
    st.ep = tcp::endpoint(net::ip::make_address(s.host), s.port);
    st.request = requestText(s, kMonitorSql);
    st.period = std::chrono::milliseconds(long(o.operatorPeriod * 1000));
    st.start = Clock::now();
    st.end = st.start + std::chrono::milliseconds(long(o.operatorSeconds * 1000));
    std::mt19937 rng(61);
    // First fetches spread evenly over the first period: 1000 operators over 10000 ms start about
    // one every 10 ms.
    std::uniform_int_distribution<long> offset(0, long(o.operatorPeriod * 1000) - 1);
    for (int i = 0; i < o.operators; ++i)
        std::make_shared<Operator>(st)->startAfter(std::chrono::milliseconds(offset(rng)));
    const double cpu0 = processCpuSeconds(s.connectorPid);
    CpuMeter machine;
    machine.start();
    // Blocks until no handler is left, after the end time and after the requests still in flight
    // then have finished.
    st.ioc.run();
    // Wall time runs from the start to the last answer, so the tail after the end time is
    // included.
    const double wall = msSince(st.start) / 1000.0;
    const double cpu = processCpuSeconds(s.connectorPid) - cpu0;
    long long errors = 0;
    for (const auto &e : st.errors)
        errors += e.second;
    std::printf("| requests sent | answered | errors | p50 ms | p99 ms | max ms | connector CPU | "
                "machine busy |\n|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    // Connector CPU as a share of one core: 3 s of CPU over 60 s prints 5 %; the 100th percentile
    // is the slowest answer, and an empty list prints 0.
    std::printf("| %lld | %lld | %lld | %.1f | %.1f | %.1f | %.0f %% of a core | %.0f %% |\n",
        st.sent, st.answered, errors, percentile(st.latencies, 50), percentile(st.latencies, 99),
        percentile(st.latencies, 100), 100.0 * cpu / wall, machine.percent());
    for (const auto &e : st.errors)
        std::printf("\nerror \"%s\": %lld", e.first.c_str(), e.second);
    if (!st.errors.empty())
        std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    std::string dir;
    // Clamps values: samples at least 10, seconds at least 0.5, operators at least 1, operator
    // seconds at least 1; a value that is not a number reads as 0 and is raised to the minimum,
    // and the last bare argument becomes the stack folder.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as the option's value and moves i past it, ending the program
        // when none is left.
        const auto value = [&] {
            if (i + 1 >= argc)
                die("missing value after " + a);
            return std::string(argv[++i]);
        };
        if (a == "--samples")
            o.samples = std::max(10, std::atoi(value().c_str()));
        else if (a == "--seconds")
            o.seconds = std::max(0.5, std::atof(value().c_str()));
        else if (a == "--operators")
            o.operators = std::max(1, std::atoi(value().c_str()));
        else if (a == "--operator-seconds")
            o.operatorSeconds = std::max(1.0, std::atof(value().c_str()));
        else if (a == "--compare")
            o.compareUrl = value(); // an address, or another stack's folder (its env)
        else if (a == "--only")
            o.only.insert(value());
        else if (a.rfind("--", 0) == 0)
            die("unknown option " + a);
        else
            dir = a;
    }
    if (dir.empty())
        die("usage: mivo-bench-connector STACK_DIR [--samples N] [--seconds S] [--operators N] "
            "[--operator-seconds S] [--compare URL|STACK_DIR] [--only "
            "latency|throughput|big|operators]");
    const Stack s = Stack::load(dir);
    {
        CApiClient capi(s);
        const auto rows = queryRows(capi.handle(), "select count(*) from user");
        // Point selects draw ids up to 1,000,000, so fewer customers would turn random reads into
        // misses.
        if (rows.empty() || std::atoll(rows[0][0].c_str()) < 1000000)
            die("the stack in " + dir + " holds no scale data (scripts/teststack.sh load-scale)");
    }
    std::printf("# mivo-connector against its floor\n\nstack %s, connector %s (pid %ld); %s at "
                "the start\n",
        dir.c_str(), s.url.c_str(), s.connectorPid, machineLoad().c_str());
    // Flushed between phases so output reaching a file or pipe is complete up to the end of each
    // phase.
    std::fflush(stdout);
    if (o.wants("latency"))
        latency(s, o);
    std::fflush(stdout);
    if (o.wants("throughput"))
        throughput(s, o);
    std::fflush(stdout);
    if (o.wants("big"))
        bigAnswer(s, o);
    std::fflush(stdout);
    if (o.wants("operators"))
        operators(s, o);
    std::printf("\n%s at the end\n", machineLoad().c_str());
    return 0;
}
