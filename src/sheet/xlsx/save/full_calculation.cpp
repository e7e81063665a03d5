#include "sheet/xlsx/save/full_calculation.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "sheet/xlsx/package/xlsx_namespaces.hpp"
#include "sheet/xlsx/save/part_edits.hpp"
#include "xml/raw_tag.hpp"
#include "xml/xml_parser.hpp"

namespace dedupe::xlsx {

namespace {

// The workbook's children that the schema puts before calcPr; everything else comes after it.
constexpr std::array<std::string_view, 9> BEFORE_CALC_PR = {
    "fileVersion", "fileSharing",    "workbookPr",         "workbookProtection", "bookViews",
    "sheets",      "functionGroups", "externalReferences", "definedNames"};

struct WorkbookLayoutReader {
    XmlRun* run = nullptr;
    bool in_preceding = false;
    ByteRange calc_pr;              // its start tag; end 0 when there is none
    std::size_t insert_at = 0;      // after the last element that precedes calcPr
    ByteRange preceding_start_tag;  // of that element, for the namespace prefix
};

void layout_start(WorkbookLayoutReader& reader, const char* name, const char**) {
    if (reader.run->depth != 2) {
        return;
    }
    const XmlName element = split_name(name);
    if (!is_spreadsheet_namespace(element.uri)) {
        return;
    }
    if (element.local == "calcPr" && reader.calc_pr.end == 0) {
        reader.calc_pr = {event_begin(*reader.run), event_end(*reader.run)};
    } else if (std::find(BEFORE_CALC_PR.begin(), BEFORE_CALC_PR.end(), element.local) !=
               BEFORE_CALC_PR.end()) {
        reader.in_preceding = true;
        reader.preceding_start_tag = {event_begin(*reader.run), event_end(*reader.run)};
    }
}

void layout_end(WorkbookLayoutReader& reader, const char*) {
    if (reader.run->depth == 2 && reader.in_preceding) {
        reader.insert_at = event_end(*reader.run);
        reader.in_preceding = false;
    }
}

}  // namespace

std::string with_full_calculation_on_load(std::string_view workbook_xml,
                                          std::string_view part_name) {
    WorkbookLayoutReader reader;
    parse_xml_part<WorkbookLayoutReader, layout_start, layout_end>(reader, workbook_xml, part_name);
    if (reader.calc_pr.end != 0) {
        return with_flag_on(workbook_xml, reader.calc_pr, "fullCalcOnLoad");
    }
    if (reader.insert_at == 0) {
        throw std::runtime_error("The workbook is damaged: its part " + std::string(part_name) +
                                 " lists no sheets.");
    }
    const ByteRange& before = reader.preceding_start_tag;
    const std::string_view prefix =
        name_prefix(raw_tag_name(workbook_xml.substr(before.begin, before.end - before.begin)));
    return with_splices(workbook_xml,
                        {{{reader.insert_at, reader.insert_at},
                          "<" + std::string(prefix) + "calcPr fullCalcOnLoad=\"1\"/>"}});
}

}  // namespace dedupe::xlsx
