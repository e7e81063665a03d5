#ifdef _WIN32

#include "platform/wide_text.hpp"

#include <limits>
#include <new>
#include <stdexcept>

namespace dedupe::excel {

namespace {

int checked_length(std::size_t length) {
    if (length > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::runtime_error("a text is too long to pass to the spreadsheet application");
    }
    return static_cast<int>(length);
}

int wide_length(std::string_view text) {
    return MultiByteToWideChar(CP_UTF8, 0, text.data(), checked_length(text.size()), nullptr, 0);
}

}  // namespace

std::wstring wide_from_utf8(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = wide_length(text);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

std::string utf8_from_wide(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int wide_size = checked_length(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_size, narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

BSTR bstr_from_utf8(std::string_view text) {
    const int length = text.empty() ? 0 : wide_length(text);
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (result == nullptr) {
        throw std::bad_alloc();
    }
    if (length > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result, length);
    }
    return result;
}

std::string utf8_from_bstr(BSTR text) {
    if (text == nullptr) {
        return {};
    }
    return utf8_from_wide(std::wstring_view(text, SysStringLen(text)));
}

}  // namespace dedupe::excel

#endif
