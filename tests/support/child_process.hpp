#pragma once

// Runs a program as a child process, so that tests can type lines into it, read what it prints,
// send it signals, or stop it for a tracer; and the pieces of that for tests that fork work of
// their own. POSIX only: the Windows build leaves out the tests that use it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace dedupe::test {

// Writes all of text to fd; false when the reader stopped reading first.
inline bool write_all(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// Everything fd delivers until its writers close it.
inline std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

// In a child just forked: lets the parent trace it, and stops until the tracer lets it go on
// (child_tracing_linux.cpp: ptrace is Linux's).
void stop_for_tracer();

// fork(), with a failure thrown: 0 in the child, the child's id in the parent.
inline pid_t fork_child() {
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::logic_error("fork failed");
    }
    return child;
}

struct ChildOptions {
    std::vector<std::string> arguments = {};    // the program first
    std::vector<std::string> environment = {};  // NAME=value entries added to the parent's
    std::optional<rlim_t> file_size_limit = std::nullopt;  // writes past it fail with EFBIG
    std::filesystem::path folder = {};  // the child's working folder; empty: the parent's
    // Where standard output and errors go, both; empty: pipes that output() and errors() read.
    std::filesystem::path output_file = {};
    // The child stops itself with SIGSTOP before it starts the program, for a ptrace tracer to
    // take it from there (Linux only).
    bool traced = false;
};

class Child {
  public:
    explicit Child(const ChildOptions& options) {
        int input[2];
        int output[2] = {-1, -1};
        int errors[2] = {-1, -1};
        const bool piped = options.output_file.empty();
        if (pipe(input) != 0 || (piped && (pipe(output) != 0 || pipe(errors) != 0))) {
            throw std::runtime_error("pipe failed");
        }
        // A child that stopped reading must not take the test down with SIGPIPE.
        signal(SIGPIPE, SIG_IGN);
        std::vector<std::string> arguments = options.arguments;
        std::vector<std::string> environment = merged_environment(options.environment);
        std::vector<char*> argv = pointers(arguments);
        std::vector<char*> envp = pointers(environment);
        pid_ = fork_child();
        if (pid_ == 0) {
            dup2(input[0], STDIN_FILENO);
            if (piped) {
                dup2(output[1], STDOUT_FILENO);
                dup2(errors[1], STDERR_FILENO);
            } else {
                const int out =
                    open(options.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(out, STDOUT_FILENO);
                dup2(out, STDERR_FILENO);
            }
            for (int fd : {input[0], input[1], output[0], output[1], errors[0], errors[1]}) {
                if (fd >= 0) {
                    close(fd);
                }
            }
            if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) {
                _exit(126);
            }
            signal(SIGINT, SIG_DFL);
            signal(SIGPIPE, SIG_DFL);
            if (options.file_size_limit) {
                // Ignored, SIGXFSZ lets the failing write report EFBIG instead of killing.
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{*options.file_size_limit, *options.file_size_limit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (options.traced) {
                stop_for_tracer();
            }
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(input[0]);
        input_ = input[1];
        if (piped) {
            close(output[1]);
            close(errors[1]);
            output_ = output[0];
            errors_ = errors[0];
        }
        output_open_ = piped;
        errors_open_ = piped;
    }
    ~Child() {
        close_input();
        if (output_ >= 0) {
            close(output_);
        }
        if (errors_ >= 0) {
            close(errors_);
        }
        if (!waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Types text into the child; what it no longer reads is dropped.
    void write_input(const std::string& text) { write_all(input_, text); }
    void close_input() {
        if (input_ >= 0) {
            close(input_);
            input_ = -1;
        }
    }
    void send_signal(int signal_number) { kill(pid_, signal_number); }

    pid_t pid() const { return pid_; }
    // For a tracer that waited for the child's end itself.
    void reaped() { waited_ = true; }
    // The raw wait status once the child has ended, without waiting for it.
    std::optional<int> ended() {
        int status = 0;
        if (waited_ || waitpid(pid_, &status, WNOHANG) != pid_) {
            return std::nullopt;
        }
        waited_ = true;
        return status;
    }

    // Reads standard output until it ends with suffix; false when the output ended or the
    // time ran out first.
    bool read_until(const std::string& suffix, std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!ends_with(suffix)) {
            if (!pump(deadline)) {
                return false;
            }
        }
        return true;
    }

    // The same for a text anywhere in the output, for a child that goes on writing after it.
    bool read_until_it_wrote(const std::string& text, std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (output_text_.find(text) == std::string::npos) {
            if (!pump(deadline)) {
                return false;
            }
        }
        return true;
    }

    // Reads until the child closes its output, then waits for it; the raw wait status.
    int finish(std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (pump(deadline)) {
        }
        if (output_open_ || errors_open_) {
            kill(pid_, SIGKILL);
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        return status;
    }

    const std::string& output() const { return output_text_; }
    const std::string& errors() const { return errors_text_; }

  private:
    static std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
        std::vector<std::string> result;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            bool replaced = false;
            for (const std::string& added : extra) {
                replaced = replaced || added.substr(0, added.find('=')) == name;
            }
            if (!replaced) {
                result.push_back(text);
            }
        }
        result.insert(result.end(), extra.begin(), extra.end());
        return result;
    }
    static std::vector<char*> pointers(std::vector<std::string>& texts) {
        std::vector<char*> result;
        for (std::string& text : texts) {
            result.push_back(text.data());
        }
        result.push_back(nullptr);
        return result;
    }
    bool ends_with(const std::string& suffix) const {
        return output_text_.size() >= suffix.size() &&
               output_text_.compare(output_text_.size() - suffix.size(), suffix.size(), suffix) ==
                   0;
    }

    // Takes in whatever the child has printed; false once both streams ended or time ran out.
    bool pump(std::chrono::steady_clock::time_point deadline) {
        if (!output_open_ && !errors_open_) {
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd fds[2] = {{output_open_ ? output_ : -1, POLLIN, 0},
                         {errors_open_ ? errors_ : -1, POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        drain(fds[0], output_, output_open_, output_text_);
        drain(fds[1], errors_, errors_open_, errors_text_);
        return true;
    }
    static void drain(const pollfd& fd, int stream, bool& open, std::string& text) {
        if (fd.fd < 0 || fd.revents == 0) {
            return;
        }
        char buffer[4096];
        const ssize_t count = read(stream, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        } else {
            open = false;
        }
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    bool output_open_ = false;
    bool errors_open_ = false;
    bool waited_ = false;
    std::string output_text_;
    std::string errors_text_;
};

}  // namespace dedupe::test
