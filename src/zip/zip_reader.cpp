/*
 * Opens a zip held in memory and reads its entries, holding each to its declared size, the
 * caller's cap and a limit on expansion. Small entries are inflated on the calling thread, big
 * ones on a ReadAhead worker, by RawInflater where the entry and the build allow it and by libzip
 * otherwise. Every path goes through inflate_next, which counts bytes before handing them on and
 * compares the total at the end, so an entry's length is confirmed only once it has been read to
 * 0. The comparison of stored bytes works on compressed data, without these checks.
 */
#include "zip/zip_reader.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "zip/zip_failure.hpp"

namespace dedupe {

namespace {

constexpr std::size_t READ_CHUNK_BYTES = std::size_t{256} << 10;
// Smaller entries are inflated on the reading thread itself.
constexpr std::uint64_t READ_AHEAD_MIN_BYTES = std::uint64_t{1} << 20;
// Beyond this many inflated bytes an entry must not expand more than MAX_INFLATE_RATIO times:
// real documents stay far below, decompression bombs far above.
constexpr std::uint64_t INFLATE_RATIO_GRACE_BYTES = std::uint64_t{64} << 20;
constexpr std::uint64_t MAX_INFLATE_RATIO = 200;

// Codes with a fault of their own need no detail; any other becomes unopenable with libzip's text,
// copied before the error that owns it is freed.
ZipFailure open_failure(int code) {
    switch (code) {
        case ZIP_ER_NOZIP:
            return ZipFailure(ZipFault::not_a_zip);
        case ZIP_ER_INCONS:
            return ZipFailure(ZipFault::inconsistent);
        case ZIP_ER_EXISTS:
            return ZipFailure(ZipFault::duplicate_names);
        case ZIP_ER_MEMORY:
            return ZipFailure(ZipFault::out_of_memory);
        default: {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            std::string reason = zip_error_strerror(&error);
            zip_error_fini(&error);
            return ZipFailure(ZipFault::unopenable, {}, std::move(reason));
        }
    }
}

void count_inflated(ZipEntryStream& stream, std::size_t bytes) {
    // libzip 1.7 does not compare what it inflates with the declared size, so count here.
    stream.total += bytes;
    const ZipEntryInfo& entry = stream.entry;
    if (stream.total > entry.size) {
        throw ZipFailure(ZipFault::longer_than_declared, entry.name);
    }
    // Dividing the total avoids the overflow that multiplying the compressed size could bring. At
    // 104,857,600 bytes inflated the quotient is 524,288, so an entry with fewer compressed bytes
    // than that is refused.
    if (stream.total > INFLATE_RATIO_GRACE_BYTES &&
        stream.total / MAX_INFLATE_RATIO > entry.compressed_size) {
        throw ZipFailure(ZipFault::expands_too_far, entry.name);
    }
}

// Called only at the end of the data; more than the declared size has been refused by
// count_inflated, so a difference here means too little.
void check_complete(const ZipEntryStream& stream) {
    if (stream.total != stream.entry.size) {
        throw ZipFailure(ZipFault::shorter_than_declared, stream.entry.name);
    }
}

[[noreturn]] void throw_read_failure(const ZipEntryStream& stream) {
    throw ZipFailure(ZipFault::unreadable, stream.entry.name, zip_file_strerror(stream.file.get()));
}

// The two inflaters fail differently: libzip returns a negative count, which inflate_next turns
// into a failure, while the raw one throws, and its exception is given the entry's name here.
zip_int64_t inflate_some(ZipEntryStream& stream, char* buffer, std::size_t size) {
    if (!stream.raw) {
        return zip_fread(stream.file.get(), buffer, size);
    }
    try {
        return static_cast<zip_int64_t>(stream.raw->read(buffer, size));
    } catch (const InflateFailure& failure) {
        throw ZipFailure(ZipFault::unreadable, stream.entry.name, failure.what());
    }
}

// size must not be 0: the resulting count of 0 would be taken for the end of the entry. The count
// is checked before it is returned, so bytes past a limit never reach the caller as read.
std::size_t inflate_next(ZipEntryStream& stream, char* buffer, std::size_t size) {
    const zip_int64_t count = inflate_some(stream, buffer, size);
    if (count < 0) {
        throw_read_failure(stream);
    }
    if (count == 0) {
        check_complete(stream);
        return 0;
    }
    count_inflated(stream, static_cast<std::size_t>(count));
    return static_cast<std::size_t>(count);
}

}  // namespace

// The source is made to neither copy nor free the bytes, so they must stay in place and unchanged
// as long as the handle is in use.
ZipHandle open_zip_in_memory(const std::string& bytes, ZipChecks checks) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        throw ZipFailure(ZipFault::out_of_memory);
    }
    // Without ZIP_CHECKCONS: it refuses packages that Excel opens (data descriptors with odd
    // offsets); duplicate names, the one inconsistency that matters here, are checked later.
    const int flags = ZIP_RDONLY | (checks == ZipChecks::consistent ? ZIP_CHECKCONS : 0);
    zip_t* archive = zip_open_from_source(source, flags, &error);
    if (archive == nullptr) {
        const int code = zip_error_code_zip(&error);
        // An open that succeeds takes over the source; after one that fails it is still ours to
        // free.
        zip_source_free(source);
        zip_error_fini(&error);
        throw open_failure(code);
    }
    zip_error_fini(&error);
    return ZipHandle(archive);
}

