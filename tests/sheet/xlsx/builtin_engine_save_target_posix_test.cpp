// The save through symbolic links, which the Windows build's tests cannot make.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_checks.hpp"
#include "sheet/xlsx/builtin_engine.hpp"
#include "sheet/xlsx/package/package.hpp"
#include "sheet/xlsx/save/package_writer.hpp"
#include "support/file_bytes.hpp"
#include "support/real_file_system.hpp"
#include "xlsx_test_package.hpp"

namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;
using test::describe;
using test::names_in;
using test::rows_of;

// Each case builds its links in a fresh folder, saves through the first one and then looks at the
// links, the target's content and permissions, and the names left in each folder.
TEST(XlsxSaveTarget, SavesThroughSymbolicLinksWhichStayLinks) {
    const struct {
        std::string name;
        // Link path (relative to the folder) and its target, as written; the first is opened.
        std::vector<std::pair<std::string, std::string>> links;
    } cases[] = {
        {"a relative link to another folder", {{"Link.xlsx", "real/Budget.xlsx"}}},
        {"an absolute link to a relative one",
         {{"Link.xlsx", "{dir}/hop/Hop.xlsx"}, {"hop/Hop.xlsx", "../real/Budget.xlsx"}}},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        test::TemporaryFolder folder;
        fs::create_directories(folder.path() / "real");
        fs::create_directories(folder.path() / "hop");
        const fs::path target = folder.path() / "real" / "Budget.xlsx";
        test::write_small_book(target);
        // Read and write for the owner, read for the others. The save puts a new file in the
        // target's place, so these permissions survive only if they are carried over to it.
        const auto permissions = fs::perms::owner_read | fs::perms::owner_write |
                                 fs::perms::group_read | fs::perms::others_read;
        fs::permissions(target, permissions);
        std::vector<std::pair<fs::path, fs::path>> links;
        for (const auto& [link, written] : test_case.links) {
            std::string text = written;
            // The temporary folder is known only at run time, so the table marks it with {dir},
            // and substr(5) drops those five characters. With a folder /tmp/x,
            // "{dir}/hop/Hop.xlsx" becomes "/tmp/x/hop/Hop.xlsx".
            if (text.starts_with("{dir}")) {
                text = folder.path().string() + text.substr(5);
            }
            links.emplace_back(folder.path() / link, text);
            // create_symlink takes the target first and the link second. A link may point to a
            // name that does not exist yet, so the first link can be made before the second.
            fs::create_symlink(links.back().second, links.back().first);
        }
        const auto top_names = names_in(folder.path());

        // The engine is a temporary destroyed at the end of this statement, so the workbook has to
        // go on working without it.
        auto workbook = start_builtin_engine(real_files())->open(links.front().first);
        workbook->sheet("Transactions").clear_contents({2, 1, 3, 1});
        workbook->save();

        for (const auto& [link, written] : links) {
            // symlink_status looks at the link itself; status would follow it and report the
            // regular file behind it.
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << link;
            // The link must keep its text as written: a relative target may not come back as an
            // absolute path.
            EXPECT_EQ(fs::read_symlink(link), written);
        }
        // Read through the target's own path with a new engine, so the result comes from the real
        // file and not from the open workbook.
        EXPECT_EQ(describe(rows_of(start_builtin_engine(real_files())
                                       ->open(target)
                                       ->sheet("Transactions")
                                       .read_used_range())),
                  test::small_book_header_only());
        EXPECT_EQ(fs::status(target).permissions(), permissions);
        // No save file is left in any of the folders.
        EXPECT_EQ(names_in(folder.path() / "real"), std::vector<std::string>{"Budget.xlsx"});
        EXPECT_EQ(names_in(folder.path()), top_names);
        // The first link lies in the top folder and any further one in hop, so hop holds no
        // entries in the first case and one in the second.
        EXPECT_EQ(names_in(folder.path() / "hop").size(), links.size() - 1);
    }
}

// A link's workbook is locked by a lock file beside the link, or beside the file it reaches.
TEST(XlsxOpen, RefusesALinkedWorkbookWhoseLockFileStandsBesideEither) {
    // Each lock is named after the file it stands beside: Budget.xlsx for the target, Link.xlsx
    // for the link. Looking in one folder or for one name would miss one of the cases.
    const struct {
        std::string name;
        std::string lock;  // relative to the folder of the link, Link.xlsx
    } cases[] = {
        {"LibreOffice's lock beside a link's target", "real/.~lock.Budget.xlsx#"},
        {"Excel's owner file beside the link", "~$Link.xlsx"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        test::TemporaryFolder folder;
        fs::create_directories(folder.path() / "real");
        const fs::path path = folder.path() / "Link.xlsx";
        test::write_small_book(folder.path() / "real" / "Budget.xlsx");
        // The relative target is resolved from the folder of the link, not from the working
        // directory of the test.
        fs::create_symlink("real/Budget.xlsx", path);
        const fs::path lock = folder.path() / test_case.lock;
        EXPECT_EQ(test::open_beside_lock(path, lock), open_elsewhere_message(lock));
    }
}

}  // namespace
}  // namespace dedupe::xlsx
