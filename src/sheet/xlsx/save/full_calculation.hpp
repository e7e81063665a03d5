#pragma once

#include <string>
#include <string_view>

// After the rows change, every total that depends on them must be computed afresh when the
// workbook is next opened: the application keeps cached results and, for a file it saved
// itself, does not recalculate on its own.
namespace dedupe::xlsx {

// The workbook part (UTF-8) with fullCalcOnLoad="1" on its calcPr, which is added at its place
// in the schema's order when the part has none; every other byte stays as it was.
std::string with_full_calculation_on_load(std::string_view workbook_xml,
                                          std::string_view part_name);

}  // namespace dedupe::xlsx
