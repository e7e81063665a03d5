#pragma once

#include <optional>
#include <string>

namespace dedupe {

// One line of console input (standard input) without its line end, \n or \r\n; nullopt once
// input has ended or can no longer be read. Throws Interrupted when Ctrl+C is pressed while it
// waits. Reads byte by byte, so nothing past the line is taken from the input. Piped input is
// taken as UTF-8; a Windows console's is read as wide characters and given as UTF-8.
std::optional<std::string> read_console_line();

}  // namespace dedupe