// libzip reports a missing archive as -1, which would become a huge count if cast as it is.
std::uint64_t zip_entry_count(zip_t* archive) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    return count > 0 ? static_cast<std::uint64_t>(count) : 0;
}

std::optional<std::string> zip_entry_name(zip_t* archive, zip_uint64_t index) {
    const char* name = zip_get_name(archive, index, 0);
    if (name == nullptr) {
        return std::nullopt;
    }
    return name;
}

// Fields that libzip does not mark as valid get a neutral value. An unknown size becomes 0, so the
// first byte inflated from such an entry counts as longer than declared.
ZipEntryInfo zip_entry_info(zip_t* archive, zip_uint64_t index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0) {
        throw ZipFailure(ZipFault::unlisted, {}, zip_error_text(archive));
    }
    ZipEntryInfo info;
    info.name = (stat.valid & ZIP_STAT_NAME) != 0 && stat.name != nullptr ? stat.name : "";
    info.size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
    info.compressed_size = (stat.valid & ZIP_STAT_COMP_SIZE) != 0 ? stat.comp_size : 0;
    info.method = (stat.valid & ZIP_STAT_COMP_METHOD) != 0 ? stat.comp_method : 0;
    info.encrypted =
        (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE;
    info.mtime = (stat.valid & ZIP_STAT_MTIME) != 0 ? stat.mtime : 0;
    // Left unset when unknown, which keeps the entry off the raw inflater: that one needs a CRC to
    // compare with.
    if ((stat.valid & ZIP_STAT_CRC) != 0) {
        info.crc = stat.crc;
    }
    return info;
}

std::unique_ptr<ZipEntryStream> open_zip_entry_stream(zip_t* archive, zip_uint64_t index,
                                                      std::uint64_t max_bytes) {
    auto stream = std::make_unique<ZipEntryStream>();
    stream->entry = zip_entry_info(archive, index);
    const ZipEntryInfo& entry = stream->entry;
    if (entry.encrypted) {
        throw ZipFailure(ZipFault::encrypted, entry.name);
    }
    // Tests the declared size before anything is inflated. As count_inflated then holds the data
    // to that size, max_bytes bounds the real output too.
    if (entry.size > max_bytes) {
        throw ZipFailure(ZipFault::too_large, entry.name, entry.size, max_bytes);
    }
    const bool big = entry.size >= READ_AHEAD_MIN_BYTES;
    const bool raw = big && entry.method == ZIP_CM_DEFLATE && entry.crc && has_raw_inflater();
    // For the raw inflater libzip must hand over the deflated bytes untouched; otherwise it
    // inflates them itself.
    stream->file.reset(zip_fopen_index(archive, index, raw ? ZIP_FL_COMPRESSED : 0));
    if (!stream->file) {
        throw ZipFailure(ZipFault::unreadable, entry.name, zip_error_text(archive));
    }
    if (!big) {
        return stream;  // not worth a thread
    }
    if (raw) {
        stream->raw = std::make_unique<RawInflater>(stream->file.get(), *entry.crc);
    }
    // The worker starts at once and from here on uses file, raw and total, so they must outlive it
    // and be left alone by other threads. The lambda refers to the stream object on the heap,
    // which stays put when the unique_ptr is returned.
    stream->ahead =
        std::make_unique<ReadAhead>([&stream = *stream](char* buffer, std::size_t size) {
            return inflate_next(stream, buffer, size);
        });
    return stream;
}

