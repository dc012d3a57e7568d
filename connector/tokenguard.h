#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace mivo::connector
{

// Counts wrong tokens per client address in the current minute. Past the limit the
// address gets 429 for its token requests until the minute is over, and each address is
// logged once a minute instead of once a request.
class TokenGuard final
{
public:
    using Clock = std::chrono::steady_clock;

    explicit TokenGuard(unsigned failuresPerMinute);

    // Whether the address may try a token now.
    bool allowed(const std::string &address, Clock::time_point now);

    struct Failure {
        bool firstThisMinute = false; // log it
        unsigned count = 0; // failures of this address in the current minute
    };
    Failure failed(const std::string &address, Clock::time_point now);

private:
    struct Entry {
        Clock::time_point minuteStart;
        unsigned failures = 0;
    };
    void forgetOld(Clock::time_point now);

    const unsigned m_limit;
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
};

} // namespace mivo::connector
