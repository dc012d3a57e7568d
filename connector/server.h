#pragma once

#include "config.h"
#include "tokenguard.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mivo::connector
{

class HealthCheck;
class Lane;
class PictureStore;
class Session;
class WorkerPool;

// Accepts connections and keeps track of the live sessions so that a shutdown can close
// the idle ones and wait for the busy ones.
class Server final
{
public:
    // Accepts on the first lane and hands each connection to the lanes in turn.
    Server(const std::vector<std::unique_ptr<Lane>> &lanes, const Config &config, WorkerPool &pool,
        PictureStore &pictures, HealthCheck &health);

    // Binds and listens; returns the bound endpoint (the real port when 0 was asked).
    boost::asio::ip::tcp::endpoint listen();
    void start();

    // Stops accepting and closes idle connections; `done` runs (on an I/O thread) once the
    // last session is gone, or with false after the grace period.
    void beginShutdown(std::function<void(bool)> done);

    const Config &config() const { return m_config; }
    WorkerPool &pool() { return m_pool; }
    PictureStore &pictures() { return m_pictures; }
    HealthCheck &health() { return m_health; }
    TokenGuard &tokenGuard() { return m_tokenGuard; }
    // The access token in force: the config's, until a reload replaces it. Read by every
    // I/O thread, replaced by the signal handler.
    std::shared_ptr<const std::string> token() const;
    void setToken(std::string token);
    bool stopping() const { return m_stopping.load(std::memory_order_relaxed); }

    using Registry = std::list<std::weak_ptr<Session>>;
    Registry::iterator enroll(const std::shared_ptr<Session> &session);
    void leave(Registry::iterator it);

private:
    void accept();
    void refuse(boost::asio::ip::tcp::socket &socket);
    void checkDrained();

    const std::vector<std::unique_ptr<Lane>> &m_lanes;
    std::size_t m_nextLane = 0;
    const Config &m_config;
    WorkerPool &m_pool;
    PictureStore &m_pictures;
    HealthCheck &m_health;
    TokenGuard m_tokenGuard;
    mutable std::mutex m_tokenMutex;
    std::shared_ptr<const std::string> m_token;
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::steady_timer m_retry;
    boost::asio::steady_timer m_drain;
    std::chrono::steady_clock::time_point m_deadline;
    std::function<void(bool)> m_done;
    std::atomic<bool> m_stopping { false };
    std::mutex m_mutex;
    Registry m_sessions;
    std::size_t m_sessionCount = 0;
};

} // namespace mivo::connector
