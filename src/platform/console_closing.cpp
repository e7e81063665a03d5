#include "platform/console_closing.hpp"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace dedupe {

namespace {

// Process-wide only because the console's handler, on a thread of its own, has no other way
// to reach the run. The lock keeps a handle from being closed while the handler ends it.
std::mutex registry_lock;
std::vector<HANDLE> registered;

bool any_registered() {
    const std::lock_guard<std::mutex> lock(registry_lock);
    return !registered.empty();
}

void end_registered() {
    const std::lock_guard<std::mutex> lock(registry_lock);
    for (HANDLE process : registered) {
        if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process, STATUS_CONTROL_C_EXIT);
        }
    }
}

}  // namespace

void end_with_console(HANDLE process) {
    const std::lock_guard<std::mutex> lock(registry_lock);
    registered.push_back(process);
}

void forget_ending_with_console(HANDLE process) {
    const std::lock_guard<std::mutex> lock(registry_lock);
    registered.erase(std::remove(registered.begin(), registered.end(), process), registered.end());
}

void close_console(const std::function<void()>& interrupt, std::chrono::milliseconds grace) {
    interrupt();
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (any_registered() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    end_registered();
}

}  // namespace dedupe
