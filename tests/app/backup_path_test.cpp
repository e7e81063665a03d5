#include "app/backup_path.hpp"

#include <gtest/gtest.h>

namespace dedupe {
namespace {

TEST(BackupPathTest, SplitsTheExtensionByWindowsRules) {
    const struct {
        std::string_view path;
        std::string_view base;
    } cases[] = {
        {"C:\\Data\\Budget.xlsm", "C:\\Data\\Budget"},
        {"C:\\Data\\Budget.xlsx", "C:\\Data\\Budget"},
        {"/home/me/Budget.2024.xlsx", "/home/me/Budget.2024"},
        {"C:\\Data\\Budget", "C:\\Data\\Budget"},
        {"C:\\Data.d\\Budget", "C:\\Data.d\\Budget"},
        {"C:\\Data.d/Budget", "C:\\Data.d/Budget"},
        {"/data.d\\Budget", "/data.d\\Budget"},
        {"C:\\Data\\.budget", "C:\\Data\\.budget"},
        {"C:\\Data\\..budget", "C:\\Data\\..budget"},
        {"C:\\Data\\.budget.xlsx", "C:\\Data\\.budget"},
        {"C:\\Data\\..budget.xlsx", "C:\\Data\\..budget"},
        {"C:\\Data\\Budget.", "C:\\Data\\Budget"},
        {"C:\\Data\\.budget.", "C:\\Data\\.budget"},
        {"C:\\Data\\..", "C:\\Data\\.."},
        {"C:\\Data\\.", "C:\\Data\\."},
        {"C:\\Data\\", "C:\\Data\\"},
        {"C:Budget.xlsx", "C:Budget"},
        {"C:.xlsx", "C:"},
        {"Budget.xlsx", "Budget"},
        {".xlsx", ".xlsx"},
        {"a..b", "a."},
        {"", ""},
        {"C:\\Mes donn\u00e9es\\Budget \u00e9t\u00e9.xlsx",
         "C:\\Mes donn\u00e9es\\Budget \u00e9t\u00e9"},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(base_path(test_case.path), test_case.base) << test_case.path;
    }
}

// The workbook's own extension, so that the spreadsheet application opens the backup; a
// counter from the second attempt on.
TEST(BackupPathTest, EndsInTheTimestampTheCounterAndTheWorkbooksExtension) {
    const struct {
        std::string_view path;
        unsigned attempt;
        std::string_view backup;
    } cases[] = {
        {"C:\\Data\\Budget.xlsm", 1, "C:\\Data\\Budget.backup-20240131-235959.xlsm"},
        {"C:\\Data\\Budget.xlsx", 1, "C:\\Data\\Budget.backup-20240131-235959.xlsx"},
        {"C:\\Data\\Budget.xlsx", 2, "C:\\Data\\Budget.backup-20240131-235959-2.xlsx"},
        {"C:\\Data\\Budget.xlsm", 12, "C:\\Data\\Budget.backup-20240131-235959-12.xlsm"},
        {"C:\\Data\\Budget", 1, "C:\\Data\\Budget.backup-20240131-235959.xlsx"},
        {"C:\\Data\\.budget", 1, "C:\\Data\\.budget.backup-20240131-235959.xlsx"},
        {"C:\\Data\\Budget.", 1, "C:\\Data\\Budget.backup-20240131-235959.xlsx"},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(backup_path(test_case.path, "20240131-235959", test_case.attempt),
                  test_case.backup);
    }
}

// The prefix is what the save's leftover clean-up matches, so it must be the same for every
// timestamp and attempt of one workbook and cover its whole name.
TEST(BackupPathTest, EveryBackupOfAWorkbookSharesItsNamePrefix) {
    const struct {
        std::string_view path;
        std::string_view prefix;
    } cases[] = {
        {"/data/Budget.xlsx", "Budget.backup-"},
        {"/data/Budget", "Budget.backup-"},
        {"/data/Budget.backup-20240101-000000.xlsm", "Budget.backup-20240101-000000.backup-"},
    };
    for (const auto& test_case : cases) {
        for (const unsigned attempt : {1U, 2U, 12U}) {
            for (const std::string_view timestamp : {"20240131-235959", "20991231-000000"}) {
                EXPECT_EQ(backup_name_prefix(backup_path(test_case.path, timestamp, attempt)),
                          test_case.prefix)
                    << test_case.path << " " << attempt << " " << timestamp;
            }
        }
    }
    EXPECT_EQ(backup_name_prefix("/data/Budget.xlsx"), "Budget.xlsx");
}

}  // namespace
}  // namespace dedupe
