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

inline void write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count <= 0) {
            return;
        }
        done += static_cast<std::size_t>(count);
    }
}

inline ChildOutcome run_measured(const std::function<std::string()>& work) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        throw std::logic_error("pipe failed");
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::logic_error("fork failed");
    }
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::string result;
        try {
            result = work();
        } catch (const std::exception& error) {
            result = std::string("refused: ") + error.what();
        }
        write_all(pipe_fds[1], result);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    ChildOutcome outcome;
    char buffer[4096];
    for (ssize_t count; (count = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
        outcome.result.append(buffer, static_cast<std::size_t>(count));
    }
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
