#include "sheet/xlsx/save/pivot_refresh.hpp"

#include <utility>

#include "sheet/xlsx/package/sheet_name_match.hpp"
#include "sheet/xlsx/package/xlsx_namespaces.hpp"
#include "sheet/xlsx/save/part_edits.hpp"
#include "xml/xml_parser.hpp"

namespace dedupe::xlsx {

namespace {

struct CacheSourceReader {
    XmlRun* run = nullptr;
    bool in_cache_source = false;
    PivotCacheSource source;
};

std::string attribute_text(const char** attributes, std::string_view local) {
    const char* value = find_attribute(attributes, local);
    return value != nullptr ? value : "";
}

void cache_source_start(CacheSourceReader& reader, const char* name, const char** attributes) {
    const XmlName element = split_name(name);
    if (!is_spreadsheet_namespace(element.uri)) {
        return;
    }
    if (reader.run->depth == 1) {
        reader.source.root = {event_begin(*reader.run), event_end(*reader.run)};
    } else if (reader.run->depth == 2 && element.local == "cacheSource") {
        reader.in_cache_source = true;
    } else if (reader.run->depth == 3 && reader.in_cache_source &&
               element.local == "worksheetSource") {
        reader.source.sheet = attribute_text(attributes, "sheet");
        reader.source.name = attribute_text(attributes, "name");
        reader.source.external = find_relationship_attribute(attributes, "id") != nullptr;
    }
}

void cache_source_end(CacheSourceReader& reader, const char*) {
    if (reader.run->depth == 2) {
        reader.in_cache_source = false;
    }
}

bool same_name(std::string_view a, std::string_view b) {
    return fold_case(a) == fold_case(b);
}

bool is_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '\\' || (static_cast<unsigned char>(c) >= 0x80);
}

// Whether formula holds word (already folded) as a name of its own followed by follower.
bool holds_name(std::string_view formula, std::string_view word, char follower) {
    const std::string needle = std::string(word) + follower;
    for (std::size_t at = formula.find(needle); at != std::string_view::npos;
         at = formula.find(needle, at + 1)) {
        if (at == 0 || !is_name_character(formula[at - 1])) {
            return true;
        }
    }
    return false;
}

// A reference to the sheet, unquoted (Sheet!A1) or quoted ('My sheet'!A1, quotes doubled).
bool formula_reads_sheet(const std::string& formula, const std::string& sheet) {
    if (holds_name(formula, sheet, '!')) {
        return true;
    }
    std::string quoted = "'";
    for (const char c : sheet) {
        quoted += c;
        if (c == '\'') {
            quoted += '\'';
        }
    }
    return formula.find(quoted + "'!") != std::string::npos;
}

bool formula_reads_table(const std::string& formula, const std::vector<std::string>& tables) {
    for (const std::string& table : tables) {
        if (holds_name(formula, fold_case(table), '[')) {
            return true;
        }
    }
    return false;
}

}  // namespace

PivotCacheSource read_pivot_cache_source(std::string_view xml, std::string_view part_name) {
    CacheSourceReader reader;
    parse_xml_part<CacheSourceReader, cache_source_start, cache_source_end>(reader, xml, part_name);
    return std::move(reader.source);
}

bool reads_sheet(const PivotCacheSource& source, const SheetSources& sheet) {
    if (source.external) {
        return false;
    }
    if (!source.sheet.empty()) {
        return same_name(source.sheet, sheet.sheet_name);
    }
    if (source.name.empty()) {
        return false;
    }
    // "Table1[#All]" names the table too.
    const std::string_view name = std::string_view(source.name).substr(0, source.name.find('['));
    for (const std::string& table : sheet.table_names) {
        if (same_name(name, table)) {
            return true;
        }
    }
    if (sheet.defined_names == nullptr) {
        return false;
    }
    const std::string folded_sheet = fold_case(sheet.sheet_name);
    for (const DefinedName& defined : *sheet.defined_names) {
        if (!same_name(defined.name, name)) {
            continue;
        }
        const std::string formula = fold_case(defined.formula);
        if (formula_reads_sheet(formula, folded_sheet) ||
            formula_reads_table(formula, sheet.table_names)) {
            return true;
        }
    }
    return false;
}

std::string with_refresh_on_load(std::string_view xml, const PivotCacheSource& source) {
    if (source.root.end == 0) {
        return std::string(xml);  // no cache definition of this format: nothing to ask for
    }
    return with_flag_on(xml, source.root, "refreshOnLoad");
}

}  // namespace dedupe::xlsx
