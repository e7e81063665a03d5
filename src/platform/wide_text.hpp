#pragma once

#ifdef _WIN32

#include <string>
#include <string_view>

#include "sheet/excel/windows_com.hpp"

namespace dedupe::excel {

// UTF-8 to UTF-16 and back. Ill-formed input becomes U+FFFD rather than failing, as Windows'
// own conversion does.
std::wstring wide_from_utf8(std::string_view text);
std::string utf8_from_wide(std::wstring_view text);

// A new BSTR holding text; throws std::bad_alloc when none can be had. The caller frees it.
BSTR bstr_from_utf8(std::string_view text);
// The text of a BSTR; a null BSTR is the empty text.
std::string utf8_from_bstr(BSTR text);

}  // namespace dedupe::excel

#endif
