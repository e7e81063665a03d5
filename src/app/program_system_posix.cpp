#include "app/program_system.hpp"

#include "sheet/xlsx/builtin_engine.hpp"

namespace dedupe {

class SessionEndListener {};

bool excel_engine_built() noexcept {
    return false;
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    std::vector<std::string> result;
    for (int index = 1; index < argc; ++index) {
        result.emplace_back(argv[index]);
    }
    return result;
}

// Only the built-in engine: there is no Excel to drive.
std::function<std::unique_ptr<SpreadsheetApplication>()> engine_starter(FileSystem& files,
                                                                        bool /*excel*/) {
    return [&files] { return start_builtin_engine(files); };
}

// A terminal shows UTF-8 as it is.
int run_in_utf8_console(const std::function<int()>& program) {
    return program();
}

SessionEndWatch::SessionEndWatch() = default;
SessionEndWatch::~SessionEndWatch() = default;

}  // namespace dedupe
