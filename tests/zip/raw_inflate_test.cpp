#include "zip/raw_inflate.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

#include <memory>
#include <string>

#include "support/error_text.hpp"
#include "support/zip_archives.hpp"
#include "zip/zip_reader.hpp"

namespace dedupe {
namespace {

struct Stored {
    ZipHandle archive;
    std::unique_ptr<zip_file_t, ZipFileClose> file;
    std::uint32_t crc = 0;
};

// The first entry of archive opened unopened, as the reader hands it to the inflater.
Stored stored_entry(const std::string& archive) {
    Stored stored;
    stored.archive = open_zip_in_memory(archive);
    stored.crc = *zip_entry_info(stored.archive.get(), 0).crc;
    stored.file.reset(zip_fopen_index(stored.archive.get(), 0, ZIP_FL_COMPRESSED));
    return stored;
}

// Every piece up to the end, read size bytes at a time.
std::string inflate_all(RawInflater& inflater, std::size_t size) {
    std::string out;
    std::string buffer(size, '\0');
    while (const std::size_t count = inflater.read(buffer.data(), buffer.size())) {
        out.append(buffer, 0, count);
    }
    return out;
}

// The fault that ends inflating the whole entry, or "inflated".
std::string error_text(RawInflater& inflater) {
    try {
        inflate_all(inflater, std::size_t{64} << 10);
    } catch (const InflateFailure& failure) {
        return failure.what();
    }
    return "inflated";
}

TEST(RawInflate, FaultsAreTheWordsLibzipHasForThem) {
    const auto words_of = [](int libzip_code, int zlib_code) {
        try {
            throw_inflate_failure(libzip_code, zlib_code);
        } catch (const InflateFailure& failure) {
            return std::string(failure.what());
        }
        return std::string("nothing thrown");
    };
    EXPECT_EQ(words_of(ZIP_ER_ZLIB, Z_DATA_ERROR), "Zlib error: data error");
    EXPECT_EQ(words_of(ZIP_ER_CRC, 0), "CRC error");
}

// Read in reads of any size, the data inflates to the text and ends once its CRC matched.
TEST(RawInflate, InflatesTheEntryInReadsOfAnySize) {
    if (!has_raw_inflater()) {
        GTEST_SKIP() << "this build inflates every entry through libzip";
    }
    const std::string text = test::rows_text(std::size_t{1} << 20);
    const std::string archive = test::zip_bytes({{"part.xml", text}});
    for (const std::size_t size : {std::size_t{1000}, std::size_t{256} << 10, text.size() + 1}) {
        Stored stored = stored_entry(archive);
        RawInflater inflater(stored.file.get(), stored.crc);
        EXPECT_EQ(inflate_all(inflater, size), text) << size;
    }
}

TEST(RawInflate, ACrcOrDataOtherThanStatedIsRefused) {
    if (!has_raw_inflater()) {
        GTEST_SKIP() << "this build inflates every entry through libzip";
    }
    const std::string archive =
        test::zip_bytes({{"part.xml", test::rows_text(std::size_t{1} << 20)}});
    Stored stored = stored_entry(archive);
    RawInflater wrong_crc(stored.file.get(), stored.crc ^ 1U);
    EXPECT_EQ(error_text(wrong_crc), "CRC error");
    std::string damaged = archive;
    damaged[test::first_entry_data_offset(damaged)] = '\x07';  // a reserved block type
    Stored broken = stored_entry(damaged);
    RawInflater bad_data(broken.file.get(), broken.crc);
    EXPECT_EQ(error_text(bad_data), "Zlib error: data error");
}

}  // namespace
}  // namespace dedupe
