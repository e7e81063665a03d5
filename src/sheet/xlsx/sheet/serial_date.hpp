#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sheet/cell_value.hpp"

// Spreadsheet serial numbers and ISO 8601 texts as date-times. The 1900 system counts serial 1
// as 1900-01-01 and keeps Lotus' fictitious 1900-02-29 as serial 60 (read here as 1900-02-28);
// a time alone (serial below 1) lies on 1899-12-30, as automation reports it. The 1904 system
// is the same shifted by 1,462 days.
namespace dedupe::xlsx {

// Rounds to whole microseconds, snapping to the whole second or millisecond whenever the double
// cannot tell them apart, so whole seconds always read exactly. nullopt for serials outside
// the system's range (negative, past 9999-12-31 however far, or not finite), which stay numbers.
std::optional<DateTime> serial_to_date_time(double serial, bool date1904);

// The serial that reads back as value; nullopt when the date system cannot hold it.
std::optional<double> date_time_to_serial(DateTime value, bool date1904);

// YYYY-MM-DD, YYYY-MM-DDTHH:MM[:SS[.f...]] or HH:MM[:SS[.f...]] (a time alone, on 1899-12-30),
// with an optional zone suffix that is ignored; fractions rounded to microseconds.
std::optional<DateTime> parse_iso_date_time(std::string_view text);

// YYYY-MM-DDTHH:MM:SS with milliseconds or microseconds only when there are any.
void append_iso_date_time(std::string& out, DateTime value);

}  // namespace dedupe::xlsx
