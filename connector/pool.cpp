/*
 * Runs upload tasks on a fixed set of threads fed from a fixed-size ring buffer guarded by one
 * mutex and one condition variable. submit appends at m_head + m_count and loop takes from m_head;
 * each thread owns one Worker with its scratch state. stop sets m_stopping, wakes every thread and
 * joins them, and threads exit only once the ring is empty. A task that throws is logged and then
 * told through failedOnWorker.
 */
#include "pool.h"

#include "log.h"

#include <algorithm>
#include <cstdio>

namespace mivo::connector
{

namespace
{

void logFailure(const char *what) noexcept
{
    char line[256]; // no allocation: the failure may be the lack of memory
    const int n = std::snprintf(line, sizeof line, "worker: request failed: %s\n", what);
    // snprintf returns the length it would have written; the min trims that to what actually fits
    // in `line`.
    if (n > 0)
        Log::instance().write(std::string_view(line, std::min(std::size_t(n), sizeof line - 1)));
}

} // namespace

WorkerPool::WorkerPool(const Config &config, PictureStore &pictures, unsigned threads)
    : m_ring(config.queueLimit)
{
    m_workers.reserve(threads);
    m_threads.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        m_workers.push_back(std::make_unique<Worker>(pictures));
        // Each thread gets its own Worker. The Worker stays at its address because unique_ptr owns
        // it, whatever the vector does.
        m_threads.emplace_back([this, w = m_workers.back().get()] { loop(*w); });
    }
}

WorkerPool::~WorkerPool()
{
    stop();
}

bool WorkerPool::submit(std::shared_ptr<Task> task)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_count == m_ring.size())
            return false;
        // Example: with a ring of 4, head 3 and count 2, the new task lands in slot (3 + 2) % 4 =
        // 1.
        m_ring[(m_head + m_count) % m_ring.size()] = std::move(task);
        ++m_count;
    }
    m_ready.notify_one();
    return true;
}

void WorkerPool::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // A second stop, such as the destructor after an explicit stop, returns here without
        // joining anything.
        if (m_stopping && m_threads.empty())
            return;
        m_stopping = true;
    }
    m_ready.notify_all();
    for (auto &t : m_threads)
        if (t.joinable())
            t.join();
    m_threads.clear();
    m_workers.clear();
}

void WorkerPool::loop(Worker &worker)
{
    while (true) {
        std::shared_ptr<Task> task;
        {
            std::unique_lock lock(m_mutex);
            // The thread wakes on submit or stop. While stopping, queued tasks are still taken
            // until the count reaches zero.
            m_ready.wait(lock, [this] { return m_count > 0 || m_stopping; });
            if (m_count == 0)
                return; // stopping and nothing left
            task = std::move(m_ring[m_head]);
            m_head = (m_head + 1) % m_ring.size();
            --m_count;
        }
        // Whatever a task throws (bad_alloc on a huge value, a bug) ends that request
        // with an error answer, never the service.
        const char *what = nullptr;
        try {
            task->runOnWorker(worker);
        } catch (const std::exception &e) {
            what = e.what();
            logFailure(what);
            task->failedOnWorker(what);
        } catch (...) {
            what = "unknown exception";
            logFailure(what);
            task->failedOnWorker(what);
        }
    }
}

} // namespace mivo::connector
