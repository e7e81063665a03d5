#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "sheet/xlsx/package/part_xml_stream.hpp"
#include "xml/xml_parser.hpp"
#include "zip/zip_reader.hpp"

// Entry for the zip layer over arbitrary bytes: open in memory, list, inflate and stream each
// entry into expat. Every refusal must be a std::runtime_error; an entry read to its end must
// have produced exactly its declared size.
namespace dedupe::fuzz {

inline constexpr std::uint64_t FUZZ_ENTRY_CAP = std::uint64_t{64} << 20;
inline constexpr zip_uint64_t FUZZ_MAX_ENTRIES = 64;

inline void read_one_entry(zip_t* archive, zip_uint64_t index) {
    const ZipEntryInfo info = zip_entry_info(archive, index);
    std::uint64_t total = 0;
    read_zip_entry(archive, index, FUZZ_ENTRY_CAP,
                   [&total](const char*, std::size_t size) { total += size; });
    fuzz_check(total == info.size, "an entry read to its end differs from its declared size");
    XmlRun run;
    XmlParser parser = make_xml_parser(run);
    xlsx::parse_zip_entry(archive, index, FUZZ_ENTRY_CAP, run);
}

inline void zip_entry(std::string_view bytes) {
    const std::string owned(bytes);
    ZipHandle archive;
    try {
        archive = open_zip_in_memory(owned);
    } catch (const std::runtime_error&) {
        return;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_uint64_t index = 0;
         count > 0 && index < static_cast<zip_uint64_t>(count) && index < FUZZ_MAX_ENTRIES;
         ++index) {
        try {
            read_one_entry(archive.get(), index);
        } catch (const FuzzFinding&) {
            throw;
        } catch (const std::runtime_error& error) {
            fuzz_check(error.what()[0] != '\0', "a zip entry was refused with an empty message");
        }
    }
}

}  // namespace dedupe::fuzz
