#include "platform/leftover_files.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/processes.hpp"
#include "platform/utf8_path.hpp"
#include "support/leftover_entries.hpp"
#include "support/real_file_system.hpp"
#include "support/temporary_folder.hpp"

namespace dedupe {
namespace {

namespace fs = std::filesystem;
using test::LEFTOVER_HEX;
using test::LeftoverEntry;
using test::LeftoverKind;

std::string own_pid() {
    return std::to_string(own_process_id());
}

TEST(LeftoverFilesTest, RemovesExactlyTheSaveFilesOfEndedWriters) {
    const std::string me = own_pid();
    const std::vector<LeftoverEntry> entries = {
        {"book.xlsx." + me + "-" + LEFTOVER_HEX + ".dedupe-save", LeftoverKind::file, true},
        {"book.xlsx.old." + me + "-" + LEFTOVER_HEX + ".dedupe-save", LeftoverKind::file, true},
        {"other.xlsx." + me + "-" + LEFTOVER_HEX + ".dedupe-save", LeftoverKind::file, false},
        {"book.xlsx." + me + "-" + LEFTOVER_HEX.substr(1) + ".dedupe-save", LeftoverKind::file,
         false},
        {"book.xlsx." + me + "-" + LEFTOVER_HEX + "0.dedupe-save", LeftoverKind::file, false},
        {"book.xlsx." + me + "-FEDCBA9876543210.dedupe-save", LeftoverKind::file, false},
        {"book.xlsx." + LEFTOVER_HEX + ".dedupe-save", LeftoverKind::file, false},
        {"book.xlsx.-" + LEFTOVER_HEX + ".dedupe-save", LeftoverKind::file, false},
        {"book.xlsx.0" + me + "-" + LEFTOVER_HEX + ".dedupe-save", LeftoverKind::file, false},
        {"book.xlsx.0-" + LEFTOVER_HEX + ".dedupe-save", LeftoverKind::file, false},
        {"book.xlsx.99999999999-" + LEFTOVER_HEX + ".dedupe-save", LeftoverKind::file, false},
        {"book.xlsx" + me + "-" + LEFTOVER_HEX + ".dedupe-save", LeftoverKind::file, false},
        {"book.xlsx." + me + "-" + LEFTOVER_HEX + ".dedupe-save.x", LeftoverKind::file, false},
        {"book.xlsx." + me + "-" + LEFTOVER_HEX + ".partial", LeftoverKind::file, false},
        {"book.xlsx", LeftoverKind::file, false},
        {"book.xlsx.folder." + me + "-" + LEFTOVER_HEX + ".dedupe-save", LeftoverKind::folder,
         false},
    };
    test::expect_leftover_cleanup("book.xlsx", ".dedupe-save", entries);
}

TEST(LeftoverFilesTest, RemovesThePartialBackupsOfOneWorkbookOnly) {
    const std::string me = own_pid();
    const std::string backup = "Budget.backup-20240102-030405.xlsx";
    test::expect_leftover_cleanup(
        "Budget.backup-", ".partial",
        {
            {backup + "." + me + "-" + LEFTOVER_HEX + ".partial", LeftoverKind::file, true},
            {"Budget.backup-20230101-000000.xlsx." + me + "-" + LEFTOVER_HEX + ".partial",
             LeftoverKind::file, true},
            {backup, LeftoverKind::file, false},
            {"Budget.backup-.partial", LeftoverKind::file, false},
            {"Budget.xlsx." + me + "-" + LEFTOVER_HEX + ".partial", LeftoverKind::file, false},
            {"Other.backup-20240102-030405.xlsx." + me + "-" + LEFTOVER_HEX + ".partial",
             LeftoverKind::file, false},
            {backup + "." + me + "-" + LEFTOVER_HEX + ".dedupe-save", LeftoverKind::file, false},
        });
}

TEST(LeftoverFilesTest, MadeNamesCarryOurPidAndAreFreshAndStaleToLaterRuns) {
    const test::TemporaryFolder folder;
    const fs::path first = leftover_path(folder.path() / "book.xlsx", ".dedupe-save");
    const fs::path second = leftover_path(folder.path() / "book.xlsx", ".dedupe-save");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), folder.path());
    const std::string name = first.filename().string();
    const std::string head = "book.xlsx." + own_pid() + "-";
    const std::string tail = ".dedupe-save";
    ASSERT_EQ(name.size(), head.size() + 16 + tail.size()) << name;
    EXPECT_TRUE(name.starts_with(head) && name.ends_with(tail)) << name;
    EXPECT_EQ(name.substr(head.size(), 16).find_first_not_of(LEFTOVER_HEX), std::string::npos)
        << name;
    std::ofstream(first) << "half written";
    // This process's own pid stands for an ended run that had it before.
    remove_stale_leftovers(real_files(), folder.path(), "book.xlsx", ".dedupe-save");
    EXPECT_FALSE(fs::exists(first));
}

// A workbook name near the file systems' 255-unit limit still has a save file beside it, cut
// short between characters (that a later run finds it: leftover_files_posix_test.cpp).
TEST(LeftoverFilesTest, ALongNameIsCutToFit) {
    const test::TemporaryFolder folder;
    const fs::path workbook = test::long_workbook_name();
    const fs::path made = leftover_path(folder.path() / workbook, ".dedupe-save");
    const auto name = made.filename().native();
    EXPECT_LE(name.size(), 255U);
    EXPECT_TRUE(workbook.native().starts_with(name.substr(0, name.find('.'))));
    EXPECT_EQ(utf8_text(made.filename()).find("\xc3."), std::string::npos);
}

TEST(LeftoverFilesTest, AFolderThatCannotBeListedIsNoError) {
    const test::TemporaryFolder folder;
    EXPECT_NO_THROW(
        remove_stale_leftovers(real_files(), folder.path() / "missing", "book.xlsx", ".partial"));
    EXPECT_NO_THROW(remove_stale_leftovers(real_files(), folder.path() / "missing" / "x", "", ""));
}

}  // namespace
}  // namespace dedupe
