#include "app/backup_copy.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/failure_words.hpp"
#include "support/file_bytes.hpp"
#include "support/real_file_system.hpp"
#include "support/temporary_folder.hpp"

namespace dedupe {
namespace {

namespace fs = std::filesystem;

std::string workbook_bytes() {
    std::string bytes = "PK\x03\x04";
    // Three pieces of the copy's, the last one short.
    for (int index = 0; index < 2500000; ++index) {
        bytes += static_cast<char>(index * 7 % 251);
    }
    return bytes;
}

TEST(RunBackupCopyTest, CarriesContentTimeAndPermissions) {
    const test::TemporaryFolder folder;
    const fs::path workbook = folder.path() / "Budget.xlsm";
    const fs::path backup = folder.path() / "Budget.backup-20240102-030405.xlsx";
    write_file_bytes(workbook, workbook_bytes());
    const auto old_time = fs::last_write_time(workbook) - std::chrono::hours(24 * 400) +
                          std::chrono::nanoseconds(123456789);
    fs::last_write_time(workbook, old_time);
    fs::permissions(workbook,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    copy_backup(real_files(), workbook, backup);

    EXPECT_EQ(read_file_bytes(backup), workbook_bytes());
    // The workbook's time as the file system keeps it (Windows in steps of 100 ns).
    EXPECT_EQ(fs::last_write_time(backup), fs::last_write_time(workbook));
    EXPECT_LT(fs::last_write_time(backup),
              fs::file_time_type::clock::now() - std::chrono::hours(24 * 300));
    EXPECT_EQ(fs::status(backup).permissions(), fs::status(workbook).permissions());
    EXPECT_EQ(folder.names(),
              (std::vector<std::string>{"Budget.backup-20240102-030405.xlsx", "Budget.xlsm"}));
}

// Another backup under the name (of another workbook, or another run's) is never replaced.
TEST(RunBackupCopyTest, ATakenNameIsLeftAsItIs) {
    const test::TemporaryFolder folder;
    const fs::path workbook = folder.path() / "Budget.xlsx";
    const fs::path backup = folder.path() / "Budget.backup-20240102-030405.xlsx";
    write_file_bytes(workbook, workbook_bytes());
    write_file_bytes(backup, "an older backup");
    EXPECT_THROW(copy_backup(real_files(), workbook, backup), BackupNameTaken);
    EXPECT_EQ(read_file_bytes(backup), "an older backup");
    EXPECT_EQ(folder.names(),
              (std::vector<std::string>{"Budget.backup-20240102-030405.xlsx", "Budget.xlsx"}));
}

TEST(RunBackupCopyTest, FailureSaysWhyAndLeavesNoPartialFile) {
    const test::TemporaryFolder folder;
    const fs::path workbook = folder.path() / "Budget.xlsx";
    write_file_bytes(workbook, workbook_bytes());
    const fs::path in_the_way = folder.path() / "Budget.backup-20240102-030405.xlsx";
    fs::create_directory(in_the_way);
    const struct {
        fs::path from;
        fs::path to;
        std::errc reason;  // in the system's own words, checked where they are known
    } cases[] = {
        {workbook, in_the_way, std::errc::file_exists},
        {folder.path() / "missing.xlsx", folder.path() / "missing.backup.xlsx",
         std::errc::no_such_file_or_directory},
        {workbook, folder.path() / "no-such-folder" / "b.xlsx",
         std::errc::no_such_file_or_directory},
    };
    for (const auto& test_case : cases) {
        try {
            copy_backup(real_files(), test_case.from, test_case.to);
            ADD_FAILURE() << "no failure for " << test_case.to;
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            const std::string start = "cannot copy the workbook to " + test_case.to.string() + ": ";
            EXPECT_TRUE(message.starts_with(start)) << message;
            if (const auto words = test::failure_words(test_case.reason)) {
                EXPECT_EQ(message, start + *words);
            }
        }
    }
    EXPECT_EQ(folder.names(),
              (std::vector<std::string>{"Budget.backup-20240102-030405.xlsx", "Budget.xlsx"}));
    EXPECT_TRUE(fs::is_empty(in_the_way));
}

TEST(RunBackupCopyTest, CopiesFilesThatEndAtAPiecesEnd) {
    const test::TemporaryFolder folder;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1} << 20, std::size_t{2} << 20}) {
        SCOPED_TRACE(size);
        const fs::path workbook = folder.path() / "Budget.xlsx";
        const fs::path backup = folder.path() / "Budget.backup-20240102-030405.xlsx";
        write_file_bytes(workbook, workbook_bytes().substr(0, size));
        copy_backup(real_files(), workbook, backup);
        EXPECT_EQ(read_file_bytes(backup), workbook_bytes().substr(0, size));
        fs::remove(backup);
    }
}

TEST(RunBackupCopyTest, ACopyThatDiffersIsNoBackup) {
    const test::TemporaryFolder folder;
    const fs::path original = folder.path() / "original.xlsx";
    write_file_bytes(original, workbook_bytes());
    std::string changed_byte = workbook_bytes();
    changed_byte[2200000] = static_cast<char>(changed_byte[2200000] ^ 1);
    const struct {
        std::string copy;
        bool matches;
    } cases[] = {
        {workbook_bytes(), true},
        {changed_byte, false},
        {workbook_bytes().substr(0, workbook_bytes().size() - 1), false},
        {workbook_bytes().substr(0, std::size_t{2} << 20), false},
        {workbook_bytes() + "x", false},
        {"", false},
    };
    for (const auto& test_case : cases) {
        const fs::path copy = folder.path() / "copy.xlsx";
        write_file_bytes(copy, test_case.copy);
        if (test_case.matches) {
            EXPECT_NO_THROW(check_backup_matches(real_files(), original, copy));
        } else {
            EXPECT_THROW(check_backup_matches(real_files(), original, copy), std::runtime_error)
                << test_case.copy.size();
        }
    }
}

}  // namespace
}  // namespace dedupe
