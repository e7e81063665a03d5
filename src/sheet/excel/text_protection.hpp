#pragma once

#ifdef _WIN32

#include <string_view>

#include "sheet/excel/windows_com.hpp"

// A text assigned to a cell is read like typed input: "=..." becomes a formula, "00123" a
// number, "1/2" a date whose day and month depend on the regional settings, "TRUE" or "#N/A"
// (in the user's language) a boolean or an error. A leading apostrophe makes the application
// keep the rest as text; it is not part of the value and reads back without it. Which texts
// would be reinterpreted depends on the locale, so every text gets the apostrophe: only the
// cell's quote-prefix flag shows it, and a text that itself begins with an apostrophe keeps it.
namespace dedupe::excel {

// A new BSTR of "'" followed by text. The caller frees it.
BSTR protected_text(std::string_view text);

}  // namespace dedupe::excel

#endif
