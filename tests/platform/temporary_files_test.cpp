#include "platform/temporary_files.hpp"

#include <gtest/gtest.h>

#include "support/file_bytes.hpp"
#include "support/temporary_folder.hpp"

namespace dedupe {
namespace {

namespace fs = std::filesystem;

// The interrupt cleanup removes the one save file registered last, and only while it is
// registered.
TEST(TemporaryFiles, TheCleanupRemovesOnlyTheFileRegisteredLast) {
    const test::TemporaryFolder folder("temporary-files");
    const fs::path first = folder.path() / "first.dedupe-save";
    const fs::path second = folder.path() / "second.dedupe-save";
    const fs::path cleared = folder.path() / "cleared.dedupe-save";
    for (const fs::path& path : {first, second, cleared}) {
        write_file_bytes(path, "half written");
    }
    register_pending_temporary_file(first);
    register_pending_temporary_file(second);
    remove_pending_temporary_files();
    EXPECT_TRUE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));

    register_pending_temporary_file(cleared);
    clear_pending_temporary_file();
    remove_pending_temporary_files();
    EXPECT_TRUE(fs::exists(cleared));

    // A path too long to hold drops the earlier registration rather than keep a stale one.
    register_pending_temporary_file(first);
    register_pending_temporary_file(folder.path() / std::string(5000, 'x'));
    remove_pending_temporary_files();
    EXPECT_TRUE(fs::exists(first));
}

}  // namespace
}  // namespace dedupe
