#include "platform/leftover_files.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/utf8_path.hpp"
#include "support/real_file_system.hpp"
#include "support/temporary_folder.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace dedupe {
namespace {

namespace fs = std::filesystem;

const std::string HEX = "0123456789abcdef";

std::string own_pid() {
#ifdef _WIN32
    return std::to_string(GetCurrentProcessId());
#else
    return std::to_string(getpid());
#endif
}

#ifndef _WIN32
// The pid of a child that has exited and been reaped.
std::string dead_pid() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    return std::to_string(child);
}
#endif

enum class Kind { file, folder, link };

struct Entry {
    std::string name;
    Kind kind;
    bool removed;
};

void make_entry(const fs::path& folder, const Entry& entry) {
    const fs::path path = folder / entry.name;
    if (entry.kind == Kind::folder) {
        fs::create_directory(path);
    } else if (entry.kind == Kind::link) {
        std::ofstream(folder / "target") << "kept";
        fs::create_symlink("target", path);
    } else {
        std::ofstream(path) << "half written";
    }
}

void expect_cleanup(const std::string& prefix, const std::string& suffix,
                    const std::vector<Entry>& entries) {
    const test::TemporaryFolder folder;
    for (const Entry& entry : entries) {
        make_entry(folder.path(), entry);
    }
    remove_stale_leftovers(real_files(), folder.path(), prefix, suffix);
    for (const Entry& entry : entries) {
        EXPECT_EQ(fs::exists(fs::symlink_status(folder.path() / entry.name)), !entry.removed)
            << entry.name;
    }
}

TEST(LeftoverFilesTest, RemovesExactlyTheSaveFilesOfEndedWriters) {
    const std::string me = own_pid();
    std::vector<Entry> entries = {
        {"book.xlsx." + me + "-" + HEX + ".dedupe-save", Kind::file, true},
        {"book.xlsx.old." + me + "-" + HEX + ".dedupe-save", Kind::file, true},
        {"other.xlsx." + me + "-" + HEX + ".dedupe-save", Kind::file, false},
        {"book.xlsx." + me + "-" + HEX.substr(1) + ".dedupe-save", Kind::file, false},
        {"book.xlsx." + me + "-" + HEX + "0.dedupe-save", Kind::file, false},
        {"book.xlsx." + me + "-FEDCBA9876543210.dedupe-save", Kind::file, false},
        {"book.xlsx." + HEX + ".dedupe-save", Kind::file, false},
        {"book.xlsx.-" + HEX + ".dedupe-save", Kind::file, false},
        {"book.xlsx.0" + me + "-" + HEX + ".dedupe-save", Kind::file, false},
        {"book.xlsx.0-" + HEX + ".dedupe-save", Kind::file, false},
        {"book.xlsx.99999999999-" + HEX + ".dedupe-save", Kind::file, false},
        {"book.xlsx" + me + "-" + HEX + ".dedupe-save", Kind::file, false},
        {"book.xlsx." + me + "-" + HEX + ".dedupe-save.x", Kind::file, false},
        {"book.xlsx." + me + "-" + HEX + ".partial", Kind::file, false},
        {"book.xlsx", Kind::file, false},
        {"book.xlsx.folder." + me + "-" + HEX + ".dedupe-save", Kind::folder, false},
    };
#ifndef _WIN32
    const std::string dead = dead_pid();
    entries.push_back({"book.xlsx." + dead + "-" + HEX + ".dedupe-save", Kind::file, true});
    entries.push_back({"book.xlsx." + dead + "-" + HEX + ".dedupe-sav", Kind::file, false});
    entries.push_back(
        {"book.xlsx." + std::to_string(getppid()) + "-" + HEX + ".dedupe-save", Kind::file, false});
    entries.push_back({"book.xlsx.link." + dead + "-" + HEX + ".dedupe-save", Kind::link, false});
    entries.push_back({"target", Kind::file, false});
#endif
    expect_cleanup("book.xlsx", ".dedupe-save", entries);
}

TEST(LeftoverFilesTest, RemovesThePartialBackupsOfOneWorkbookOnly) {
    const std::string me = own_pid();
    const std::string backup = "Budget.backup-20240102-030405.xlsx";
    expect_cleanup(
        "Budget.backup-", ".partial",
        {
            {backup + "." + me + "-" + HEX + ".partial", Kind::file, true},
            {"Budget.backup-20230101-000000.xlsx." + me + "-" + HEX + ".partial", Kind::file, true},
            {backup, Kind::file, false},
            {"Budget.backup-.partial", Kind::file, false},
            {"Budget.xlsx." + me + "-" + HEX + ".partial", Kind::file, false},
            {"Other.backup-20240102-030405.xlsx." + me + "-" + HEX + ".partial", Kind::file, false},
            {backup + "." + me + "-" + HEX + ".dedupe-save", Kind::file, false},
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
    EXPECT_EQ(name.substr(head.size(), 16).find_first_not_of(HEX), std::string::npos) << name;
    std::ofstream(first) << "half written";
    // This process's own pid stands for an ended run that had it before.
    remove_stale_leftovers(real_files(), folder.path(), "book.xlsx", ".dedupe-save");
    EXPECT_FALSE(fs::exists(first));
}

// A workbook name near the file systems' 255-unit limit still has a save file beside it, cut
// short between characters, and a later run still finds it.
TEST(LeftoverFilesTest, ALongNameIsCutToFitAndStillFound) {
    const test::TemporaryFolder folder;
    std::string stem;
    for (int count = 0; count < 230; ++count) {
        stem += "\u00e9";  // two bytes in UTF-8, so a cut by bytes must fall between characters
    }
    const fs::path workbook = utf8_path(stem + "x.xlsx");
    const fs::path made = leftover_path(folder.path() / workbook, ".dedupe-save");
    const auto name = made.filename().native();
    EXPECT_LE(name.size(), 255U);
    EXPECT_TRUE(workbook.native().starts_with(name.substr(0, name.find('.'))));
    EXPECT_EQ(utf8_text(made.filename()).find("\xc3."), std::string::npos);
#ifndef _WIN32
    // (On Windows a path this long passes MAX_PATH, which the C runtime's streams keep to.)
    std::ofstream(made) << "half written";
    ASSERT_TRUE(fs::exists(made));
    remove_stale_leftovers(real_files(), folder.path(), workbook, ".dedupe-save");
    EXPECT_FALSE(fs::exists(made));
#endif
}

TEST(LeftoverFilesTest, AFolderThatCannotBeListedIsNoError) {
    const test::TemporaryFolder folder;
    EXPECT_NO_THROW(
        remove_stale_leftovers(real_files(), folder.path() / "missing", "book.xlsx", ".partial"));
    EXPECT_NO_THROW(remove_stale_leftovers(real_files(), folder.path() / "missing" / "x", "", ""));
}

}  // namespace
}  // namespace dedupe
