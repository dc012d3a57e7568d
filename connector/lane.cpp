#include "lane.h"

#include "log.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cstdio>

namespace mivo::connector
{

namespace net = boost::asio;

namespace
{
// How often a lane looks for a database call past its backstop deadline.
constexpr auto kSweepPeriod = std::chrono::seconds(1);
} // namespace

Lane::Lane(const Config &config, Watchdog &watchdog, unsigned connections, std::size_t queueLimit)
    : m_work(net::make_work_guard(m_ioc))
    , m_sweep(m_ioc)
    , m_queueLimit(queueLimit)
{
    m_runners.reserve(connections);
    for (unsigned i = 0; i < connections; ++i) {
        m_runners.push_back(std::make_unique<StatementRunner>(config, m_ioc, watchdog.addSlot()));
        m_free.push_back(m_runners.back().get());
    }
    sweep();
}

Lane::~Lane()
{
    // The runners go first: their connections leave this loop before it is destroyed.
    m_runners.clear();
}

void Lane::run()
{
    // A handler that throws (out of memory while reading a request) ends its own
    // connection, whose handler is gone, not the service.
    while (true) {
        try {
            m_ioc.run();
            return;
        } catch (const std::exception &e) {
            char line[256]; // no allocation: the failure may be the lack of memory
            const int n
                = std::snprintf(line, sizeof line, "io: a connection failed: %s\n", e.what());
            if (n > 0)
                Log::instance().write(
                    std::string_view(line, std::min(std::size_t(n), sizeof line - 1)));
        } catch (...) {
            Log::instance().write("io: a connection failed\n");
        }
    }
}

void Lane::stop()
{
    net::post(m_ioc, [this] {
        m_sweep.cancel();
        m_work.reset();
    });
}

void Lane::sweep()
{
    const auto now = std::chrono::steady_clock::now();
    for (auto &runner : m_runners)
        runner->connection().expireIfLate(now);
    m_sweep.expires_after(kSweepPeriod);
    m_sweep.async_wait([this](boost::system::error_code ec) {
        if (!ec)
            sweep();
    });
}

net::awaitable<StatementRunner *> Lane::acquire()
{
    if (!m_free.empty()) {
        StatementRunner *runner = m_free.back();
        m_free.pop_back();
        co_return runner;
    }
    if (m_waiting.size() >= m_queueLimit)
        co_return nullptr;
    Waiter waiter { net::steady_timer(m_ioc, net::steady_timer::time_point::max()) };
    m_waiting.push_back(&waiter);
    // release() hands the runner over and cancels the wait.
    co_await waiter.wake.async_wait(net::as_tuple(net::use_awaitable));
    co_return waiter.runner;
}

void Lane::release(StatementRunner &runner)
{
    if (m_waiting.empty()) {
        m_free.push_back(&runner);
        return;
    }
    Waiter *next = m_waiting.front();
    m_waiting.pop_front();
    next->runner = &runner;
    next->wake.cancel();
}

std::vector<std::unique_ptr<Lane>> makeLanes(const Config &config, Watchdog &watchdog)
{
    // A lane without a connection could run no statement of its clients.
    const unsigned count = std::min(config.ioThreads, config.workers);
    std::vector<std::unique_ptr<Lane>> lanes;
    lanes.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned connections = config.workers / count + (i < config.workers % count);
        const std::size_t places
            = std::max<std::size_t>(1, (config.queueLimit + count - 1) / count);
        lanes.push_back(std::make_unique<Lane>(config, watchdog, connections, places));
    }
    return lanes;
}

} // namespace mivo::connector
