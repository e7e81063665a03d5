#include "sheet/xlsx/package/workbook_info.hpp"

#include <charconv>
#include <stdexcept>

#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/package/part_text.hpp"
#include "sheet/xlsx/package/part_xml_stream.hpp"
#include "sheet/xlsx/package/xlsx_namespaces.hpp"
#include "xml/xml_parser.hpp"

namespace dedupe::xlsx {

namespace {

constexpr std::string_view CONTENT_TYPES_PART = "[Content_Types].xml";
constexpr std::string_view PACKAGE_RELATIONSHIPS_PART = "_rels/.rels";

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

void refuse_non_workbook_type(std::string_view type, std::string_view part) {
    if (contains(type, "binary") || (part.size() > 4 && part.substr(part.size() - 4) == ".bin")) {
        throw std::runtime_error("The file is a binary .xlsb workbook; save it as .xlsx first.");
    }
    if (contains(type, "presentationml")) {
        throw std::runtime_error("The file is a presentation, not a workbook.");
    }
    if (contains(type, "wordprocessingml")) {
        throw std::runtime_error("The file is a text document, not a workbook.");
    }
    if (!type.empty() && !contains(type, "spreadsheetml") && !contains(type, "ms-excel")) {
        throw std::runtime_error("The file is not a workbook (its main part is of type " +
                                 std::string(type) + ").");
    }
}

struct WorkbookReader {
    XmlRun* run = nullptr;
    std::vector<SheetEntry> sheets;
    std::vector<std::string> sheet_relationship_ids;
    std::vector<DefinedName> defined_names;
    bool in_defined_name = false;
    bool date1904 = false;
    bool strict = false;
    bool root_checked = false;
};

bool is_true(const char* value) {
    const std::string_view text = value != nullptr ? value : "";
    return text == "1" || text == "true";
}

void workbook_start(WorkbookReader& reader, const char* name, const char** attributes) {
    const XmlName element = split_name(name);
    if (reader.run->depth == 1) {
        if (element.local != "workbook" || !is_spreadsheet_namespace(element.uri)) {
            throw std::runtime_error(
                "The file is not a workbook (its main part holds no "
                "spreadsheet workbook).");
        }
        reader.root_checked = true;
        reader.strict = element.uri == STRICT_MAIN_NAMESPACE;
        return;
    }
    if (!is_spreadsheet_namespace(element.uri)) {
        return;
    }
    if (element.local == "workbookPr" && reader.run->depth == 2) {
        reader.date1904 = is_true(find_attribute(attributes, "date1904"));
    } else if (element.local == "sheet" && reader.run->depth == 3) {
        SheetEntry sheet;
        const char* sheet_name = find_attribute(attributes, "name");
        const char* sheet_id = find_attribute(attributes, "sheetId");
        const char* id = find_relationship_attribute(attributes, "id");
        sheet.name = sheet_name != nullptr ? sheet_name : "";
        if (sheet_id != nullptr) {
            const std::string_view text(sheet_id);
            std::from_chars(text.data(), text.data() + text.size(), sheet.sheet_id);
        }
        reader.sheets.push_back(std::move(sheet));
        reader.sheet_relationship_ids.emplace_back(id != nullptr ? id : "");
    } else if (element.local == "definedName" && reader.run->depth == 3) {
        const char* defined = find_attribute(attributes, "name");
        reader.defined_names.push_back({defined != nullptr ? defined : "", ""});
        reader.in_defined_name = true;
    }
}

void workbook_end(WorkbookReader& reader, const char*) {
    if (reader.run->depth == 3) {
        reader.in_defined_name = false;
    }
}

void workbook_text(WorkbookReader& reader, std::string_view text) {
    if (reader.in_defined_name) {
        reader.defined_names.back().formula.append(text);
    }
}

SheetKind sheet_kind(std::string_view kind) {
    if (kind == "worksheet") {
        return SheetKind::worksheet;
    }
    if (kind == "chartsheet") {
        return SheetKind::chartsheet;
    }
    if (kind == "dialogsheet") {
        return SheetKind::dialogsheet;
    }
    if (kind == "xlMacrosheet" || kind == "xlIntlMacrosheet") {
        return SheetKind::macrosheet;
    }
    return SheetKind::unknown;
}

std::string find_office_document(const Package& package) {
    if (!find_part(package, PACKAGE_RELATIONSHIPS_PART)) {
        throw std::runtime_error(
            "The workbook is damaged: it has no package relationships (_rels/.rels).");
    }
    const Relationships relationships =
        parse_relationships(read_part_xml(package, PACKAGE_RELATIONSHIPS_PART),
                            entry_name(package, PACKAGE_RELATIONSHIPS_PART));
    for (const auto& relationship : relationships.items) {
        if (!relationship.external && relationship_kind(relationship.type) == "officeDocument") {
            return resolve_target("", relationship.target);
        }
    }
    throw std::runtime_error("The file holds no workbook (the package names no main document).");
}

void resolve_workbook_relationships(WorkbookInfo& info, const std::vector<std::string>& ids) {
    const std::string_view folder = part_folder(info.workbook_part);
    for (std::size_t i = 0; i < info.sheets.size(); ++i) {
        for (const auto& relationship : info.workbook_relationships.items) {
            if (!relationship.external && relationship.id == ids[i]) {
                info.sheets[i].kind = sheet_kind(relationship_kind(relationship.type));
                info.sheets[i].part = resolve_target(folder, relationship.target);
                break;
            }
        }
    }
    for (const auto& relationship : info.workbook_relationships.items) {
        if (relationship.external) {
            continue;
        }
        const std::string_view kind = relationship_kind(relationship.type);
        std::string* slot = kind == "styles"          ? &info.styles_part
                            : kind == "sharedStrings" ? &info.shared_strings_part
                            : kind == "calcChain"     ? &info.calc_chain_part
                                                      : nullptr;
        if (slot != nullptr && slot->empty()) {
            *slot = resolve_target(folder, relationship.target);
        } else if (kind == "pivotCacheDefinition") {
            info.pivot_cache_parts.push_back(resolve_target(folder, relationship.target));
        }
    }
}

}  // namespace

WorkbookInfo load_workbook_info(const Package& package) {
    WorkbookInfo info;
    info.content_types_part = entry_name(package, CONTENT_TYPES_PART);
    info.content_types =
        parse_content_types(read_part_xml(package, CONTENT_TYPES_PART), info.content_types_part);
    info.workbook_part = find_office_document(package);
    refuse_non_workbook_type(content_type_of(info.content_types, info.workbook_part),
                             info.workbook_part);
    if (!find_part(package, info.workbook_part)) {
        throw std::runtime_error("The workbook is damaged: its main part /" + info.workbook_part +
                                 " is missing.");
    }
    WorkbookReader reader;
    XmlRun run;
    run.context = &reader;
    reader.run = &run;
    XmlParser parser = make_xml_parser(run);
    set_element_handlers<WorkbookReader, workbook_start, workbook_end>(run.parser);
    set_text_handler<WorkbookReader, workbook_text>(run.parser);
    parse_zip_entry(package.zip.get(), require_part(package, info.workbook_part),
                    MAX_SMALL_PART_BYTES, run);
    if (!reader.root_checked) {
        throw std::runtime_error("The file is not a workbook (its main part is empty).");
    }
    info.sheets = std::move(reader.sheets);
    info.defined_names = std::move(reader.defined_names);
    info.date1904 = reader.date1904;
    info.strict = reader.strict;
    const std::string relationships_part = relationships_part_for(info.workbook_part);
    if (find_part(package, relationships_part)) {
        info.workbook_relationships_part = relationships_part;
        info.workbook_relationships = parse_relationships(
            read_part_xml(package, relationships_part), entry_name(package, relationships_part));
    }
    resolve_workbook_relationships(info, reader.sheet_relationship_ids);
    return info;
}

}  // namespace dedupe::xlsx
