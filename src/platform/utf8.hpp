#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dedupe {

// Marks a byte sequence that is not well-formed UTF-8 (Unicode's "maximal subpart" rule).
inline constexpr char32_t INVALID_UTF8 = 0xFFFFFFFF;

// The length of the well-formed sequences that start with lead; 1 for ASCII and for a byte that
// starts none.
std::size_t utf8_sequence_length(unsigned char lead);

// Decodes the code point starting at text[position] and advances position past it.
// An ill-formed sequence yields INVALID_UTF8 and advances by its maximal subpart (at least one
// byte), so callers can copy those bytes through unchanged instead of losing them.
char32_t decode_utf8(std::string_view text, std::size_t& position);

// Appends the UTF-8 encoding of a code point (a surrogate or value above U+10FFFF is not valid).
void append_utf8(std::string& out, char32_t code_point);

// Number of code points, counting each ill-formed subpart as one.
std::size_t code_point_count(std::string_view text);

// The longest prefix holding at most max_code_points code points.
std::string_view first_code_points(std::string_view text, std::size_t max_code_points);

}  // namespace dedupe
