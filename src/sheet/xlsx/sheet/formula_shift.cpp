#include "sheet/xlsx/sheet/formula_shift.hpp"

#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/sheet/cell_reference.hpp"

namespace dedupe::xlsx {

namespace {

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_name_char(char c) {
    return is_letter(c) || is_digit(c) || c == '_' || c == '.' || c == '\\' || c == '#' ||
           c == '?' || static_cast<unsigned char>(c) >= 0x80;
}

struct Part {
    bool absolute = false;
    std::int64_t value = 0;
    std::size_t end = 0;
};

bool read_column(std::string_view text, std::size_t at, Part& part) {
    part.absolute = at < text.size() && text[at] == '$';
    std::size_t i = at + (part.absolute ? 1 : 0);
    const std::size_t start = i;
    part.value = 0;
    while (i < text.size() && is_letter(text[i]) && i - start < 3) {
        const char upper = text[i] >= 'a' ? static_cast<char>(text[i] - 32) : text[i];
        part.value = part.value * 26 + (upper - 'A' + 1);
        ++i;
    }
    if (i == start || (i < text.size() && is_letter(text[i]))) {
        return false;
    }
    part.end = i;
    return part.value <= MAX_COLUMNS;
}

bool read_row(std::string_view text, std::size_t at, Part& part) {
    part.absolute = at < text.size() && text[at] == '$';
    std::size_t i = at + (part.absolute ? 1 : 0);
    const std::size_t start = i;
    part.value = 0;
    while (i < text.size() && is_digit(text[i]) && i - start < 8) {
        part.value = part.value * 10 + (text[i] - '0');
        ++i;
    }
    if (i == start || (i < text.size() && is_digit(text[i]))) {
        return false;
    }
    part.end = i;
    return part.value >= 1 && part.value <= MAX_ROWS;
}

// A reference token must not continue a name, nor be a function or a sheet name.
bool ends_token(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return true;
    }
    const char c = text[at];
    return !is_name_char(c) && c != '(' && c != '!' && c != '[';
}

bool shift_part(Part& part, std::int64_t offset, std::int64_t max) {
    if (!part.absolute) {
        part.value += offset;
    }
    return part.value >= 1 && part.value <= max;
}

void append_column(std::string& out, const Part& part) {
    if (part.absolute) {
        out.push_back('$');
    }
    append_column_letters(out, static_cast<std::uint32_t>(part.value));
}

void append_row(std::string& out, const Part& part) {
    if (part.absolute) {
        out.push_back('$');
    }
    out.append(std::to_string(part.value));
}

// Copies a quoted run ("text" or 'sheet') with its doubled quotes; returns the index after it.
std::size_t copy_quoted(std::string& out, std::string_view text, std::size_t at) {
    const char quote = text[at];
    out.push_back(quote);
    std::size_t i = at + 1;
    while (i < text.size()) {
        out.push_back(text[i]);
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                out.push_back(quote);
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

std::size_t copy_bracketed(std::string& out, std::string_view text, std::size_t at) {
    int depth = 0;
    std::size_t i = at;
    for (; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == '[') {
            ++depth;
        } else if (text[i] == ']' && --depth == 0) {
            return i + 1;
        }
    }
    return i;
}

// Tries a cell reference, a column range (A:C) or a row range (1:3) at at.
bool try_reference(std::string& out, std::string_view text, std::size_t& at, std::int64_t rows,
                   std::int64_t columns) {
    Part column;
    Part row;
    if (read_column(text, at, column)) {
        if (read_row(text, column.end, row) && ends_token(text, row.end)) {
            if (shift_part(column, columns, MAX_COLUMNS) && shift_part(row, rows, MAX_ROWS)) {
                append_column(out, column);
                append_row(out, row);
            } else {
                out.append("#REF!");
            }
            at = row.end;
            return true;
        }
        Part second;
        if (column.end < text.size() && text[column.end] == ':' &&
            read_column(text, column.end + 1, second) && ends_token(text, second.end) &&
            !(second.end < text.size() &&
              (is_digit(text[second.end]) || text[second.end] == '$'))) {
            if (shift_part(column, columns, MAX_COLUMNS) &&
                shift_part(second, columns, MAX_COLUMNS)) {
                append_column(out, column);
                out.push_back(':');
                append_column(out, second);
            } else {
                out.append("#REF!");
            }
            at = second.end;
            return true;
        }
        return false;
    }
    Part second;
    if (read_row(text, at, row) && row.end < text.size() && text[row.end] == ':' &&
        read_row(text, row.end + 1, second) && ends_token(text, second.end)) {
        if (shift_part(row, rows, MAX_ROWS) && shift_part(second, rows, MAX_ROWS)) {
            append_row(out, row);
            out.push_back(':');
            append_row(out, second);
        } else {
            out.append("#REF!");
        }
        at = second.end;
        return true;
    }
    return false;
}

}  // namespace

std::string shift_formula(std::string_view formula, std::int64_t row_offset,
                          std::int64_t column_offset) {
    std::string out;
    out.reserve(formula.size() + 8);
    std::size_t at = 0;
    while (at < formula.size()) {
        const char c = formula[at];
        if (c == '"' || c == '\'') {
            at = copy_quoted(out, formula, at);
            continue;
        }
        if (c == '[') {
            at = copy_bracketed(out, formula, at);
            continue;
        }
        const bool starts_token = at == 0 || !is_name_char(formula[at - 1]);
        if (starts_token && (is_letter(c) || is_digit(c) || c == '$') &&
            try_reference(out, formula, at, row_offset, column_offset)) {
            continue;
        }
        if (is_name_char(c)) {
            // Copy the whole name or number so its tail is never taken for a reference.
            while (at < formula.size() && is_name_char(formula[at])) {
                out.push_back(formula[at++]);
            }
            continue;
        }
        out.push_back(c);
        ++at;
    }
    return out;
}

}  // namespace dedupe::xlsx
