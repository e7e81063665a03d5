// The clean-up of leftover files where POSIX lets the test make what Windows does not: a
// process that has ended, symbolic links, a path past Windows' MAX_PATH.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/leftover_files.hpp"
#include "support/leftover_entries.hpp"
#include "support/real_file_system.hpp"
#include "support/temporary_folder.hpp"

namespace dedupe {
namespace {

namespace fs = std::filesystem;
using test::LEFTOVER_HEX;
using test::LeftoverKind;

// The pid of a child that has exited and been reaped.
std::string dead_pid() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    return std::to_string(child);
}

// An ended writer's save file goes; one of a near-miss suffix, of a live process (the parent)
// and a link named as a save file stay.
TEST(LeftoverFilesTest, RemovesTheSaveFilesOfEndedProcessesOnly) {
    const std::string dead = dead_pid();
    const std::string parent = std::to_string(getppid());
    test::expect_leftover_cleanup(
        "book.xlsx", ".dedupe-save",
        {
            {"book.xlsx." + dead + "-" + LEFTOVER_HEX + ".dedupe-save", LeftoverKind::file, true},
            {"book.xlsx." + dead + "-" + LEFTOVER_HEX + ".dedupe-sav", LeftoverKind::file, false},
            {"book.xlsx." + parent + "-" + LEFTOVER_HEX + ".dedupe-save", LeftoverKind::file,
             false},
            {"book.xlsx.link." + dead + "-" + LEFTOVER_HEX + ".dedupe-save", LeftoverKind::link,
             false},
            {"target", LeftoverKind::file, false},
        });
}

// A later run finds the save file of a workbook whose name is near the limit, cut short as it
// was made. (On Windows a path this long passes MAX_PATH, which the C runtime's streams keep
// to.)
TEST(LeftoverFilesTest, ALongNamesSaveFileIsFoundByALaterRun) {
    const test::TemporaryFolder folder;
    const fs::path workbook = test::long_workbook_name();
    const fs::path made = leftover_path(folder.path() / workbook, ".dedupe-save");
    std::ofstream(made) << "half written";
    ASSERT_TRUE(fs::exists(made));
    remove_stale_leftovers(real_files(), folder.path(), workbook, ".dedupe-save");
    EXPECT_FALSE(fs::exists(made));
}

}  // namespace
}  // namespace dedupe
