/*
 * Deflates a text of at least 300,000 bytes, puts the result in place of an archive's only entry,
 * and reads the saved archive back both inflated and as stored.
 */
#include "zip/deflated_entry_source.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/zip_archives.hpp"
#include "zip/archive_writer.hpp"
#include "zip/parallel_deflate.hpp"

namespace dedupe {
namespace {

// A text deflated already is stored as it stands: its chunks are the entry's data, and the
// entry declares the text's own size and CRC.
TEST(DeflatedEntrySource, StoresTheDeflatedTextAsItStands) {
    std::string text;
    for (int row = 1; text.size() < 300'000; ++row) {
        text += "<row r=\"" + std::to_string(row) + "\"><c><v>" + std::to_string(row * 31) +
                "</v></c></row>";
    }
    const DeflatedText deflated = deflate_in_parallel(
        [&](std::string& piece) {
            piece = text;
            return false;  // the whole text at once
        },
        DeflateEffort{});
    test::ArchiveRewrite rewrite(test::zip_bytes({{"sheet.xml", "<old/>"}}));
    ArchiveWriter writer(rewrite.output, "The archive cannot be saved");
    writer.replace_deflated(0, deflated, 0);
    writer.close();

    const std::string bytes = rewrite.written();
    const ZipHandle saved = open_zip_in_memory(bytes, ZipChecks::consistent);
    const ZipEntryInfo info = zip_entry_info(saved.get(), 0);
    EXPECT_EQ(info.method, ZIP_CM_DEFLATE);
    EXPECT_EQ(info.size, text.size());
    EXPECT_EQ(info.crc, deflated.crc);
    EXPECT_EQ(info.compressed_size, deflated.compressed_size);
    EXPECT_EQ(read_zip_entry_text(saved.get(), 0, text.size()), text);
    std::string stored;
    for (const std::string& chunk : deflated.chunks) {
        stored += chunk;
    }
    // One byte more than expected, so that surplus stored data would show instead of being cut
    // off.
    std::string read(stored.size() + 1, '\0');
    // ZIP_FL_COMPRESSED makes libzip hand out the stored bytes without inflating them, so they can
    // be compared with the chunks themselves.
    zip_file_t* file = zip_fopen_index(saved.get(), 0, ZIP_FL_COMPRESSED);
    ASSERT_NE(file, nullptr);
    const zip_int64_t count = zip_fread(file, read.data(), read.size());
    zip_fclose(file);
    // A failed read gives -1, which the cast turns into the largest size; substr then returns the
    // whole buffer, one byte longer than stored, and the comparison fails as it should.
    EXPECT_EQ(read.substr(0, static_cast<std::size_t>(count)), stored);
}

}  // namespace
}  // namespace dedupe
