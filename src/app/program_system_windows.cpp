/*
 * Supplies the Windows side of the program's start: arguments from the wide command line, the
 * choice of engine, a console that shows UTF-8, and the watch for the session's end. The console's
 * stream buffers are in place only while the program function runs, so text written before or
 * after it does not pass through them.
 */
#include <windows.h>
// shellapi.h needs the declarations of windows.h.
#include <shellapi.h>

#include <iostream>
#include <streambuf>
#include <string_view>

#include "app/program_system.hpp"
#include "platform/console_closing.hpp"
#include "platform/console_output.hpp"
#include "platform/session_end.hpp"
#include "platform/wide_text.hpp"
#include "sheet/excel/excel_engine.hpp"
#include "sheet/xlsx/builtin_engine.hpp"

namespace dedupe {

bool excel_engine_built() noexcept {
    return true;
}

std::vector<std::string> utf8_arguments(int /*argc*/, char** /*argv*/) {
    std::vector<std::string> result;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // CommandLineToArgvW returns null on failure, and the list is then empty. Index 0 is the
    // program's own name.
    for (int index = 1; wide != nullptr && index < count; ++index) {
        result.push_back(utf8_from_wide(wide[index]));
    }
    // The array and its strings are one block, so a single LocalFree releases both.
    LocalFree(wide);
    return result;
}

std::function<std::unique_ptr<SpreadsheetApplication>()> engine_starter(FileSystem& files,
                                                                        bool excel) {
    if (excel) {
        // The choice of engine is made now, but the engine starts only when the returned function
        // is called; files must still exist then.
        return [&files] {
            return start_excel_engine(files, [](std::string_view line) {
                std::cout << line << "\n" << std::flush;
            });
        };
    }
    return [&files] { return start_builtin_engine(files); };
}

int run_in_utf8_console(const std::function<int()>& program) {
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    // The streams carry UTF-8 throughout; these buffers show it on the console whatever its
    // code page, and pass it through unchanged when redirected.
    const std::unique_ptr<std::streambuf> output = console_output_buffer(STD_OUTPUT_HANDLE);
    const std::unique_ptr<std::streambuf> errors = console_output_buffer(STD_ERROR_HANDLE);
    std::streambuf* const previous_output = std::cout.rdbuf(output.get());
    std::streambuf* const previous_errors = std::cerr.rdbuf(errors.get());
    const int status = program();
    // A flush goes to the buffer in place at the time, so it has to precede the swap back.
    std::cout.flush();
    std::cerr.flush();
    // The standard streams outlive the two local buffers and must not be left pointing at them.
    std::cout.rdbuf(previous_output);
    std::cerr.rdbuf(previous_errors);
    return status;
}

SessionEndWatch::SessionEndWatch()
    : listener_(std::make_unique<SessionEndListener>(interrupt_for_session_end)) {}

// Defined here, where SessionEndListener is a complete type; unique_ptr cannot delete one that is
// only declared.
SessionEndWatch::~SessionEndWatch() = default;

}  // namespace dedupe
