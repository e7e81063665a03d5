#pragma once

#include <memory>

#include "platform/file_system.hpp"
#include "sheet/spreadsheet.hpp"

namespace dedupe {

// The engine that reads and rewrites .xlsx/.xlsm packages itself, with no spreadsheet
// application installed, through files (which must outlive it). Starting it cannot fail.
std::unique_ptr<SpreadsheetApplication> start_builtin_engine(FileSystem& files);

}  // namespace dedupe
