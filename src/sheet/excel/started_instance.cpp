#include "sheet/excel/started_instance.hpp"

#include <utility>

#include "platform/console_closing.hpp"

namespace dedupe::excel {

StartedInstance::StartedInstance(HWND window) {
    DWORD id = 0;
    if (window == nullptr || GetWindowThreadProcessId(window, &id) == 0 || id == 0 ||
        id == GetCurrentProcessId()) {
        return;
    }
    // The handle keeps the process's identity: its number cannot pass to another process
    // while the handle is open.
    process_ = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (process_ != nullptr) {
        end_with_console(process_);
    }
}

StartedInstance::StartedInstance(StartedInstance&& other) noexcept
    : process_(std::exchange(other.process_, nullptr)), quit_returned_(other.quit_returned_) {}

StartedInstance& StartedInstance::operator=(StartedInstance&& other) noexcept {
    if (this != &other) {
        release();
        process_ = std::exchange(other.process_, nullptr);
        quit_returned_ = other.quit_returned_;
    }
    return *this;
}

StartedInstance::~StartedInstance() {
    release();
}

void StartedInstance::release() noexcept {
    if (process_ == nullptr) {
        return;
    }
    forget_ending_with_console(process_);
    // An instance that did not take its Quit would keep the workbook open, hidden.
    if (!quit_returned_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 1);
    }
    CloseHandle(process_);
    process_ = nullptr;
}

}  // namespace dedupe::excel
