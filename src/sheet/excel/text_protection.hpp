#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "sheet/cell_value.hpp"

// A text assigned to a cell is read like typed input: "00123" becomes a number, "1/2" a date,
// "TRUE" or "#N/A" a boolean or an error, and the cell's number format changes with it; which
// texts are read so depends on the application's language, regional and transition settings. A
// leading apostrophe makes the application keep the rest as text; it is not part of the value
// but sets the cell's quote-prefix flag, a change of formatting, so it is given only where it
// is needed: up front to a text that would start a formula, which must never be evaluated, or
// that begins with an apostrophe of its own, which the application would take as the prefix;
// then, once the block is written and read back, to each text that did not come back as
// itself.
namespace dedupe::excel {

// Whether text gets the apostrophe up front: it begins with one, or (after white space) with
// = + - or @, in ASCII or full-width form, or the minus sign, which start a formula.
bool always_quoted(std::string_view text);

// For each cell of cells, whether it is a text that always_quoted holds for.
std::vector<bool> always_quoted_texts(std::span<const CellValue> cells);

}  // namespace dedupe::excel
