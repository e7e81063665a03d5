#include "sheet/xlsx/save/pivot_table_part.hpp"

#include "sheet/xlsx/package/package_parts.hpp"
#include "sheet/xlsx/package/part_text.hpp"
#include "sheet/xlsx/package/xlsx_namespaces.hpp"
#include "xml/xml_parser.hpp"

namespace dedupe::xlsx {

namespace {

struct PivotReader {
    XmlRun* run = nullptr;
    bool has_location = false;
    PivotLocation pivot;
};

void pivot_start(PivotReader& reader, const char* name, const char** attributes) {
    if (reader.run->depth == 1 && is_spreadsheet_element(name, "pivotTableDefinition")) {
        if (const char* value = find_attribute(attributes, "name")) {
            reader.pivot.name = value;
        }
    } else if (reader.run->depth == 2 && is_spreadsheet_element(name, "location")) {
        if (const char* ref = find_attribute(attributes, "ref")) {
            reader.has_location =
                parse_range_reference(ref, reader.pivot.box.first, reader.pivot.box.last);
        }
    }
}

}  // namespace

std::vector<PivotLocation> pivot_tables_on_sheet(const Package& package,
                                                 const std::string& sheet_part) {
    std::vector<PivotLocation> pivots;
    const std::string rels_part = relationships_part_for(sheet_part);
    if (!find_part(package, rels_part)) {
        return pivots;
    }
    const Relationships relationships =
        parse_relationships(read_part_xml(package, rels_part), rels_part);
    for (const Relationship& relationship : relationships.items) {
        if (relationship.external || relationship_kind(relationship.type) != "pivotTable") {
            continue;
        }
        const std::string part = resolve_target(part_folder(sheet_part), relationship.target);
        if (!find_part(package, part)) {
            continue;
        }
        PivotReader reader;
        parse_xml_part<PivotReader, pivot_start, ignore_end<PivotReader>>(
            reader, read_part_xml(package, part), part);
        if (reader.has_location) {
            pivots.push_back(std::move(reader.pivot));
        }
    }
    return pivots;
}

}  // namespace dedupe::xlsx
