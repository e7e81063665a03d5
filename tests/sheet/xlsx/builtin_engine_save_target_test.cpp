/*
 * Checks that a workbook which is held open elsewhere, or which cannot be written, is refused and
 * left alone. One test opens a small workbook, records an edit, then changes what surrounds the
 * file and saves; the other puts a lock file down first and looks at what opening says. Both run
 * over a table of cases, each case in its own temporary folder, and compare whole message texts.
 */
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
#include "support/error_text.hpp"
#include "support/file_bytes.hpp"
#include "support/real_file_system.hpp"
#include "xlsx_test_package.hpp"

// The workbook as the user keeps it: reached through symbolic links, marked read-only, or open
// in a spreadsheet application, whose lock file stands beside it.
namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;
// Compared in full, so the engine's wording and this copy have to change together.
constexpr const char* READ_ONLY =
    "The workbook file is read-only, so it cannot be saved; clear its read-only setting (file "
    "properties, or chmod u+w) and run the tool again.";

using test::error_text;
using test::names_in;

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
        // The edit is recorded while the file is still free, so the refused save has a change
        // waiting to be written.
        workbook->sheet("Transactions").clear_contents({2, 1, 3, 1});
        std::vector<std::string> names = {"Budget.xlsx"};
        if (test_case.lock) {
            write_file_bytes(folder.path() / *test_case.lock, "someone");
            names.push_back(*test_case.lock);
            // The lists are compared in order, and the lock file may fall on either side of the
            // workbook: ".~lock.Budget.xlsx#" sorts before "Budget.xlsx", "~$Budget.xlsx" after
            // it.
            std::sort(names.begin(), names.end());
        } else {
            fs::permissions(path,
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        // Taken after the lock or the permission change and before the save, so a difference found
        // below can only come from the save or the check.
        const std::string bytes = read_file_bytes(path);
        const fs::perms permissions = fs::status(path).permissions();

        const std::string message = error_text([&] { workbook->save(); });

        EXPECT_EQ(error_text([&] { workbook->check_can_save(); }), message);
        EXPECT_EQ(message, test_case.lock ? open_elsewhere_message(folder.path() / *test_case.lock)
                                          : READ_ONLY);
        EXPECT_EQ(read_file_bytes(path), bytes);
        EXPECT_EQ(fs::status(path).permissions(), permissions);
        EXPECT_EQ(names_in(folder.path()), names);
        // Windows can refuse to delete a read-only file, so the owner may write again before the
        // temporary folder goes out of scope.
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    }
}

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
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        test::TemporaryFolder folder;
        const fs::path path = folder.path() / test_case.workbook;
        test::write_small_book(path);
        const fs::path lock = folder.path() / test_case.lock;
        // An empty text means that opening succeeded; a refusal has to name the very lock file
        // that was put there.
        EXPECT_EQ(test::open_beside_lock(path, lock),
                  test_case.refused ? open_elsewhere_message(lock) : "");
    }
}

}  // namespace
}  // namespace dedupe::xlsx
