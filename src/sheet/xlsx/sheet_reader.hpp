#pragma once

#include <cstdint>

#include "sheet/spreadsheet.hpp"
#include "sheet/xlsx/shared_strings.hpp"
#include "sheet/xlsx/styles.hpp"
#include "sheet/xlsx/zip_reader.hpp"

// One streaming pass over a worksheet part: inflate, expat, cells. No document tree is built;
// values are converted as their cells end and placed straight into the rows of the grid.
namespace dedupe::xlsx {

// The box of every cell the sheet holds (with a value, a formula or a style of its own), and
// the last row and column that hold a value or a formula. Zero when the sheet holds nothing.
struct SheetBounds {
    std::uint32_t first_row = 0;
    std::uint32_t first_column = 0;
    std::uint32_t last_row = 0;
    std::uint32_t last_column = 0;
    std::uint32_t last_value_row = 0;
    std::uint32_t last_value_column = 0;
};

struct SheetContents {
    SheetBounds bounds;
    // Starts at the box's first row and column. Trailing rows and columns that hold no value
    // are left out: they are empty in every cell, and dropping them keeps a sheet whose
    // formatting reaches row 1,048,576 readable.
    UsedRange range;
};

struct SheetSource {
    zip_t* archive = nullptr;
    zip_uint64_t entry = 0;
    const StyleTable* styles = nullptr;
    const SharedStrings* strings = nullptr;
    bool date1904 = false;
};

// with_values false computes only the bounds.
SheetContents read_sheet(const SheetSource& source, bool with_values);

}  // namespace dedupe::xlsx
