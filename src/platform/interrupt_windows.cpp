#include <windows.h>
// windows.h first: objbase.h relies on its types.
#include <objbase.h>

#include <atomic>

#include "platform/console_closing.hpp"
#include "platform/interrupt.hpp"
#include "platform/interrupt_listening.hpp"

namespace dedupe {

namespace {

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

}  // namespace

void interrupt_for_session_end() {
    close_console(interrupt_for_closing, CONSOLE_CLOSING_GRACE);
}

void listen_for_interrupts() {
    main_thread_id.store(GetCurrentThreadId());
    SetConsoleCtrlHandler(on_console_control, TRUE);
}

void stop_for_interrupt() {
    // The status a script is told to expect on every system; Windows' own for Ctrl+C
    // (0xC000013A) would need a second rule in every caller.
    ExitProcess(INTERRUPTED_EXIT_STATUS);
}

}  // namespace dedupe
