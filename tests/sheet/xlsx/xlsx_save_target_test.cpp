#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_checks.hpp"
#include "sheet/xlsx/builtin_engine.hpp"
#include "sheet/xlsx/package/package.hpp"
#include "sheet/xlsx/save/package_writer.hpp"
#include "support/file_bytes.hpp"
#include "support/real_file_system.hpp"
#include "xlsx_test_package.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

// The workbook as the user keeps it: reached through symbolic links, marked read-only, or open
// in a spreadsheet application, whose lock file stands beside it.
namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;
using test::describe;
using test::rows_of;

const std::string READ_ONLY =
    "The workbook file is read-only, so it cannot be saved; clear its read-only setting (file "
    "properties, or chmod u+w) and run the tool again.";

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

using test::failure_of;

std::vector<std::string> header_only() {
    return describe(std::vector<GridRow>{{CellValue::text(std::string("Amount"))}});
}

#ifndef _WIN32
TEST(XlsxSaveTarget, SavesThroughSymbolicLinksWhichStayLinks) {
    const struct {
        std::string name;
        // Link path (relative to the folder) and its target, as written; the first is opened.
        std::vector<std::pair<std::string, std::string>> links;
    } cases[] = {
        {"a relative link to another folder", {{"Link.xlsx", "real/Budget.xlsx"}}},
        {"an absolute link to a relative one",
         {{"Link.xlsx", "{dir}/hop/Hop.xlsx"}, {"hop/Hop.xlsx", "../real/Budget.xlsx"}}},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        test::TemporaryFolder folder;
        fs::create_directories(folder.path() / "real");
        fs::create_directories(folder.path() / "hop");
        const fs::path target = folder.path() / "real" / "Budget.xlsx";
        test::write_small_book(target);
        const auto permissions = fs::perms::owner_read | fs::perms::owner_write |
                                 fs::perms::group_read | fs::perms::others_read;
        fs::permissions(target, permissions);
        std::vector<std::pair<fs::path, fs::path>> links;
        for (const auto& [link, written] : test_case.links) {
            std::string text = written;
            if (text.starts_with("{dir}")) {
                text = folder.path().string() + text.substr(5);
            }
            links.emplace_back(folder.path() / link, text);
            fs::create_symlink(links.back().second, links.back().first);
        }
        const auto top_names = names_in(folder.path());

        auto workbook = start_builtin_engine(real_files())->open(links.front().first);
        workbook->sheet("Transactions").clear_contents({2, 1, 3, 1});
        workbook->save();

        for (const auto& [link, written] : links) {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << link;
            EXPECT_EQ(fs::read_symlink(link), written);
        }
        EXPECT_EQ(describe(rows_of(start_builtin_engine(real_files())
                                       ->open(target)
                                       ->sheet("Transactions")
                                       .read_used_range())),
                  header_only());
        EXPECT_EQ(fs::status(target).permissions(), permissions);
        // No save file is left in any of the folders.
        EXPECT_EQ(names_in(folder.path() / "real"), std::vector<std::string>{"Budget.xlsx"});
        EXPECT_EQ(names_in(folder.path()), top_names);
        EXPECT_EQ(names_in(folder.path() / "hop").size(), links.size() - 1);
    }
}
#endif

// What appears between opening and saving makes the save refuse before it writes anything, and
// the check the run makes before its question refuses alike.
TEST(XlsxSaveTarget, ARefusedSaveLeavesTheWorkbookAsItWas) {
    const struct {
        std::string name;
        std::optional<std::string> lock;  // the file that appears, or else the file turns 444
    } cases[] = {
        {"the file was made read-only", std::nullopt},
        {"Excel opened it", "~$Budget.xlsx"},
        {"LibreOffice opened it", ".~lock.Budget.xlsx#"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        test::TemporaryFolder folder;
        const fs::path path = folder.path() / "Budget.xlsx";
        test::write_small_book(path);
        auto workbook = start_builtin_engine(real_files())->open(path);
        workbook->sheet("Transactions").clear_contents({2, 1, 3, 1});
        std::vector<std::string> names = {"Budget.xlsx"};
        if (test_case.lock) {
            write_file_bytes(folder.path() / *test_case.lock, "someone");
            names.push_back(*test_case.lock);
            std::sort(names.begin(), names.end());
        } else {
            fs::permissions(path,
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        const std::string bytes = read_file_bytes(path);
        const fs::perms permissions = fs::status(path).permissions();

        const std::string message = failure_of([&] { workbook->save(); });

        EXPECT_EQ(failure_of([&] { workbook->check_can_save(); }), message);
        EXPECT_EQ(message, test_case.lock ? open_elsewhere_message(folder.path() / *test_case.lock)
                                          : READ_ONLY);
        EXPECT_EQ(read_file_bytes(path), bytes);
        EXPECT_EQ(fs::status(path).permissions(), permissions);
        EXPECT_EQ(names_in(folder.path()), names);
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    }
}

#ifdef _WIN32
WIN32_FILE_ATTRIBUTE_DATA details_of(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA details{};
    EXPECT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &details)) << path;
    return details;
}

// What the user's file shows in its properties survives a save: the attributes set on it, and
// its creation time; the archive bit is set, as the content changed since any backup. Wine
// keeps only hidden and system among these, and its files keep the creation time the disk gave
// them, so what the original took is what is checked.
TEST(XlsxSaveTarget, KeepsTheWorkbooksAttributesAndCreationTime) {
    const struct {
        std::string name;
        DWORD attributes;
    } cases[] = {
        {"hidden system file, backed up since its last change",
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED},
        {"hidden file, changed since its last backup",
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
    };
    // 1 January 2001, long before any file of the test was written.
    const FILETIME created{0xC89DC000, 0x01C07385};
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        test::TemporaryFolder folder;
        const fs::path path = folder.path() / "Budget.xlsx";
        test::write_small_book(path);
        const HANDLE handle = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(SetFileTime(handle, &created, nullptr, nullptr));
        CloseHandle(handle);
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), test_case.attributes));
        const WIN32_FILE_ATTRIBUTE_DATA before = details_of(path);

        auto workbook = start_builtin_engine(real_files())->open(path);
        workbook->sheet("Transactions").clear_contents({2, 1, 3, 1});
        workbook->save();

        const WIN32_FILE_ATTRIBUTE_DATA after = details_of(path);
        EXPECT_EQ(after.dwFileAttributes, before.dwFileAttributes | FILE_ATTRIBUTE_ARCHIVE);
        if (CompareFileTime(&before.ftCreationTime, &created) == 0) {
            EXPECT_EQ(CompareFileTime(&after.ftCreationTime, &created), 0);
        }
        EXPECT_EQ(describe(rows_of(start_builtin_engine(real_files())
                                       ->open(path)
                                       ->sheet("Transactions")
                                       .read_used_range())),
                  header_only());
        EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"Budget.xlsx"});
    }
}

