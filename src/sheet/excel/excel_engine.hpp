#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/file_system.hpp"
#include "sheet/spreadsheet.hpp"

struct IDispatch;

namespace dedupe {

// The engine that drives the installed Microsoft Excel through automation: a new, invisible
// instance with alerts, macros and link updates off. Throws std::runtime_error when Excel is
// not installed or cannot be started. files is where a workbook's owner file is looked for
// before it is opened; say prints a line for the user (that Excel keeps the run waiting).
std::unique_ptr<SpreadsheetApplication> start_excel_engine(
    FileSystem& files, std::function<void(std::string_view)> say);

// The same engine over the Application object that create_application returns (its one
// reference passes to the engine); tests hand in an object model of their own. COM is set up
// on the calling thread before create_application runs. interrupted tells whether the user
// has interrupted the run (Ctrl+C), which the engine's calls honour.
std::unique_ptr<SpreadsheetApplication> start_excel_engine(
    const std::function<IDispatch*()>& create_application, const std::function<bool()>& interrupted,
    FileSystem& files, std::function<void(std::string_view)> say);

}  // namespace dedupe
