#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sheet/xlsx/package/package_parts.hpp"
#include "sheet/xlsx/package/workbook_info.hpp"

// A pivot table shows the records cached in its cache definition, not the sheet's cells. A
// cache fed from the rewritten sheet is marked to refresh when the workbook is next opened, so
// that its pivot tables show the rows that remain.
namespace dedupe::xlsx {

// Where a cache definition takes its records from (its cacheSource's worksheetSource).
struct PivotCacheSource {
    std::string sheet;      // a range on this sheet (with ref)
    std::string name;       // or a table or defined name
    bool external = false;  // in another workbook (r:id)
    ByteRange root;         // the definition's start tag; end 0 when the part holds none
};

PivotCacheSource read_pivot_cache_source(std::string_view xml, std::string_view part_name);

// What the rewritten sheet is known by: its name, the tables on it and the workbook's names.
struct SheetSources {
    std::string sheet_name;
    std::vector<std::string> table_names;
    const std::vector<DefinedName>* defined_names = nullptr;
};

bool reads_sheet(const PivotCacheSource& source, const SheetSources& sheet);

// The cache definition xml, whose source was read from it, with refreshOnLoad="1" on its root;
// every other byte as it was.
std::string with_refresh_on_load(std::string_view xml, const PivotCacheSource& source);

}  // namespace dedupe::xlsx
