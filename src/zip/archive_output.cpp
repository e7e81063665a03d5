/*
 * Answers libzip's source commands for one archive save: reads come from the original's bytes in
 * memory, writes go to the save file. The two sides have separate offsets, so libzip can copy old
 * entries while it writes the new archive. callback picks a helper for each command; a save runs
 * from begin_write through writes and seeks to commit_write or a rollback. libzip is C, so
 * exceptions stop in callback, which keeps the first in ArchiveOutput::failure for
 * ArchiveWriter::close to rethrow.
 */
#include "zip/archive_output.hpp"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "zip/zip_failure.hpp"

namespace dedupe {

namespace {

// Must run inside a catch block, as std::current_exception is null elsewhere. The first failure is
// kept: a later one, say from the rollback after a failed write, would hide the cause. libzip
// itself gets just the code and the -1.
zip_int64_t fail_with(ArchiveOutput& output, int code) {
    if (!output.failure) {
        output.failure = std::current_exception();
    }
    zip_error_set(&output.error, code, 0);
    return -1;
}

// A failed step of the save, with the system's reason.
template <typename Step>
void stepped(ZipFault fault, Step step) {
    // Only a std::system_error becomes a ZipFailure; another exception passes through as it is and
    // is caught in callback.
    try {
        step();
    } catch (const std::system_error& error) {
        throw ZipFailure(fault, error.code());
    }
}

zip_int64_t begin_write(ArchiveOutput& output) {
    stepped(ZipFault::output_not_created, [&] { output.file->create(); });
    output.write_offset = 0;
    output.write_size = 0;
    return 0;
}

zip_int64_t write(ArchiveOutput& output, const void* data, zip_uint64_t length) {
    stepped(ZipFault::output_not_written, [&] {
        output.file->write_at(output.write_offset, data, static_cast<std::size_t>(length));
    });
    output.write_offset += length;
    // The size grows only when a write passes the old end. After 100 bytes from offset 0, a seek
    // to 10 and 4 more bytes leave write_offset at 14 and write_size at 100.
    output.write_size = std::max(output.write_size, output.write_offset);
    return static_cast<zip_int64_t>(length);
}

zip_int64_t commit_write(ArchiveOutput& output) {
    stepped(ZipFault::output_not_flushed, [&] { output.file->finish(); });
    return 0;
}

zip_int64_t read(ArchiveOutput& output, void* data, zip_uint64_t length) {
    const std::uint64_t size = output.original->size();
    // The comparison keeps the unsigned subtraction from wrapping. With a 10-byte original,
    // read_offset 8 and length 5, available and count are 2; the next read returns 0, which libzip
    // takes as the end.
    const std::uint64_t available = output.read_offset < size ? size - output.read_offset : 0;
    const std::uint64_t count = std::min<std::uint64_t>(available, length);
    std::memcpy(data, output.original->data() + output.read_offset,
                static_cast<std::size_t>(count));
    output.read_offset += count;
    return static_cast<zip_int64_t>(count);
}

zip_int64_t stat(ArchiveOutput& output, void* data, zip_uint64_t length) {
    zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &output.error);
    if (stat == nullptr) {
        return -1;
    }
    zip_stat_init(stat);
    stat->size = output.original->size();
    // libzip heeds only the fields flagged in valid, and zip_stat_init has just cleared the flags.
    stat->valid |= ZIP_STAT_SIZE;
    return sizeof(zip_stat_t);
}

// Moves offset (the read's or the write's, within size bytes) as libzip's seek arguments say.
zip_int64_t seek(ArchiveOutput& output, std::uint64_t& offset, std::uint64_t size, void* data,
                 zip_uint64_t length) {
    // A target outside 0 to size, or bad arguments, gives -1 with the reason in output.error, and
    // offset stays where it was.
    const zip_int64_t moved =
        zip_source_seek_compute_offset(offset, size, data, length, &output.error);
    if (moved < 0) {
        return -1;
    }
    offset = static_cast<std::uint64_t>(moved);
    return 0;
}

zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& output = *static_cast<ArchiveOutput*>(state);
    try {
        switch (command) {
            case ZIP_SOURCE_OPEN:
                output.read_offset = 0;
                return 0;
            case ZIP_SOURCE_READ:
                return read(output, data, length);
            case ZIP_SOURCE_CLOSE:
                return 0;
            case ZIP_SOURCE_STAT:
                return stat(output, data, length);
            case ZIP_SOURCE_SEEK:
                return seek(output, output.read_offset, output.original->size(), data, length);
            case ZIP_SOURCE_TELL:
                return static_cast<zip_int64_t>(output.read_offset);
            case ZIP_SOURCE_BEGIN_WRITE:
                return begin_write(output);
            case ZIP_SOURCE_WRITE:
                return write(output, data, length);
            case ZIP_SOURCE_SEEK_WRITE:
                // Bounded by what has been written, not by the original's size: libzip may step
                // back to rewrite bytes, but not past the end.
                return seek(output, output.write_offset, output.write_size, data, length);
            case ZIP_SOURCE_TELL_WRITE:
                return static_cast<zip_int64_t>(output.write_offset);
            case ZIP_SOURCE_COMMIT_WRITE:
                return commit_write(output);
            case ZIP_SOURCE_ROLLBACK_WRITE:
                output.file->discard();
                return 0;
            case ZIP_SOURCE_REMOVE:
                // Only asked for when every entry is deleted, which a save never does.
                zip_error_set(&output.error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&output.error, data, length);
            case ZIP_SOURCE_FREE:
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                // libzip decides from this bitmap whether it can write to the source, so a command
                // handled above must be listed here too.
                return zip_source_make_command_bitmap(
                    ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                    ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE,
                    ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                    ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                    ZIP_SOURCE_SUPPORTS, -1);
            default:
                zip_error_set(&output.error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    } catch (...) {
        // The code is the same whatever was thrown; the real reason travels in output.failure.
        return fail_with(output, ZIP_ER_WRITE);
    }
}

}  // namespace

zip_source_t* make_archive_output_source(ArchiveOutput& output) {
    zip_error_init(&output.error);
    zip_source_t* source = zip_source_function_create(callback, &output, &output.error);
    if (source == nullptr) {
        throw ZipFailure(ZipFault::output_out_of_memory);
    }
    return source;
}

}  // namespace dedupe
