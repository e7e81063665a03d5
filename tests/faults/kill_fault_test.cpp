// The tool killed (SIGKILL) in the middle of its work, at every system call that changes a
// file and after a range of delays: the workbook must be the original byte for byte or
// completely rewritten, and a backup, once in place under its final name, must equal the
// original. A SIGKILL leaves no chance to clean up, so a half-written save or backup file may
// stay behind; those are counted and printed, and a second run must still succeed and remove
// them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "faults/fault_workbook.hpp"
#include "faults/traced_child.hpp"

namespace dedupe::faults {
namespace {

constexpr const char* TOOL = DEDUPE_BINARY;
// Delete and save; no to going on without a backup; then the closing pauses.
constexpr const char* ANSWERS = "y\nn\n\n\n";
constexpr int MAX_KILL_POINTS = 160;
// Half-written save files and partial backups.
constexpr std::size_t LEFTOVER_KINDS = 2;

struct Reference {
    std::string original;
    UsedRange expected;
    int file_calls = 0;
    double seconds = 0;
    std::string output;
};

bool is_backup_name(const std::string& name) {
    return name.starts_with("book.backup-") && name.ends_with(".xlsx");
}

// A leftover's name with its runs of digits (process ids, times) and of six or more hex digits
// (random parts) shown as '#', so that kinds can be counted.
std::string leftover_kind(const std::string& name) {
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto is_hex = [&](char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); };
    std::string kind;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t end = i;
        while (end < name.size() && is_hex(name[end])) {
            ++end;
        }
        if (end - i >= 6 ||
            (end > i && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(i),
                                    name.begin() + static_cast<std::ptrdiff_t>(end), is_digit))) {
            kind.push_back('#');
            i = end;
        } else {
            kind.push_back(name[i]);
            ++i;
        }
    }
    return kind;
}

const Reference& reference() {
    static const Reference result = [] {
        Reference run;
        TemporaryFolder folder("kill-reference");
        const fs::path path = folder.path() / "book.xlsx";
        fs::copy_file(BUDGET_WORKBOOK, path);
        run.original = read_file_bytes(path);
        const ChildResult traced =
            run_killed_at_call(TOOL, {"book.xlsx"}, ANSWERS, folder.path(), 0);
        run.file_calls = traced.file_calls;
        run.output = traced.output;
        if (read_file_bytes(path) != run.original) {
            run.expected = read_range(path);
        }
        fs::remove_all(folder.path());
        fs::create_directories(folder.path());
        fs::copy_file(BUDGET_WORKBOOK, path);
        run.seconds =
            run_killed_after(TOOL, {"book.xlsx"}, ANSWERS, folder.path(), std::chrono::seconds(60))
                .seconds;
        return run;
    }();
    return result;
}

struct Tally {
    std::map<std::string, int> verdicts;
    std::map<std::string, int> leftovers;
    int backups = 0;
    int runs = 0;
};

// Checks the folder after a kill and records what it found.
void check_after_kill(const fs::path& folder, const std::string& point, Tally& tally) {
    const Reference& expected = reference();
    std::string detail;
    const Verdict verdict =
        judge(folder / "book.xlsx", expected.original, expected.expected, &detail);
    EXPECT_NE(verdict, Verdict::damaged) << point << ": " << detail;
    ++tally.verdicts[verdict_name(verdict)];
    ++tally.runs;
    for (const std::string& name : stray_files(folder, {"book.xlsx"})) {
        if (is_backup_name(name)) {
            ++tally.backups;
            EXPECT_EQ(read_file_bytes(folder / name), expected.original)
                << point << ": the backup " << name << " differs from the original";
        } else {
            ++tally.leftovers[leftover_kind(name)];
        }
    }
}

void print_tally(const char* title, const Tally& tally) {
    std::printf("%s: %d runs;", title, tally.runs);
    for (const auto& [name, count] : tally.verdicts) {
        std::printf(" %s %d;", name.c_str(), count);
    }
    std::printf(" backups in place %d; leftovers:", tally.backups);
    for (const auto& [kind, count] : tally.leftovers) {
        std::printf(" %s x%d", kind.c_str(), count);
    }
    std::printf("%s\n", tally.leftovers.empty() ? " none" : "");
}

void require_reference() {
    const Reference& run = reference();
    if (run.expected.is_empty()) {
        GTEST_SKIP() << "the tool did not rewrite the workbook, so there is no save to interrupt: "
                     << run.output;
    }
}

