#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/arguments.hpp"
#include "app/backup_copy.hpp"
#include "app/local_timestamp.hpp"
#include "app/run.hpp"
#include "platform/big_allocations.hpp"
#include "platform/console_input.hpp"
#include "platform/console_window.hpp"
#include "platform/file_system.hpp"
#include "platform/interrupt.hpp"
#include "platform/temporary_files.hpp"
#include "sheet/xlsx/builtin_engine.hpp"

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs the declarations of windows.h.
#include <shellapi.h>

#include <streambuf>

#include "platform/console_output.hpp"
#include "platform/session_end.hpp"
#include "platform/wide_text.hpp"
#include "sheet/excel/excel_engine.hpp"
#endif

namespace {

// The program's arguments as UTF-8, its own name left out. On Windows main's own are in the
// ANSI code page, which cannot hold every file name, so they are taken from the wide
// command line instead.
std::vector<std::string> utf8_arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    std::vector<std::string> result;
#ifdef _WIN32
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int index = 1; wide != nullptr && index < count; ++index) {
        result.push_back(dedupe::utf8_from_wide(wide[index]));
    }
    LocalFree(wide);
#else
    for (int index = 1; index < argc; ++index) {
        result.emplace_back(argv[index]);
    }
#endif
    return result;
}

dedupe::RunPlatform console_platform(dedupe::FileSystem& files, [[maybe_unused]] bool excel) {
    std::function<std::unique_ptr<dedupe::SpreadsheetApplication>()> start_application = [&files] {
        return dedupe::start_builtin_engine(files);
    };
#ifdef _WIN32
    if (excel) {
        start_application = [&files] {
            return dedupe::start_excel_engine(files, [](std::string_view line) {
                std::cout << line << "\n" << std::flush;
            });
        };
    }
#endif
    return {
        .read_line = dedupe::read_console_line,
        .read_timestamp = dedupe::local_timestamp_now,
        .start_application = std::move(start_application),
        .copy_backup =
            [&files](const std::filesystem::path& from, const std::filesystem::path& to) {
                dedupe::copy_backup(files, from, to);
            },
        .check_interrupt = dedupe::throw_if_interrupted,
        .files = files,
        .pause_every_ending = dedupe::console_window_is_own(),
    };
}

int run_program(const std::vector<std::string>& texts) {
    dedupe::Options options;
    try {
        options = dedupe::parse_arguments(texts);
    } catch (const dedupe::UsageError& error) {
        std::cerr << "dedupe-transactions: " << error.what() << "\n\n" << dedupe::usage_text();
        // Several files dropped on the program at once get here, in a window of its own.
        if (dedupe::console_window_is_own()) {
            std::cerr.flush();
            std::cout << dedupe::CLOSE_PROMPT << std::flush;
            dedupe::read_console_line();
        }
        return 2;
    }
    if (options.help) {
        std::cout << dedupe::usage_text();
        return 0;
    }
    if (options.version) {
        std::cout << "dedupe-transactions " << DEDUPE_VERSION << "\n";
        return 0;
    }

    // Ctrl+C during a save removes the half-written file, so that save fails and the workbook
    // stays as it was.
    dedupe::install_interrupt_handler(dedupe::remove_pending_temporary_files);
#ifdef _WIN32
    const dedupe::SessionEndListener session_end(dedupe::interrupt_for_session_end);
#endif
    dedupe::RealFileSystem files;
    try {
        return dedupe::exit_status(
            dedupe::run(std::cout, console_platform(files, options.excel), options));
    } catch (const dedupe::Interrupted&) {
        std::cout.flush();
        dedupe::stop_for_interrupt();
    } catch (const std::exception& error) {
        // Only a failure that no step of the run could report (memory running out) gets here.
        std::cout << "An error occurred: " << error.what() << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    dedupe::give_big_blocks_back_when_freed();
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> texts = utf8_arguments(argc, argv);
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    // The streams carry UTF-8 throughout; these buffers show it on the console whatever its
    // code page, and pass it through unchanged when redirected.
    const std::unique_ptr<std::streambuf> output = dedupe::console_output_buffer(STD_OUTPUT_HANDLE);
    const std::unique_ptr<std::streambuf> errors = dedupe::console_output_buffer(STD_ERROR_HANDLE);
    std::streambuf* const previous_output = std::cout.rdbuf(output.get());
    std::streambuf* const previous_errors = std::cerr.rdbuf(errors.get());
    const int status = run_program(texts);
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(previous_output);
    std::cerr.rdbuf(previous_errors);
    return status;
#else
    return run_program(texts);
#endif
}
