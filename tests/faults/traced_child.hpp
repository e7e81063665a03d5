#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/file_bytes.hpp"

// Runs a program as a child with the given standard input, and kills it with SIGKILL at a chosen
// moment: on entering its n-th system call that changes a file (ptrace, so the kill lands
// exactly before that call takes effect), or after a delay. These tests run on the POSIX build
// alone, which is the Linux one (tests/CMakeLists.txt); the tracing reads the system call from
// x86-64's registers, so on another processor the tests that need it skip.
namespace dedupe::faults {

#if defined(__x86_64__)
inline constexpr bool CAN_TRACE = true;
#else
inline constexpr bool CAN_TRACE = false;
#endif

struct ChildResult {
    bool killed = false;
    int exit_code = -1;
    // File-changing system calls the child entered (up to and including the fatal one).
    int file_calls = 0;
    double seconds = 0;
    std::string output;  // stdout and stderr, when not killed
};

// Starts program with args in folder; stdin receives input, stdout and stderr go to log.
inline test::ChildOptions child_options(const std::filesystem::path& program,
                                        const std::vector<std::string>& args,
                                        const std::filesystem::path& folder,
                                        const std::filesystem::path& log, bool traced) {
    test::ChildOptions options;
    options.arguments.push_back(program.string());
    options.arguments.insert(options.arguments.end(), args.begin(), args.end());
    // A killed run cannot free what it holds.
    options.environment = {"ASAN_OPTIONS=detect_leaks=0"};
    options.folder = folder;
    options.output_file = log;
    options.traced = traced;
    return options;
}

inline void give_input(test::Child& child, const std::string& input) {
    child.write_input(input);
    child.close_input();
}

#if defined(__x86_64__)
// Whether a system call (number and arguments as in the registers) changes a file; writes to
// the console do not count.
inline bool changes_a_file(const user_regs_struct& regs) {
    const auto number = static_cast<long>(regs.orig_rax);
    switch (number) {
        case SYS_write:
        case SYS_pwrite64:
        case SYS_writev:
        case SYS_pwritev:
        case SYS_pwritev2:
            return regs.rdi > 2;
        case SYS_open:
            return (regs.rsi & (O_CREAT | O_TRUNC | O_WRONLY | O_RDWR)) != 0;
        case SYS_openat:
            return (regs.rdx & (O_CREAT | O_TRUNC | O_WRONLY | O_RDWR)) != 0;
        case SYS_creat:
        case SYS_rename:
        case SYS_renameat:
        case SYS_renameat2:
        case SYS_unlink:
        case SYS_unlinkat:
        case SYS_link:
        case SYS_linkat:
        case SYS_mkdir:
        case SYS_mkdirat:
        case SYS_fsync:
        case SYS_fdatasync:
        case SYS_truncate:
        case SYS_ftruncate:
        case SYS_fallocate:
        case SYS_chmod:
        case SYS_fchmod:
        case SYS_fchmodat:
        case SYS_fchown:
        case SYS_utimensat:
        case SYS_copy_file_range:
        case SYS_sendfile:
            return true;
        default:
            return false;
    }
}
#endif

// Runs the program to its end, or kills it on entering its kill_at-th file-changing system call
// (0: never).
inline ChildResult run_killed_at_call(const std::filesystem::path& program,
                                      const std::vector<std::string>& args,
                                      const std::string& input, const std::filesystem::path& folder,
                                      int kill_at) {
    ChildResult result;
#if defined(__x86_64__)
    const std::filesystem::path log = folder.string() + ".log";
    const auto start = std::chrono::steady_clock::now();
    test::Child traced(child_options(program, args, folder, log, true));
    give_input(traced, input);
    const pid_t child = traced.pid();
    int status = 0;
    ::waitpid(child, &status, 0);  // the child's own SIGSTOP
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
             PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC);
    bool inside_call = false;
    int deliver = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, child, nullptr,
                 reinterpret_cast<void*>(static_cast<long>(deliver)));
        deliver = 0;
        if (::waitpid(child, &status, 0) < 0 || WIFEXITED(status) || WIFSIGNALED(status)) {
            break;
        }
        if (!WIFSTOPPED(status)) {
            continue;
        }
        const int signal = WSTOPSIG(status);
        if (signal == (SIGTRAP | 0x80)) {
            inside_call = !inside_call;
            if (!inside_call) {
                continue;
            }
            user_regs_struct regs{};
            ::ptrace(PTRACE_GETREGS, child, nullptr, &regs);
            if (changes_a_file(regs) && ++result.file_calls == kill_at) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                result.killed = true;
                break;
            }
        } else if (signal != SIGTRAP && signal != SIGSTOP) {
            deliver = signal;
        }
    }
    traced.reaped();
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result.killed && WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    }
    result.output = read_file_bytes(log);
    std::filesystem::remove(log);
#else
    (void)program, (void)args, (void)input, (void)folder, (void)kill_at;
#endif
    return result;
}

// Runs the program and kills it after delay (untraced), unless it ends first.
inline ChildResult run_killed_after(const std::filesystem::path& program,
                                    const std::vector<std::string>& args, const std::string& input,
                                    const std::filesystem::path& folder,
                                    std::chrono::microseconds delay) {
    ChildResult result;
    const std::filesystem::path log = folder.string() + ".log";
    const auto start = std::chrono::steady_clock::now();
    test::Child child(child_options(program, args, folder, log, false));
    give_input(child, input);
    std::optional<int> ended;
    while (!ended && std::chrono::steady_clock::now() - start < delay) {
        ended = child.ended();
    }
    if (ended) {
        result.exit_code = WIFEXITED(*ended) ? WEXITSTATUS(*ended) : -1;
    } else {
        result.killed = ::kill(child.pid(), SIGKILL) == 0;
        const int status = child.finish(std::chrono::seconds(0));
        if (WIFEXITED(status)) {
            result.killed = false;
            result.exit_code = WEXITSTATUS(status);
        }
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.output = read_file_bytes(log);
    std::filesystem::remove(log);
    return result;
}

}  // namespace dedupe::faults
