#include "support/package_consistency.hpp"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/package/escaped_text.hpp"
#include "sheet/xlsx/package/package.hpp"
#include "sheet/xlsx/package/package_parts.hpp"
#include "sheet/xlsx/package/rich_text.hpp"
#include "sheet/xlsx/package/xlsx_namespaces.hpp"
#include "sheet/xlsx/sheet/cell_reference.hpp"
#include "xml/xml_parser.hpp"

namespace dedupe::test {

namespace {

namespace fs = std::filesystem;
using xlsx::CellPosition;

constexpr std::string_view CONTENT_TYPES_PART = "[Content_Types].xml";
constexpr std::string_view PACKAGE_RELATIONSHIPS_PART = "_rels/.rels";
// Nothing a test saves comes near this; a larger entry is reported instead of inflated.
constexpr std::size_t MAX_PART_BYTES = std::size_t{1} << 30;
// Past this many lines of one check in one part the rest are only counted, so that a badly
// broken save still gives a readable failure.
constexpr std::size_t MAX_LINES_PER_CHECK = 10;

enum class Check {
    package,
    xml,
    rows,
    cells,
    dimension,
    shared_formula,
    calc_chain,
    style,
    shared_string,
    content_type,
    relationship,
    table_header,
    annotation,
};

std::string_view check_summary(Check check) {
    switch (check) {
        case Check::package:
            return "package faults";
        case Check::xml:
            return "parse failures";
        case Check::rows:
            return "rows out of order";
        case Check::cells:
            return "cells out of order or outside their row";
        case Check::dimension:
            return "cells outside the dimension";
        case Check::shared_formula:
            return "shared formulas without a master covering them";
        case Check::calc_chain:
            return "calcChain entries naming no formula cell";
        case Check::style:
            return "style indices past cellXfs";
        case Check::shared_string:
            return "shared-string indices past the shared strings";
        case Check::content_type:
            return "content-type faults";
        case Check::relationship:
            return "relationships to missing parts";
        case Check::table_header:
            return "table header cells unlike their column names";
        case Check::annotation:
            return "notes, note shapes and links anchored to no cell or naming no relationship";
    }
    return "faults";
}

struct Fault {
    std::string part;
    Check check;
    std::string text;
    // What stays the same while a rewrite changes the detail: a cell outside the dimension is
    // the same fault whatever the dimension says now.
    std::string identity;
};

// The fault lines, at most MAX_LINES_PER_CHECK of one check in one part, then their count.
std::vector<std::string> fault_lines_of(const std::vector<Fault>& faults) {
    std::vector<std::string> lines;
    std::map<std::pair<std::string, Check>, std::size_t> counts;
    for (const Fault& fault : faults) {
        if (++counts[{fault.part, fault.check}] <= MAX_LINES_PER_CHECK) {
            lines.push_back(fault.part + ": " + fault.text);
        }
    }
    for (const auto& [key, count] : counts) {
        if (count > MAX_LINES_PER_CHECK) {
            lines.push_back(key.first + ": " + std::to_string(count - MAX_LINES_PER_CHECK) +
                            " more " + std::string(check_summary(key.second)) + " not listed");
        }
    }
    return lines;
}

struct ZipDiscard {
    void operator()(zip_t* archive) const noexcept { zip_discard(archive); }
};
struct ZipFileClose {
    void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};

struct Package {
    std::string bytes;  // the file, which the zip reads from
    std::unique_ptr<zip_t, ZipDiscard> zip;
    std::map<std::string, zip_uint64_t> entries;  // normalised part name -> entry index
    // Every relationships part that parsed, by normalised name.
    std::map<std::string, xlsx::Relationships> relationships;
    std::vector<Fault> faults;
};

// ---------------------------------------------------------------------------------------------
// Small parsing helpers

struct CellRange {
    CellPosition first;
    CellPosition last;
    std::string text;  // as written, for messages
};

std::optional<CellRange> parse_range(std::string_view text) {
    CellRange range;
    if (!xlsx::parse_range_reference(text, range.first, range.last)) {
        return std::nullopt;
    }
    if (range.first.row > range.last.row) {
        std::swap(range.first.row, range.last.row);
    }
    if (range.first.column > range.last.column) {
        std::swap(range.first.column, range.last.column);
    }
    range.text = text;
    return range;
}

bool contains(const CellRange& range, const CellPosition& cell) {
    return cell.row >= range.first.row && cell.row <= range.last.row &&
           cell.column >= range.first.column && cell.column <= range.last.column;
}

// A whole decimal number, 0 included (style and shared-string indices start at 0).
std::optional<std::uint32_t> parse_number(std::string_view text) {
    std::uint32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string in_quotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string reference(const CellPosition& cell) {
    return xlsx::cell_reference(cell.row, cell.column);
}

using CellKey = std::pair<std::uint32_t, std::uint32_t>;  // row, column

CellKey key_of(const CellPosition& cell) {
    return {cell.row, cell.column};
}

// ---------------------------------------------------------------------------------------------
// The zip package

std::string utf8_path(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool has_part(const Package& package, std::string_view part) {
    return package.entries.contains(xlsx::normalize_part_name(part));
}

// The entry name as stored in the zip, which is what a reader of the message can find.
std::string stored_name(const Package& package, std::string_view part) {
    const auto found = package.entries.find(xlsx::normalize_part_name(part));
    if (found == package.entries.end()) {
        return std::string(part);
    }
    const char* name = zip_get_name(package.zip.get(), found->second, 0);
    return name != nullptr ? name : std::string(part);
}

// A fault of part; subject, when given, is what identifies it across a rewrite.
void report(Package& package, std::string_view part, Check check, const std::string& text,
            const std::string& subject = {}) {
    std::string name = stored_name(package, part);
    std::string identity = name + ": " + (subject.empty() ? text : subject);
    package.faults.push_back({std::move(name), check, text, std::move(identity)});
}

// Opens the zip over package.bytes, read-only; false (with the fault) when it is none.
bool open_zip(Package& package, const std::string& file_name) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(package.bytes.data(), package.bytes.size(), 0, &error);
    if (source != nullptr) {
        package.zip.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
        if (!package.zip) {
            zip_source_free(source);
        }
    }
    if (!package.zip) {
        report(package, file_name, Check::package,
               "not a readable zip package (" + std::string(zip_error_strerror(&error)) + ")");
        zip_error_fini(&error);
        return false;
    }
    zip_error_fini(&error);
    const zip_int64_t count = zip_get_num_entries(package.zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(package.zip.get(), index, 0);
        const std::string_view text = name != nullptr ? name : "";
        if (text.empty() || text.back() == '/' || text.back() == '\\') {
            continue;  // folder entries are no parts
        }
        package.entries.emplace(xlsx::normalize_part_name(text), index);
    }
    return true;
}

// The inflated part; nullopt when it is absent or cannot be read (the latter reported).
std::optional<std::string> read_part(Package& package, std::string_view part) {
    const auto found = package.entries.find(xlsx::normalize_part_name(part));
    if (found == package.entries.end()) {
        return std::nullopt;
    }
    const std::unique_ptr<zip_file_t, ZipFileClose> file(
        zip_fopen_index(package.zip.get(), found->second, 0));
    if (!file) {
        report(
            package, part, Check::package,
            "cannot be opened in the zip (" + std::string(zip_strerror(package.zip.get())) + ")");
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    // Reading on to the end is what makes libzip compare the CRC.
    for (;;) {
        const zip_int64_t read = zip_fread(file.get(), buffer, sizeof buffer);
        if (read < 0) {
            report(
                package, part, Check::package,
                "cannot be read from the zip (" + std::string(zip_file_strerror(file.get())) + ")");
            return std::nullopt;
        }
        if (read == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(read));
        if (bytes.size() > MAX_PART_BYTES) {
            report(package, part, Check::package, "inflates to more than the checker reads");
            return std::nullopt;
        }
    }
}

template <typename Reader>
void ignore_text(Reader&, std::string_view) {}

// expat's own words for malformed XML; the refusal's message for anything else.
std::string parse_failure(const XmlRun& run, const std::exception& error) {
    const XML_Error code = XML_GetErrorCode(run.parser);
    if (run.failure || code == XML_ERROR_NONE) {
        return error.what();
    }
    return "not well-formed XML (" + std::string(XML_ErrorString(code)) + " at line " +
           std::to_string(XML_GetCurrentLineNumber(run.parser)) + ", column " +
           std::to_string(XML_GetCurrentColumnNumber(run.parser)) + ")";
}

// Parses a whole part with the handlers over reader; false when the part is absent, unreadable
// or malformed (the last two reported).
template <typename Reader, void (*Start)(Reader&, const char*, const char**),
          void (*End)(Reader&, const char*),
          void (*Text)(Reader&, std::string_view) = ignore_text<Reader>>
bool parse_part(Package& package, std::string_view part, Reader& reader) {
    const auto xml = read_part(package, part);
    if (!xml) {
        return false;
    }
    XmlRun run;
    run.context = &reader;
    run.part_name = stored_name(package, part);
    const XmlParser parser = make_xml_parser(run);
    set_element_handlers<Reader, Start, End>(run.parser);
    set_text_handler<Reader, Text>(run.parser);
    try {
        feed_xml(run, xml->data(), xml->size(), true);
    } catch (const std::exception& error) {
        report(package, part, Check::xml, "cannot be parsed: " + parse_failure(run, error));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Content types and relationships

void check_content_types(Package& package) {
    const auto xml = read_part(package, CONTENT_TYPES_PART);
    if (!xml) {
        if (!has_part(package, CONTENT_TYPES_PART)) {
            report(package, CONTENT_TYPES_PART, Check::content_type, "missing from the package");
        }
        return;
    }
    xlsx::ContentTypes types;
    try {
        types = xlsx::parse_content_types(*xml, stored_name(package, CONTENT_TYPES_PART));
    } catch (const std::exception& error) {
        report(package, CONTENT_TYPES_PART, Check::xml,
               std::string("cannot be parsed: ") + error.what());
        return;
    }
    for (const xlsx::ContentTypeOverride& entry : types.overrides) {
        if (!has_part(package, entry.part_name)) {
            report(package, CONTENT_TYPES_PART, Check::content_type,
                   "Override names the missing part /" + entry.part_name);
        }
    }
    for (const auto& [part, index] : package.entries) {
        if (part != xlsx::normalize_part_name(CONTENT_TYPES_PART) &&
            xlsx::content_type_of(types, part).empty()) {
            report(package, part, Check::content_type,
                   "has no content type (no Override, and no Default for its extension)");
        }
    }
}

// "xl/_rels/workbook.xml.rels" -> "xl/"; nullopt for a part that is no relationships part.
std::optional<std::string> source_folder_of(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::size_t rels = name.rfind("_rels/");
    if (!name.ends_with(".rels") || rels == std::string::npos ||
        (rels != 0 && name[rels - 1] != '/') || name.find('/', rels + 6) != std::string::npos) {
        return std::nullopt;
    }
    return name.substr(0, rels);
}

void check_relationships(Package& package) {
    std::vector<std::string> rels_parts;
    for (const auto& [part, index] : package.entries) {
        if (source_folder_of(part)) {
            rels_parts.push_back(part);
        }
    }
    for (const std::string& part : rels_parts) {
        const std::string name = stored_name(package, part);
        const auto xml = read_part(package, part);
        if (!xml) {
            continue;
        }
        try {
            package.relationships.emplace(part, xlsx::parse_relationships(*xml, name));
        } catch (const std::exception& error) {
            report(package, part, Check::xml, std::string("cannot be parsed: ") + error.what());
            continue;
        }
        const std::string folder = *source_folder_of(name);
        for (const xlsx::Relationship& relationship : package.relationships.at(part).items) {
            const std::string target = xlsx::resolve_target(folder, relationship.target);
            if (!relationship.external && !has_part(package, target)) {
                report(package, part, Check::relationship,
                       "relationship " + relationship.id + " (" +
                           std::string(xlsx::relationship_kind(relationship.type)) +
                           ") targets the missing part " + target);
            }
        }
    }
}

// The parsed relationships of a part ("" for the package's own); empty when it has none.
const xlsx::Relationships& relationships_of(const Package& package, std::string_view part) {
    static const xlsx::Relationships none;
    const std::string rels =
        part.empty() ? std::string(PACKAGE_RELATIONSHIPS_PART) : xlsx::relationships_part_for(part);
    const auto found = package.relationships.find(xlsx::normalize_part_name(rels));
    return found != package.relationships.end() ? found->second : none;
}

// Resolved targets of a part's internal relationships of one kind.
std::vector<std::string> targets_of_kind(const Package& package, std::string_view part,
                                         std::string_view kind) {
    std::vector<std::string> targets;
    for (const xlsx::Relationship& relationship : relationships_of(package, part).items) {
        if (!relationship.external && xlsx::relationship_kind(relationship.type) == kind) {
            targets.push_back(xlsx::resolve_target(xlsx::part_folder(part), relationship.target));
        }
    }
    return targets;
}

std::optional<std::string> target_of_kind(const Package& package, std::string_view part,
                                          std::string_view kind) {
    auto targets = targets_of_kind(package, part, kind);
    if (targets.empty()) {
        return std::nullopt;
    }
    return std::move(targets.front());
}

std::optional<std::string> target_by_id(const Package& package, std::string_view part,
                                        std::string_view id, std::string& kind) {
    for (const xlsx::Relationship& relationship : relationships_of(package, part).items) {
        if (!relationship.external && relationship.id == id) {
            kind = xlsx::relationship_kind(relationship.type);
            return xlsx::resolve_target(xlsx::part_folder(part), relationship.target);
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Workbook, styles, shared strings

struct SheetListing {
    std::string name;
    std::string sheet_id;
    std::string relationship_id;
};

struct WorkbookReader {
    std::vector<SheetListing> sheets;
    int depth = 0;
};

void workbook_start(WorkbookReader& reader, const char* name, const char** attributes) {
    ++reader.depth;
    if (reader.depth != 3 || !xlsx::is_spreadsheet_element(name, "sheet")) {
        return;
    }
    const char* sheet_name = find_attribute(attributes, "name");
    const char* sheet_id = find_attribute(attributes, "sheetId");
    const char* id = xlsx::find_relationship_attribute(attributes, "id");
    reader.sheets.push_back({sheet_name != nullptr ? sheet_name : "",
                             sheet_id != nullptr ? sheet_id : "", id != nullptr ? id : ""});
}

void workbook_end(WorkbookReader& reader, const char*) {
    --reader.depth;
}

struct StylesReader {
    std::size_t cell_formats = 0;
    bool in_cell_formats = false;
    int depth = 0;
};

void styles_start(StylesReader& reader, const char* name, const char**) {
    ++reader.depth;
    if (reader.depth == 2 && xlsx::is_spreadsheet_element(name, "cellXfs")) {
        reader.in_cell_formats = true;
    } else if (reader.depth == 3 && reader.in_cell_formats &&
               xlsx::is_spreadsheet_element(name, "xf")) {
        ++reader.cell_formats;
    }
}

void styles_end(StylesReader& reader, const char*) {
    if (reader.depth == 2) {
        reader.in_cell_formats = false;
    }
    --reader.depth;
}

struct SharedStringsReader {
    std::vector<std::string> strings;
    xlsx::RichTextState text;
    int depth = 0;
};

void shared_strings_start(SharedStringsReader& reader, const char* name, const char**) {
    ++reader.depth;
    const XmlName element = split_name(name);
    if (reader.depth == 2 && xlsx::is_spreadsheet_element(name, "si")) {
        xlsx::begin_rich_text(reader.text, reader.depth);
    } else {
        xlsx::rich_text_start(reader.text, element, reader.depth);
    }
}

void shared_strings_end(SharedStringsReader& reader, const char* name) {
    if (reader.depth == 2 && reader.text.item_depth == 2) {
        reader.strings.push_back(std::move(xlsx::finish_rich_text(reader.text)));
        reader.text.text.clear();
    } else {
        xlsx::rich_text_end(reader.text, split_name(name), reader.depth);
    }
    --reader.depth;
}

void shared_strings_text(SharedStringsReader& reader, std::string_view characters) {
    xlsx::rich_text_characters(reader.text, characters);
}

// What cells are checked against; an unset table is one that could not be read, whose
// indices are therefore not judged.
struct SheetLimits {
    std::optional<std::size_t> cell_formats;
    bool has_styles = false;
    std::optional<std::vector<std::string>> shared_strings;
    bool has_shared_strings = false;
};

// Formats in cellXfs; without a styles part only the default format exists.
std::optional<std::size_t> cell_format_count(Package& package,
                                             const std::optional<std::string>& styles) {
    if (!styles || !has_part(package, *styles)) {
        return 1;
    }
    StylesReader reader;
    if (!parse_part<StylesReader, styles_start, styles_end>(package, *styles, reader)) {
        return std::nullopt;
    }
    return reader.cell_formats;
}

std::optional<std::vector<std::string>> shared_string_table(
    Package& package, const std::optional<std::string>& shared_strings) {
    if (!shared_strings || !has_part(package, *shared_strings)) {
        return std::vector<std::string>{};
    }
    SharedStringsReader reader;
    if (!parse_part<SharedStringsReader, shared_strings_start, shared_strings_end,
                    shared_strings_text>(package, *shared_strings, reader)) {
        return std::nullopt;
    }
    return std::move(reader.strings);
}

SheetLimits read_limits(Package& package, const std::optional<std::string>& styles,
                        const std::optional<std::string>& shared_strings) {
    SheetLimits limits;
    limits.has_styles = styles && has_part(package, *styles);
    limits.cell_formats = cell_format_count(package, styles);
    limits.has_shared_strings = shared_strings && has_part(package, *shared_strings);
    limits.shared_strings = shared_string_table(package, shared_strings);
    return limits;
}

// ---------------------------------------------------------------------------------------------
// Tables

struct TableHeader {
    std::string part;
    CellPosition first;  // the header row's first cell
    std::vector<std::string> names;
};

struct TableReader {
    Package* package = nullptr;
    std::string part;
    std::optional<CellRange> range;
    bool has_header = true;
    std::vector<std::string> names;
    int depth = 0;
};

void table_start(TableReader& reader, const char* name, const char** attributes) {
    ++reader.depth;
    if (reader.depth == 1 && xlsx::is_spreadsheet_element(name, "table")) {
        const char* ref = find_attribute(attributes, "ref");
        const char* header_rows = find_attribute(attributes, "headerRowCount");
        reader.has_header = header_rows == nullptr || std::string_view(header_rows) != "0";
        reader.range = parse_range(ref != nullptr ? ref : "");
        if (!reader.range) {
            report(*reader.package, reader.part, Check::table_header,
                   "table ref " + in_quotes(ref != nullptr ? ref : "") + " is unreadable");
        }
    } else if (reader.depth == 3 && xlsx::is_spreadsheet_element(name, "tableColumn")) {
        const char* column = find_attribute(attributes, "name");
        std::string text = column != nullptr ? column : "";
        xlsx::decode_escapes(text);
        reader.names.push_back(std::move(text));
    }
}

void table_end(TableReader& reader, const char*) {
    --reader.depth;
}

// The header rows of the sheet's tables, found through its relationships.
std::vector<TableHeader> table_headers(Package& package, std::string_view sheet_part) {
    std::vector<TableHeader> headers;
    for (const std::string& part : targets_of_kind(package, sheet_part, "table")) {
        TableReader reader;
        reader.package = &package;
        reader.part = part;
        if (parse_part<TableReader, table_start, table_end>(package, part, reader) &&
            reader.range && reader.has_header) {
            headers.push_back({part, reader.range->first, std::move(reader.names)});
        }
    }
    return headers;
}

CellPosition header_cell(const TableHeader& header, std::size_t column) {
    return {header.first.row, header.first.column + static_cast<std::uint32_t>(column)};
}

// ---------------------------------------------------------------------------------------------
// Worksheets

// What the calculation chain and the table check need to know of a sheet.
struct SheetFacts {
    std::set<CellKey> formula_cells;
    std::vector<CellRange> formula_ranges;  // array and data-table formulas
    // Text of the wanted (table header) cells; "" for an absent cell, nullopt when it cannot be
    // told (a shared-string index already reported).
    std::map<CellKey, std::optional<std::string>> header_texts;
    // Every cell written, and what is anchored to cells: links (their r:id, "" without one) and
    // the legacy drawing's r:id.
    std::set<CellKey> cells;
    std::vector<std::pair<CellPosition, std::string>> links;
    std::optional<std::string> legacy_drawing;
};

bool is_formula_cell(const SheetFacts& facts, const CellPosition& cell) {
    return facts.formula_cells.contains(key_of(cell)) ||
           std::any_of(facts.formula_ranges.begin(), facts.formula_ranges.end(),
                       [&](const CellRange& range) { return contains(range, cell); });
}

struct CellState {
    CellPosition position;
    std::string type;
    bool in_value = false;
    std::string value;
    xlsx::RichTextState inline_text;
    std::string inline_string;
};

struct WorksheetReader {
    Package* package = nullptr;
    std::string part;
    const SheetLimits* limits = nullptr;
    SheetFacts* facts = nullptr;
    int depth = 0;
    std::optional<CellRange> dimension;
    bool in_sheet_data = false;
    std::uint32_t row = 0;
    std::uint32_t previous_column = 0;
    std::map<std::string, CellRange> shared_masters;  // by si
    CellState cell;
};

void fault(WorksheetReader& reader, Check check, const std::string& text,
           const std::string& subject = {}) {
    report(*reader.package, reader.part, check, text, subject);
}

void check_style(WorksheetReader& reader, const char** attributes, const std::string& what) {
    const char* style = find_attribute(attributes, "s");
    if (style == nullptr || !reader.limits->cell_formats) {
        return;
    }
    const std::size_t formats = *reader.limits->cell_formats;
    const auto index = parse_number(style);
    if (!index) {
        fault(reader, Check::style, what + " has the unreadable style index " + in_quotes(style));
    } else if (*index >= formats) {
        const std::string subject = what + " has style index " + style;
        fault(
            reader, Check::style,
            subject + ", but " +
                (reader.limits->has_styles ? "cellXfs holds " + std::to_string(formats) + " formats"
                                           : std::string("the workbook has no styles part")),
            subject);
    }
}

void read_dimension(WorksheetReader& reader, const char** attributes) {
    const char* ref = find_attribute(attributes, "ref");
    reader.dimension = parse_range(ref != nullptr ? ref : "");
    if (!reader.dimension) {
        fault(reader, Check::dimension,
              "dimension ref " + in_quotes(ref != nullptr ? ref : "") + " is unreadable");
    }
}

void start_row(WorksheetReader& reader, const char** attributes) {
    const std::uint32_t previous = reader.row;
    std::uint32_t number = previous + 1;
    if (const char* r = find_attribute(attributes, "r")) {
        if (!xlsx::parse_index(r, xlsx::MAX_ROWS, number)) {
            fault(reader, Check::rows, "row with the unreadable number r=" + in_quotes(r));
            number = previous + 1;
        } else if (number <= previous) {
            fault(reader, Check::rows,
                  "row " + std::to_string(number) + " comes after row " + std::to_string(previous) +
                      " (rows must strictly increase)");
        }
    }
    check_style(reader, attributes, "row " + std::to_string(number));
    reader.row = number;
    reader.previous_column = 0;
}

void start_cell(WorksheetReader& reader, const char** attributes) {
    reader.cell = CellState{};
    CellPosition& cell = reader.cell.position;
    cell = {reader.row, reader.previous_column + 1};
    const std::string row = std::to_string(reader.row);
    if (const char* r = find_attribute(attributes, "r")) {
        if (!xlsx::parse_cell_reference(r, cell)) {
            fault(reader, Check::cells, "cell with the unreadable reference r=" + in_quotes(r));
            cell = {reader.row, reader.previous_column + 1};
        } else if (cell.row != reader.row) {
            fault(reader, Check::cells,
                  "cell " + reference(cell) + " lies inside row " + row +
                      " (a cell must be inside its row)");
        }
    }
    if (cell.column <= reader.previous_column) {
        fault(reader, Check::cells,
              "cell " + reference(cell) + " comes after " +
                  xlsx::cell_reference(reader.row, reader.previous_column) + " in row " + row +
                  " (cells must strictly increase within their row)");
    }
    reader.previous_column = cell.column;
    reader.facts->cells.insert(key_of(cell));
    if (reader.dimension && !contains(*reader.dimension, cell)) {
        const std::string subject = "cell " + reference(cell) + " lies outside the dimension";
        fault(reader, Check::dimension, subject + " " + reader.dimension->text, subject);
    }
    check_style(reader, attributes, "cell " + reference(cell));
    const char* type = find_attribute(attributes, "t");
    reader.cell.type = type != nullptr ? type : "";
}

void start_formula(WorksheetReader& reader, const char** attributes) {
    const CellPosition& cell = reader.cell.position;
    reader.facts->formula_cells.insert(key_of(cell));
    const char* type_attribute = find_attribute(attributes, "t");
    const char* ref = find_attribute(attributes, "ref");
    const char* si_attribute = find_attribute(attributes, "si");
    const std::string_view type = type_attribute != nullptr ? type_attribute : "";
    const std::string si = si_attribute != nullptr ? si_attribute : "";
    if ((type == "array" || type == "dataTable") && ref != nullptr) {
        if (auto range = parse_range(ref)) {
            reader.facts->formula_ranges.push_back(std::move(*range));
        }
    }
    if (type != "shared") {
        return;
    }
    const std::string at = "shared formula si=" + si + " at " + reference(cell);
    if (ref != nullptr) {
        if (auto range = parse_range(ref)) {
            reader.shared_masters[si] = std::move(*range);
        } else {
            fault(reader, Check::shared_formula, at + " has the unreadable ref " + in_quotes(ref));
        }
        return;
    }
    const auto master = reader.shared_masters.find(si);
    if (master == reader.shared_masters.end()) {
        fault(reader, Check::shared_formula, at + " has no master earlier in the sheet");
    } else if (!contains(master->second, cell)) {
        const std::string subject = at + " lies outside its master's ref";
        fault(reader, Check::shared_formula, subject + " " + master->second.text, subject);
    }
}

// The cell's shared string, after checking its index; nullopt when there is none to show.
std::optional<std::string> shared_string_of(WorksheetReader& reader) {
    const CellState& cell = reader.cell;
    const auto& strings = reader.limits->shared_strings;
    if (cell.value.empty() || !strings) {
        return std::nullopt;
    }
    const std::string at = "cell " + reference(cell.position);
    const auto index = parse_number(cell.value);
    if (!index) {
        fault(reader, Check::shared_string,
              at + " has the unreadable shared-string index " + in_quotes(cell.value));
        return std::nullopt;
    }
    if (*index >= strings->size()) {
        const std::string subject = at + " has shared-string index " + cell.value;
        fault(reader, Check::shared_string,
              subject + ", but " +
                  (reader.limits->has_shared_strings
                       ? "the shared strings hold " + std::to_string(strings->size())
                       : std::string("the workbook has no shared strings part")),
              subject);
        return std::nullopt;
    }
    return (*strings)[*index];
}

void finish_cell(WorksheetReader& reader) {
    CellState& cell = reader.cell;
    std::optional<std::string> text;
    if (cell.type == "s") {
        text = shared_string_of(reader);
    } else if (cell.type == "inlineStr") {
        text = cell.inline_string;
    } else {
        text = cell.value;
        xlsx::decode_escapes(*text);
    }
    const auto wanted = reader.facts->header_texts.find(key_of(cell.position));
    if (wanted != reader.facts->header_texts.end()) {
        wanted->second = std::move(text);
    }
}

void note_link(WorksheetReader& reader, const char** attributes) {
    const char* ref = find_attribute(attributes, "ref");
    const auto range = parse_range(ref != nullptr ? ref : "");
    if (!range) {
        fault(reader, Check::annotation,
              "link with the unreadable ref=" + in_quotes(ref != nullptr ? ref : ""));
        return;
    }
    const char* id = xlsx::find_relationship_attribute(attributes, "id");
    reader.facts->links.emplace_back(range->first, id != nullptr ? id : "");
}

void worksheet_start(WorksheetReader& reader, const char* name, const char** attributes) {
    ++reader.depth;
    const XmlName element = split_name(name);
    if (reader.cell.inline_text.item_depth != 0) {
        xlsx::rich_text_start(reader.cell.inline_text, element, reader.depth);
        return;
    }
    if (!xlsx::is_spreadsheet_namespace(element.uri)) {
        return;
    }
    if (reader.depth == 2) {
        if (element.local == "dimension") {
            read_dimension(reader, attributes);
        } else if (element.local == "sheetData") {
            reader.in_sheet_data = true;
        } else if (element.local == "legacyDrawing") {
            const char* id = xlsx::find_relationship_attribute(attributes, "id");
            reader.facts->legacy_drawing = id != nullptr ? id : "";
        }
    } else if (!reader.in_sheet_data) {
        if (reader.depth == 3 && element.local == "hyperlink") {
            note_link(reader, attributes);
        }
        return;
    } else if (reader.depth == 3 && element.local == "row") {
        start_row(reader, attributes);
    } else if (reader.depth == 4 && element.local == "c") {
        start_cell(reader, attributes);
    } else if (reader.depth == 5 && element.local == "f") {
        start_formula(reader, attributes);
    } else if (reader.depth == 5 && element.local == "v") {
        reader.cell.in_value = true;
    } else if (reader.depth == 5 && element.local == "is") {
        xlsx::begin_rich_text(reader.cell.inline_text, reader.depth);
    }
}

void worksheet_end(WorksheetReader& reader, const char* name) {
    const XmlName element = split_name(name);
    xlsx::RichTextState& inline_text = reader.cell.inline_text;
    if (inline_text.item_depth != 0) {
        if (reader.depth == inline_text.item_depth) {
            reader.cell.inline_string = xlsx::finish_rich_text(inline_text);
        } else {
            xlsx::rich_text_end(inline_text, element, reader.depth);
        }
    } else if (reader.in_sheet_data && xlsx::is_spreadsheet_namespace(element.uri)) {
        if (reader.depth == 5 && element.local == "v") {
            reader.cell.in_value = false;
        } else if (reader.depth == 4 && element.local == "c") {
            finish_cell(reader);
        } else if (reader.depth == 2) {
            reader.in_sheet_data = false;
        }
    }
    --reader.depth;
}

void worksheet_text(WorksheetReader& reader, std::string_view text) {
    if (reader.cell.inline_text.item_depth != 0) {
        xlsx::rich_text_characters(reader.cell.inline_text, text);
    } else if (reader.cell.in_value) {
        reader.cell.value.append(text);
    }
}

void check_table_headers(Package& package, const std::vector<TableHeader>& headers,
                         const SheetFacts& facts) {
    for (const TableHeader& header : headers) {
        for (std::size_t i = 0; i < header.names.size(); ++i) {
            const CellPosition cell = header_cell(header, i);
            const std::optional<std::string>& text = facts.header_texts.at(key_of(cell));
            if (text && *text != header.names[i]) {
                report(package, header.part, Check::table_header,
                       "header cell " + reference(cell) + " holds " + in_quotes(*text) +
                           ", but its tableColumn is named " + in_quotes(header.names[i]));
            }
        }
    }
}

void check_annotations(Package& package, const std::string& sheet_part, const SheetFacts& facts);

// Checks one worksheet, its tables, notes and links; nullopt when the sheet could not be read.
std::optional<SheetFacts> check_worksheet(Package& package, const std::string& part,
                                          const SheetLimits& limits) {
    const std::vector<TableHeader> headers = table_headers(package, part);
    SheetFacts facts;
    for (const TableHeader& header : headers) {
        for (std::size_t i = 0; i < header.names.size(); ++i) {
            facts.header_texts.emplace(key_of(header_cell(header, i)), std::string());
        }
    }
    WorksheetReader reader;
    reader.package = &package;
    reader.part = part;
    reader.limits = &limits;
    reader.facts = &facts;
    if (!parse_part<WorksheetReader, worksheet_start, worksheet_end, worksheet_text>(package, part,
                                                                                     reader)) {
        return std::nullopt;
    }
    check_table_headers(package, headers, facts);
    check_annotations(package, part, facts);
    return facts;
}

// ---------------------------------------------------------------------------------------------
// Notes, threaded comments and links

// The cells an element called element (at any depth) is anchored to by its ref.
struct AnchorReader {
    std::string_view element;
    std::vector<std::pair<CellPosition, std::string>> anchors;  // and the ref as written
};

void anchor_start(AnchorReader& reader, const char* name, const char** attributes) {
    if (split_name(name).local != reader.element) {
        return;
    }
    const char* ref = find_attribute(attributes, "ref");
    const std::string text = ref != nullptr ? ref : "";
    const auto range = parse_range(text);
    reader.anchors.emplace_back(range ? range->first : CellPosition{}, text);
}

void anchor_end(AnchorReader&, const char*) {}

// The cells a legacy drawing's note shapes stand for (client data Row and Column, from 0).
struct NoteShapeReader {
    std::vector<CellPosition> shapes;
    bool in_note = false;
    std::string field;  // "Row" or "Column" while inside one
    std::string text;
    std::uint32_t row = 0;
    std::uint32_t column = 0;
};

constexpr std::string_view EXCEL_VML_NAMESPACE = "urn:schemas-microsoft-com:office:excel";

void shape_start(NoteShapeReader& reader, const char* name, const char** attributes) {
    const XmlName element = split_name(name);
    if (element.uri != EXCEL_VML_NAMESPACE) {
        return;
    }
    if (element.local == "ClientData") {
        const char* type = find_attribute(attributes, "ObjectType");
        reader.in_note = type != nullptr && std::string_view(type) == "Note";
        reader.row = reader.column = UINT32_MAX;
    } else if (reader.in_note && (element.local == "Row" || element.local == "Column")) {
        reader.field = element.local;
        reader.text.clear();
    }
}

void shape_end(NoteShapeReader& reader, const char* name) {
    const XmlName element = split_name(name);
    if (element.uri != EXCEL_VML_NAMESPACE || !reader.in_note) {
        return;
    }
    if (!reader.field.empty()) {
        const auto number = parse_number(reader.text);
        (reader.field == "Row" ? reader.row : reader.column) = number ? *number : UINT32_MAX;
        reader.field.clear();
    } else if (element.local == "ClientData") {
        reader.in_note = false;
        if (reader.row != UINT32_MAX && reader.column != UINT32_MAX) {
            reader.shapes.push_back({reader.row + 1, reader.column + 1});
        }
    }
}

void shape_text(NoteShapeReader& reader, std::string_view text) {
    if (!reader.field.empty()) {
        reader.text.append(text);
    }
}

std::vector<std::pair<CellPosition, std::string>> anchors_in(Package& package,
                                                             const std::string& part,
                                                             std::string_view element) {
    AnchorReader reader;
    reader.element = element;
    parse_part<AnchorReader, anchor_start, anchor_end>(package, part, reader);
    return std::move(reader.anchors);
}

bool has_relationship(const Package& package, std::string_view part, std::string_view id) {
    const auto& items = relationships_of(package, part).items;
    return std::any_of(items.begin(), items.end(), [&](const xlsx::Relationship& relationship) {
        return relationship.id == id;
    });
}

// Every note, threaded comment and link stands on a cell the sheet writes; every note has its
// shape in the legacy drawing at its cell, and every shape its note; their relationships are
// there.
void check_annotations(Package& package, const std::string& sheet_part, const SheetFacts& facts) {
    const auto on_cell = [&](const std::string& part, const CellPosition& cell,
                             const std::string& what) {
        if (!facts.cells.contains(key_of(cell))) {
            report(package, part, Check::annotation,
                   what + " is anchored to " + reference(cell) + ", a cell the sheet lacks");
        }
    };
    for (const auto& [cell, id] : facts.links) {
        on_cell(sheet_part, cell, "the link at " + reference(cell));
        if (!id.empty() && !has_relationship(package, sheet_part, id)) {
            report(package, sheet_part, Check::annotation,
                   "the link at " + reference(cell) + " names the missing relationship " + id);
        }
    }
    std::set<CellKey> notes;
    if (const auto comments = target_of_kind(package, sheet_part, "comments")) {
        for (const auto& [cell, ref] : anchors_in(package, *comments, "comment")) {
            on_cell(*comments, cell, "the note " + in_quotes(ref));
            notes.insert(key_of(cell));
        }
    }
    for (const std::string& threaded : targets_of_kind(package, sheet_part, "threadedComment")) {
        for (const auto& [cell, ref] : anchors_in(package, threaded, "threadedComment")) {
            on_cell(threaded, cell, "the threaded comment " + in_quotes(ref));
        }
    }
    if (facts.legacy_drawing && !facts.legacy_drawing->empty() &&
        !has_relationship(package, sheet_part, *facts.legacy_drawing)) {
        report(package, sheet_part, Check::annotation,
               "the legacy drawing names the missing relationship " + *facts.legacy_drawing);
    }
    const auto drawing = target_of_kind(package, sheet_part, "vmlDrawing");
    if (!drawing || notes.empty()) {
        return;
    }
    NoteShapeReader shapes;
    if (!parse_part<NoteShapeReader, shape_start, shape_end, shape_text>(package, *drawing,
                                                                         shapes)) {
        return;
    }
    std::set<CellKey> shown;
    for (const CellPosition& cell : shapes.shapes) {
        shown.insert(key_of(cell));
        if (!notes.contains(key_of(cell))) {
            report(package, *drawing, Check::annotation,
                   "a note's shape stands at " + reference(cell) + ", where there is no note");
        }
    }
    for (const CellKey& note : notes) {
        if (!shown.contains(note)) {
            report(package, *drawing, Check::annotation,
                   "the note at " + xlsx::cell_reference(note.first, note.second) +
                       " has no shape there");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Calculation chain

struct ChainSheet {
    std::string name;
    std::optional<SheetFacts> facts;  // unset: not a worksheet, or unreadable
};

struct CalcChainReader {
    Package* package = nullptr;
    std::string part;
    const std::map<std::uint32_t, ChainSheet>* sheets = nullptr;
    std::uint32_t sheet_id = 0;  // of the entry before; an entry without i continues it
    int depth = 0;
};

void check_chain_entry(CalcChainReader& reader, const char** attributes) {
    if (const char* sheet = find_attribute(attributes, "i")) {
        if (!xlsx::parse_index(sheet, UINT32_MAX, reader.sheet_id)) {
            report(*reader.package, reader.part, Check::calc_chain,
                   "entry with the unreadable sheet i=" + in_quotes(sheet));
            reader.sheet_id = 0;
            return;
        }
    }
    const char* r = find_attribute(attributes, "r");
    CellPosition cell;
    if (r == nullptr || !xlsx::parse_cell_reference(r, cell)) {
        report(*reader.package, reader.part, Check::calc_chain,
               "entry with the unreadable cell r=" + in_quotes(r != nullptr ? r : ""));
        return;
    }
    const std::string entry = "entry " + reference(cell);
    const auto sheet = reader.sheets->find(reader.sheet_id);
    if (reader.sheet_id == 0) {
        report(*reader.package, reader.part, Check::calc_chain,
               entry + " names no sheet (no i on it or an entry before it)");
    } else if (sheet == reader.sheets->end()) {
        report(*reader.package, reader.part, Check::calc_chain,
               entry + " names sheet " + std::to_string(reader.sheet_id) +
                   ", which the workbook does not list");
    } else if (sheet->second.facts && !is_formula_cell(*sheet->second.facts, cell)) {
        report(*reader.package, reader.part, Check::calc_chain,
               entry + " of sheet " + std::to_string(reader.sheet_id) + " (" + sheet->second.name +
                   ") names a cell without a formula");
    }
}

void calc_chain_start(CalcChainReader& reader, const char* name, const char** attributes) {
    ++reader.depth;
    if (reader.depth == 2 && xlsx::is_spreadsheet_element(name, "c")) {
        check_chain_entry(reader, attributes);
    }
}

void calc_chain_end(CalcChainReader& reader, const char*) {
    --reader.depth;
}

void check_calc_chain(Package& package, const std::string& part,
                      const std::map<std::uint32_t, ChainSheet>& sheets) {
    CalcChainReader reader;
    reader.package = &package;
    reader.part = part;
    reader.sheets = &sheets;
    parse_part<CalcChainReader, calc_chain_start, calc_chain_end>(package, part, reader);
}

// ---------------------------------------------------------------------------------------------
// The whole workbook

void check_workbook(Package& package) {
    const auto workbook = target_of_kind(package, "", "officeDocument");
    if (!workbook) {
        report(package, PACKAGE_RELATIONSHIPS_PART, Check::package,
               "names no workbook (no officeDocument relationship)");
        return;
    }
    WorkbookReader listing;
    if (!parse_part<WorkbookReader, workbook_start, workbook_end>(package, *workbook, listing)) {
        return;  // a missing workbook is a relationship fault, already reported
    }
    const SheetLimits limits = read_limits(package, target_of_kind(package, *workbook, "styles"),
                                           target_of_kind(package, *workbook, "sharedStrings"));
    std::map<std::uint32_t, ChainSheet> sheets;
    for (const SheetListing& sheet : listing.sheets) {
        std::string kind;
        const auto part = target_by_id(package, *workbook, sheet.relationship_id, kind);
        ChainSheet entry{sheet.name, std::nullopt};
        if (part && kind == "worksheet" && has_part(package, *part)) {
            entry.facts = check_worksheet(package, *part, limits);
        }
        std::uint32_t sheet_id = 0;
        if (xlsx::parse_index(sheet.sheet_id, UINT32_MAX, sheet_id)) {
            sheets.insert_or_assign(sheet_id, std::move(entry));
        }
    }
    auto calc_chain = target_of_kind(package, *workbook, "calcChain");
    if (!calc_chain) {
        calc_chain = std::string(xlsx::part_folder(*workbook)) + "calcChain.xml";
    }
    if (has_part(package, *calc_chain)) {
        check_calc_chain(package, *calc_chain, sheets);
    }
}

// Every fault of the package in bytes, named file_name where the file itself is at fault.
std::vector<Fault> all_faults(std::string bytes, const std::string& file_name) {
    Package package;
    package.bytes = std::move(bytes);
    if (open_zip(package, file_name)) {
        check_content_types(package);
        check_relationships(package);
        check_workbook(package);
    }
    return std::move(package.faults);
}

std::vector<Fault> all_faults(const fs::path& workbook) {
    std::ifstream in(workbook, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (!in) {
        return {{utf8_path(workbook.filename()), Check::package, "cannot be read", ""}};
    }
    return all_faults(std::move(bytes), utf8_path(workbook.filename()));
}

}  // namespace

std::vector<std::string> package_faults(const std::filesystem::path& workbook) {
    return fault_lines_of(all_faults(workbook));
}

std::vector<std::string> faults_added(std::string_view original,
                                      const std::filesystem::path& saved) {
    std::set<std::string> known;
    for (const Fault& fault : all_faults(std::string(original), utf8_path(saved.filename()))) {
        known.insert(fault.identity);
    }
    std::vector<Fault> added = all_faults(saved);
    std::erase_if(added, [&](const Fault& fault) { return known.contains(fault.identity); });
    return fault_lines_of(added);
}

std::string fault_lines(const std::vector<std::string>& faults) {
    std::string text;
    for (const std::string& line : faults) {
        text += line + "\n";
    }
    return text;
}

}  // namespace dedupe::test
