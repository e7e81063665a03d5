#include "platform/utf8_path.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

#include "app/backup_copy.hpp"
#include "support/file_bytes.hpp"
#include "support/real_file_system.hpp"
#include "support/temporary_folder.hpp"

namespace dedupe {
namespace {

namespace fs = std::filesystem;

// A name from each range a path conversion can get wrong: ASCII, two- and three-byte UTF-8,
// and a character beyond the 16-bit range (a surrogate pair on Windows).
constexpr struct {
    std::string_view utf8;
    std::wstring_view wide;
} NAMES[] = {
    {"Budget 2024.xlsx", L"Budget 2024.xlsx"},
    {"B\xC3\xBC"
     "cher \xE2\x82\xAC.xlsx",
     L"B\u00FCcher \u20AC.xlsx"},
    {"\xE5\xAE\xB6\xE8\xA8\x88.xlsm", L"\u5BB6\u8A08.xlsm"},
    {"\xF0\x9F\x92\xB0.xlsx", L"\U0001F4B0.xlsx"},
};

// What a path holds: UTF-16 where paths are wide (Windows), the UTF-8 bytes themselves elsewhere.
template <typename Char>
std::basic_string_view<Char> native_form(std::string_view utf8, std::wstring_view wide) {
    if constexpr (std::is_same_v<Char, wchar_t>) {
        return wide;
    } else {
        return utf8;
    }
}

TEST(RunUtf8PathTest, ConvertsEveryCharacterBothWays) {
    for (const auto& name : NAMES) {
        const fs::path path = utf8_path(name.utf8);
        EXPECT_EQ(path.native(), native_form<fs::path::value_type>(name.utf8, name.wide))
            << name.utf8;
        EXPECT_EQ(utf8_text(path), name.utf8);
    }
}

TEST(RunUtf8PathTest, NonAsciiWorkbookIsCopiedToNonAsciiBackup) {
    const test::TemporaryFolder folder;
    for (const auto& name : NAMES) {
        const fs::path workbook = folder.path() / utf8_path(name.utf8);
        const fs::path backup = folder.path() / utf8_path("backup " + std::string(name.utf8));
        write_file_bytes(workbook, name.utf8);
        copy_backup(real_files(), workbook, backup);
        EXPECT_EQ(read_file_bytes(backup), name.utf8);
    }
    EXPECT_EQ(folder.names().size(), 2 * std::size(NAMES));
}

}  // namespace
}  // namespace dedupe
