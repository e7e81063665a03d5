#include "platform/file_replacement.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/leftover_files.hpp"
#include "support/fake_file_system.hpp"

namespace dedupe {
namespace {

namespace fs = std::filesystem;

constexpr const char* FOLDER = "/books";
constexpr const char* DESTINATION = "/books/budget.xlsx";

ReplacementKind save_kind() {
    return {.suffix = ".dedupe-save",
            .leftover_prefix = "budget.xlsx",
            .keep_destination_details = true};
}

// Each replacement stops after a step; only a commit changes the destination.
TEST(FileReplacement, OnlyACommitChangesTheDestinationAndNothingElseStays) {
    const struct {
        std::string last_step;
        int steps;
        std::string destination;
    } cases[] = {
        {"created", 1, "old"},
        {"written", 2, "old"},
        {"finished", 3, "old"},
        {"committed", 4, "new"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.last_step);
        FakeFileSystem files;
        files.put(DESTINATION, "old");
        {
            FileReplacement replacement(files, DESTINATION, save_kind());
            replacement.create();
            EXPECT_EQ(replacement.temporary().parent_path(), FOLDER);
            if (test_case.steps >= 2) {
                replacement.write_at(0, "new", 3);
            }
            if (test_case.steps >= 3) {
                replacement.finish();
            }
            if (test_case.steps >= 4) {
                replacement.commit();
                EXPECT_TRUE(replacement.temporary().empty());
            }
        }
        EXPECT_EQ(files.file(DESTINATION).bytes, test_case.destination);
        EXPECT_EQ(files.file_paths(), std::vector<fs::path>{DESTINATION});
    }
}

TEST(FileReplacement, RemovesOnlyTheStaleLeftoversOfItsOwnKind) {
    FakeFileSystem files;
    files.put(DESTINATION, "old");
    // Named with our own process id, they are an ended earlier holder's.
    files.put(leftover_path(DESTINATION, ".dedupe-save"), "stale");
    const std::vector<fs::path> kept = {
        leftover_path(DESTINATION, ".partial"),
        leftover_path(fs::path(FOLDER) / "other.xlsx", ".dedupe-save")};
    for (const fs::path& path : kept) {
        files.put(path, "not ours");
    }
    FileReplacement replacement(files, DESTINATION, save_kind());
    replacement.create();
    replacement.write_at(0, "new", 3);
    replacement.finish();
    replacement.commit();
    std::vector<fs::path> expected = kept;
    expected.push_back(DESTINATION);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files.file_paths(), expected);
}

}  // namespace
}  // namespace dedupe
