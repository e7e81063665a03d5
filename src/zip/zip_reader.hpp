#pragma once

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zip/raw_inflate.hpp"
#include "zip/read_ahead.hpp"

// Read access to a zip package held in memory, with the caps that keep decompression bombs and
// damaged entries from doing harm.
namespace dedupe {

struct ZipDiscard {
    void operator()(zip_t* archive) const noexcept { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

// How strictly a zip's structure is checked on opening: as found, the way applications take a
// document they are given; or every local header against its central directory entry too,
// which a file of our own writing must pass.
enum class ZipChecks { as_found, consistent };

// Opens bytes (which must outlive the handle) read-only; throws ZipFailure when the zip
// structure cannot be read. Every function here reports faults as ZipFailure (zip_failure.hpp).
ZipHandle open_zip_in_memory(const std::string& bytes, ZipChecks checks = ZipChecks::as_found);

struct ZipEntryInfo {
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t compressed_size = 0;
    std::uint16_t method = 0;
    std::optional<std::uint32_t> crc;
    bool encrypted = false;
    std::time_t mtime = 0;
};

ZipEntryInfo zip_entry_info(zip_t* archive, zip_uint64_t index);
// How many entries the archive's directory lists (0 for none).
std::uint64_t zip_entry_count(zip_t* archive);
// The entry's name as stored, or nothing when the archive has no such entry.
std::optional<std::string> zip_entry_name(zip_t* archive, zip_uint64_t index);

struct ZipFileClose {
    void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};

// An entry being inflated piece by piece, with the bytes counted against its caps. The
// inflating runs on a second thread ahead of the reader; libzip is not thread-safe, so nothing
// else may use the archive while a stream over it is open.
struct ZipEntryStream {
    ZipEntryInfo entry;
    std::unique_ptr<zip_file_t, ZipFileClose> file;
    // For a big deflated entry, which file then reads unopened.
    std::unique_ptr<RawInflater> raw;
    std::uint64_t total = 0;
    std::unique_ptr<ReadAhead> ahead;  // last, so that it stops before the file closes
};

std::unique_ptr<ZipEntryStream> open_zip_entry_stream(zip_t* archive, zip_uint64_t index,
                                                      std::uint64_t max_bytes);
// Up to size bytes into buffer; 0 at the end of the entry.
std::size_t read_zip_entry_stream(ZipEntryStream& stream, char* buffer, std::size_t size);
// The size of the reads that suit the entry: its whole size for a small one, else a chunk.
std::size_t entry_read_size(const ZipEntryStream& stream);

// Inflates one entry and hands the bytes to sink piece by piece. Refuses entries declared or
// found larger than max_bytes, entries that inflate to more than they declare, and ratios that
// only a decompression bomb reaches.
void read_zip_entry(zip_t* archive, zip_uint64_t index, std::uint64_t max_bytes,
                    const std::function<void(const char*, std::size_t)>& sink);

// The whole entry as a string (for the small parts).
std::string read_zip_entry_text(zip_t* archive, zip_uint64_t index, std::uint64_t max_bytes);

// Whether an entry of each archive stores the very same bytes (deflated data compared as it is
// stored, not inflated).
bool same_stored_bytes(zip_t* first, zip_uint64_t first_index, zip_t* second,
                       zip_uint64_t second_index);

// libzip's message for the archive's last error.
std::string zip_error_text(zip_t* archive);

}  // namespace dedupe
