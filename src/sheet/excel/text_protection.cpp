#ifdef _WIN32

#include "sheet/excel/text_protection.hpp"

#include "sheet/excel/bstr_text.hpp"

namespace dedupe::excel {

BSTR protected_text(std::string_view text) {
    return bstr_from_utf8(text, L'\'');
}

}  // namespace dedupe::excel

#endif
