/*
 * Feeds libzip an entry that is deflated already, so that its bytes are copied into the archive
 * without being compressed again. make_deflated_entry_source allocates a DeflatedEntry as the
 * reading position, and libzip passes it back to callback with each command. stat announces the
 * method, sizes and CRC, and read walks the chunks in order. The DeflatedEntry belongs to the
 * source, while the DeflatedText is only pointed to and must outlive it.
 */
#include "zip/deflated_entry_source.hpp"

#include <algorithm>
#include <memory>

namespace dedupe {

namespace {

struct DeflatedEntry {
    const DeflatedText* text = nullptr;
    std::size_t chunk = 0;   // where the next read starts
    std::size_t offset = 0;  // in that chunk
    zip_error_t error{};
};

zip_int64_t read(DeflatedEntry& entry, void* data, zip_uint64_t length) {
    const std::vector<std::string>& chunks = entry.text->chunks;
    auto* out = static_cast<char*>(data);
    std::size_t count = 0;
    // One read may span chunks. With chunks of 3 and 5 bytes and length 6, the first pass takes 3
    // and moves on, the second takes 3 and leaves offset at 3; the next read returns the last 2,
    // and the one after it 0, the end. An empty chunk gives a part of 0 and is stepped over.
    while (count < length && entry.chunk < chunks.size()) {
        const std::string& chunk = chunks[entry.chunk];
        const std::size_t part = std::min<std::size_t>(chunk.size() - entry.offset,
                                                       static_cast<std::size_t>(length) - count);
        std::copy_n(chunk.data() + entry.offset, part, out + count);
        count += part;
        entry.offset += part;
        if (entry.offset == chunk.size()) {
            ++entry.chunk;
            entry.offset = 0;
        }
    }
    return static_cast<zip_int64_t>(count);
}

zip_int64_t stat(DeflatedEntry& entry, void* data, zip_uint64_t length) {
    zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &entry.error);
    if (stat == nullptr) {
        return -1;
    }
    zip_stat_init(stat);
    stat->size = entry.text->size;
    stat->comp_size = entry.text->compressed_size;
    // A method other than store tells libzip that the bytes it reads are compressed already. It
    // never sees the plain text, so size and crc have to come from here.
    stat->comp_method = ZIP_CM_DEFLATE;
    stat->crc = entry.text->crc;
    stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
    return sizeof(zip_stat_t);
}

zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* entry = static_cast<DeflatedEntry*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            // Back to the first chunk, so a source opened again is read from its start.
            entry->chunk = 0;
            entry->offset = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return read(*entry, data, length);
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT:
            return stat(*entry, data, length);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&entry->error, data, length);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&entry->error);
            delete entry;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&entry->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

}  // namespace

zip_source_t* make_deflated_entry_source(zip_t* archive, const DeflatedText& text) {
    // Owned here until libzip has a source: if none is made, no ZIP_SOURCE_FREE will follow, and
    // the early return deletes the entry. The null then makes ArchiveWriter::replace_with throw.
    auto entry = std::make_unique<DeflatedEntry>();
    entry->text = &text;
    zip_error_init(&entry->error);
    zip_source_t* source = zip_source_function(archive, callback, entry.get());
    if (source == nullptr) {
        return nullptr;
    }
    // From here on the source's ZIP_SOURCE_FREE deletes it.
    static_cast<void>(entry.release());
    return source;
}

}  // namespace dedupe
