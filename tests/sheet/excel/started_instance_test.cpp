/*
 * A StartedInstance is given the window of a helper process and ends that process when it lets go
 * of it, unless it was told that quitting returned. The tests watch the helper process to see
 * whether, and when, that happens.
 */
#include "sheet/excel/started_instance.hpp"

#include <gtest/gtest.h>

#include <utility>

#include "support/window_owner.hpp"

namespace dedupe::excel {
namespace {

using test::WindowOwner;

HWND window_of(const WindowOwner& owner) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the owner tells its window as a number
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(owner.window()));
}

// A process handle is signalled once the process has ended; the wait gives it up to ten seconds.
bool ends_soon(const WindowOwner& owner) {
    return WaitForSingleObject(owner.process(), 10'000) == WAIT_OBJECT_0;
}

TEST(ExcelStartedInstance, EndsTheInstanceUnlessItsQuitReturned) {
    for (const bool quit_returned : {false, true}) {
        WindowOwner owner;
        ASSERT_NE(owner.window(), 0);
        {
            // The inner scope makes the destructor run before the process is checked.
            StartedInstance instance(window_of(owner));
            if (quit_returned) {
                instance.quit_returned();
            }
        }
        if (quit_returned) {
            EXPECT_TRUE(owner.running());
        } else {
            EXPECT_TRUE(ends_soon(owner));
        }
    }
}

TEST(ExcelStartedInstance, AMovedInstanceIsEndedOnceByItsLastOwner) {
    WindowOwner owner;
    ASSERT_NE(owner.window(), 0);
    StartedInstance last;
    {
        StartedInstance first(window_of(owner));
        // The moved-from object is destroyed at the end of this scope and must leave the process
        // running.
        last = std::move(first);
    }
    EXPECT_TRUE(owner.running());
    // Assigning an empty instance releases the held one, which ends the process without waiting
    // for the destructor.
    last = StartedInstance();
    EXPECT_TRUE(ends_soon(owner));
}

}  // namespace
}  // namespace dedupe::excel
