#pragma once

#include <string>
#include <string_view>

#include "sheet/excel/windows_com.hpp"

// Texts in and out of COM's BSTRs, as UTF-8.
namespace dedupe::excel {

// A new BSTR holding prefix (when not 0) followed by text; throws std::bad_alloc when none can
// be had. The caller frees it.
BSTR bstr_from_utf8(std::string_view text, wchar_t prefix = 0);
// The text of a BSTR; a null BSTR is the empty text.
std::string utf8_from_bstr(BSTR text);

}  // namespace dedupe::excel
