#pragma once

#include <string>
#include <string_view>

namespace dedupe {

// Appends text as one CSV field (RFC 4180): in double quotes, its own doubled, when it holds a
// comma, a quote or a line end. A text that a spreadsheet application would take for a formula
// (one beginning with =, +, -, @, tab or CR that is not simply a number) gets a leading
// apostrophe, so that opening the file shows it and never runs it.
void append_csv_field(std::string& out, std::string_view text);

}  // namespace dedupe
