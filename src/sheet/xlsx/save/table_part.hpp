#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/xlsx/sheet/cell_reference.hpp"

// What a table part (xl/tables/tableN.xml) says of its table: the names formulas and pivot
// caches know it by, and where it stands on its sheet.
namespace dedupe::xlsx {

struct TablePart {
    std::vector<std::string> names;  // displayName, then name
    bool has_range = false;
    CellPosition first;
    CellPosition last;
    std::uint32_t header_rows = 1;  // headerRowCount: 0 for a table shown without its header
};

TablePart read_table_part(std::string_view xml, std::string_view part_name);

}  // namespace dedupe::xlsx
