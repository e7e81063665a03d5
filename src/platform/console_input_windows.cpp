#include <windows.h>

#include <string>

#include "platform/console_input.hpp"
#include "platform/input_bytes.hpp"
#include "platform/interrupt.hpp"
#include "platform/wide_text.hpp"

namespace dedupe {

namespace {

// A pending read comes back empty when Ctrl+C is pressed, before the handler has run on its
// own thread; wait for it so that the run sees the interrupt rather than the end of input.
void throw_if_read_interrupted() {
    Sleep(100);
    throw_if_interrupted();
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// A console hands out typed text as wide characters whatever its code page; read one line of
// them and give it as UTF-8. nullopt at the end of input.
std::optional<std::string> read_wide_line(HANDLE input) {
    std::wstring line;
    bool any = false;
    for (;;) {
        wchar_t character = 0;
        DWORD count = 0;
        if (ReadConsoleW(input, &character, 1, &count, nullptr) == 0 || count != 1) {
            throw_if_read_interrupted();
            break;
        }
        any = true;
        if (character == L'\n') {
            break;
        }
        line += character;
    }
    if (!line.empty() && line.back() == L'\r') {
        line.pop_back();
    }
    // Ctrl+Z alone on a line is how a console user ends input.
    if (!any || line == L"\x1A") {
        return std::nullopt;
    }
    return utf8_from_wide(line);
}

}  // namespace

// Reads one byte of piped or redirected input, which is taken as UTF-8; false at its end.
bool read_input_byte(char& byte) {
    DWORD count = 0;
    if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &count, nullptr) && count == 1) {
        return true;
    }
    throw_if_read_interrupted();
    return false;
}

std::optional<std::string> read_console_line() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (is_console(input)) {
        return read_wide_line(input);
    }
    return read_input_line();
}

}  // namespace dedupe
