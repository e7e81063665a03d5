// Ctrl+C as SIGINT, each case in a child process of its own: once installed, the handler and
// its flag stay for the life of the process.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>

#include "platform/interrupt.hpp"
#include "support/child_process.hpp"

namespace dedupe {
namespace {

std::atomic<bool> action_ran{false};

void note_action() noexcept {
    action_ran.store(true);
}

// What the child saw after SIGINT, one bit each.
constexpr int REQUESTED = 1;
constexpr int THROWN = 2;
constexpr int ACTION_RAN = 4;

// Installs the handler in a child, SIGINT ignored before or not, sends it SIGINT; what it saw.
int seen_after_sigint(bool ignored_before) {
    const pid_t child = test::fork_child();
    if (child == 0) {
        if (ignored_before) {
            signal(SIGINT, SIG_IGN);
        }
        install_interrupt_handler(note_action);
        raise(SIGINT);
        int seen = interrupt_requested() ? REQUESTED : 0;
        try {
            throw_if_interrupted();
        } catch (const Interrupted&) {
            seen |= THROWN;
        }
        _exit(seen | (action_ran.load() ? ACTION_RAN : 0));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Interrupt, SigintBecomesARequestAndRunsTheActionAtOnce) {
    EXPECT_EQ(seen_after_sigint(false), REQUESTED | THROWN | ACTION_RAN);
}

// A program started in the background of a script, Ctrl+C ignored, keeps it ignored.
TEST(Interrupt, ASigintIgnoredFromTheStartStaysIgnored) {
    EXPECT_EQ(seen_after_sigint(true), 0);
}

// The end of an interrupted run shows the calling shell a Ctrl+C.
TEST(Interrupt, TheStopEndsTheProcessAsSigintWould) {
    const pid_t child = test::fork_child();
    if (child == 0) {
        install_interrupt_handler(note_action);
        stop_for_interrupt();
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
}

}  // namespace
}  // namespace dedupe
