#include "sheet/xlsx/package/shared_strings.hpp"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "platform/huge_pages.hpp"
#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/package/part_xml_stream.hpp"
#include "sheet/xlsx/package/rich_text.hpp"
#include "sheet/xlsx/package/xlsx_namespaces.hpp"
#include "xml/plain_text.hpp"
#include "xml/xml_encoding.hpp"
#include "xml/xml_parser.hpp"
#include "xml/xml_tokenizer.hpp"
#include "zip/zip_reader.hpp"

namespace dedupe::xlsx {

namespace {

constexpr std::size_t MAX_RESERVED_STRINGS = 4'000'000;

struct SharedStringsReader {
    SharedTextBlocks blocks;
    std::vector<SharedText> strings;
    RichTextState text;
    // The depth of the parse that feeds the reader, the tokenizer's or expat's.
    const int* depth = nullptr;
};

void sst_start(SharedStringsReader& reader, const XmlName& element, const char** attributes) {
    const int depth = *reader.depth;
    if (depth == 1 && element.local == "sst") {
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
    if (depth == 2 && element.local == "si" && is_spreadsheet_namespace(element.uri)) {
        begin_rich_text(reader.text, depth);
        return;
    }
    rich_text_start(reader.text, element, depth);
}

// The item just read becomes the table's next text.
void add_item(SharedStringsReader& reader) {
    const std::size_t index = reader.strings.size();
    if (index >= SharedText::NO_TABLE_INDEX) {
        throw std::runtime_error("The workbook has more shared strings than it can hold.");
    }
    // The text is copied out, so the buffer serves the next entry.
    reader.strings.push_back(
        reader.blocks.make(finish_rich_text(reader.text), static_cast<std::uint32_t>(index)));
    reader.text.text.clear();
}

void sst_end(SharedStringsReader& reader, const XmlName& element) {
    const int depth = *reader.depth;
    if (depth == 2 && reader.text.item_depth == 2) {
        add_item(reader);
    } else {
        rich_text_end(reader.text, element, depth);
    }
}

void sst_text(SharedStringsReader& reader, std::string_view characters) {
    rich_text_characters(reader.text, characters);
}

// An item written the plain way, <si><t>text</t></si> (the t perhaps with
// xml:space="preserve"), as most tables hold nothing else: read in one step with the effects its
// tags and text have (see sst_start, sst_text and sst_end). Returns where it ends, or npos.
std::size_t take_plain_item(SharedStringsReader& reader, std::string_view window, std::size_t at) {
    constexpr std::string_view OPEN = "<si><t";
    constexpr std::string_view PRESERVE = " xml:space=\"preserve\"";
    constexpr std::string_view CLOSE = "</t></si>";
    const char* const begin = window.data();
    const char* const end = begin + window.size();
    const auto from = [end](const char* p) {
        return std::string_view(p, static_cast<std::size_t>(end - p));
    };
    const char* p = begin + at;
    if (*reader.depth != 1 || !from(p).starts_with(OPEN)) {
        return std::string_view::npos;
    }
    p += OPEN.size();
    if (from(p).starts_with(PRESERVE)) {
        p += PRESERVE.size();
    }
    if (p == end || *p != '>') {
        return std::string_view::npos;
    }
    const char* const text = ++p;
    p = plain_text_end(p, end);
    if (!from(p).starts_with(CLOSE)) {
        return std::string_view::npos;
    }
    begin_rich_text(reader.text, 2);
    reader.text.in_text = true;
    rich_text_characters(reader.text, {text, static_cast<std::size_t>(p - text)});
    add_item(reader);
    return static_cast<std::size_t>(p + CLOSE.size() - begin);
}

SharedStrings finish(SharedStringsReader& reader) {
    reader.strings.shrink_to_fit();
    return {std::make_shared<const std::vector<SharedText>>(std::move(reader.strings))};
}

// --- read by the tokenizer of UTF-8, the usual way ---

SharedStringsReader& from(void* context) {
    return *static_cast<SharedStringsReader*>(context);
}

XmlTokenizer new_tokenizer(SharedStringsReader& reader) {
    XmlTokenizer tokenizer;
    tokenizer.handlers.context = &reader;
    tokenizer.handlers.start = [](void* context, const XmlName& name, const char** attributes,
                                  std::size_t,
                                  std::size_t) { sst_start(from(context), name, attributes); };
    tokenizer.handlers.end = [](void* context, const XmlName& name, std::size_t, std::size_t) {
        sst_end(from(context), name);
    };
    tokenizer.handlers.text = [](void* context, std::string_view text) {
        sst_text(from(context), text);
    };
    tokenizer.handlers.element = [](void* context, std::string_view window, std::size_t at) {
        return take_plain_item(from(context), window, at);
    };
    tokenizer.handlers.element_namespace = is_spreadsheet_namespace;
    return tokenizer;
}

// --- read by expat, for a table in another encoding than UTF-8 ---

void expat_start(SharedStringsReader& reader, const char* name, const char** attributes) {
    sst_start(reader, split_name(name), attributes);
}

void expat_end(SharedStringsReader& reader, const char* name) {
    sst_end(reader, split_name(name));
}

void prepare(XmlRun& run, SharedStringsReader& reader) {
    run.context = &reader;
    reader.depth = &run.depth;
    set_element_handlers<SharedStringsReader, expat_start, expat_end>(run.parser);
    set_text_handler<SharedStringsReader, sst_text>(run.parser);
}

// The table read by the tokenizer, or, when its encoding is another than UTF-8, by expat, which
// reads them all; read_with_* read the whole part into the reader given.
template <typename WithTokenizer, typename WithExpat>
SharedStrings read_table(WithTokenizer read_with_tokenizer, WithExpat read_with_expat) {
    try {
        SharedStringsReader reader;
        XmlTokenizer tokenizer = new_tokenizer(reader);
        reader.depth = &tokenizer.depth;
        read_with_tokenizer(tokenizer);
        return finish(reader);
    } catch (const UnsupportedEncoding&) {
        SharedStringsReader reader;
        XmlRun run;
        XmlParser parser = make_xml_parser(run);
        prepare(run, reader);
        read_with_expat(run);
        return finish(reader);
    }
}

}  // namespace

SharedStrings load_shared_strings(const Package& package, std::string_view part_name) {
    zip_t* const archive = package.zip.get();
    const zip_uint64_t entry = require_part(package, part_name);
    return read_table(
        [&](XmlTokenizer& tokenizer) {
            tokenize_zip_entry(archive, entry, MAX_SHARED_STRINGS_BYTES, tokenizer);
        },
        [&](XmlRun& run) { parse_zip_entry(archive, entry, MAX_SHARED_STRINGS_BYTES, run); });
}

SharedStrings parse_shared_strings(std::string_view xml) {
    const std::string part_name = "sharedStrings.xml";
    return read_table(
        [&](XmlTokenizer& tokenizer) {
            tokenizer.part_name = part_name;
            tokenize_xml(tokenizer, xml, 0, true);
        },
        [&](XmlRun& run) {
            run.part_name = part_name;
            feed_xml(run, xml.data(), xml.size(), true);
        });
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