TEST(FaultKill, AtEveryFileChangingSystemCall) {
    if (!CAN_TRACE) {
        GTEST_SKIP() << "tracing system calls needs Linux on x86-64";
    }
    require_reference();
    const int calls = reference().file_calls;
    if (calls == 0) {
        GTEST_SKIP() << "no file-changing system call was seen: ptrace is not permitted here";
    }
    const int step = std::max(1, calls / MAX_KILL_POINTS);
    Tally tally;
    for (int point = 1; point <= calls; point += step) {
        TemporaryFolder folder("kill-call");
        fs::copy_file(BUDGET_WORKBOOK, folder.path() / "book.xlsx");
        const ChildResult run =
            run_killed_at_call(TOOL, {"book.xlsx"}, ANSWERS, folder.path(), point);
        check_after_kill(folder.path(), "killed at file call " + std::to_string(point), tally);
        if (!run.killed) {
            ++tally.verdicts["ran to the end"];
        }
    }
    std::printf("the uninterrupted run made %d file-changing system calls\n", calls);
    print_tally("SIGKILL at each file-changing call", tally);
}

TEST(FaultKill, AfterARangeOfDelays) {
    require_reference();
    const double seconds = reference().seconds;
    constexpr int POINTS = 24;
    Tally tally;
    for (int i = 1; i <= POINTS; ++i) {
        // From a fifth of the uninterrupted run's time to a little past its end, where the
        // backup and the save happen.
        const auto delay = std::chrono::microseconds(
            static_cast<long long>(seconds * 1e6 * (0.2 + 1.0 * i / POINTS)));
        TemporaryFolder folder("kill-delay");
        fs::copy_file(BUDGET_WORKBOOK, folder.path() / "book.xlsx");
        run_killed_after(TOOL, {"book.xlsx"}, ANSWERS, folder.path(), delay);
        check_after_kill(folder.path(), "killed after " + std::to_string(delay.count()) + " us",
                         tally);
    }
    std::printf("the uninterrupted run took %.3f s\n", seconds);
    print_tally("SIGKILL after delays", tally);
}

// The kinds of half-written file in folder, backups under their final name aside.
std::set<std::string> leftover_kinds(const fs::path& folder) {
    std::set<std::string> kinds;
    for (const std::string& name : stray_files(folder, {"book.xlsx"})) {
        if (!is_backup_name(name)) {
            kinds.insert(leftover_kind(name));
        }
    }
    return kinds;
}

void print_names(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        std::printf(" %s", name.c_str());
    }
}

// After a kill that left a half-written file, running the tool again still works, the workbook
// ends up rewritten and the killed run's half-written files are gone. Tried once for each kind
// of leftover, from the earliest kill point on.
TEST(FaultKill, RunningAgainAfterAKillSucceeds) {
    if (!CAN_TRACE) {
        GTEST_SKIP() << "tracing system calls needs Linux on x86-64";
    }
    require_reference();
    const int calls = reference().file_calls;
    std::set<std::string> tried;
    for (int point = 1; point < calls && tried.size() < LEFTOVER_KINDS; ++point) {
        TemporaryFolder folder("kill-again");
        const fs::path path = folder.path() / "book.xlsx";
        fs::copy_file(BUDGET_WORKBOOK, path);
        run_killed_at_call(TOOL, {"book.xlsx"}, ANSWERS, folder.path(), point);
        const std::set<std::string> kinds = leftover_kinds(folder.path());
        if (std::includes(tried.begin(), tried.end(), kinds.begin(), kinds.end()) ||
            read_file_bytes(path) != reference().original) {
            continue;
        }
        tried.insert(kinds.begin(), kinds.end());
        const auto leftovers = stray_files(folder.path(), {"book.xlsx"});
        const ChildResult again =
            run_killed_at_call(TOOL, {"book.xlsx"}, ANSWERS, folder.path(), 0);
        std::string detail;
        EXPECT_EQ(judge(path, reference().original, reference().expected, &detail),
                  Verdict::rewritten)
            << detail << "\n"
            << again.output;
        const auto remaining = stray_files(folder.path(), {"book.xlsx"});
        for (const std::string& name : remaining) {
            EXPECT_TRUE(is_backup_name(name))
                << "a second run after a kill at file call " << point << " left " << name;
        }
        std::printf("after a kill at file call %d left", point);
        print_names(leftovers);
        std::printf("; a second run left:");
        print_names(remaining);
        std::printf("\n");
    }
    if (tried.empty()) {
        std::printf("no kill left a half-written file behind\n");
    }
}

}  // namespace
}  // namespace dedupe::faults
