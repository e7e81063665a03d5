#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dedupe {

// Fields of the report are measured in code points, so a non-ASCII text lines up like any other.
// Each shows its text as visible_text does, measured as shown, so that a control character
// neither reaches the terminal nor shifts the columns after it.

// Appends text after enough spaces to fill width code points; a longer text is appended whole.
void append_right_aligned(std::string& out, std::string_view text, std::size_t width);

// Appends the first width code points of text, then spaces up to width code points.
void append_cut_and_padded(std::string& out, std::string_view text, std::size_t width);

// Appends the first width code points of text, without padding.
void append_cut(std::string& out, std::string_view text, std::size_t width);

}  // namespace dedupe
