#include "sheet/excel/a1_address.hpp"

#include <algorithm>
#include <stdexcept>

namespace dedupe::excel {

namespace {

constexpr std::size_t LETTERS = 26;

// Bijective base 26: 1 is A, 26 is Z, 27 is AA.
void append_column_letters(std::string& out, std::size_t column) {
    const std::size_t start = out.size();
    while (column > 0) {
        --column;
        out += static_cast<char>('A' + column % LETTERS);
        column /= LETTERS;
    }
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}

}  // namespace

std::string a1_cell(std::size_t row, std::size_t column) {
    if (row == 0 || column == 0) {
        throw std::invalid_argument("cell rows and columns count from 1");
    }
    std::string address;
    append_column_letters(address, column);
    address += std::to_string(row);
    return address;
}

std::string a1_range(const CellRectangle& rectangle) {
    return a1_cell(rectangle.first_row, rectangle.first_column) + ":" +
           a1_cell(rectangle.last_row, rectangle.last_column);
}

}  // namespace dedupe::excel
