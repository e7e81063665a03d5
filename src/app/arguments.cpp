#include "app/arguments.hpp"

#include "app/program_system.hpp"

namespace dedupe {

namespace {

// The help text around what only the Windows build has: the option of the Excel engine.
constexpr std::string_view USAGE_START = "Usage: dedupe-transactions ";
constexpr std::string_view EXCEL_SYNOPSIS = "[--excel] ";
constexpr std::string_view USAGE_OPTIONS =
    "[--dry-run | --yes] [--list FILE] [PATH]\n"
    "\n"
    "Removes uncategorised duplicate bank transactions from the Transactions sheet of a\n"
    "Tiller workbook. It asks for the workbook's path unless PATH is given, shows the rows it\n"
    "would delete, and changes nothing until you answer y; a timestamped backup of the\n"
    "workbook is written beside it first.\n"
    "\n"
    "Options:\n"
    "  -n, --dry-run  show what would be deleted and change nothing; no question, no pause\n"
    "  -y, --yes      answer y to the removal question, with no pause; the run still stops,\n"
    "                 saving nothing, when the backup cannot be written\n"
    "  --list FILE    write every row to delete, as CSV, to FILE (a new file); it is written\n"
    "                 beside the workbook anyway when there are too many rows to show\n";
constexpr std::string_view EXCEL_HELP =
    "  --excel        work through the installed Microsoft Excel instead of the built-in engine\n";
constexpr std::string_view USAGE_END =
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0    rows were removed, or there was nothing to remove\n"
    "  1    an error or a refusal; the workbook is unchanged\n"
    "  2    the command line was not understood\n"
    "  3    rows to delete were found and not deleted (declined, or --dry-run)\n"
    "  130  interrupted (Ctrl+C)\n";

constexpr std::string_view LIST_OPTION = "--list";

void set_mode(Options& options, RunMode mode) {
    if (options.mode != RunMode::ask && options.mode != mode) {
        throw UsageError("--dry-run and --yes cannot be given together");
    }
    options.mode = mode;
}

void set_list_path(Options& options, std::string_view path) {
    if (path.empty()) {
        throw UsageError("--list needs a file name");
    }
    if (options.list_path) {
        throw UsageError("only one --list can be given");
    }
    options.list_path = std::string(path);
}

// Takes the option at arguments[index]; returns how many arguments it used.
std::size_t take_option(Options& options, std::span<const std::string> arguments,
                        std::size_t index) {
    const std::string_view argument = arguments[index];
    if (argument == "--help" || argument == "-h") {
        options.help = true;
    } else if (argument == "--version") {
        options.version = true;
    } else if (argument == "--dry-run" || argument == "-n") {
        set_mode(options, RunMode::dry_run);
    } else if (argument == "--yes" || argument == "-y") {
        set_mode(options, RunMode::yes);
    } else if (argument == LIST_OPTION) {
        // A missing name is an empty one, which set_list_path refuses.
        set_list_path(options, index + 1 < arguments.size() ? std::string_view(arguments[index + 1])
                                                            : std::string_view());
        return 2;
    } else if (argument.starts_with("--list=")) {
        set_list_path(options, argument.substr(LIST_OPTION.size() + 1));
    } else if (argument == "--excel" && excel_engine_built()) {
        options.excel = true;
    } else {
        throw UsageError("unknown option " + std::string(argument));
    }
    return 1;
}

}  // namespace

Options parse_arguments(std::span<const std::string> arguments) {
    Options options;
    bool options_ended = false;
    for (std::size_t index = 0; index < arguments.size();) {
        const std::string_view argument = arguments[index];
        if (!options_ended && argument == "--") {
            options_ended = true;
            ++index;
        } else if (!options_ended && argument.size() > 1 && argument.front() == '-') {
            index += take_option(options, arguments, index);
        } else if (options.workbook_path) {
            throw UsageError("only one workbook path can be given");
        } else {
            options.workbook_path = std::string(argument);
            ++index;
        }
    }
    return options;
}

std::string usage_text() {
    const bool excel = excel_engine_built();
    std::string text(USAGE_START);
    text += excel ? EXCEL_SYNOPSIS : "";
    text += USAGE_OPTIONS;
    text += excel ? EXCEL_HELP : "";
    text += USAGE_END;
    return text;
}

}  // namespace dedupe
