#include "platform/wide_text.hpp"

#include <windows.h>

#include <limits>
#include <stdexcept>

namespace dedupe {

namespace {

int checked_length(std::size_t length) {
    if (length > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::runtime_error("a text is too long to pass to the spreadsheet application");
    }
    return static_cast<int>(length);
}

}  // namespace

std::size_t wide_length(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), checked_length(text.size()), nullptr, 0);
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}

std::size_t write_wide(std::string_view text, wchar_t* out, std::size_t capacity) {
    if (text.empty()) {
        return 0;
    }
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), checked_length(text.size()),
                                           out, checked_length(capacity));
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}

std::wstring wide_from_utf8(std::string_view text) {
    std::wstring wide(wide_length(text), L'\0');
    write_wide(text, wide.data(), wide.size());
    return wide;
}

std::string utf8_from_wide(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int wide_size = checked_length(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_size, narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

}  // namespace dedupe
