// What a Windows workbook keeps beside its content through a save (attributes, creation time),
// and a program holding it open the Windows way.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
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

namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;
using test::describe;
using test::error_text;
using test::names_in;
using test::rows_of;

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
                  test::small_book_header_only());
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

        const std::string message = error_text([&] {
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

}  // namespace
}  // namespace dedupe::xlsx
