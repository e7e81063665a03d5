#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/xlsx/package/workbook_info.hpp"

// Sheet lookup as the spreadsheet application does it: an exact match first, then a match that
// ignores letter case. Excel forbids two sheet names that differ only in case, so the second
// step finds at most one sheet in any file Excel accepts.
namespace dedupe::xlsx {

// Simple lower-case folding of ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and the
// full-width Latin letters; every other character is kept as it is.
std::string fold_case(std::string_view utf8);

// Index of the worksheet (never a chart or dialog sheet) that name designates.
std::optional<std::size_t> find_worksheet(const std::vector<SheetEntry>& sheets,
                                          std::string_view name);

}  // namespace dedupe::xlsx
