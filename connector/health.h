#pragma once

#include "config.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mivo::connector
{

// /healthz: one thread with its own database connection and short time-outs, apart from
// the statement workers, so health checks neither queue behind statements nor take their
// places. Checks that arrive while a ping runs share its result.
class HealthCheck final
{
public:
    explicit HealthCheck(const Config &config);
    ~HealthCheck();
    HealthCheck(const HealthCheck &) = delete;
    HealthCheck &operator=(const HealthCheck &) = delete;

    // `done` runs on the health thread with the result (at once with false when too many
    // checks are waiting).
    void check(std::function<void(bool)> done);

private:
    void loop();

    const Config &m_config;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::vector<std::function<void(bool)>> m_waiting;
    std::thread m_thread;
};

} // namespace mivo::connector
