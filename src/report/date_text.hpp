#pragma once

#include <string>
#include <string_view>

#include "sheet/cell_value.hpp"

namespace dedupe {

// The date text of a Date cell: the ISO date of a date or date-time, ????-??-?? for a blank
// value, otherwise the text form as it is.
std::string format_date(const CellValue& value);

// The month bucket of a Date cell: the first 7 code points of its date text, or unknown when the
// date text is shorter.
std::string month_bucket(const CellValue& value);

// The month bucket of a date text already made; the view points into date_text or at a constant.
std::string_view month_bucket_of_date_text(std::string_view date_text);

}  // namespace dedupe
