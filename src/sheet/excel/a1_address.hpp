#pragma once

#include <cstddef>
#include <string>

#include "sheet/spreadsheet.hpp"

namespace dedupe::excel {

// "B7" for row 7, column 2: the A1 reference that Worksheet.Range takes (always in A1 style,
// whatever style the user's workbook shows).
std::string a1_cell(std::size_t row, std::size_t column);
// "A2:F100"; a single cell is given as "A2:A2".
std::string a1_range(const CellRectangle& rectangle);

}  // namespace dedupe::excel
