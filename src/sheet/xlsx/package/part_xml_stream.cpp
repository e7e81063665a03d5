#include "sheet/xlsx/package/part_xml_stream.hpp"

#include <cstring>
#include <string>

namespace dedupe::xlsx {

void parse_zip_entry(zip_t* archive, zip_uint64_t index, std::uint64_t max_bytes, XmlRun& run) {
    const auto stream = open_zip_entry_stream(archive, index, max_bytes);
    run.part_name = stream->entry.name;
    // XML_Parse reads straight from this buffer; XML_GetBuffer would reallocate its own one
    // (and with it fault in fresh pages) on most pieces.
    std::string buffer(entry_read_size(*stream), '\0');
    for (;;) {
        const std::size_t count = read_zip_entry_stream(*stream, buffer.data(), buffer.size());
        feed_xml(run, buffer.data(), count, count == 0);
        if (count == 0) {
            break;
        }
    }
}

void tokenize_zip_entry(zip_t* archive, zip_uint64_t index, std::uint64_t max_bytes,
                        XmlTokenizer& tokenizer) {
    const auto stream = open_zip_entry_stream(archive, index, max_bytes);
    tokenizer.part_name = stream->entry.name;
    const std::size_t read_bytes = entry_read_size(*stream);
    // The window's bytes are [0, filled) of buffer, which only grows: resizing a string to
    // read into it would zero its bytes first, on every read.
    std::string buffer(2 * read_bytes, '\0');
    std::size_t filled = 0;
    std::size_t window_start = 0;
    for (;;) {
        const std::size_t consumed = tokenizer.position - window_start;
        std::memmove(buffer.data(), buffer.data() + consumed, filled - consumed);
        filled -= consumed;
        window_start = tokenizer.position;
        if (buffer.size() < filled + read_bytes) {
            buffer.resize(2 * (filled + read_bytes));  // a token longer than a read
        }
        const std::size_t count =
            read_zip_entry_stream(*stream, buffer.data() + filled, read_bytes);
        filled += count;
        tokenize_xml(tokenizer, std::string_view(buffer.data(), filled), window_start, count == 0);
        if (count == 0) {
            return;
        }
    }
}

}  // namespace dedupe::xlsx
