#include <csignal>
#include <cstdlib>

#include "platform/interrupt.hpp"
#include "platform/interrupt_listening.hpp"

namespace dedupe {

namespace {

extern "C" void on_interrupt_signal(int /*signal_number*/) {
    note_interrupt();
}

}  // namespace

void listen_for_interrupts() {
    struct sigaction previous {};
    sigaction(SIGINT, nullptr, &previous);
    // A program started with Ctrl+C ignored (in the background of a script) keeps it ignored.
    if (previous.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = on_interrupt_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking console read must come back with EINTR so the run can stop.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
}

void stop_for_interrupt() {
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    std::_Exit(INTERRUPTED_EXIT_STATUS);
}

}  // namespace dedupe
