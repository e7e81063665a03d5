#include "platform/processes.hpp"

#include <windows.h>

namespace dedupe {

std::uint64_t own_process_id() noexcept {
    return GetCurrentProcessId();
}

std::uint64_t largest_process_id() noexcept {
    return 0xFFFFFFFFU;
}

bool process_may_be_running(std::uint64_t pid) noexcept {
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    DWORD exit_code = 0;
    const BOOL queried = GetExitCodeProcess(process, &exit_code);
    CloseHandle(process);
    return queried == 0 || exit_code == STILL_ACTIVE;
}

}  // namespace dedupe
