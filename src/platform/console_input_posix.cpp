#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/console_input.hpp"
#include "platform/input_bytes.hpp"
#include "platform/interrupt.hpp"

namespace dedupe {

namespace {

// Waits until standard input can be read or Ctrl+C arrives. SIGINT stays blocked from the flag
// check until pselect waits, so a Ctrl+C pressed in between is not missed.
void wait_for_input() {
    sigset_t interrupt_only;
    sigemptyset(&interrupt_only);
    sigaddset(&interrupt_only, SIGINT);
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &interrupt_only, &previous);
    sigset_t while_waiting = previous;
    sigdelset(&while_waiting, SIGINT);
    for (;;) {
        if (interrupt_requested()) {
            sigprocmask(SIG_SETMASK, &previous, nullptr);
            throw Interrupted();
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(STDIN_FILENO, &readable);
        const int ready =
            pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr, nullptr, &while_waiting);
        if (ready >= 0 || errno != EINTR) {
            break;
        }
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

// Reads one byte; false at the end of input or when input can no longer be read.
bool read_input_byte(char& byte) {
    for (;;) {
        wait_for_input();
        const ssize_t count = read(STDIN_FILENO, &byte, 1);
        if (count == 1) {
            return true;
        }
        if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            return false;
        }
    }
}

std::optional<std::string> read_console_line() {
    return read_input_line();
}

}  // namespace dedupe
