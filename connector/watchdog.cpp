/*
 * Runs one background thread that, every 250 ms, looks at each worker's slot and sends KILL QUERY
 * for an armed statement past its deadline, over a database connection of its own. Workers arm a
 * slot with their session id before a statement and disarm it afterwards; the slot's own mutex
 * orders these against a kill. With a limit of zero no thread starts and arm and disarm return at
 * once.
 */
#include "watchdog.h"

#include "database.h"
#include "log.h"

#include <cstdio>
#include <cstring>

namespace mivo::connector
{

using Clock = std::chrono::steady_clock;

void Watchdog::Slot::arm(unsigned long threadId)
{
    if (m_owner.m_limit.count() == 0)
        return;
    std::lock_guard lock(m_mutex);
    m_armed = true;
    m_killed = false;
    m_threadId = threadId;
    // With a 30 s limit the watchdog acts 32 s after arming.
    m_deadline = Clock::now() + m_owner.m_limit + kMargin;
}

void Watchdog::Slot::disarm()
{
    if (m_owner.m_limit.count() == 0)
        return;
    std::lock_guard lock(m_mutex);
    m_armed = false;
}

Watchdog::Watchdog(const Config &config)
    : m_config(config)
    , m_limit(config.statementTimeoutS)
{
    if (m_limit.count() > 0)
        m_thread = std::thread([this] { loop(); });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

Watchdog::Slot &Watchdog::addSlot()
{
    std::lock_guard lock(m_mutex);
    // Slots live behind unique_ptr, so the references handed out stay valid as the vector grows.
    m_slots.push_back(std::unique_ptr<Slot>(new Slot(*this)));
    return *m_slots.back();
}

void Watchdog::loop()
{
    DbConnection conn(m_config, DbPurpose::Watchdog);
    std::string error;
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(250), [this] { return m_stopping; })) {
        const auto now = Clock::now();
        for (auto &each : m_slots) {
            Slot &slot = *each;
            std::lock_guard slotLock(slot.m_mutex);
            if (!slot.m_armed || slot.m_killed || now < slot.m_deadline)
                continue;
            char sql[48];
            const int n = std::snprintf(sql, sizeof sql, "KILL QUERY %lu", slot.m_threadId);
            MYSQL *m = conn.get(error);
            if (!m || mysql_real_query(m, sql, static_cast<unsigned long>(n)) != 0) {
                // A lost connection is dropped so the next round does not reuse it.
                if (m && DbConnection::isLost(mysql_errno(m)))
                    conn.drop();
                continue; // tried again at the next round
            }
            slot.m_killed = true;
            char line[96];
            const int len = std::snprintf(line, sizeof line,
                "watchdog: killed the statement of session %lu past its time limit\n",
                slot.m_threadId);
            Log::instance().write(std::string_view(line, std::size_t(len)));
        }
    }
}

} // namespace mivo::connector
