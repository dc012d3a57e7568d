#include "health.h"

#include "database.h"

namespace mivo::connector
{

namespace
{
constexpr std::size_t kMaxWaiting = 4096;
}

HealthCheck::HealthCheck(const Config &config)
    : m_config(config)
    , m_thread([this] { loop(); })
{
}

HealthCheck::~HealthCheck()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void HealthCheck::check(std::function<void(bool)> done)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping && m_waiting.size() < kMaxWaiting) {
            m_waiting.push_back(std::move(done));
            m_wake.notify_one();
            return;
        }
    }
    done(false);
}

void HealthCheck::loop()
{
    DbConnection conn(m_config, DbPurpose::Health);
    std::vector<std::function<void(bool)>> batch;
    std::string error;
    while (true) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            if (m_stopping && m_waiting.empty())
                return;
            batch.swap(m_waiting);
        }
        // One try, no second connect: the answer must come within the time-outs.
        const bool wasOpen = conn.isOpen();
        MYSQL *m = conn.get(error);
        bool ok = m && mysql_ping(m) == 0;
        if (!ok && m) {
            conn.drop();
            // A connection the server dropped while idle: one fresh connect, unless the
            // connect just now was already fresh.
            if (wasOpen && (m = conn.get(error)) != nullptr)
                ok = mysql_ping(m) == 0;
            if (!ok)
                conn.drop();
        }
        for (auto &done : batch)
            done(ok);
        batch.clear();
    }
}

} // namespace mivo::connector
