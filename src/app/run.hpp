#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/arguments.hpp"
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
    // A folder for the list of rows to delete when the workbook's own cannot take it.
    std::function<std::filesystem::path()> temporary_folder = [] {
        return std::filesystem::temp_directory_path();
    };
};

// How a run ended, for the caller (a script) to tell apart.
enum class RunOutcome {
    removed,            // the rows were deleted and the workbook saved
    nothing_to_remove,  // no rows to delete, or no transactions at all
    not_removed,        // rows to delete were found and left: declined, or a dry run
    failed,             // an error or a refusal; the workbook is unchanged
};

// The program's exit status for an outcome: 0, 0, 3 and 1.
int exit_status(RunOutcome outcome);

// One pass from path entry to the closing pause, talking to the user on out. With a workbook
// path given the path prompt is skipped; with --yes or --dry-run no Enter pause is waited
// for. Every ending returns its outcome, a failure to close the workbook or quit the
// application included, except that Interrupted passes through once the cleanup has run.
RunOutcome run(std::ostream& out, const RunPlatform& platform, const Options& options = {});

}  // namespace dedupe
