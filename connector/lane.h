#pragma once

#include "config.h"
#include "database.h"
#include "watchdog.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <deque>
#include <memory>
#include <vector>

namespace mivo::connector
{

// One network thread's share of the service: its I/O loop, the database connections only
// it drives, and the line of requests waiting for one of them. A statement is read,
// run and answered on the same thread, with no lock and no hand-over.
class Lane final
{
public:
    Lane(const Config &config, Watchdog &watchdog, unsigned connections, std::size_t queueLimit);
    ~Lane();
    Lane(const Lane &) = delete;
    Lane &operator=(const Lane &) = delete;

    boost::asio::io_context &context() { return m_ioc; }
    // Runs the loop until stop() (on the calling thread).
    void run();
    // Lets the loop end once its work is done (from any thread).
    void stop();
    // Ends the loop now, work or not (from any thread).
    void abandon() { m_ioc.stop(); }

    // A free runner, after waiting in line while all are busy; null when the line is
    // full (the caller answers 503).
    boost::asio::awaitable<StatementRunner *> acquire();
    void release(StatementRunner &runner);

    // Gives the runner back when the request is done with it.
    class Lease final
    {
    public:
        Lease(Lane &lane, StatementRunner &runner)
            : m_lane(lane)
            , m_runner(runner)
        {
        }
        ~Lease() { m_lane.release(m_runner); }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;

    private:
        Lane &m_lane;
        StatementRunner &m_runner;
    };

private:
    struct Waiter {
        boost::asio::steady_timer wake;
        StatementRunner *runner = nullptr;
    };

    void sweep();

    boost::asio::io_context m_ioc { 1 };
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_work;
    boost::asio::steady_timer m_sweep;
    std::vector<std::unique_ptr<StatementRunner>> m_runners;
    std::vector<StatementRunner *> m_free;
    std::deque<Waiter *> m_waiting;
    std::size_t m_queueLimit;
};

// The lanes of the service: io_threads of them, at most one per database connection,
// sharing out `workers` connections and `queue_limit` waiting places.
std::vector<std::unique_ptr<Lane>> makeLanes(const Config &config, Watchdog &watchdog);

} // namespace mivo::connector
