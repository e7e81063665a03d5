#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A1-style cell references: column letters (either case) then the row number.
namespace dedupe::xlsx {

struct CellPosition {
    std::uint32_t row = 0;
    std::uint32_t column = 0;
};

// False for anything but a reference inside the sheet's limits; '$' markers are accepted.
bool parse_cell_reference(std::string_view text, CellPosition& position);
// "A1:C3" or a single "B2" (both corners the same).
bool parse_range_reference(std::string_view text, CellPosition& first, CellPosition& last);
// Whole decimal number in 1..max.
bool parse_index(std::string_view text, std::uint32_t max, std::uint32_t& value);

void append_column_letters(std::string& out, std::uint32_t column);
void append_cell_reference(std::string& out, std::uint32_t row, std::uint32_t column);
std::string cell_reference(std::uint32_t row, std::uint32_t column);

}  // namespace dedupe::xlsx
