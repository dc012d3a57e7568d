#pragma once

#include "config.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mivo::connector
{

// Kills a statement that outlives its time limit, from a connection of its own: the
// server's max_statement_time is the first line, but a statement could lift it (or a
// server could ignore it); this one it cannot reach.
class Watchdog final
{
public:
    // One per database worker: the statement it runs now, if any.
    class Slot final
    {
    public:
        // Around a statement, fetching of its rows included.
        void arm(unsigned long threadId);
        void disarm();

    private:
        friend class Watchdog;
        explicit Slot(Watchdog &owner)
            : m_owner(owner)
        {
        }
        Watchdog &m_owner;
        // Held while the watchdog kills, so the kill cannot reach a later statement.
        std::mutex m_mutex;
        bool m_armed = false;
        bool m_killed = false;
        unsigned long m_threadId = 0;
        std::chrono::steady_clock::time_point m_deadline;
    };

    explicit Watchdog(const Config &config);
    ~Watchdog();
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    Slot &addSlot();

    // Past the server's own limit, so the server normally ends a statement first.
    static constexpr std::chrono::seconds kMargin { 2 };

private:
    void loop();

    const Config &m_config;
    std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::thread m_thread;
};

} // namespace mivo::connector
