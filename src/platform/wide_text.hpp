#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 to UTF-16 and back, the one place that converts for Windows' wide-character calls.
// Ill-formed input becomes U+FFFD rather than failing, as Windows' own conversion does.
namespace dedupe {

std::wstring wide_from_utf8(std::string_view text);
std::string utf8_from_wide(std::wstring_view text);

// How many UTF-16 units text takes, never more than its bytes.
std::size_t wide_length(std::string_view text);
// Writes text as UTF-16 into out, which has room for capacity units; the units written, 0 when
// they do not fit.
std::size_t write_wide(std::string_view text, wchar_t* out, std::size_t capacity);

}  // namespace dedupe
