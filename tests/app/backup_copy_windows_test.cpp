// The backup's copy of what Windows keeps beside the content: the file's attributes.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/backup_copy.hpp"
#include "support/file_bytes.hpp"
#include "support/real_file_system.hpp"
#include "support/temporary_folder.hpp"

namespace dedupe {
namespace {

namespace fs = std::filesystem;

TEST(RunBackupCopyTest, CarriesTheFileAttributes) {
    const test::TemporaryFolder folder;
    const fs::path workbook = folder.path() / "Budget.xlsx";
    const fs::path backup = folder.path() / "Budget.backup-20240102-030405.xlsx";
    write_file_bytes(workbook, "PK\x03\x04 a workbook");
    // SetFileAttributesW returns 0 on failure. The test stops there, because without the hidden
    // attribute on the workbook there would be nothing special to carry over.
    ASSERT_NE(SetFileAttributesW(workbook.c_str(), FILE_ATTRIBUTE_HIDDEN), 0);

    copy_backup(real_files(), workbook, backup);

    EXPECT_EQ(GetFileAttributesW(backup.c_str()), GetFileAttributesW(workbook.c_str()));
    // Equal attributes would also be found if both files had lost the hidden one, so it is looked
    // for by itself.
    EXPECT_NE(GetFileAttributesW(backup.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

}  // namespace
}  // namespace dedupe
