#include "platform/interrupt.hpp"

#include <atomic>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
// windows.h first: objbase.h relies on its types.
#include <objbase.h>

#include "platform/console_closing.hpp"
#else
#include <csignal>
#endif

namespace dedupe {

namespace {

// Process-wide state only because a signal handler has no other way to reach the run.
// Lock-free atomics are safe both in a POSIX signal handler and from the thread on which
// Windows runs console control handlers.
std::atomic<bool> interrupt_flag{false};
std::atomic<InterruptAction> interrupt_action{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<InterruptAction>::is_always_lock_free);

void note_interrupt() {
    interrupt_flag.store(true);
    if (const InterruptAction action = interrupt_action.load()) {
        action();
    }
}

#ifdef _WIN32
// The thread that runs the program, whose calls into other processes an interrupt cancels.
std::atomic<DWORD> main_thread_id{0};

// A call that the main thread is waiting on (an automation server's, stuck behind a dialog
// that nobody sees, say) comes back failed, so the run reaches its cleanup. Nothing happens
// when the thread waits for no such call or did not enable their cancellation.
void cancel_main_thread_call() {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CoCancelCall(main_thread_id.load(), 0);
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
}

void interrupt_and_cancel_waits() {
    note_interrupt();
    cancel_main_thread_call();
}

// The console is going away: a console read that does not end by itself is cancelled too, so
// the run reaches its cleanup. Windows ends the program once this returns.
void interrupt_for_closing() {
    interrupt_and_cancel_waits();
    CancelIoEx(GetStdHandle(STD_INPUT_HANDLE), nullptr);
}

BOOL WINAPI on_console_control(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            interrupt_and_cancel_waits();
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            close_console(interrupt_for_closing, CONSOLE_CLOSING_GRACE);
            return TRUE;
        default:
            return FALSE;
    }
}
#else
extern "C" void on_interrupt_signal(int /*signal_number*/) {
    note_interrupt();
}
#endif

}  // namespace

#ifdef _WIN32
void interrupt_for_session_end() {
    close_console(interrupt_for_closing, CONSOLE_CLOSING_GRACE);
}
#endif

void install_interrupt_handler(InterruptAction on_interrupt) {
    interrupt_action.store(on_interrupt);
#ifdef _WIN32
    main_thread_id.store(GetCurrentThreadId());
    SetConsoleCtrlHandler(on_console_control, TRUE);
#else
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
#endif
}

bool interrupt_requested() {
    return interrupt_flag.load();
}

void throw_if_interrupted() {
    if (interrupt_requested()) {
        throw Interrupted();
    }
}

void stop_for_interrupt() {
#ifdef _WIN32
    ExitProcess(STATUS_CONTROL_C_EXIT);
#else
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    std::_Exit(128 + SIGINT);
#endif
}

}  // namespace dedupe
