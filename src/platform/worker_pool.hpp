#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// A few threads that run the jobs handed to them, in the order handed, made once for a whole
// piece-by-piece pass: a thread started for each piece cost more than many pieces' work, since
// beyond a handful of thread stacks the system's library unmaps each one and the next thread
// faults a fresh one in.
namespace dedupe {

class WorkerPool {
  public:
    explicit WorkerPool(std::size_t threads);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Waits for the job each thread is running; jobs not yet started are dropped (their
    // futures report a broken promise).
    ~WorkerPool();

    template <typename Job>
    auto run(Job job) -> std::future<decltype(job())> {
        using Result = decltype(job());
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
        std::future<Result> result = task->get_future();
        hand([task = std::move(task)] { (*task)(); });
        return result;
    }

  private:
    void hand(std::function<void()> job);
    void stop() noexcept;
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;  // last: they start once the rest is made
};

}  // namespace dedupe
