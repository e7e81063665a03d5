#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/crc32.hpp"
#include "support/file_bytes.hpp"
#include "support/zip_writer.hpp"

// The hostile packages: parts produced record by record for the shared zip writer, zips of
// stored entries written by hand, and the sizes a finished zip declares for an entry patched.
namespace dedupe::hostile {

namespace fs = std::filesystem;

using test::StreamedPart;
using test::write_zip;
using test::ZipPart;

// head, then count records of width bytes each (record(i, out) appends record i, or the
// constant record when no function is given), then tail.
inline std::shared_ptr<StreamedPart> records_part(
    std::string head, std::uint64_t count, std::string constant_record, std::string tail,
    std::function<void(std::uint64_t, std::string&)> record = {}) {
    auto part = std::make_shared<StreamedPart>();
    const std::size_t width = constant_record.size();
    part->total_size = head.size() + count * width + tail.size();
    auto cache = std::make_shared<std::pair<std::uint64_t, std::string>>(~std::uint64_t{0}, "");
    part->fill = [=](std::uint64_t offset, char* out, std::size_t wanted) {
        const std::uint64_t body_end = head.size() + count * width;
        while (wanted > 0) {
            std::string_view piece;
            std::uint64_t within = 0;
            if (offset < head.size()) {
                piece = head;
                within = offset;
            } else if (offset < body_end) {
                const std::uint64_t index = (offset - head.size()) / width;
                within = (offset - head.size()) % width;
                if (record) {
                    if (cache->first != index) {
                        cache->second.clear();
                        record(index, cache->second);
                        cache->first = index;
                    }
                    piece = cache->second;
                } else {
                    piece = constant_record;
                }
            } else {
                piece = tail;
                within = offset - body_end;
            }
            const std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(wanted, piece.size() - within));
            std::memcpy(out, piece.data() + within, take);
            out += take;
            offset += take;
            wanted -= take;
        }
    };
    return part;
}

inline std::uint32_t read_u32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

inline std::uint16_t read_u16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

inline void write_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Sets the uncompressed size that both the local header and the central directory declare for
// the entry (a zip of fewer than 65,536 entries, without ZIP64 records or an archive comment).
inline void patch_declared_size(const fs::path& path, const std::string& name, std::uint32_t size) {
    std::string bytes = read_file_bytes(path);
    const std::size_t end_record = bytes.size() - 22;
    if (read_u32(bytes, end_record) != 0x06054b50) {
        throw std::logic_error("no plain end record in " + path.string());
    }
    std::size_t at = read_u32(bytes, end_record + 16);
    const std::uint16_t count = read_u16(bytes, end_record + 10);
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint16_t name_length = read_u16(bytes, at + 28);
        const std::size_t skip =
            46u + name_length + read_u16(bytes, at + 30) + read_u16(bytes, at + 32);
        if (bytes.compare(at + 46, name_length, name) == 0) {
            write_u32(bytes, at + 24, size);
            write_u32(bytes, read_u32(bytes, at + 42) + 22, size);
            write_file_bytes(path, bytes);
            return;
        }
        at += skip;
    }
    throw std::logic_error("no entry " + name + " in " + path.string());
}

inline void put_le(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A zip of stored entries written by hand, fast for any number of entries (libzip takes
// minutes for 100,000); beyond 65,535 entries the count goes into ZIP64 end records.
inline void write_stored_zip(const fs::path& path,
                             const std::vector<std::pair<std::string, std::string>>& entries) {
    constexpr std::uint64_t DOS_DATE_1980 = 0x21;
    std::string out;
    std::string directory;
    for (const auto& [name, content] : entries) {
        const std::uint64_t offset = out.size();
        const std::uint32_t crc = crc32_of(content);
        for (std::string* header : {&out, &directory}) {
            const bool central = header == &directory;
            put_le(*header, central ? 0x02014b50 : 0x04034b50, 4);
            if (central) {
                put_le(*header, 20, 2);  // made by
            }
            put_le(*header, 20, 2);  // needed
            put_le(*header, 0, 2);   // flags
            put_le(*header, 0, 2);   // stored
            put_le(*header, 0, 2);   // time
            put_le(*header, DOS_DATE_1980, 2);
            put_le(*header, crc, 4);
            put_le(*header, content.size(), 4);
            put_le(*header, content.size(), 4);
            put_le(*header, name.size(), 2);
            put_le(*header, 0, 2);  // extra
            if (central) {
                put_le(*header, 0, 2);  // comment
                put_le(*header, 0, 2);  // disk
                put_le(*header, 0, 2);  // internal attributes
                put_le(*header, 0, 4);  // external attributes
                put_le(*header, offset, 4);
            }
            *header += name;
        }
        out += content;
    }
    const std::uint64_t directory_offset = out.size();
    out += directory;
    const std::uint64_t count = entries.size();
    const bool zip64 = count > 0xFFFF;
    if (zip64) {
        const std::uint64_t record_offset = out.size();
        put_le(out, 0x06064b50, 4);
        put_le(out, 44, 8);
        put_le(out, 45, 2);
        put_le(out, 45, 2);
        put_le(out, 0, 4);
        put_le(out, 0, 4);
        put_le(out, count, 8);
        put_le(out, count, 8);
        put_le(out, directory.size(), 8);
        put_le(out, directory_offset, 8);
        put_le(out, 0x07064b50, 4);
        put_le(out, 0, 4);
        put_le(out, record_offset, 8);
        put_le(out, 1, 4);
    }
    put_le(out, 0x06054b50, 4);
    put_le(out, 0, 2);
    put_le(out, 0, 2);
    put_le(out, zip64 ? 0xFFFF : count, 2);
    put_le(out, zip64 ? 0xFFFF : count, 2);
    put_le(out, directory.size(), 4);
    put_le(out, directory_offset, 4);
    put_le(out, 0, 2);
    write_file_bytes(path, out);
}

}  // namespace dedupe::hostile
