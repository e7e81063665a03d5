#include "sheet/xlsx/package/styles.hpp"

#include <charconv>
#include <unordered_map>

#include "sheet/xlsx/package/number_format.hpp"
#include "sheet/xlsx/package/xlsx_namespaces.hpp"
#include "xml/xml_parser.hpp"

namespace dedupe::xlsx {

namespace {

struct StylesReader {
    XmlRun* run = nullptr;
    StyleTable table;
    std::unordered_map<std::uint32_t, bool> custom_is_date;
    std::vector<std::uint32_t> xf_formats;
    int cell_xfs_depth = 0;  // depth of <cellXfs> while inside it
};

std::uint32_t parse_id(const char* text) {
    std::uint32_t value = 0;
    if (text != nullptr) {
        const std::string_view view(text);
        std::from_chars(view.data(), view.data() + view.size(), value);
    }
    return value;
}

void styles_start(StylesReader& reader, const char* name, const char** attributes) {
    const XmlName element = split_name(name);
    if (!is_spreadsheet_namespace(element.uri)) {
        return;
    }
    if (element.local == "numFmt" && reader.run->depth == 3) {  // not the ones inside <dxfs>
        const char* code = find_attribute(attributes, "formatCode");
        reader.custom_is_date[parse_id(find_attribute(attributes, "numFmtId"))] =
            code != nullptr && is_date_format_code(code);
    } else if (element.local == "cellXfs" && reader.run->depth == 2) {
        reader.cell_xfs_depth = reader.run->depth;
        reader.table.cell_xfs_start_tag = {event_begin(*reader.run), event_end(*reader.run)};
    } else if (element.local == "xf" && reader.cell_xfs_depth != 0 &&
               reader.run->depth == reader.cell_xfs_depth + 1) {
        reader.xf_formats.push_back(parse_id(find_attribute(attributes, "numFmtId")));
        reader.table.xf_elements.push_back({event_begin(*reader.run), 0});
        reader.table.xf_is_locked.push_back(1);
    } else if (element.local == "protection" && reader.cell_xfs_depth != 0 &&
               reader.run->depth == reader.cell_xfs_depth + 2 &&
               !reader.table.xf_is_locked.empty()) {
        const char* locked = find_attribute(attributes, "locked");
        const std::string_view value = locked != nullptr ? locked : "1";
        reader.table.xf_is_locked.back() = value == "0" || value == "false" ? 0 : 1;
    }
}

void styles_end(StylesReader& reader, const char*) {
    if (reader.cell_xfs_depth != 0) {
        if (reader.run->depth == reader.cell_xfs_depth + 1 && !reader.table.xf_elements.empty()) {
            reader.table.xf_elements.back().end = event_end(*reader.run);
        } else if (reader.run->depth == reader.cell_xfs_depth) {
            reader.table.cell_xfs_end_tag = event_begin(*reader.run);
            reader.table.cell_xfs_self_closing = XML_GetCurrentByteCount(reader.run->parser) == 0;
            reader.cell_xfs_depth = 0;
        }
    }
}

}  // namespace

StyleTable parse_styles(std::string_view xml, std::string_view part_name) {
    StylesReader reader;
    parse_xml_part<StylesReader, styles_start, styles_end>(reader, xml, part_name);
    StyleTable table = std::move(reader.table);
    table.present = true;
    table.xf_is_date.reserve(reader.xf_formats.size());
    for (const std::uint32_t format : reader.xf_formats) {
        // A custom entry wins over the built-in meaning of the same id.
        const auto custom = reader.custom_is_date.find(format);
        const bool is_date =
            custom != reader.custom_is_date.end() ? custom->second : is_builtin_date_format(format);
        table.xf_is_date.push_back(is_date ? 1 : 0);
    }
    return table;
}

}  // namespace dedupe::xlsx
