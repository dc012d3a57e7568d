#pragma once

#include "config.h"
#include "database.h"
#include "multipart.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mivo::connector
{

class PictureStore;

// What a worker thread owns: its database connection and reusable scratch space.
struct Worker final {
    Worker(const Config &config, PictureStore &pictures)
        : runner(config)
        , pictures(pictures)
    {
    }
    StatementRunner runner;
    PictureStore &pictures;
    std::string sql;
    std::vector<MultipartPart> parts;
};

class Task
{
public:
    virtual ~Task() = default;
    virtual void runOnWorker(Worker &worker) = 0;
};

// A fixed set of threads taking tasks from a bounded queue. Nothing else is locked
// while a task runs, so statements on different workers never wait for each other.
class WorkerPool final
{
public:
    WorkerPool(const Config &config, PictureStore &pictures);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // False when the queue is full (the caller answers 503) or the pool stopped.
    bool submit(std::shared_ptr<Task> task);
    // Runs what is queued, then joins the threads.
    void stop();

private:
    void loop(Worker &worker);

    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::shared_ptr<Task>> ring_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::thread> threads_;
};

} // namespace mivo::connector
