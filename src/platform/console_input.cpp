#include "platform/console_input.hpp"

#include "platform/interrupt.hpp"

#ifdef _WIN32
#include <windows.h>

#include <string>

#include "platform/wide_text.hpp"
#else
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace dedupe {

namespace {

#ifdef _WIN32
// A pending read comes back empty when Ctrl+C is pressed, before the handler has run on its
// own thread; wait for it so that the run sees the interrupt rather than the end of input.
void throw_if_read_interrupted() {
    Sleep(100);
    throw_if_interrupted();
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// A console hands out typed text as wide characters whatever its code page; read one line of
// them and give it as UTF-8. nullopt at the end of input.
std::optional<std::string> read_wide_line(HANDLE input) {
    std::wstring line;
    bool any = false;
    for (;;) {
        wchar_t character = 0;
        DWORD count = 0;
        if (ReadConsoleW(input, &character, 1, &count, nullptr) == 0 || count != 1) {
            throw_if_read_interrupted();
            break;
        }
        any = true;
        if (character == L'\n') {
            break;
        }
        line += character;
    }
    if (!line.empty() && line.back() == L'\r') {
        line.pop_back();
    }
    // Ctrl+Z alone on a line is how a console user ends input.
    if (!any || line == L"\x1A") {
        return std::nullopt;
    }
    return utf8_from_wide(line);
}

// Reads one byte of piped or redirected input, which is taken as UTF-8; false at its end.
bool read_byte(char& byte) {
    DWORD count = 0;
    if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &count, nullptr) && count == 1) {
        return true;
    }
    throw_if_read_interrupted();
    return false;
}
#else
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

// Reads one byte; false at the end of input or when input can no longer be read.
bool read_byte(char& byte) {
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
#endif

}  // namespace

std::optional<std::string> read_console_line() {
#ifdef _WIN32
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (is_console(input)) {
        return read_wide_line(input);
    }
#endif
    std::string line;
    char byte = 0;
    bool any = false;
    while (read_byte(byte)) {
        any = true;
        if (byte == '\n') {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line;
        }
        line += byte;
    }
    if (!any) {
        return std::nullopt;
    }
    return line;
}

}  // namespace dedupe
