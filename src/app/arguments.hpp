#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dedupe {

// How the removal question is answered.
enum class RunMode {
    ask,      // the user answers at the console
    yes,      // --yes: the removal question is answered y; a missing backup still stops the run
    dry_run,  // --dry-run: report only, nothing asked, nothing changed
};

// Everything the command line says, in one value.
struct Options {
    bool help = false;
    bool version = false;
    bool excel = false;
    RunMode mode = RunMode::ask;
    std::optional<std::string> workbook_path = std::nullopt;
    // Where the list of every row to delete is written (--list FILE).
    std::optional<std::string> list_path = std::nullopt;
};

// Arguments that are not understood: the program says why, shows the usage and ends with 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The program's arguments, its own name left out. Throws UsageError.
Options parse_arguments(std::span<const std::string> arguments);

// What --help prints: every option and every exit status.
std::string usage_text();

}  // namespace dedupe
