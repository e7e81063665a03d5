#include "platform/console_closing.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/window_owner.hpp"

namespace dedupe {
namespace {

using test::WindowOwner;

// The run is interrupted first; a process it let go of in time is left alone, one it still
// holds when the grace is out is ended.
TEST(ConsoleClosing, EndsWhatTheRunStillHoldsOnceTheGraceIsOut) {
    const WindowOwner let_go;
    const WindowOwner held;
    ASSERT_TRUE(let_go.running() && held.running());
    end_with_console(let_go.process());
    end_with_console(held.process());
    bool interrupted = false;
    close_console(
        [&] {
            interrupted = true;
            forget_ending_with_console(let_go.process());
        },
        std::chrono::milliseconds(200));
    EXPECT_TRUE(interrupted);
    EXPECT_EQ(WaitForSingleObject(held.process(), 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(let_go.running());
    forget_ending_with_console(held.process());
}

TEST(ConsoleClosing, ReturnsAsSoonAsTheRunLetsItsProcessesGo) {
    const WindowOwner instance;
    ASSERT_TRUE(instance.running());
    end_with_console(instance.process());
    std::thread run([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        forget_ending_with_console(instance.process());
    });
    const auto start = std::chrono::steady_clock::now();
    close_console([] {}, std::chrono::seconds(10));
    const auto took = std::chrono::steady_clock::now() - start;
    run.join();
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_TRUE(instance.running());
}

}  // namespace
}  // namespace dedupe
