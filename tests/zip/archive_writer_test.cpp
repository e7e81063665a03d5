#include "zip/archive_writer.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/zip_archives.hpp"
#include "zip/zip_reader.hpp"

namespace dedupe {
namespace {

using Texts = std::vector<std::pair<std::string, std::string>>;

// Entries replaced, added and removed; every other entry copied with its stored bytes as they
// were, and a replaced one keeping the time it is given.
TEST(ArchiveWriter, EditsTheArchiveAndCopiesTheRestAsStored) {
    const std::string kept(100'000, 'k');
    test::ArchiveRewrite rewrite(
        test::zip_bytes({{"a.xml", "<a/>"}, {"b.xml", kept}, {"c.xml", "<c/>"}}));
    const std::string replaced = "<a>new</a>";
    const std::string added = "<d/>";
    constexpr std::time_t MTIME = 1'700'000'000;
    ArchiveWriter writer(rewrite.output, "The archive cannot be saved");
    writer.replace(0, replaced, MTIME, 6);
    writer.remove(2);
    writer.add("d.xml", added, 6);
    writer.close();

    const std::string bytes = rewrite.written();
    const ZipHandle saved = open_zip_in_memory(bytes, ZipChecks::consistent);
    EXPECT_EQ(test::entry_texts(saved.get()),
              (Texts{{"a.xml", replaced}, {"b.xml", kept}, {"d.xml", added}}));
    EXPECT_EQ(zip_entry_info(saved.get(), 0).mtime, MTIME);
    const ZipHandle original = open_zip_in_memory(rewrite.original);
    EXPECT_TRUE(same_stored_bytes(saved.get(), 1, original.get(), 1));
}

// A step libzip refuses is thrown as the lead the caller gave, with libzip's reason.
TEST(ArchiveWriter, ALibzipFailureIsThrownInTheCallersWords) {
    test::ArchiveRewrite rewrite(test::zip_bytes({{"a.xml", "<a/>"}}));
    ArchiveWriter writer(rewrite.output, "The archive cannot be saved");
    try {
        writer.replace(7, "<a/>", 0, 6);
        ADD_FAILURE() << "replaced an entry that is not there";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "The archive cannot be saved (Invalid argument).");
    }
}

}  // namespace
}  // namespace dedupe
