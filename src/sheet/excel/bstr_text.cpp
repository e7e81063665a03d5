#include "sheet/excel/bstr_text.hpp"

#include <new>

#include "platform/wide_text.hpp"

namespace dedupe::excel {

BSTR bstr_from_utf8(std::string_view text, wchar_t prefix) {
    const std::size_t prefix_length = prefix == 0 ? 0 : 1;
    const std::size_t length = wide_length(text);
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(prefix_length + length));
    if (result == nullptr) {
        throw std::bad_alloc();
    }
    if (prefix != 0) {
        result[0] = prefix;
    }
    write_wide(text, result + prefix_length, length);
    return result;
}

std::string utf8_from_bstr(BSTR text) {
    if (text == nullptr) {
        return {};
    }
    return utf8_from_wide(std::wstring_view(text, SysStringLen(text)));
}

}  // namespace dedupe::excel
