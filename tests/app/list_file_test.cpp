/*
 * Checks the name given to the list of duplicates and what ends up on a fake file system when
 * names are taken or an operation fails. The tests that write share one fixture with a fixed
 * workbook path and stamp, so the expected paths can be spelled out or built with
 * list_path_beside.
 */
#include "app/list_file.hpp"

#include <gtest/gtest.h>

#include "support/cell_values.hpp"
#include "support/error_text.hpp"
#include "support/fake_file_system.hpp"

namespace dedupe {
namespace {

using test::error_text;

constexpr std::string_view WORKBOOK = "/data/Budget.xlsm";
constexpr std::string_view STAMP = "20240102-030405";
constexpr std::string_view FIRST_NAME = "/data/Budget.duplicates-20240102-030405.csv";

struct ListCase {
    FakeFileSystem files;
    TransactionTable table{{"Amount", "Category"},
                           std::vector<std::vector<CellValue>>{{test::number(1), CellValue()}}};
    // Left empty, so a written list holds just the byte order mark and the heading line.
    Duplicates duplicates;
    SheetRows sheet_rows;

    ListCase() { files.add_folder("/data"); }

    std::string write() {
        return write_list_to_free_name(files, WORKBOOK, STAMP, table, duplicates, sheet_rows);
    }
};

TEST(ListFile, IsNamedBesideTheWorkbookLikeTheBackup) {
    EXPECT_EQ(list_path_beside(WORKBOOK, STAMP), FIRST_NAME);
    EXPECT_EQ(list_path_beside(WORKBOOK, STAMP, 3),
              "/data/Budget.duplicates-20240102-030405-3.csv");
}

TEST(ListFile, TakesTheFirstFreeNameAndNeverWritesOverAFile) {
    ListCase list;
    list.files.put(FIRST_NAME, "someone's own file");
    // The plain name counts as attempt 1, so the next name tried ends in -2.
    const std::string path = list.write();
    EXPECT_EQ(path, list_path_beside(WORKBOOK, STAMP, 2));
    EXPECT_EQ(list.files.file(FIRST_NAME).bytes, "someone's own file");
    EXPECT_EQ(list.files.file(path).bytes,
              "\xEF\xBB\xBFSheet row,Amount,Category,Duplicate of sheet row\r\n");
}

TEST(ListFile, GivesUpAfterAHundredTakenNames) {
    ListCase list;
    for (unsigned attempt = 1; attempt <= 100; ++attempt) {
        list.files.put(list_path_beside(WORKBOOK, STAMP, attempt), "");
    }
    EXPECT_THROW(list.write(), ListNameTaken);
    // Still the 100 files put there: giving up must not create another one.
    EXPECT_EQ(list.files.file_paths().size(), 100U);
}

TEST(ListFile, FailuresSayWhatAndLeaveNoHalfWrittenList) {
    // The system's own wording is looked up, since it differs between platforms.
    const std::string full = std::make_error_code(std::errc::no_space_on_device).message();
    const std::string denied = std::make_error_code(std::errc::permission_denied).message();
    ListCase unwritable;
    unwritable.files.fail(FileOperation::create, 1, std::errc::permission_denied);
    EXPECT_EQ(error_text([&] { unwritable.write(); }),
              "cannot create the list " + std::string(FIRST_NAME) + ": " + denied);

    ListCase full_disk;
    full_disk.files.fail(FileOperation::write, 1);
    EXPECT_EQ(error_text([&] { full_disk.write(); }),
              "cannot write the list " + std::string(FIRST_NAME) + ": " + full);
    // Here the file was created before the write failed, so it has to be removed again.
    EXPECT_TRUE(full_disk.files.file_paths().empty());
}

}  // namespace
}  // namespace dedupe
