#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

// The console going away (its window closed, the user logging off, Windows shutting down):
// Windows ends the program a few seconds after telling it, with no cleanup of its own. A
// hidden process that the run started (the spreadsheet application) would be left holding
// the workbook, so the run registers it here until it has quit, and the console's handler
// ends it if the run has not let it go when the time is up.
namespace dedupe {

// How long the run gets for its cleanup once the console is going away; Windows allows about
// five seconds in all.
constexpr std::chrono::milliseconds CONSOLE_CLOSING_GRACE{3000};

// process (a handle with PROCESS_TERMINATE and SYNCHRONIZE access, which stays the caller's)
// is ended if the console goes away before forget_ending_with_console(process).
void end_with_console(HANDLE process);
void forget_ending_with_console(HANDLE process);

// What the console's handler does: interrupt(), then wait up to grace for the run to let its
// processes go, then end those it has not. Safe on the handler's own thread.
void close_console(const std::function<void()>& interrupt, std::chrono::milliseconds grace);

// What closing the console does, for the session ending (log-off, shut-down) as a window hears
// it: the run is interrupted and gets a few seconds for its cleanup, then what it started and
// has not let go is ended (interrupt_windows.cpp).
void interrupt_for_session_end();

}  // namespace dedupe
