#pragma once

#include <cstdint>

// Process ids as the system gives them, for the files that name the process that wrote them.
// Defined once for each system (processes_posix.cpp, processes_windows.cpp).
namespace dedupe {

std::uint64_t own_process_id() noexcept;

// The largest id the system gives a process: 32 bits on Windows, pid_t's range on POSIX.
std::uint64_t largest_process_id() noexcept;

// Errs on the side of running: true too where the process exists but may not be asked about.
bool process_may_be_running(std::uint64_t pid) noexcept;

}  // namespace dedupe
