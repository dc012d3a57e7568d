/*
 * Rate-limits wrong tokens per client address: failed counts failures in a window that opens at an
 * address's first failure and lasts a minute, and allowed refuses the address once that count
 * reaches the limit, until the window ends. Both share one map under one mutex, so several threads
 * may call them.
 */
#include "tokenguard.h"

namespace mivo::connector
{

namespace
{
constexpr auto kMinute = std::chrono::minutes(1);
// Addresses remembered at most; past it the oldest minute's entries go first.
constexpr std::size_t kMaxEntries = 100000;
} // namespace

TokenGuard::TokenGuard(unsigned failuresPerMinute)
    : m_limit(failuresPerMinute)
{
}

bool TokenGuard::allowed(const std::string &address, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(address);
    if (it == m_entries.end())
        return true;
    // An expired window is erased here, so the map does not keep addresses that have stopped
    // failing.
    if (now - it->second.minuteStart >= kMinute) {
        m_entries.erase(it);
        return true;
    }
    return it->second.failures < m_limit;
}

TokenGuard::Failure TokenGuard::failed(const std::string &address, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    if (m_entries.size() >= kMaxEntries)
        forgetOld(now);
    auto &e = m_entries[address];
    Failure f;
    if (e.failures == 0 || now - e.minuteStart >= kMinute) {
        e.minuteStart = now;
        e.failures = 0;
        f.firstThisMinute = true;
    }
    f.count = ++e.failures;
    return f;
}

void TokenGuard::forgetOld(Clock::time_point now)
{
    std::erase_if(
        m_entries, [now](const auto &kv) { return now - kv.second.minuteStart >= kMinute; });
    if (m_entries.size() >= kMaxEntries)
        m_entries.clear(); // a flood from many addresses: start counting again
}

} // namespace mivo::connector
