#include "platform/file_comparison.hpp"

#include <gtest/gtest.h>

#include "support/error_text.hpp"
#include "support/fake_file_system.hpp"

namespace dedupe {
namespace {

using test::error_text;

constexpr const char* FILE_PATH = "/data/file";
constexpr const char* OTHER_PATH = "/data/other";

// Sizes around the piece the files are compared in, where an off-by-one would hide.
std::string bytes_of(std::size_t size, char last = 'x') {
    std::string bytes(size, 'x');
    if (size > 0) {
        bytes.back() = last;
    }
    return bytes;
}

TEST(FileComparison, ComparesEveryByteAcrossPieces) {
    const struct {
        const char* name;
        std::string on_disk;
        std::string meant;
        bool same;
    } cases[] = {
        {"both empty", "", "", true},
        {"one piece exactly", bytes_of(FILE_PIECE_BYTES), bytes_of(FILE_PIECE_BYTES), true},
        {"the last byte of a second piece differs", bytes_of(FILE_PIECE_BYTES + 1, 'y'),
         bytes_of(FILE_PIECE_BYTES + 1), false},
        {"one byte more than a piece", bytes_of(FILE_PIECE_BYTES + 1), bytes_of(FILE_PIECE_BYTES),
         false},
        {"one byte fewer than two pieces", bytes_of(2 * FILE_PIECE_BYTES - 1),
         bytes_of(2 * FILE_PIECE_BYTES), false},
        {"shorter by a byte", "abc", "abcd", false},
    };
    for (const auto& test_case : cases) {
        FakeFileSystem files;
        files.put(FILE_PATH, test_case.on_disk);
        files.put(OTHER_PATH, test_case.meant);
        EXPECT_EQ(file_holds_exactly(files, FILE_PATH, test_case.meant), test_case.same)
            << test_case.name;
        EXPECT_EQ(files_hold_the_same(files, FILE_PATH, OTHER_PATH), test_case.same)
            << test_case.name;
        EXPECT_EQ(files_hold_the_same(files, OTHER_PATH, FILE_PATH), test_case.same)
            << test_case.name;
    }
}

TEST(FileComparison, ReadBackRefusesAFileOfAnotherSize) {
    FakeFileSystem files;
    files.put(FILE_PATH, "written");
    EXPECT_EQ(read_back(files, FILE_PATH, 7), "written");
    EXPECT_EQ(error_text([&] { read_back(files, FILE_PATH, 8); }),
              "the file " + std::string(FILE_PATH) + " holds fewer bytes than were written");
    EXPECT_EQ(error_text([&] { read_back(files, FILE_PATH, 6); }),
              "the file " + std::string(FILE_PATH) + " holds more bytes than were written");
}

}  // namespace
}  // namespace dedupe
