#pragma once

namespace dedupe {

// Raised where the run notices that the user pressed Ctrl+C. It is no failure, so it belongs to
// no std::exception family: a handler for failures (which reports them, or tries another way)
// never takes it by accident, and it reaches the run guard, which lets it pass, so nothing is
// printed; the cleanup still runs on its way out.
class Interrupted {};

// Called from the interrupt handler itself, so it may only do what is safe there (POSIX
// async-signal-safe calls): removing a half-written save file, say.
using InterruptAction = void (*)() noexcept;

// Turns Ctrl+C into a request that the run honours at its next safe point (between steps and
// while waiting for console input) instead of ending the program in the middle of a step;
// on_interrupt runs at once, in the handler. On Windows a call into another process that the
// calling thread is waiting on, with cancellation enabled, is cancelled too (CoCancelCall);
// the console going away (window closed, log-off, shut-down) interrupts the run as well, and
// ends what it started if the run does not clean up in time (see console_closing.hpp).
void install_interrupt_handler(InterruptAction on_interrupt);

bool interrupt_requested();

// Throws Interrupted once Ctrl+C has been pressed.
void throw_if_interrupted();

// The exit status of an interrupted run on every system (128 + SIGINT, as POSIX shells report).
inline constexpr int INTERRUPTED_EXIT_STATUS = 130;

// Ends the program as an unhandled Ctrl+C would have, so a calling shell or script sees that
// it was interrupted. Called once the cleanup is done.
[[noreturn]] void stop_for_interrupt();

}  // namespace dedupe
