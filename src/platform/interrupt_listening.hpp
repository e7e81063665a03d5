#pragma once

// Between the portable half of the interrupt handling (interrupt.cpp) and each system's way of
// hearing Ctrl+C (interrupt_posix.cpp, interrupt_windows.cpp).
namespace dedupe {

// Sets up the system's handler, which calls note_interrupt; defined once for each system.
void listen_for_interrupts();

// Records the interrupt and runs the action given to install_interrupt_handler. Safe in a POSIX
// signal handler and on the thread of a Windows console control handler.
void note_interrupt() noexcept;

}  // namespace dedupe
