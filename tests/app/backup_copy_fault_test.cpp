// Backups on the in-memory file system, failing at every step: a backup is either complete and
// equal to the workbook or not there (an older one at its name stays as it was), and no partial
// copy stays.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/backup_copy.hpp"
#include "platform/leftover_files.hpp"
#include "support/error_text.hpp"
#include "support/fake_file_system.hpp"

namespace dedupe {
namespace {

namespace fs = std::filesystem;

constexpr const char* WORKBOOK = "/books/budget.xlsx";
constexpr const char* BACKUP = "/books/budget.backup-20240102-030405.xlsx";
constexpr const char* WORKBOOK_BYTES = "PK\x03\x04 the workbook's bytes";
constexpr const char* OLDER_BACKUP = "an older backup of another size";

std::string error_text(FakeFileSystem& files) {
    try {
        copy_backup(files, WORKBOOK, BACKUP);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST(BackupCopyFault, ACopyCarriesTheBytesAndTimeAndRemovesStalePartials) {
    FakeFileSystem files;
    files.put(WORKBOOK, WORKBOOK_BYTES);
    // Our own process id: a partial copy of an earlier holder of it, long ended.
    files.put(leftover_path(fs::path("/books") / "budget.backup-20230101-000000.xlsx", ".partial"),
              "half");
    const fs::path another_workbooks =
        leftover_path(fs::path("/books") / "other.backup-20230101-000000.xlsx", ".partial");
    files.put(another_workbooks, "another workbook's");

    EXPECT_EQ(error_text(files), "");

    EXPECT_EQ(files.file(BACKUP).bytes, WORKBOOK_BYTES);
    EXPECT_EQ(files.file(BACKUP).modified, files.file(WORKBOOK).modified);
    EXPECT_EQ(files.calls(FileOperation::sync), 1);
    std::vector<fs::path> expected = {BACKUP, WORKBOOK, another_workbooks};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files.file_paths(), expected);
}

TEST(BackupCopyFault, EveryFailedStepLeavesNoPartialBackup) {
    const std::string start = "cannot copy the workbook to " + std::string(BACKUP) + ": ";
    const auto reason = [](std::errc code) { return std::make_error_code(code).message(); };
    const struct {
        std::string step;
        FileOperation operation;
        int occurrence;
        std::errc code;
    } cases[] = {
        {"reading the workbook", FileOperation::read, 1, std::errc::io_error},
        {"creating the copy", FileOperation::create, 1, std::errc::no_space_on_device},
        {"writing the copy", FileOperation::write, 1, std::errc::no_space_on_device},
        {"syncing the copy", FileOperation::sync, 1, std::errc::io_error},
        {"carrying time and permissions over", FileOperation::copy_details, 1,
         std::errc::operation_not_permitted},
        {"reading the copy back", FileOperation::read, 2, std::errc::io_error},
        {"renaming the copy into place", FileOperation::replace, 1, std::errc::permission_denied},
    };
    for (const bool older_backup : {false, true}) {
        for (const auto& test_case : cases) {
            SCOPED_TRACE(test_case.step + (older_backup ? ", over an older backup" : ""));
            FakeFileSystem files;
            files.put(WORKBOOK, WORKBOOK_BYTES);
            if (older_backup) {
                files.put(BACKUP, OLDER_BACKUP);
            }
            const std::vector<fs::path> before = files.file_paths();
            files.fail(test_case.operation, test_case.occurrence, test_case.code);
            EXPECT_EQ(error_text(files), start + reason(test_case.code));
            EXPECT_EQ(files.file_paths(), before);
            EXPECT_EQ(files.file(WORKBOOK).bytes, WORKBOOK_BYTES);
            if (older_backup) {
                EXPECT_EQ(files.file(BACKUP).bytes, OLDER_BACKUP);
            }
        }
    }
}

TEST(BackupCopyFault, ACopyThatReadsBackDifferentlyIsNoBackup) {
    FakeFileSystem files;
    files.put(WORKBOOK, WORKBOOK_BYTES);
    // The disk garbles the copy before it is read back.
    files.before(FileOperation::read, 2, [&] {
        for (const fs::path& path : files.file_paths()) {
            if (path.extension() == ".partial") {
                files.file(path).bytes[3] ^= 1;
            }
        }
    });
    EXPECT_EQ(error_text(files), "cannot copy the workbook to " + std::string(BACKUP) +
                                     ": the copy does not match the workbook file");
    EXPECT_EQ(files.file_paths(), std::vector<fs::path>{WORKBOOK});
}

}  // namespace
}  // namespace dedupe
