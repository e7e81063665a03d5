// Faults while the backup is made: the disk full at every fill level (directly and through the
// tool, answering no and yes to going on without a backup) and the backup's name taken by a
// folder. A backup is either complete and equal to the original or absent; the workbook is the
// original or completely rewritten; no partial file stays.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/backup_copy.hpp"
#include "faults/fault_workbook.hpp"
#include "faults/traced_child.hpp"
#include "support/real_file_system.hpp"
#include "support/tmpfs_mount.hpp"

namespace dedupe::faults {
namespace {

constexpr std::size_t PAGE = 4096;
constexpr std::string_view BACKUP_NAME = "book.backup-20240229-134510.xlsx";

TEST(FaultBackup, DiskFullAtEveryFillLevelLeavesNoPartialBackup) {
    const std::string original = read_file_bytes(BUDGET_WORKBOOK);
    const std::size_t first = test::pages_above(original.size(), PAGE);
    int failed = 0;
    int copied = 0;
    const std::string skip = test::on_each_disk_size(
        {.first = first, .last = first * 2 + 8 * PAGE, .step = PAGE}, BUDGET_WORKBOOK,
        [&](const test::TmpfsMount& disk, const fs::path& path) {
            const fs::path backup = disk.path() / BACKUP_NAME;
            try {
                copy_backup(real_files(), path, backup);
                ++copied;
                EXPECT_EQ(read_file_bytes(backup), original);
                EXPECT_EQ(stray_files(disk.path(), {"book.xlsx", std::string(BACKUP_NAME)}),
                          std::vector<std::string>{});
            } catch (const std::runtime_error& error) {
                ++failed;
                EXPECT_STRNE(error.what(), "");
                EXPECT_FALSE(fs::exists(backup)) << "a partial backup was left";
                EXPECT_EQ(stray_files(disk.path(), {"book.xlsx"}), std::vector<std::string>{});
            }
            EXPECT_EQ(read_file_bytes(path), original);
        });
    if (!skip.empty()) {
        GTEST_SKIP() << skip;
    }
    std::printf("backup on a full disk: %d copies failed cleanly, %d succeeded\n", failed, copied);
    EXPECT_GT(failed, 0);
    EXPECT_GT(copied, 0);
}

TEST(FaultBackup, BackupNameTakenByAFolderFailsCleanly) {
    TemporaryFolder folder("fault-backup");
    const fs::path path = folder.path() / "book.xlsx";
    const fs::path backup = folder.path() / BACKUP_NAME;
    fs::copy_file(BUDGET_WORKBOOK, path);
    fs::create_directories(backup / "inside");
    EXPECT_THROW(copy_backup(real_files(), path, backup), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(backup / "inside"));
    EXPECT_EQ(read_file_bytes(path), read_file_bytes(BUDGET_WORKBOOK));
    EXPECT_EQ(stray_files(folder.path(), {"book.xlsx", std::string(BACKUP_NAME)}),
              std::vector<std::string>{});
}

// The whole tool on a disk that fills up during the backup or the save. Answering no to going
// on without a backup must leave the workbook alone; answering yes may save or fail, but
// never half-way.
TEST(FaultBackup, ToolOnAFullDiskKeepsTheWorkbook) {
    const std::string original = read_file_bytes(BUDGET_WORKBOOK);
    const UsedRange expected = [] {
        TemporaryFolder folder("fault-expected");
        const fs::path path = folder.path() / "book.xlsx";
        fs::copy_file(BUDGET_WORKBOOK, path);
        run_killed_after(DEDUPE_BINARY, {"book.xlsx"}, "y\nn\n\n\n", folder.path(),
                         std::chrono::seconds(60));
        return read_range(path);
    }();
    const std::size_t first = test::pages_above(original.size(), PAGE);
    int kept = 0;
    int rewritten = 0;
    for (const char* answers : {"y\nn\n\n\n", "y\ny\n\n\n"}) {
        const std::string skip = test::on_each_disk_size(
            {.first = first, .last = first * 3 + 8 * PAGE, .step = 2 * PAGE}, BUDGET_WORKBOOK,
            [&](const test::TmpfsMount& disk, const fs::path& path) {
                const ChildResult run = run_killed_after(DEDUPE_BINARY, {"book.xlsx"}, answers,
                                                         disk.path(), std::chrono::seconds(60));
                SCOPED_TRACE(std::string("answers ") + (answers[2] == 'n' ? "y,n" : "y,y") + "\n" +
                             run.output);
                std::string detail;
                const Verdict verdict = judge(path, original, expected, &detail);
                EXPECT_NE(verdict, Verdict::damaged) << detail;
                (verdict == Verdict::original ? kept : rewritten) += 1;
                const bool no_backup =
                    run.output.find("couldn't create a backup") != std::string::npos;
                if (no_backup && answers[2] == 'n') {
                    EXPECT_EQ(verdict, Verdict::original) << "saved although the user said no";
                }
                for (const std::string& name : stray_files(disk.path(), {"book.xlsx"})) {
                    const bool is_backup =
                        name.starts_with("book.backup-") && name.ends_with(".xlsx");
                    EXPECT_TRUE(is_backup) << "left behind: " << name;
                    if (is_backup) {
                        EXPECT_EQ(read_file_bytes(disk.path() / name), original)
                            << "backup differs";
                    }
                }
            });
        if (!skip.empty()) {
            GTEST_SKIP() << skip;
        }
    }
    std::printf("tool on a full disk: workbook kept %d times, rewritten %d times\n", kept,
                rewritten);
    EXPECT_GT(kept, 0);
}

}  // namespace
}  // namespace dedupe::faults
