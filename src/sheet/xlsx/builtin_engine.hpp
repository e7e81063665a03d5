#pragma once

#include <memory>

#include "sheet/spreadsheet.hpp"

namespace dedupe {

// The engine that reads and rewrites .xlsx/.xlsm packages itself, with no spreadsheet
// application installed. Starting it cannot fail.
std::unique_ptr<SpreadsheetApplication> start_builtin_engine();

}  // namespace dedupe
