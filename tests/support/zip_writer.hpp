#pragma once

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Writes test packages with libzip, deflated: parts given as text, or produced piece by piece so
// that a gigabyte part never sits in memory (only its deflated bytes reach the disk).
namespace dedupe::test {

// Content of total_size bytes, produced in order: fill(offset, out, count) writes out[0..count).
struct StreamedPart {
    std::uint64_t total_size = 0;
    std::function<void(std::uint64_t offset, char* out, std::size_t count)> fill;
};

struct ZipPart {
    std::string name;
    std::string text;  // used when streamed is empty
    std::shared_ptr<StreamedPart> streamed;
};

// How entry names are marked: as libzip guesses from their bytes, or always as UTF-8.
enum class ZipNames { guessed, utf8 };

// libzip takes UTF-8 paths on every platform.
inline std::string zip_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

namespace zip_writing {

struct StreamState {
    std::shared_ptr<StreamedPart> part;
    std::uint64_t offset = 0;
};

inline zip_int64_t stream_callback(void* data, void* out, zip_uint64_t length,
                                   zip_source_cmd_t command) {
    auto* state = static_cast<StreamState*>(data);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            state->offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const std::uint64_t left = state->part->total_size - state->offset;
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, length));
            state->part->fill(state->offset, static_cast<char*>(out), count);
            state->offset += count;
            return static_cast<zip_int64_t>(count);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(out);
            zip_stat_init(stat);
            stat->size = state->part->total_size;
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return 2 * sizeof(int);
        case ZIP_SOURCE_FREE:
            delete state;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
    }
}

inline const std::string& name_of(const ZipPart& part) {
    return part.name;
}
inline const std::string& name_of(const std::pair<std::string, std::string>& part) {
    return part.first;
}

inline zip_source_t* source_of(zip_t* archive, const ZipPart& part) {
    if (part.streamed) {
        return zip_source_function(archive, stream_callback, new StreamState{part.streamed, 0});
    }
    return zip_source_buffer(archive, part.text.data(), part.text.size(), 0);
}
inline zip_source_t* source_of(zip_t* archive, const std::pair<std::string, std::string>& part) {
    return zip_source_buffer(archive, part.second.data(), part.second.size(), 0);
}

template <typename Parts>
void write_parts(const std::filesystem::path& path, const Parts& parts, ZipNames names) {
    int error = 0;
    zip_t* archive = zip_open(zip_path(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throw std::logic_error("cannot create the test package " + path.string());
    }
    const zip_flags_t flags = names == ZipNames::utf8 ? ZIP_FL_ENC_UTF_8 : 0;
    for (const auto& part : parts) {
        zip_source_t* source = source_of(archive, part);
        if (source == nullptr || zip_file_add(archive, name_of(part).c_str(), source, flags) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            throw std::logic_error("cannot add " + name_of(part) + " to the test package");
        }
    }
    if (zip_close(archive) != 0) {
        const std::string message = zip_strerror(archive);
        zip_discard(archive);
        throw std::logic_error("cannot write the test package " + path.string() + ": " + message);
    }
}

}  // namespace zip_writing

// Writes the parts in order to path, replacing any file there.
inline void write_zip(const std::filesystem::path& path, const std::vector<ZipPart>& parts,
                      ZipNames names = ZipNames::guessed) {
    zip_writing::write_parts(path, parts, names);
}

// The same for parts given as (name, text).
inline void write_zip(const std::filesystem::path& path,
                      const std::vector<std::pair<std::string, std::string>>& parts,
                      ZipNames names = ZipNames::guessed) {
    zip_writing::write_parts(path, parts, names);
}

}  // namespace dedupe::test
