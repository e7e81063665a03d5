#include "sheet/xlsx/save/part_edits.hpp"

#include <algorithm>
#include <stdexcept>

#include "sheet/xlsx/package/xlsx_namespaces.hpp"
#include "sheet/xlsx/sheet/pending_edits.hpp"
#include "xml/raw_tag.hpp"
#include "xml/xml_parser.hpp"

namespace dedupe::xlsx {

namespace {

// Length of the start tag at the beginning of element.
std::size_t start_tag_length(std::string_view element) {
    const std::size_t end = tag_end(element, 0);
    return end == std::string_view::npos ? element.size() : end + 1;
}

struct CalcChainReader {
    XmlRun* run = nullptr;
    std::uint32_t sheet_id = 0;
    const std::vector<CellRectangle>* areas = nullptr;
    std::string_view xml;
    std::string out;
    std::size_t copied = 0;
    std::uint32_t current_sheet = 0;
    bool removed_any = false;
    std::size_t kept = 0;
};

bool is_edited(const std::vector<CellRectangle>& areas, const CellPosition& cell) {
    return std::any_of(areas.begin(), areas.end(), [&](const CellRectangle& area) {
        return covers(area, cell.row, cell.column);
    });
}

void calc_chain_start(CalcChainReader& reader, const char* name, const char** attributes) {
    if (reader.run->depth != 2 || !is_spreadsheet_element(name, "c")) {
        return;
    }
    const std::size_t begin = event_begin(*reader.run);
    const std::size_t end = event_end(*reader.run);
    const char* sheet = find_attribute(attributes, "i");
    if (sheet != nullptr) {
        reader.current_sheet = 0;
        parse_index(sheet, UINT32_MAX, reader.current_sheet);
    }
    const char* reference = find_attribute(attributes, "r");
    CellPosition cell;
    if (reader.current_sheet == reader.sheet_id && reference != nullptr &&
        parse_cell_reference(reference, cell) && is_edited(*reader.areas, cell)) {
        // Entries are empty elements; the whole tag goes.
        reader.out.append(reader.xml.substr(reader.copied, begin - reader.copied));
        reader.copied = end;
        reader.removed_any = true;
        return;
    }
    ++reader.kept;
    if (sheet == nullptr && reader.removed_any) {
        // Its sheet was implied by an entry that is gone now.
        reader.out.append(reader.xml.substr(reader.copied, begin - reader.copied));
        const std::string value = std::to_string(reader.current_sheet);
        const AttributeEdit edit{"i", value};
        append_edited_tag(reader.out, reader.xml.substr(begin, end - begin), std::span(&edit, 1));
        reader.copied = end;
    }
}

}  // namespace

std::string add_date_styles(std::string_view xml, const StyleTable& styles,
                            const std::vector<DateStyleRequest>& requests) {
    const ByteRange& start = styles.cell_xfs_start_tag;
    std::string out;
    out.reserve(xml.size() + requests.size() * 128);
    out.append(xml.substr(0, start.begin));
    const std::string count = std::to_string(styles.xf_elements.size() + requests.size());
    const AttributeEdit count_edit{"count", count};
    append_edited_tag(out, xml.substr(start.begin, start.end - start.begin),
                      std::span(&count_edit, 1));
    out.append(xml.substr(start.end, styles.cell_xfs_end_tag - start.end));
    for (const DateStyleRequest& request : requests) {
        const std::uint32_t base =
            request.base_xf < styles.xf_elements.size() ? request.base_xf : 0;
        const ByteRange& range = styles.xf_elements.at(base);
        const std::string_view element = xml.substr(range.begin, range.end - range.begin);
        const std::size_t tag_length = start_tag_length(element);
        const std::string format = std::to_string(request.number_format);
        const AttributeEdit edits[] = {{"numFmtId", format}, {"applyNumberFormat", "1"}};
        append_edited_tag(out, element.substr(0, tag_length), edits);
        out.append(element.substr(tag_length));
    }
    out.append(xml.substr(styles.cell_xfs_end_tag));
    return out;
}

std::string minimal_styles(bool strict, const std::vector<DateStyleRequest>& requests) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet xmlns=\"";
    out.append(strict ? STRICT_MAIN_NAMESPACE : MAIN_NAMESPACE);
    out.append(
        "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill>"
        "<patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border>"
        "<left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs "
        "count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"");
    out.append(std::to_string(requests.size() + 1));
    out.append("\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>");
    for (const DateStyleRequest& request : requests) {
        out.append("<xf numFmtId=\"");
        out.append(std::to_string(request.number_format));
        out.append(
            "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>");
    }
    out.append(
        "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
        "builtinId=\"0\"/></cellStyles></styleSheet>");
    return out;
}

std::optional<std::string> remove_calc_chain_entries(std::string_view xml,
                                                     std::string_view part_name,
                                                     std::uint32_t sheet_id,
                                                     const std::vector<CellRectangle>& areas,
                                                     bool& changed) {
    CalcChainReader reader;
    reader.sheet_id = sheet_id;
    reader.areas = &areas;
    reader.xml = xml;
    parse_xml_part<CalcChainReader, calc_chain_start, ignore_end<CalcChainReader>>(reader, xml,
                                                                                   part_name);
    changed = reader.removed_any;
    if (reader.kept == 0) {
        return std::nullopt;
    }
    reader.out.append(xml.substr(reader.copied));
    return std::move(reader.out);
}

std::string with_flag_on(std::string_view xml, const ByteRange& start_tag, std::string_view flag) {
    const std::string_view tag = xml.substr(start_tag.begin, start_tag.end - start_tag.begin);
    const auto current = raw_attribute(tag, flag);
    if (current && (*current == "1" || *current == "true")) {
        return std::string(xml);
    }
    std::string out(xml.substr(0, start_tag.begin));
    const AttributeEdit edit{flag, "1"};
    append_edited_tag(out, tag, std::span(&edit, 1));
    out.append(xml.substr(start_tag.end));
    return out;
}

std::string with_splices(std::string_view xml, std::vector<Splice> splices) {
    std::stable_sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) {
        return a.range.begin < b.range.begin;
    });
    std::string out;
    std::size_t copied = 0;
    for (const Splice& splice : splices) {
        if (splice.range.begin < copied || splice.range.end < splice.range.begin ||
            splice.range.end > xml.size()) {
            throw std::logic_error("Overlapping edits of a package part.");
        }
        out.append(xml.substr(copied, splice.range.begin - copied));
        out.append(splice.text);
        copied = splice.range.end;
    }
    out.append(xml.substr(copied));
    return out;
}

std::string_view end_tag_prefix(std::string_view xml, std::size_t end_tag) {
    if (end_tag + 2 > xml.size() || xml.substr(end_tag, 2) != "</") {
        return {};
    }
    const std::size_t close = xml.find('>', end_tag);
    return name_prefix(xml.substr(end_tag + 2, close - end_tag - 2));
}

}  // namespace dedupe::xlsx
