#pragma once

#include <string>
#include <vector>

#include "sheet/cell_value.hpp"
#include "support/used_range_cells.hpp"

// Cells, rows and grids as text, so that failures print readably and rows compare as lists.
namespace dedupe {

// A cell as "kind:text form".
inline std::string describe(const CellValue& value) {
    const char* kind = value.is_empty()       ? "empty"
                       : value.is_number()    ? "number"
                       : value.is_text()      ? "text"
                       : value.is_date_time() ? "date-time"
                       : value.is_date()      ? "date"
                                              : "boolean";
    return std::string(kind) + ":" + text_form(value);
}

// Each cell of the row described.
inline std::vector<std::string> describe(const GridRow& row) {
    std::vector<std::string> cells;
    for (const CellValue& value : row) {
        cells.push_back(describe(value));
    }
    return cells;
}

// Each cell described with its place, "R<row>C<column> kind:text", and "end of row" after each
// row, so that a missing or extra cell shows where it is.
inline std::vector<std::string> describe(const std::vector<GridRow>& rows) {
    std::vector<std::string> cells;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            cells.push_back("R" + std::to_string(r) + "C" + std::to_string(c) + " " +
                            describe(rows[r][c]));
        }
        cells.push_back("end of row");
    }
    return cells;
}

}  // namespace dedupe
