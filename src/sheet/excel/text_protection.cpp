#ifdef _WIN32

#include "sheet/excel/text_protection.hpp"

#include <limits>
#include <new>
#include <stdexcept>

namespace dedupe::excel {

BSTR protected_text(std::string_view text) {
    if (text.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::runtime_error("a text is too long to pass to the spreadsheet application");
    }
    const int source_length = static_cast<int>(text.size());
    const int length =
        text.empty() ? 0 : MultiByteToWideChar(CP_UTF8, 0, text.data(), source_length, nullptr, 0);
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(length) + 1);
    if (result == nullptr) {
        throw std::bad_alloc();
    }
    result[0] = L'\'';
    if (length > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), source_length, result + 1, length);
    }
    return result;
}

}  // namespace dedupe::excel

#endif
