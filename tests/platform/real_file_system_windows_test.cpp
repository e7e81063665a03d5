// The real file system's Windows half, where it goes beyond what the portable tests check.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/file_system.hpp"
#include "support/file_bytes.hpp"
#include "support/temporary_folder.hpp"

namespace dedupe {
namespace {

namespace fs = std::filesystem;

// The backup's modification time is the workbook's to the last 100 ns. (Its creation time is
// given too, where the file system keeps one: Wine's Linux files keep none of their own.)
TEST(RealFileSystem, CopiedDetailsKeepTheTimesToTheFileSystemsPrecision) {
    const test::TemporaryFolder folder("file-times");
    const fs::path from = folder.path() / "Budget.xlsx";
    const fs::path to = folder.path() / "Budget.backup.xlsx";
    write_file_bytes(from, "workbook");
    write_file_bytes(to, "workbook");
    const auto times_of = [](const fs::path& path, DWORD access) {
        return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    // 2024-01-05 14:30:12.3456789, in 100 ns units.
    const ULONGLONG written = 133'489'242'123'456'789ULL;
    const FILETIME set_written{static_cast<DWORD>(written), static_cast<DWORD>(written >> 32)};
    HANDLE handle = times_of(from, FILE_WRITE_ATTRIBUTES);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(handle, nullptr, nullptr, &set_written));
    CloseHandle(handle);

    RealFileSystem files;
    files.copy_details(from, to);
    handle = times_of(to, FILE_READ_ATTRIBUTES);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    FILETIME got_written{};
    ASSERT_TRUE(GetFileTime(handle, nullptr, nullptr, &got_written));
    CloseHandle(handle);
    const auto ticks = [](const FILETIME& time) {
        return (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    };
    EXPECT_EQ(ticks(got_written), written);
}

}  // namespace
}  // namespace dedupe
