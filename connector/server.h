#pragma once

#include "config.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace mivo::connector
{

class PictureStore;
class Session;
class WorkerPool;

// Accepts connections and keeps track of the live sessions so that a shutdown can close
// the idle ones and wait for the busy ones.
class Server final
{
public:
    Server(boost::asio::io_context &ioc, const Config &config, WorkerPool &pool,
        PictureStore &pictures);

    // Binds and listens; returns the bound endpoint (the real port when 0 was asked).
    boost::asio::ip::tcp::endpoint listen();
    void start();

    // Stops accepting and closes idle connections; `done` runs (on an I/O thread) once the
    // last session is gone, or with false after the grace period.
    void beginShutdown(std::function<void(bool)> done);

    const Config &config() const { return config_; }
    WorkerPool &pool() { return pool_; }
    PictureStore &pictures() { return pictures_; }
    bool stopping() const { return stopping_.load(std::memory_order_relaxed); }

    using Registry = std::list<std::weak_ptr<Session>>;
    Registry::iterator enroll(const std::shared_ptr<Session> &session);
    void leave(Registry::iterator it);

private:
    void accept();
    void checkDrained();

    boost::asio::io_context &ioc_;
    const Config &config_;
    WorkerPool &pool_;
    PictureStore &pictures_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_;
    boost::asio::steady_timer drain_;
    std::chrono::steady_clock::time_point deadline_;
    std::function<void(bool)> done_;
    std::atomic<bool> stopping_ { false };
    std::mutex mutex_;
    Registry sessions_;
};

} // namespace mivo::connector
