#include <windows.h>

#include <array>

#include "platform/console_window.hpp"

namespace dedupe {

bool console_window_is_own() {
    // A shell that started the program shares its console, so the list holds two or more; none
    // when there is no console (output redirected from a program without one, say).
    std::array<DWORD, 2> processes{};
    return GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) == 1;
}

}  // namespace dedupe
