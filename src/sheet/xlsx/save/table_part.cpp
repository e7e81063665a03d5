#include "sheet/xlsx/save/table_part.hpp"

#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/package/xlsx_namespaces.hpp"
#include "xml/xml_parser.hpp"

namespace dedupe::xlsx {

namespace {

struct TableReader {
    XmlRun* run = nullptr;
    TablePart table;
};

void table_start(TableReader& reader, const char* name, const char** attributes) {
    if (reader.run->depth != 1 || !is_spreadsheet_element(name, "table")) {
        return;
    }
    for (const char* key : {"displayName", "name"}) {
        if (const char* value = find_attribute(attributes, key)) {
            reader.table.names.emplace_back(value);
        }
    }
    if (const char* ref = find_attribute(attributes, "ref")) {
        reader.table.has_range = parse_range_reference(ref, reader.table.first, reader.table.last);
    }
    if (const char* count = find_attribute(attributes, "headerRowCount")) {
        std::uint32_t rows = 0;
        reader.table.header_rows = parse_index(count, MAX_ROWS, rows) ? rows : 0;
    }
}

}  // namespace

TablePart read_table_part(std::string_view xml, std::string_view part_name) {
    TableReader reader;
    parse_xml_part<TableReader, table_start, ignore_end<TableReader>>(reader, xml, part_name);
    return std::move(reader.table);
}

}  // namespace dedupe::xlsx
