#include "zip/zip_reader.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/zip_archives.hpp"
#include "zip/zip_failure.hpp"

namespace dedupe {
namespace {

constexpr const char* PART = "xl/worksheets/sheet1.xml";

// The bytes of a package holding text as its one part.
std::string package_of(const std::string& text) {
    return test::zip_bytes({{PART, text}});
}

std::string read_part(const std::string& package) {
    const ZipHandle archive = open_zip_in_memory(package);
    return read_zip_entry_text(archive.get(), 0, std::uint64_t{1} << 30);
}

// The CRC-32 the central directory states for the first entry.
std::size_t central_crc_offset(const std::string& package) {
    return package.find("PK\x01\x02") + 16;
}

// Big parts are inflated by the build's faster inflater where it has one, small ones by libzip;
// both read the same bytes and fail with the same words.
class ZipEntryReading : public testing::TestWithParam<std::size_t> {};

TEST_P(ZipEntryReading, ReadsThePartExactly) {
    const std::string text = test::rows_text(GetParam());
    EXPECT_EQ(read_part(package_of(text)), text);
}

TEST_P(ZipEntryReading, DamagedDataIsRefusedInLibzipsWords) {
    const std::string package = package_of(test::rows_text(GetParam()));
    struct Damage {
        std::size_t offset;
        char byte;
        const char* reason;
    };
    // A reserved block type in the first deflate block; a stated CRC-32 one bit off.
    const Damage damages[] = {
        {test::first_entry_data_offset(package), '\x07', "Zlib error: data error"},
        {central_crc_offset(package), static_cast<char>(package[central_crc_offset(package)] ^ 1),
         "CRC error"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.reason);
        std::string damaged = package;
        damaged[damage.offset] = damage.byte;
        try {
            read_part(damaged);
            ADD_FAILURE() << "read";
        } catch (const ZipFailure& failure) {
            EXPECT_EQ(failure.fault, ZipFault::unreadable);
            EXPECT_EQ(failure.entry, PART);
            EXPECT_EQ(failure.detail, damage.reason);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SmallAndBig, ZipEntryReading,
                         testing::Values(std::size_t{4} << 10, std::size_t{3} << 20));

}  // namespace
}  // namespace dedupe
