#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "sheet/cell_value.hpp"
#include "sheet/excel/dispatch.hpp"
#include "sheet/spreadsheet.hpp"

// A range's values in one array, as Range.Value reads and writes them: a two-dimensional
// SAFEARRAY of VARIANTs, rows first, both bounds 1-based; a single cell reads as a scalar.
namespace dedupe::excel {

// Whether what Range.Value gave holds a currency cell, whose exact number only Value2 has.
bool holds_currency(const VARIANT& values);

// The cells and width of what Range.Value gave, its origin left at A1 for the caller to set.
// plain_values, when given, is what Value2 gave for the same range; it supplies the numbers of
// currency cells, which Value rounds to four decimals.
UsedRange range_from_values(const VARIANT& values, const VARIANT* plain_values);

// The array to assign to a range of cells.size() / width rows and width columns; cells come
// row after row, and quoted tells for each text whether it gets a leading apostrophe.
OwnedVariant array_from_cells(std::span<const CellValue> cells, std::size_t width,
                              const std::vector<bool>& quoted);

// For each element of written (an array that array_from_cells made with quoted), row after
// row: whether it is a text that stored, the same range's values read back after the write,
// does not hold as that text (without the apostrophe when it was quoted).
std::vector<bool> texts_read_otherwise(const VARIANT& written, const VARIANT& stored,
                                       const std::vector<bool>& quoted);

}  // namespace dedupe::excel
