#pragma once

#include "sheet/cell_value.hpp"

// Automation's DATE: a double counting days from 1899-12-30 00:00, whose fraction is the time
// of day. Below zero the whole part counts days back but the fraction still adds time, so
// -1.25 is 1899-12-29 06:00. The system's own VariantTimeToSystemTime drops milliseconds, so
// the conversion is done here, to the microsecond.
namespace dedupe::excel {

// Throws std::runtime_error for a value outside DATE's range (years 100 to 9999) or NaN.
// Rounds to microseconds, or to the millisecond or second where the double cannot tell finer.
DateTime date_time_from_variant_date(double value);

// The DATE of a date-time; throws std::runtime_error outside years 100 to 9999.
double variant_date_from_date_time(DateTime value);

}  // namespace dedupe::excel
