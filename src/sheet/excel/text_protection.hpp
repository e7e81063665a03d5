#pragma once

#ifdef _WIN32

#include <string_view>

#include "sheet/excel/windows_com.hpp"

// A text assigned to a cell is read like typed input: "=..." becomes a formula, "00123" a
// number, "1/2" a date, "TRUE" or "#N/A" a boolean or an error, and the cell's number format
// changes with it. A leading apostrophe makes the application keep the rest as text; it is not
// part of the value but sets the cell's quote-prefix flag, a change of formatting, so it is
// given only to texts that could be read as something else, judged conservatively:
// - a text that starts (after white space) with = + - @ # or ', or their full-width forms, or
//   a minus sign: a formula, a signed number, an error value or an apostrophe of its own;
// - a text with a digit anywhere (ASCII, full-width or Arabic-Indic), whatever else it holds:
//   no number, date, time, fraction, percentage or amount can be written without one, and
//   which of them the application recognises depends on its language and regional settings;
// - TRUE and FALSE in any letter case, and the empty text.
// A cell whose number format is Text keeps typed input as it is, so it never gets one.
namespace dedupe::excel {

// Whether text, typed into a cell that is not formatted as Text, could be read as something
// other than that text.
bool may_be_reinterpreted(std::string_view text);

// A new BSTR of text to assign to a cell, with a leading apostrophe where it is needed. The
// caller frees it.
BSTR assigned_text(std::string_view text, bool text_formatted_cell);

}  // namespace dedupe::excel

#endif
