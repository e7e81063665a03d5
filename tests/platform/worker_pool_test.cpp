#include "platform/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <vector>

namespace dedupe {
namespace {

TEST(WorkerPool, RunsEveryJobAndHandsBackWhatItMadeOrThrew) {
    WorkerPool pool(2);
    std::vector<std::future<int>> results;
    results.reserve(100);
    for (int i = 0; i < 100; ++i) {
        results.push_back(pool.run([i] {
            if (i == 50) {
                throw std::runtime_error("job 50");
            }
            return i * i;
        }));
    }
    for (int i = 0; i < 100; ++i) {
        std::future<int>& result = results[static_cast<std::size_t>(i)];
        if (i == 50) {
            EXPECT_THROW(result.get(), std::runtime_error);
        } else {
            EXPECT_EQ(result.get(), i * i);
        }
    }
}

TEST(WorkerPool, GoneWhileBusyFinishesTheRunningJobsAndDropsTheRest) {
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> finished{0};
    std::vector<std::future<void>> results;
    results.reserve(51);
    {
        WorkerPool pool(1);
        std::promise<void> running;
        results.push_back(pool.run([&] {
            running.set_value();
            released.wait();
            ++finished;
        }));
        for (int i = 0; i < 50; ++i) {
            results.push_back(pool.run([&] { ++finished; }));
        }
        running.get_future().wait();
        release.set_value();
    }
    // Each job either ran to its end or was dropped, its future told so; none is left hanging.
    int ran = 0;
    for (std::future<void>& result : results) {
        try {
            result.get();
            ++ran;
        } catch (const std::future_error& error) {
            EXPECT_EQ(error.code(), std::future_errc::broken_promise);
        }
    }
    EXPECT_GE(ran, 1);
    EXPECT_EQ(ran, finished.load());
}

}  // namespace
}  // namespace dedupe
