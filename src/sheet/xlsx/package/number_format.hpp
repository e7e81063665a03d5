#pragma once

#include <cstdint>
#include <string_view>

// Which number formats show a date or a time, so that their cells read as date-times.
namespace dedupe::xlsx {

// Built-in formats whose code is implied: 14-22 and 45-47 everywhere, 27-36 and 50-58 in the
// Chinese, Japanese and Korean tables, 71-81 in the Thai one.
bool is_builtin_date_format(std::uint32_t id);

// A custom format code shows a date or time when its first section holds a date or time token
// (d m y h s, AM/PM, A/P, the era tokens e and g, or an elapsed [h] [m] [s]) outside quoted
// text, escapes and other brackets.
bool is_date_format_code(std::string_view code);

}  // namespace dedupe::xlsx
