#pragma once

#include <string>
#include <string_view>

// SpreadsheetML's escaped strings: characters that XML 1.0 cannot carry are written _xHHHH_,
// and a literal text of that shape gets its underscore escaped as _x005F_.
namespace dedupe::xlsx {

// Decodes every _xHHHH_ in place (left to right, so _x005F_x0041_ gives "_x0041_"); a lone
// surrogate escape stays as written.
void decode_escapes(std::string& text);

// Appends text as XML element content: &, < and > as entities, CR, the other control
// characters and U+FFFE/U+FFFF as _xHHHH_, a literal _xHHHH_ protected with _x005F_.
void append_escaped_text(std::string& out, std::string_view text);

}  // namespace dedupe::xlsx
