#include <signal.h>
#include <sys/ptrace.h>

#include "support/child_process.hpp"

namespace dedupe::test {

void stop_for_tracer() {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
}

}  // namespace dedupe::test
