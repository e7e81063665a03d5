#pragma once

#include <string>

#include "sheet/cell_value.hpp"
#include "sheet/excel/windows_com.hpp"

// One cell's value as automation passes it, and back.
namespace dedupe::excel {

// The cell value of what Range.Value gives for one cell: numbers of any type, texts, booleans,
// dates, empty; an error value as its error text ("#N/A"); a kind that is none of these as text
// when it converts to text, else empty. Currency (VT_CY) keeps only four decimals: read the
// cell's Value2 for the full number (see grid_array.hpp).
CellValue cell_from_variant(const VARIANT& value);

// The error text of a cell error value (VT_ERROR's scode, 0x800A0000 + the error number).
std::string error_text(SCODE code);

// Sets out (which must hold nothing that needs freeing) to what is written for value: empty
// for empty and NaN, VT_R8, VT_BOOL, VT_DATE, and VT_BSTR, a text with a leading apostrophe
// when quoted, which keeps it a text (see text_protection.hpp).
void set_variant_from_cell(VARIANT& out, const CellValue& value, bool quoted);

}  // namespace dedupe::excel
