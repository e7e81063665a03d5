#include "sheet/xlsx/sheet/cell_reference.hpp"

#include <charconv>

#include "sheet/xlsx/limits.hpp"

namespace dedupe::xlsx {

bool parse_index(std::string_view text, std::uint32_t max, std::uint32_t& value) {
    if (text.empty() || text.size() > 10) {
        return false;
    }
    // Ten digits at most fit 64 bits with room to spare; every cell's row goes through here.
    std::uint64_t parsed = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        parsed = parsed * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (parsed == 0 || parsed > max) {
        return false;
    }
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

bool parse_cell_reference(std::string_view text, CellPosition& position) {
    std::size_t at = 0;
    if (at < text.size() && text[at] == '$') {
        ++at;
    }
    std::uint32_t column = 0;
    std::size_t letters = 0;
    for (; at < text.size(); ++at, ++letters) {
        char c = text[at];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - ('a' - 'A'));
        }
        if (c < 'A' || c > 'Z') {
            break;
        }
        if (letters == 3) {
            return false;
        }
        column = column * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
    }
    if (letters == 0 || column > MAX_COLUMNS) {
        return false;
    }
    if (at < text.size() && text[at] == '$') {
        ++at;
    }
    std::uint32_t row = 0;
    if (!parse_index(text.substr(at), MAX_ROWS, row)) {
        return false;
    }
    position = {row, column};
    return true;
}

bool parse_range_reference(std::string_view text, CellPosition& first, CellPosition& last) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        if (!parse_cell_reference(text, first)) {
            return false;
        }
        last = first;
        return true;
    }
    return parse_cell_reference(text.substr(0, colon), first) &&
           parse_cell_reference(text.substr(colon + 1), last);
}

void append_column_letters(std::string& out, std::uint32_t column) {
    char letters[4];
    std::size_t count = 0;
    while (column > 0 && count < sizeof letters) {
        const std::uint32_t remainder = (column - 1) % 26;
        letters[count++] = static_cast<char>('A' + remainder);
        column = (column - 1) / 26;
    }
    while (count > 0) {
        out.push_back(letters[--count]);
    }
}

void append_cell_reference(std::string& out, std::uint32_t row, std::uint32_t column) {
    append_column_letters(out, column);
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, row);
    out.append(digits, result.ptr);
}

std::string cell_reference(std::uint32_t row, std::uint32_t column) {
    std::string out;
    append_cell_reference(out, row, column);
    return out;
}

}  // namespace dedupe::xlsx
