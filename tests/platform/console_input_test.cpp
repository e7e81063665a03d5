#include "platform/console_input.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/standard_input.hpp"

namespace dedupe {
namespace {

// Piped input, read line by line to its end: each line without its line end, LF or CR LF,
// a last line without one, nothing after the end.
TEST(ConsoleInput, ReadsPipedInputLineByLineToItsEnd) {
    const struct {
        const char* name;
        std::string_view input;
        std::vector<std::string> lines;
    } cases[] = {
        {"no input", "", {}},
        {"LF and CR LF ends, an empty line, a last line without an end",
         "/data/Budget.xlsx\r\ny\n\nlast",
         {"/data/Budget.xlsx", "y", "", "last"}},
        {"only the CR of a CR LF goes", "x\r\r\n\r", {"x\r", "\r"}},
        {"UTF-8 as it is", "caf\u00e9 \u00a0Y\n", {"caf\u00e9 \u00a0Y"}},
    };
    for (const auto& test_case : cases) {
        const test::ScopedStandardInput input(test_case.input);
        std::vector<std::string> lines;
        while (const std::optional<std::string> line = read_console_line()) {
            lines.push_back(*line);
        }
        EXPECT_EQ(lines, test_case.lines) << test_case.name;
        EXPECT_EQ(read_console_line(), std::nullopt) << test_case.name;
    }
}

}  // namespace
}  // namespace dedupe
