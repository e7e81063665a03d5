#include <windows.h>

#include <stdexcept>

#include "support/standard_input.hpp"

namespace dedupe::test {

ScopedStandardInput::ScopedStandardInput(std::string_view text) {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (CreatePipe(&read_end, &write_end, nullptr, static_cast<DWORD>(text.size() + 1)) == 0) {
        throw std::runtime_error("CreatePipe failed");
    }
    DWORD written = 0;
    const BOOL wrote =
        text.empty() ||
        WriteFile(write_end, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
    CloseHandle(write_end);
    saved_ = reinterpret_cast<std::intptr_t>(GetStdHandle(STD_INPUT_HANDLE));
    SetStdHandle(STD_INPUT_HANDLE, read_end);
    if (wrote == 0 || written != text.size()) {
        throw std::runtime_error("standard input could not be replaced");
    }
}

ScopedStandardInput::~ScopedStandardInput() {
    CloseHandle(GetStdHandle(STD_INPUT_HANDLE));
    SetStdHandle(STD_INPUT_HANDLE, reinterpret_cast<HANDLE>(saved_));
}

}  // namespace dedupe::test
