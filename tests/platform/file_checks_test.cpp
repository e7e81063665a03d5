#include "platform/file_checks.hpp"

#include <gtest/gtest.h>

#include "support/error_text.hpp"
#include "support/fake_file_system.hpp"

namespace dedupe {
namespace {

namespace fs = std::filesystem;
using test::error_text;

const fs::path FOLDER = "/data";
const fs::path WORKBOOK = FOLDER / "Budget.xlsx";

TEST(FileChecks, FollowsLinksToTheFileTheyFinallyName) {
    FakeFileSystem files;
    files.put(FOLDER / "real" / "Budget.xlsx", "book");
    files.add_link(FOLDER / "absolute.xlsx", FOLDER / "real" / "Budget.xlsx");
    // A relative target counts from the link's own folder, also along a chain.
    files.add_link(FOLDER / "relative.xlsx", fs::path("real") / "Budget.xlsx");
    files.add_link(FOLDER / "chain.xlsx", "relative.xlsx");
    for (const char* name : {"absolute.xlsx", "relative.xlsx", "chain.xlsx"}) {
        EXPECT_EQ(final_link_target(files, FOLDER / name), FOLDER / "real" / "Budget.xlsx") << name;
    }
    EXPECT_EQ(final_link_target(files, WORKBOOK), WORKBOOK);
}

TEST(FileChecks, RefusesALinkLoop) {
    FakeFileSystem files;
    files.add_link(FOLDER / "a.xlsx", "b.xlsx");
    files.add_link(FOLDER / "b.xlsx", "a.xlsx");
    EXPECT_EQ(error_text([&] { final_link_target(files, FOLDER / "a.xlsx"); }),
              "The path '" + (FOLDER / "a.xlsx").string() +
                  "' goes through too many symbolic links to reach a workbook.");
}

// What counts as a lock file: anything of its name but a folder, a link to nowhere included;
// and a workbook that another program holds open has none to name.
TEST(FileChecks, TellsAWorkbookOpenElsewhereByItsLockOrItsHandle) {
    const fs::path excel_lock = FOLDER / "~$Budget.xlsx";
    const struct {
        const char* name;
        std::function<void(FakeFileSystem&)> setup;
        std::string message;
    } cases[] = {
        {"nothing beside it", [](FakeFileSystem&) {}, ""},
        {"a folder of a lock file's name",
         [&](FakeFileSystem& files) { files.add_folder(excel_lock); }, ""},
        {"a lock file that is a dangling link",
         [&](FakeFileSystem& files) { files.add_link(excel_lock, FOLDER / "gone"); },
         open_elsewhere_message(excel_lock)},
        {"held open by another program", [](FakeFileSystem& files) { files.hold_open(WORKBOOK); },
         open_elsewhere_message(std::nullopt)},
    };
    for (const auto& test_case : cases) {
        FakeFileSystem files;
        files.put(WORKBOOK, "book");
        test_case.setup(files);
        EXPECT_EQ(error_text([&] { refuse_if_open_elsewhere(files, WORKBOOK); }), test_case.message)
            << test_case.name;
    }
}

TEST(FileChecks, TheFolderProbeLeavesNothingBehind) {
    FakeFileSystem files;
    files.put(WORKBOOK, "book");
    refuse_unwritable_folder(files, WORKBOOK);
    EXPECT_EQ(files.file_paths(), std::vector<fs::path>{WORKBOOK});
}

}  // namespace
}  // namespace dedupe
