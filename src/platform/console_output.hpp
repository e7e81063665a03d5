#pragma once

#include <memory>
#include <streambuf>

namespace dedupe {

// A stream buffer that writes the program's UTF-8 text to a standard handle (STD_OUTPUT_HANDLE
// or STD_ERROR_HANDLE): as wide characters through WriteConsoleW when the handle is a console,
// whose code page cannot show every character, and as the UTF-8 bytes themselves when it is
// redirected to a file or a pipe. Flushing writes only whole characters.
std::unique_ptr<std::streambuf> console_output_buffer(unsigned long standard_handle);

}  // namespace dedupe