// Failures reach the caller alike on both ways: ReadAhead rethrows on this thread what its worker
// caught.
std::size_t read_zip_entry_stream(ZipEntryStream& stream, char* buffer, std::size_t size) {
    return stream.ahead ? stream.ahead->read(buffer, size) : inflate_next(stream, buffer, size);
}

// Most entries are a few KB: a buffer of the declared size (plus one byte, to see the end in the
// same read) spares them the full chunk. The caps still count what is really inflated.
std::size_t entry_read_size(const ZipEntryStream& stream) {
    // An entry declared as 3,000 bytes gets a buffer of 3,001, and an empty one still gets 1, so
    // the read has room to show data beyond the declared size.
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(READ_CHUNK_BYTES, stream.entry.size + 1));
}

// The sink gets each piece before the entry is known to be complete, so it may have taken bytes
// when a failure is thrown. The buffer is reused, so the pointer holds good only during the call.
void read_zip_entry(zip_t* archive, zip_uint64_t index, std::uint64_t max_bytes,
                    const std::function<void(const char*, std::size_t)>& sink) {
    const auto stream = open_zip_entry_stream(archive, index, max_bytes);
    std::string buffer(entry_read_size(*stream), '\0');
    while (const std::size_t count = read_zip_entry_stream(*stream, buffer.data(), buffer.size())) {
        sink(buffer.data(), count);
    }
}

std::string read_zip_entry_text(zip_t* archive, zip_uint64_t index, std::uint64_t max_bytes) {
    std::string text;
    read_zip_entry(archive, index, max_bytes,
                   [&text](const char* data, std::size_t size) { text.append(data, size); });
    return text;
}

namespace {

using ZipFile = std::unique_ptr<zip_file_t, ZipFileClose>;

ZipFile open_stored(zip_t* archive, zip_uint64_t index) {
    ZipFile file(zip_fopen_index(archive, index, ZIP_FL_COMPRESSED));
    if (!file) {
        throw ZipFailure(ZipFault::stored_unopenable, zip_entry_info(archive, index).name,
                         zip_error_text(archive));
    }
    return file;
}

// Fills buffer as far as the entry goes; the count read.
std::size_t read_stored(zip_file_t* file, std::string& buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        // zip_fread may return less than asked before the end, so it is called until the buffer is
        // full. Both entries are thus cut into pieces at the same offsets, as the comparison
        // needs.
        const zip_int64_t count = zip_fread(file, buffer.data() + filled, buffer.size() - filled);
        if (count < 0) {
            throw ZipFailure(ZipFault::stored_unreadable, {}, zip_file_strerror(file));
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    return filled;
}

}  // namespace

// Compares the compressed bytes, so equal contents that were deflated differently can count as
// different.
bool same_stored_bytes(zip_t* first, zip_uint64_t first_index, zip_t* second,
                       zip_uint64_t second_index) {
    const ZipFile one = open_stored(first, first_index);
    const ZipFile other = open_stored(second, second_index);
    std::string one_piece(READ_CHUNK_BYTES, '\0');
    std::string other_piece(READ_CHUNK_BYTES, '\0');
    for (;;) {
        const std::size_t count = read_stored(one.get(), one_piece);
        if (count != read_stored(other.get(), other_piece) ||
            std::memcmp(one_piece.data(), other_piece.data(), count) != 0) {
            return false;
        }
        // A short piece is the end of both entries, since their counts were equal. Two of 600 KiB
        // end with a third piece of 88 KiB; two of 512 KiB need a third, empty one.
        if (count < READ_CHUNK_BYTES) {
            return true;
        }
    }
}

// Returns a copy, so the text does not change with later calls on the archive.
std::string zip_error_text(zip_t* archive) {
    const char* text = zip_strerror(archive);
    return text != nullptr ? text : "unknown zip error";
}

}  // namespace dedupe
