#pragma once

#include "config.h"
#include "multipart.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mivo::connector
{

class PictureStore;

// What an upload thread owns: reusable scratch space.
struct Worker final {
    explicit Worker(PictureStore &pictures)
        : pictures(pictures)
    {
    }
    PictureStore &pictures;
    std::vector<MultipartPart> parts;
};

class Task
{
public:
    virtual ~Task() = default;
    virtual void runOnWorker(Worker &worker) = 0;
    // runOnWorker threw: answer with an error instead (must not throw).
    virtual void failedOnWorker(const char *what) noexcept = 0;
};

// A few threads taking picture uploads (parsing and disk writes) from a bounded queue,
// off the network threads. Statements run on the network threads (Lane).
class WorkerPool final
{
public:
    WorkerPool(const Config &config, PictureStore &pictures, unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // False when the queue is full (the caller answers 503) or the pool stopped.
    bool submit(std::shared_ptr<Task> task);
    // Runs what is queued, then joins the threads.
    void stop();

private:
    void loop(Worker &worker);

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<std::shared_ptr<Task>> m_ring;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
    bool m_stopping = false;
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::vector<std::thread> m_threads;
};

} // namespace mivo::connector
