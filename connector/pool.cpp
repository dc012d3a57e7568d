#include "pool.h"

namespace mivo::connector
{

WorkerPool::WorkerPool(const Config &config, PictureStore &pictures)
    : ring_(config.queueLimit)
{
    workers_.reserve(config.workers);
    threads_.reserve(config.workers);
    for (unsigned i = 0; i < config.workers; ++i) {
        workers_.push_back(std::make_unique<Worker>(config, pictures));
        threads_.emplace_back([this, w = workers_.back().get()] { loop(*w); });
    }
}

WorkerPool::~WorkerPool()
{
    stop();
}

bool WorkerPool::submit(std::shared_ptr<Task> task)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || count_ == ring_.size())
            return false;
        ring_[(head_ + count_) % ring_.size()] = std::move(task);
        ++count_;
    }
    ready_.notify_one();
    return true;
}

void WorkerPool::stop()
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && threads_.empty())
            return;
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto &t : threads_)
        if (t.joinable())
            t.join();
    threads_.clear();
    workers_.clear();
}

void WorkerPool::loop(Worker &worker)
{
    while (true) {
        std::shared_ptr<Task> task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return count_ > 0 || stopping_; });
            if (count_ == 0)
                return; // stopping and nothing left
            task = std::move(ring_[head_]);
            head_ = (head_ + 1) % ring_.size();
            --count_;
        }
        task->runOnWorker(worker);
    }
}

} // namespace mivo::connector
