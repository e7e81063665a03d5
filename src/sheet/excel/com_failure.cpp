#include "sheet/excel/com_failure.hpp"

#include <array>
#include <cstdio>

#include "platform/wide_text.hpp"
#include "sheet/excel/bstr_text.hpp"

namespace dedupe::excel {

namespace {

void free_exception_strings(EXCEPINFO& info) {
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    info.bstrSource = nullptr;
    info.bstrDescription = nullptr;
    info.bstrHelpFile = nullptr;
}

std::string trimmed_line_ends(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::string hresult_text(HRESULT code) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "0x%08lX", static_cast<unsigned long>(code));
    return text.data();
}

std::string system_text(HRESULT code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) {
        return {};
    }
    std::string text = utf8_from_wide(std::wstring_view(buffer, length));
    LocalFree(buffer);
    return trimmed_line_ends(std::move(text));
}

std::string failure_message(std::string_view member, std::string_view description, HRESULT code) {
    std::string message(member);
    message += " failed";
    if (!description.empty()) {
        message += ": ";
        message += description;
    }
    message += " (";
    message += hresult_text(code);
    message += ")";
    return message;
}

std::string invoke_failure_message(std::string_view member, HRESULT result, EXCEPINFO& info) {
    if (result != DISP_E_EXCEPTION) {
        free_exception_strings(info);
        return failure_message(member, system_text(result), result);
    }
    if (info.pfnDeferredFillIn != nullptr) {
        info.pfnDeferredFillIn(&info);
    }
    std::string description = trimmed_line_ends(utf8_from_bstr(info.bstrDescription));
    free_exception_strings(info);
    // Office puts its own code in scode; older servers use wCode instead.
    HRESULT code = info.scode;
    if (code == 0 && info.wCode != 0) {
        code = static_cast<HRESULT>(0x800A0000UL | info.wCode);
    }
    if (code == 0) {
        code = result;
    }
    if (description.empty()) {
        description = system_text(code);
    }
    return failure_message(member, description, code);
}

}  // namespace dedupe::excel
