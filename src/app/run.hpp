#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"
#include "sheet/spreadsheet.hpp"

namespace dedupe {

// The closing pause's prompt.
inline constexpr std::string_view CLOSE_PROMPT = "Press enter to close the window...";

// What the run needs from the world outside it, so that tests can script every part of it.
struct RunPlatform {
    // One console line without its line end; nullopt once input has ended.
    std::function<std::optional<std::string>()> read_line;
    // The local time now as YYYYMMDD-HHMMSS.
    std::function<std::string()> read_timestamp;
    // Starts a new, invisible spreadsheet application instance.
    std::function<std::unique_ptr<SpreadsheetApplication>()> start_application;
    // Copies the workbook file to the backup path, checked; throws with a message on failure.
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>
        copy_backup;
    // Throws Interrupted once the user has pressed Ctrl+C.
    std::function<void()> check_interrupt;
    // Where the workbook lies.
    FileSystem& files;
    // The closing pause follows every ending, early ones too: a console window that the run
    // has to itself (a double-click, a file dropped on the program) closes with it, and its
    // last message would go unread.
    bool pause_every_ending = false;
};

// One pass from path entry to the closing pause, talking to the user on out. With
// workbook_path given the path prompt is skipped. Every ending returns normally, a failure to
// close the workbook or quit the application included, except that Interrupted passes through
// once the cleanup has run.
void run(std::ostream& out, const RunPlatform& platform,
         std::optional<std::string_view> workbook_path = std::nullopt);

}  // namespace dedupe
