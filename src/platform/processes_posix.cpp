#include "platform/processes.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace dedupe {

std::uint64_t own_process_id() noexcept {
    return static_cast<std::uint64_t>(getpid());
}

std::uint64_t largest_process_id() noexcept {
    return static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max());
}

bool process_may_be_running(std::uint64_t pid) noexcept {
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace dedupe
