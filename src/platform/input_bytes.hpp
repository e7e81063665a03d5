#pragma once

#include <optional>
#include <string>

// Standard input read byte by byte, as it comes when piped or redirected (and on POSIX from a
// terminal too), which the console input of each system builds on.
namespace dedupe {

// Reads one byte; false at the end of input or when input can no longer be read. Defined once
// for each system (console_input_posix.cpp, console_input_windows.cpp).
bool read_input_byte(char& byte);

// One line of those bytes, taken as UTF-8, without its line end; nullopt at the end of input.
std::optional<std::string> read_input_line();

}  // namespace dedupe
