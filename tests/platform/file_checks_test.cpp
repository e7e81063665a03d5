#include "platform/file_checks.hpp"

#include <gtest/gtest.h>

#include "support/error_text.hpp"
#include "support/fake_file_system.hpp"

namespace dedupe {
namespace {

namespace fs = std::filesystem;
using test::error_text;

// The workbook's folder.
fs::path data_folder() {
    return "/data";
}

TEST(FileChecks, FollowsLinksToTheFileTheyFinallyName) {
    const fs::path folder = data_folder();
    FakeFileSystem files;
    files.put(folder / "real" / "Budget.xlsx", "book");
    files.add_link(folder / "absolute.xlsx", folder / "real" / "Budget.xlsx");
    // A relative target counts from the link's own folder, also along a chain.
    files.add_link(folder / "relative.xlsx", fs::path("real") / "Budget.xlsx");
    files.add_link(folder / "chain.xlsx", "relative.xlsx");
    for (const char* name : {"absolute.xlsx", "relative.xlsx", "chain.xlsx"}) {
        EXPECT_EQ(final_link_target(files, folder / name), folder / "real" / "Budget.xlsx") << name;
    }
    EXPECT_EQ(final_link_target(files, folder / "Budget.xlsx"), folder / "Budget.xlsx");
}

TEST(FileChecks, RefusesALinkLoop) {
    const fs::path folder = data_folder();
    FakeFileSystem files;
    files.add_link(folder / "a.xlsx", "b.xlsx");
    files.add_link(folder / "b.xlsx", "a.xlsx");
    EXPECT_EQ(error_text([&] { final_link_target(files, folder / "a.xlsx"); }),
              "The path '" + (folder / "a.xlsx").string() +
                  "' goes through too many symbolic links to reach a workbook.");
}

// What counts as a lock file: anything of its name but a folder, a link to nowhere included;
// and a workbook that another program holds open has none to name.
TEST(FileChecks, TellsAWorkbookOpenElsewhereByItsLockOrItsHandle) {
    const fs::path workbook = data_folder() / "Budget.xlsx";
    const fs::path excel_lock = data_folder() / "~$Budget.xlsx";
    const struct {
        const char* name;
        std::function<void(FakeFileSystem&)> setup;
        std::string message;
    } cases[] = {
        {"nothing beside it", [](FakeFileSystem&) {}, ""},
        {"a folder of a lock file's name",
         [&](FakeFileSystem& files) { files.add_folder(excel_lock); }, ""},
        {"a lock file that is a dangling link",
         [&](FakeFileSystem& files) { files.add_link(excel_lock, data_folder() / "gone"); },
         open_elsewhere_message(excel_lock)},
        {"held open by another program", [&](FakeFileSystem& files) { files.hold_open(workbook); },
         open_elsewhere_message(std::nullopt)},
    };
    for (const auto& test_case : cases) {
        FakeFileSystem files;
        files.put(workbook, "book");
        test_case.setup(files);
        EXPECT_EQ(error_text([&] { refuse_if_open_elsewhere(files, workbook); }), test_case.message)
            << test_case.name;
    }
}

TEST(FileChecks, TheFolderProbeLeavesNothingBehind) {
    const fs::path workbook = data_folder() / "Budget.xlsx";
    FakeFileSystem files;
    files.put(workbook, "book");
    refuse_unwritable_folder(files, workbook);
    EXPECT_EQ(files.file_paths(), std::vector<fs::path>{workbook});
}

}  // namespace
}  // namespace dedupe
