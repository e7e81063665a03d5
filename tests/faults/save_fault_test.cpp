// Faults during the save of a rewritten Transactions sheet: the disk filling up at every fill
// level, a read-only file system, the workbook or its folder replaced, the final rename failing,
// and the file changed by someone else between open and save. After each the workbook is the
// original byte for byte or completely rewritten, and no save file is left behind.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "faults/fault_workbook.hpp"
#include "sheet/xlsx/package/sheet_name_match.hpp"
#include "sheet/xlsx/save/package_writer.hpp"
#include "sheet/xlsx/sheet/pending_edits.hpp"
#include "sheet/xlsx/workbook_state.hpp"
#include "support/real_file_system.hpp"
#include "support/tmpfs_mount.hpp"

namespace dedupe::faults {
namespace {

constexpr std::size_t PAGE = 4096;

struct OpenRewrite {
    std::unique_ptr<SpreadsheetApplication> engine;
    std::unique_ptr<Workbook> workbook;
    UsedRange expected;
};

OpenRewrite open_and_rewrite(const fs::path& path) {
    OpenRewrite opened;
    opened.engine = start_builtin_engine(real_files());
    opened.workbook = opened.engine->open(path);
    Worksheet& sheet = opened.workbook->sheet(SHEET);
    opened.expected = record_rewrite(sheet, sheet.read_used_range());
    return opened;
}

// Saves and returns the failure message, empty when the save succeeded.
std::string try_save(Workbook& workbook) {
    try {
        workbook.save();
        return "";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        return message.empty() ? "(empty message)" : message;
    }
}

TEST(FaultSave, DiskFullAtEveryFillLevelLeavesOriginalOrRewritten) {
    const std::string original = read_file_bytes(BUDGET_WORKBOOK);
    const std::size_t first = test::pages_above(original.size(), PAGE);
    int failed = 0;
    int saved = 0;
    std::string first_message;
    const std::string skip = test::on_each_disk_size(
        {.first = first, .last = first * 3 + 32 * PAGE, .step = PAGE}, BUDGET_WORKBOOK,
        [&](const test::TmpfsMount& disk, const fs::path& path) {
            OpenRewrite opened = open_and_rewrite(path);
            const std::string message = try_save(*opened.workbook);
            opened.workbook->close();
            std::string detail;
            const Verdict verdict = judge(path, original, opened.expected, &detail);
            if (message.empty()) {
                ++saved;
                EXPECT_EQ(verdict, Verdict::rewritten) << detail;
            } else {
                ++failed;
                first_message = first_message.empty() ? message : first_message;
                EXPECT_EQ(verdict, Verdict::original) << message << " / " << detail;
            }
            EXPECT_EQ(stray_files(disk.path(), {"book.xlsx"}), std::vector<std::string>{});
        });
    if (!skip.empty()) {
        GTEST_SKIP() << skip;
    }
    std::printf("disk full: %d saves failed cleanly, %d succeeded; message: %s\n", failed, saved,
                first_message.c_str());
    EXPECT_GT(failed, 0);
    EXPECT_GT(saved, 0);
}

TEST(FaultSave, ReadOnlyFileSystemFailsCleanly) {
    std::string mount_error;
    test::TmpfsMount disk(4 << 20, mount_error);
    if (!disk.mounted()) {
        GTEST_SKIP() << mount_error;
    }
    const fs::path path = disk.path() / "book.xlsx";
    fs::copy_file(BUDGET_WORKBOOK, path);
    const std::string original = read_file_bytes(path);
    OpenRewrite opened = open_and_rewrite(path);
    ASSERT_TRUE(disk.set_read_only(true));
    const std::string message = try_save(*opened.workbook);
    ASSERT_TRUE(disk.set_read_only(false));
    EXPECT_FALSE(message.empty()) << "the save succeeded on a read-only file system";
    EXPECT_EQ(judge(path, original, opened.expected), Verdict::original);
    EXPECT_EQ(stray_files(disk.path(), {"book.xlsx"}), std::vector<std::string>{});
}

// Something happens to the workbook or its folder between open and save; the save must refuse
// and leave what is there now as it is.
struct Replacement {
    std::string name;
    std::function<void(const fs::path& workbook)> act;
};

TEST(FaultSave, WorkbookOrFolderReplacedBeforeSaveIsRefused) {
    const std::vector<Replacement> replacements = {
        {"workbook replaced by a folder",
         [](const fs::path& workbook) {
             fs::rename(workbook, workbook.parent_path() / "moved.xlsx");
             fs::create_directory(workbook);
         }},
        {"workbook deleted", [](const fs::path& workbook) { fs::remove(workbook); }},
        {"folder moved away",
         [](const fs::path& workbook) {
             fs::rename(workbook.parent_path(), workbook.parent_path().string() + ".moved");
         }},
        {"folder replaced by an empty one",
         [](const fs::path& workbook) {
             fs::rename(workbook.parent_path(), workbook.parent_path().string() + ".moved");
             fs::create_directory(workbook.parent_path());
         }},
    };
    for (const Replacement& replacement : replacements) {
        SCOPED_TRACE(replacement.name);
        TemporaryFolder folder("fault-replace");
        const fs::path path = folder.path() / "book.xlsx";
        fs::copy_file(BUDGET_WORKBOOK, path);
        const std::string original = read_file_bytes(path);
        OpenRewrite opened = open_and_rewrite(path);
        replacement.act(path);
        const std::string message = try_save(*opened.workbook);
        EXPECT_FALSE(message.empty()) << "the save went ahead";
        std::printf("%s: %s\n", replacement.name.c_str(), message.c_str());
        const fs::path moved_folder = folder.path().string() + ".moved";
        if (fs::exists(moved_folder)) {
            EXPECT_EQ(read_file_bytes(moved_folder / "book.xlsx"), original);
            EXPECT_EQ(stray_files(moved_folder, {"book.xlsx"}), std::vector<std::string>{});
            if (fs::exists(folder.path())) {
                EXPECT_EQ(stray_files(folder.path(), {}), std::vector<std::string>{});
            }
            fs::remove_all(moved_folder);
        } else if (fs::exists(folder.path() / "moved.xlsx")) {
            EXPECT_EQ(read_file_bytes(folder.path() / "moved.xlsx"), original);
            EXPECT_TRUE(fs::is_directory(path) && fs::is_empty(path));
            EXPECT_EQ(stray_files(folder.path(), {"book.xlsx", "moved.xlsx"}),
                      std::vector<std::string>{});
        } else {
            EXPECT_FALSE(fs::exists(path)) << "a deleted workbook came back";
            EXPECT_EQ(stray_files(folder.path(), {}), std::vector<std::string>{});
        }
    }
}

// The workbook's bytes are changed by another program after the open.
struct Change {
    std::string name;
    std::function<void(const fs::path& workbook)> act;
    bool must_refuse = true;
};

TEST(FaultSave, FileChangedOnDiskBetweenOpenAndSaveIsRefused) {
    const std::vector<Change> changes = {
        {"a byte appended",
         [](const fs::path& path) {
             std::ofstream(path, std::ios::binary | std::ios::app) << 'x';
         }},
        {"one byte changed, size and modification time kept",
         [](const fs::path& path) {
             const auto time = fs::last_write_time(path);
             std::string bytes = read_file_bytes(path);
             bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5A);
             write_file_bytes(path, bytes);
             fs::last_write_time(path, time);
         }},
        {"replaced by another program's save",
         [](const fs::path& path) {
             write_file_bytes(path, read_file_bytes(fs::path(DEDUPE_FIXTURES_DIR) / "transactions" /
                                                    "budget-300-libreoffice.xlsx"));
         }},
        {"modification time touched only",
         [](const fs::path& path) {
             fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
         },
         false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        TemporaryFolder folder("fault-change");
        const fs::path path = folder.path() / "book.xlsx";
        fs::copy_file(BUDGET_WORKBOOK, path);
        OpenRewrite opened = open_and_rewrite(path);
        change.act(path);
        const std::string theirs = read_file_bytes(path);
        const std::string message = try_save(*opened.workbook);
        std::printf("%s: %s\n", change.name.c_str(), message.empty() ? "saved" : message.c_str());
        if (change.must_refuse) {
            EXPECT_FALSE(message.empty()) << "someone else's edit was overwritten";
        }
        if (!message.empty()) {
            EXPECT_EQ(read_file_bytes(path), theirs) << "the other program's file was changed";
        }
        EXPECT_EQ(stray_files(folder.path(), {"book.xlsx"}), std::vector<std::string>{});
    }
}

// The engine's last-moment seam: a failure right before the rename, and the rename itself
// failing because a non-empty folder took the workbook's place.
TEST(FaultSave, FailureAtTheFinalRenameLeavesNoSaveFile) {
    const std::vector<std::pair<std::string, std::function<void(const fs::path&, const fs::path&)>>>
        faults = {
            {"failure before the rename",
             [](const fs::path&, const fs::path&) {
                 throw std::runtime_error("injected failure before the rename");
             }},
            {"rename onto a non-empty folder",
             [](const fs::path& workbook, const fs::path&) {
                 fs::rename(workbook, workbook.parent_path() / "moved.xlsx");
                 fs::create_directories(workbook / "inside");
             }},
        };
    for (const auto& [name, fault] : faults) {
        SCOPED_TRACE(name);
        TemporaryFolder folder("fault-rename");
        const fs::path path = folder.path() / "book.xlsx";
        fs::copy_file(BUDGET_WORKBOOK, path);
        const std::string original = read_file_bytes(path);
        xlsx::WorkbookState state = xlsx::load_workbook(real_files(), path);
        const auto sheet_index = xlsx::find_worksheet(state.info.sheets, SHEET);
        ASSERT_TRUE(sheet_index.has_value());
        xlsx::PendingEdits edits;
        xlsx::SharedStringIndex index;
        index.strings = &state.strings;
        xlsx::record_clear(edits, {2, 1, 3, 2});
        const std::vector<CellValue> cells = {CellValue::text("a"), CellValue::number(1)};
        xlsx::record_write(edits, index, 2, 1, cells, 2);
        xlsx::SaveHooks hooks;
        bool called = false;
        hooks.before_replace = [&, fault = fault](const fs::path& temporary) {
            called = true;
            EXPECT_TRUE(fs::exists(temporary));
            fault(path, temporary);
        };
        EXPECT_THROW(xlsx::save_workbook(real_files(), state, {{*sheet_index, &edits, {}}}, hooks),
                     std::runtime_error);
        EXPECT_TRUE(called);
        const bool moved = fs::exists(folder.path() / "moved.xlsx");
        EXPECT_EQ(read_file_bytes(moved ? folder.path() / "moved.xlsx" : path), original);
        EXPECT_EQ(stray_files(folder.path(), {"book.xlsx", "moved.xlsx"}),
                  std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace dedupe::faults
