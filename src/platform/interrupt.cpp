#include "platform/interrupt.hpp"

#include <atomic>

#include "platform/interrupt_listening.hpp"

namespace dedupe {

namespace {

// Process-wide state only because a signal handler has no other way to reach the run.
// Lock-free atomics are safe both in a POSIX signal handler and from the thread on which
// Windows runs console control handlers.
std::atomic<bool> interrupt_flag{false};
std::atomic<InterruptAction> interrupt_action{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<InterruptAction>::is_always_lock_free);

}  // namespace

void note_interrupt() noexcept {
    interrupt_flag.store(true);
    if (const InterruptAction action = interrupt_action.load()) {
        action();
    }
}

void install_interrupt_handler(InterruptAction on_interrupt) {
    interrupt_action.store(on_interrupt);
    listen_for_interrupts();
}

bool interrupt_requested() {
    return interrupt_flag.load();
}

void throw_if_interrupted() {
    if (interrupt_requested()) {
        throw Interrupted();
    }
}

}  // namespace dedupe
