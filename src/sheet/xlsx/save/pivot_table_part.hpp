#pragma once

#include <string>
#include <vector>

#include "sheet/xlsx/package/package.hpp"
#include "sheet/xlsx/sheet/rewrite_obstacles.hpp"

// Where the pivot tables rendered on a sheet stand: each pivotTableDefinition part the sheet's
// relationships name, by its name and its location.
namespace dedupe::xlsx {

std::vector<PivotLocation> pivot_tables_on_sheet(const Package& package,
                                                 const std::string& sheet_part);

}  // namespace dedupe::xlsx
