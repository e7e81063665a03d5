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
#include "app/program_system.hpp"
#include "app/run.hpp"
#include "platform/big_allocations.hpp"
#include "platform/console_input.hpp"
#include "platform/console_window.hpp"
#include "platform/file_system.hpp"
#include "platform/interrupt.hpp"
#include "platform/temporary_files.hpp"

namespace {

dedupe::RunPlatform console_platform(dedupe::FileSystem& files, bool excel) {
    return {
        .read_line = dedupe::read_console_line,
        .read_timestamp = dedupe::local_timestamp_now,
        .start_application = dedupe::engine_starter(files, excel),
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
    const dedupe::SessionEndWatch session_end;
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
    const std::vector<std::string> texts = dedupe::utf8_arguments(argc, argv);
    return dedupe::run_in_utf8_console([&texts] { return run_program(texts); });
}
