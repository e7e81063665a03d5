#include "platform/file_system.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_comparison.hpp"
#include "support/error_text.hpp"
#include "support/file_bytes.hpp"
#include "support/temporary_folder.hpp"

namespace dedupe {
namespace {

namespace fs = std::filesystem;

std::errc error_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::system_error& error) {
        return static_cast<std::errc>(error.code().default_error_condition().value());
    }
    return std::errc{};
}

TEST(RealFileSystem, ReadsAWholeFileUpToOneByteOverTheLimit) {
    const test::TemporaryFolder folder;
    const fs::path path = folder.path() / "ten.bin";
    write_file_bytes(path, "0123456789");
    RealFileSystem files;
    const struct {
        std::uintmax_t limit;
        std::string read;
    } cases[] = {{100, "0123456789"}, {10, "0123456789"}, {9, "0123456789"}, {3, "0123"}};
    for (const auto& test_case : cases) {
        EXPECT_EQ(files.read_file(path, test_case.limit), test_case.read) << test_case.limit;
    }
    EXPECT_EQ(files.stamp(path).size, 10U);
    EXPECT_EQ(error_text([&] { files.read_file(folder.path() / "missing", 10); }),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(error_text([&] { files.stamp(folder.path() / "missing"); }),
              std::errc::no_such_file_or_directory);
}

TEST(RealFileSystem, TellsWhetherAFileHoldsExactlyTheBytes) {
    const test::TemporaryFolder folder;
    const fs::path path = folder.path() / "big.bin";
    // Over one piece of the comparison, so that pieces after the first are compared too.
    std::string bytes(3'000'000, 'a');
    bytes.back() = 'z';
    write_file_bytes(path, bytes);
    RealFileSystem files;
    std::string other_end = bytes;
    other_end.back() = 'y';
    const struct {
        std::string expected;
        bool holds;
    } cases[] = {{bytes, true},
                 {other_end, false},
                 {bytes.substr(0, bytes.size() - 1), false},
                 {bytes + "a", false},
                 {"", false}};
    for (const auto& test_case : cases) {
        EXPECT_EQ(file_holds_exactly(files, path, test_case.expected), test_case.holds)
            << test_case.expected.size() << " bytes";
    }
    EXPECT_EQ(error_text([&] { file_holds_exactly(files, folder.path() / "none", ""); }),
              std::errc::no_such_file_or_directory);
}

TEST(RealFileSystem, CreatesOnlyNewFilesAndWritesAtOffsets) {
    const test::TemporaryFolder folder;
    const fs::path path = folder.path() / "new.bin";
    RealFileSystem files;
    {
        const auto file = files.create_new(path);
        file->write_at(4, "tail", 4);
        file->write_at(0, "head", 4);
        file->sync();
    }
    EXPECT_EQ(read_file_bytes(path), "headtail");
    EXPECT_EQ(error_text([&] { files.create_new(path); }), std::errc::file_exists);
    EXPECT_EQ(error_text([&] { files.create_new(folder.path() / "no-folder" / "x"); }),
              std::errc::no_such_file_or_directory);
}

TEST(RealFileSystem, TellsFilesFoldersAndReadOnlyFilesApart) {
    const test::TemporaryFolder folder;
    write_file_bytes(folder.path() / "plain.xlsx", "x");
    write_file_bytes(folder.path() / "locked.xlsx", "x");
    fs::permissions(folder.path() / "locked.xlsx", fs::perms::owner_read);
    fs::create_directory(folder.path() / "inner");
    RealFileSystem files;
    EXPECT_EQ(files.status(folder.path() / "plain.xlsx").kind, FileKind::file);
    EXPECT_FALSE(files.status(folder.path() / "plain.xlsx").read_only);
    EXPECT_TRUE(files.status(folder.path() / "locked.xlsx").read_only);
    EXPECT_EQ(files.status(folder.path() / "inner").kind, FileKind::folder);
    EXPECT_EQ(files.status(folder.path() / "missing").kind, FileKind::missing);
    EXPECT_EQ(files.read_link(folder.path() / "plain.xlsx"), std::nullopt);
    std::vector<fs::path> listed = files.list_files(folder.path());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<fs::path>{"locked.xlsx", "plain.xlsx"}));
    fs::permissions(folder.path() / "locked.xlsx", fs::perms::owner_all);
}

TEST(RealFileSystem, AReplaceKeepsTheReplacedPermissionsOnlyWhenAsked) {
    for (const bool keep : {false, true}) {
        const test::TemporaryFolder folder;
        const fs::path replaced = folder.path() / "book.xlsx";
        const fs::path replacement = folder.path() / "book.xlsx.new";
        write_file_bytes(replaced, "old");
        write_file_bytes(replacement, "new");
        fs::permissions(replaced,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        fs::permissions(replacement, fs::perms::owner_read | fs::perms::owner_write);
        const fs::perms expected = fs::status(keep ? replaced : replacement).permissions();
        RealFileSystem files;
        files.replace(replacement, replaced, keep);
        EXPECT_EQ(read_file_bytes(replaced), "new");
        EXPECT_FALSE(fs::exists(replacement));
        EXPECT_EQ(fs::status(replaced).permissions(), expected) << keep;
    }
}

}  // namespace
}  // namespace dedupe
