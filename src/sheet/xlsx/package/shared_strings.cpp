#include "sheet/xlsx/package/shared_strings.hpp"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "platform/huge_pages.hpp"
#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/xml/rich_text.hpp"
#include "sheet/xlsx/xml/xml_parser.hpp"

namespace dedupe::xlsx {

namespace {

constexpr std::size_t MAX_RESERVED_STRINGS = 4'000'000;

struct SharedStringsReader {
    SharedTextBlocks blocks;
    std::vector<SharedText> strings;
    RichTextState text;
    int depth = 0;
};

void sst_start(SharedStringsReader& reader, const char* name, const char** attributes) {
    ++reader.depth;
    const XmlName element = split_name(name);
    if (reader.depth == 1 && element.local == "sst") {
        // uniqueCount is only a hint: never trusted to size or validate the table.
        const char* unique = find_attribute(attributes, "uniqueCount");
        if (unique != nullptr) {
            std::size_t count = 0;
            const std::string_view text(unique);
            std::from_chars(text.data(), text.data() + text.size(), count);
            reader.strings.reserve(std::min(count, MAX_RESERVED_STRINGS));
            advise_huge_pages(reader.strings.data(),
                              reader.strings.capacity() * sizeof(SharedText));
        }
        return;
    }
    if (reader.depth == 2 && element.local == "si" && is_spreadsheet_namespace(element.uri)) {
        begin_rich_text(reader.text, reader.depth);
        return;
    }
    rich_text_start(reader.text, element, reader.depth);
}

void sst_end(SharedStringsReader& reader, const char* name) {
    const XmlName element = split_name(name);
    if (reader.depth == 2 && reader.text.item_depth == 2) {
        const std::size_t index = reader.strings.size();
        if (index >= SharedText::NO_TABLE_INDEX) {
            throw std::runtime_error("The workbook has more shared strings than it can hold.");
        }
        // The text is copied out, so the buffer serves the next entry.
        reader.strings.push_back(
            reader.blocks.make(finish_rich_text(reader.text), static_cast<std::uint32_t>(index)));
        reader.text.text.clear();
    } else {
        rich_text_end(reader.text, element, reader.depth);
    }
    --reader.depth;
}

void sst_text(SharedStringsReader& reader, std::string_view characters) {
    rich_text_characters(reader.text, characters);
}

SharedStrings finish(SharedStringsReader& reader) {
    reader.strings.shrink_to_fit();
    return {std::make_shared<const std::vector<SharedText>>(std::move(reader.strings))};
}

void prepare(XmlRun& run, SharedStringsReader& reader) {
    run.context = &reader;
    set_element_handlers<SharedStringsReader, sst_start, sst_end>(run.parser);
    set_text_handler<SharedStringsReader, sst_text>(run.parser);
}

}  // namespace

SharedStrings load_shared_strings(const Package& package, std::string_view part_name) {
    SharedStringsReader reader;
    XmlRun run;
    XmlParser parser = make_xml_parser(run);
    prepare(run, reader);
    parse_zip_entry(package.zip.get(), require_part(package, part_name), MAX_SHARED_STRINGS_BYTES,
                    run);
    return finish(reader);
}

SharedStrings parse_shared_strings(std::string_view xml) {
    SharedStringsReader reader;
    XmlRun run;
    run.part_name = "sharedStrings.xml";
    XmlParser parser = make_xml_parser(run);
    prepare(run, reader);
    feed_xml(run, xml.data(), xml.size(), true);
    return finish(reader);
}

const SharedText& shared_text(const SharedStrings& strings, std::size_t index) {
    return (*strings.table)[index];
}

// A text of the table carries its index, and the entry there is that very text; no other text
// is, whatever its content: O(1) and no memory, where a map from texts to indices would cost a
// hash per written cell and tens of bytes per entry.
std::optional<std::uint32_t> index_of_shared_text(const SharedStrings& strings,
                                                  const SharedText& text) {
    const std::uint32_t index = text.table_index();
    if (!strings.table || index >= strings.table->size() ||
        !(*strings.table)[index].same_as(text)) {
        return std::nullopt;
    }
    return index;
}

}  // namespace dedupe::xlsx
