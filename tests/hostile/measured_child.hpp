#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include "support/child_process.hpp"

// Runs a piece of work in a forked child and measures it from outside: its peak resident set
// (which includes the test process's own pages the child inherited) and its wall time. The work
// returns a text; an exception ends it as "refused: <message>".
namespace dedupe::hostile {

struct ChildOutcome {
    std::string result;
    bool exited = false;  // false when the child died of a signal
    int signal = 0;
    long peak_rss_kb = 0;
    double seconds = 0;
};

inline ChildOutcome run_measured(const std::function<std::string()>& work) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        throw std::logic_error("pipe failed");
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = test::fork_child();
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::string result;
        try {
            result = work();
        } catch (const std::exception& error) {
            result = std::string("refused: ") + error.what();
        }
        test::write_all(pipe_fds[1], result);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    ChildOutcome outcome;
    outcome.result = test::read_all(pipe_fds[0]);
    ::close(pipe_fds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.exited = WIFEXITED(status);
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    outcome.peak_rss_kb = usage.ru_maxrss;
    return outcome;
}

}  // namespace dedupe::hostile
