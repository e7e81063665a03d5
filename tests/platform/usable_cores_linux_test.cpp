// The cores counted are those the process may run on, in a child each, whose affinity is set
// as a container or taskset would.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/usable_cores.hpp"
#include "support/child_process.hpp"

namespace dedupe {
namespace {

// usable_cores() in a child that may run on the first `cores` of the processors allowed now.
std::size_t usable_cores_on(std::size_t cores) {
    const pid_t child = test::fork_child();
    if (child == 0) {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        sched_getaffinity(0, sizeof(allowed), &allowed);
        cpu_set_t kept;
        CPU_ZERO(&kept);
        for (std::size_t cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &kept);
                ++taken;
            }
        }
        sched_setaffinity(0, sizeof(kept), &kept);
        _exit(static_cast<int>(usable_cores()));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? static_cast<std::size_t>(WEXITSTATUS(status)) : 0;
}

TEST(UsableCores, CountsTheProcessorsTheProcessMayRunOn) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    EXPECT_EQ(usable_cores(), static_cast<std::size_t>(CPU_COUNT(&allowed)));
    EXPECT_EQ(usable_cores_on(1), 1U);
}

}  // namespace
}  // namespace dedupe
