#pragma once

#include <string>
#include <string_view>

#include "sheet/excel/windows_com.hpp"

namespace dedupe::excel {

// "0x800A03EC": the code as Windows and Office document it.
std::string hresult_text(HRESULT code);

// Windows' own text for a code, without its line end; empty when Windows has none.
std::string system_text(HRESULT code);

// The message for a failed call of member: "{member} failed: {description} (0x........)",
// or "{member} failed (0x........)" when there is no description.
std::string failure_message(std::string_view member, std::string_view description, HRESULT code);

// The message for an Invoke that returned result with the exception details in info: the
// application's own description and code when it gave them, else Windows' text for result.
// Frees the strings in info (calling its deferred fill-in first).
std::string invoke_failure_message(std::string_view member, HRESULT result, EXCEPINFO& info);

}  // namespace dedupe::excel
