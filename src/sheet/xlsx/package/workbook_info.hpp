#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sheet/xlsx/package/package.hpp"
#include "sheet/xlsx/package/package_parts.hpp"

// What the workbook part and its relationships say: the sheets in tab order, the date system,
// the defined names and where the styles, shared strings, calculation chain and pivot caches
// live. Found through the package
// relationships, never by assumed part names.
namespace dedupe::xlsx {

enum class SheetKind { worksheet, chartsheet, dialogsheet, macrosheet, unknown };

struct SheetEntry {
    std::string name;
    std::uint32_t sheet_id = 0;
    SheetKind kind = SheetKind::unknown;
    std::string part;  // resolved part name; empty when the relationship is missing
};

struct DefinedName {
    std::string name;
    std::string formula;
};

struct WorkbookInfo {
    std::string content_types_part;
    ContentTypes content_types;
    std::string workbook_part;
    std::string workbook_relationships_part;  // empty when the workbook has none
    Relationships workbook_relationships;
    std::vector<SheetEntry> sheets;
    bool date1904 = false;
    bool strict = false;  // Strict Open XML namespaces
    std::string styles_part;
    std::string shared_strings_part;
    std::string calc_chain_part;
    std::vector<std::string> pivot_cache_parts;
    std::vector<DefinedName> defined_names;
};

// Throws a clear message for packages that are no spreadsheet (.xlsb, presentations, ...).
WorkbookInfo load_workbook_info(const Package& package);

}  // namespace dedupe::xlsx