// A program holding the workbook open as a spreadsheet application does (writing, sharing reads
// only) is named when the workbook is opened, when the save starts, and when the new file is
// about to replace it; the file stays as it was.
TEST(XlsxSaveTarget, AWorkbookHeldOpenElsewhereIsRefused) {
    enum class Held { before_opening, before_saving, at_the_replace };
    for (const Held held : {Held::before_opening, Held::before_saving, Held::at_the_replace}) {
        SCOPED_TRACE(static_cast<int>(held));
        test::TemporaryFolder folder;
        const fs::path path = folder.path() / "Budget.xlsx";
        test::write_small_book(path);
        const std::string bytes = read_file_bytes(path);
        HANDLE holder = INVALID_HANDLE_VALUE;
        const auto hold = [&] {
            holder = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        };

        const std::string message = failure_of([&] {
            if (held == Held::before_opening) {
                hold();
            }
            const WorkbookState state = load_workbook(real_files(), path);
            PendingEdits edits;
            record_clear(edits, {2, 1, 3, 1});
            if (held == Held::before_saving) {
                hold();
            }
            save_workbook(real_files(), state, {{0, &edits, {}}},
                          {.before_replace =
                               [&](const fs::path&) {
                                   if (held == Held::at_the_replace) {
                                       hold();
                                   }
                               },
                           .before_write = {}});
        });

        CloseHandle(holder);
        EXPECT_EQ(message, open_elsewhere_message(std::nullopt));
        EXPECT_EQ(read_file_bytes(path), bytes);
        EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"Budget.xlsx"});
    }
}
#endif

TEST(XlsxOpen, RefusesAWorkbookWhoseLockFileStandsBesideIt) {
    const struct {
        std::string name;
        std::string workbook;  // what is opened, relative to the folder
        std::string lock;      // put there before opening
        bool refused;
    } cases[] = {
        {"Excel's owner file", "Budget.xlsx", "~$Budget.xlsx", true},
        {"Excel keeps a long name whole", "Household budget 2024.xlsm",
         "~$Household budget 2024.xlsm", true},
        {"the shortened form is Word's, never Excel's", "Household budget 2024.xlsx",
         "~$usehold budget 2024.xlsx", false},
        {"LibreOffice's lock file", "Budget.xlsx", ".~lock.Budget.xlsx#", true},
        {"another workbook's lock file", "Budget.xlsx", ".~lock.Budget 2.xlsx#", false},
#ifndef _WIN32
        {"LibreOffice's lock beside a link's target", "Link.xlsx", "real/.~lock.Budget.xlsx#",
         true},
        {"Excel's owner file beside the link", "Link.xlsx", "~$Link.xlsx", true},
#endif
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        test::TemporaryFolder folder;
        fs::create_directories(folder.path() / "real");
        const fs::path path = folder.path() / test_case.workbook;
        if (test_case.workbook == "Link.xlsx") {
            test::write_small_book(folder.path() / "real" / "Budget.xlsx");
            fs::create_symlink("real/Budget.xlsx", path);
        } else {
            test::write_small_book(path);
        }
        const fs::path lock = folder.path() / test_case.lock;
        write_file_bytes(lock, "someone");
        const std::string bytes = read_file_bytes(path);

        const std::string message = failure_of(
            [&] { start_builtin_engine(real_files())->open(path)->sheet("Transactions"); });

        EXPECT_EQ(message, test_case.refused ? open_elsewhere_message(lock) : "");
        EXPECT_EQ(read_file_bytes(path), bytes);
        EXPECT_TRUE(fs::exists(lock));
    }
}

}  // namespace
}  // namespace dedupe::xlsx
