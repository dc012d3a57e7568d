/*
 * Owns the listening socket and the registry of live sessions. accept runs on the first lane's
 * executor and gives each new socket to the next lane in turn, refusing connections past
 * maxConnections. Sessions enroll themselves and leave in their destructors, both under m_mutex.
 * beginShutdown closes the acceptor, asks each live session to shut down, then polls every 20 ms
 * until the registry is empty or a deadline passes, and calls `done` once. The token is a shared
 * pointer swapped under its own mutex, so each reader holds one whole string.
 */
#include "server.h"

#include "lane.h"
#include "session.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/error.hpp>

#include <vector>

namespace mivo::connector
{

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------

Server::Server(const std::vector<std::unique_ptr<Lane>> &lanes, const Config &config,
    WorkerPool &pool, PictureStore &pictures, HealthCheck &health)
    : m_lanes(lanes)
    , m_config(config)
    , m_pool(pool)
    , m_pictures(pictures)
    , m_health(health)
    , m_tokenGuard(config.tokenFailuresPerMinute)
    , m_token(std::make_shared<const std::string>(config.token))
    , m_acceptor(lanes.front()->context())
    , m_retry(m_acceptor.get_executor())
    , m_drain(m_acceptor.get_executor())
{
}

std::shared_ptr<const std::string> Server::token() const
{
    // A copy of the pointer is returned, so the caller keeps its string even if setToken swaps in
    // another one meanwhile.
    std::lock_guard lock(m_tokenMutex);
    return m_token;
}

void Server::setToken(std::string token)
{
    // The string is allocated before the lock is taken, so the locked section is only a pointer
    // swap.
    auto next = std::make_shared<const std::string>(std::move(token));
    std::lock_guard lock(m_tokenMutex);
    m_token = std::move(next);
}

tcp::endpoint Server::listen()
{
    tcp::endpoint ep(net::ip::make_address(m_config.listenAddress), m_config.listenPort);
    m_acceptor.open(ep.protocol());
    m_acceptor.set_option(net::socket_base::reuse_address(true));
    m_acceptor.bind(ep);
    m_acceptor.listen(net::socket_base::max_listen_connections);
    // Returns the port actually bound, for example the one the system chose when listenPort is 0.
    return m_acceptor.local_endpoint();
}

void Server::start()
{
    net::dispatch(m_acceptor.get_executor(), [this] { accept(); });
}

void Server::accept()
{
    // Round robin: with three lanes, sockets go to lanes 0, 1, 2, 0 and so on. m_nextLane is
    // touched only by this chain of handlers, which all run on the acceptor's executor.
    Lane &lane = *m_lanes[m_nextLane];
    m_nextLane = (m_nextLane + 1) % m_lanes.size();
    // The socket is created on the chosen lane's context, so its session's I/O runs on that lane's
    // thread.
    m_acceptor.async_accept(lane.context(), [this, &lane](beast::error_code ec, tcp::socket s) {
        // After shutdown begins, no new accept is started and the chain ends.
        if (m_stopping)
            return;
        if (ec) {
            // Out of descriptors and the like: wait a little instead of spinning.
            m_retry.expires_after(std::chrono::milliseconds(100));
            m_retry.async_wait([this](beast::error_code) {
                if (!m_stopping)
                    accept();
            });
            return;
        }
        bool full;
        {
            std::lock_guard lock(m_mutex);
            // The count is read under the lock because sessions leave from other lanes' threads.
            full = m_sessionCount >= m_config.maxConnections;
        }
        if (full) {
            refuse(s);
        } else {
            beast::error_code ignored;
            s.set_option(tcp::no_delay(true), ignored);
            std::make_shared<Session>(*this, lane, std::move(s))->start();
        }
        // Whether the connection was refused or not, the next accept starts, so exactly one accept
        // is pending at a time.
        accept();
    });
}

// Past the connection cap: a short 503 without reading anything, then the socket goes.
void Server::refuse(tcp::socket &socket)
{
    static constexpr std::string_view kFull = "HTTP/1.1 503 Service Unavailable\r\n"
                                              "Content-Type: application/json\r\n"
                                              "Content-Length: 32\r\nConnection: close\r\n\r\n"
                                              R"({"error":"too many connections"})";
    // Non-blocking, so a full send buffer cannot stall the acceptor's thread. Errors are ignored
    // and the socket closes either way. The body is exactly 32 bytes, matching its Content-Length.
    beast::error_code ec;
    socket.non_blocking(true, ec);
    socket.write_some(net::buffer(kFull.data(), kFull.size()), ec);
    socket.shutdown(tcp::socket::shutdown_send, ec);
    socket.close(ec);
}

Server::Registry::iterator Server::enroll(const std::shared_ptr<Session> &session)
{
    std::lock_guard lock(m_mutex);
    // List iterators survive other inserts and erases, so the iterator returned here stays valid
    // until this session's own leave.
    m_sessions.push_front(session);
    ++m_sessionCount;
    return m_sessions.begin();
}

void Server::leave(Registry::iterator it)
{
    std::lock_guard lock(m_mutex);
    m_sessions.erase(it);
    --m_sessionCount;
}

void Server::beginShutdown(std::function<void(bool)> done)
{
    net::dispatch(m_acceptor.get_executor(), [this, done = std::move(done)]() mutable {
        // exchange turns every later call into a no-op, so the first `done` is the one kept.
        if (m_stopping.exchange(true))
            return;
        m_done = std::move(done);
        beast::error_code ec;
        m_acceptor.close(ec);
        m_retry.cancel();
        std::vector<std::shared_ptr<Session>> live;
        {
            std::lock_guard lock(m_mutex);
            for (auto &w : m_sessions)
                if (auto s = w.lock())
                    live.push_back(std::move(s));
        }
        // Released outside the lock: a last reference ends a session, which leaves the list.
        for (auto &s : live)
            net::post(s->executor(), [s] { s->shutdown(); });
        live.clear();
        // Example: statementTimeoutS 30 and readTimeoutS 10 give a 45 s grace period; a statement
        // limit of 0 counts as 60 s.
        unsigned grace = (m_config.statementTimeoutS ? m_config.statementTimeoutS : 60)
            + m_config.readTimeoutS + 5;
        m_deadline = Clock::now() + std::chrono::seconds(grace);
        checkDrained();
    });
}

void Server::checkDrained()
{
    bool empty;
    {
        std::lock_guard lock(m_mutex);
        empty = m_sessions.empty();
    }
    if (empty || Clock::now() >= m_deadline) {
        // exchange clears m_done before calling it, so it runs at most once even if checkDrained
        // runs again.
        if (m_done)
            std::exchange(m_done, nullptr)(empty);
        return;
    }
    m_drain.expires_after(std::chrono::milliseconds(20));
    m_drain.async_wait([this](beast::error_code) { checkDrained(); });
}

} // namespace mivo::connector
