#include "report/csv_field.hpp"

namespace dedupe {

namespace {

bool is_digit(char character) {
    return character >= '0' && character <= '9';
}

// Skips a run of digits from at; returns whether there was at least one.
bool skip_digits(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && is_digit(text[at])) {
        ++at;
    }
    return at > start;
}

// A plain decimal number, signed, with an optional exponent: a spreadsheet reads it as a
// number, never as a formula, so a negative amount stays a number.
bool is_plain_number(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        ++at;
    }
    bool digits = skip_digits(text, at);
    if (at < text.size() && text[at] == '.') {
        ++at;
        digits = skip_digits(text, at) || digits;
    }
    if (!digits) {
        return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
            ++at;
        }
        if (!skip_digits(text, at)) {
            return false;
        }
    }
    return at == text.size();
}

bool could_run_as_formula(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    switch (text.front()) {
        case '=':
        case '@':
        case '\t':
        case '\r':
            return true;
        case '+':
        case '-':
            return !is_plain_number(text);
        default:
            return false;
    }
}

}  // namespace

void append_csv_field(std::string& out, std::string_view text) {
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) {
        out.push_back('"');
    }
    if (could_run_as_formula(text)) {
        out.push_back('\'');
    }
    for (const char character : text) {
        if (character == '"') {
            out.push_back('"');
        }
        out.push_back(character);
    }
    if (quoted) {
        out.push_back('"');
    }
}

}  // namespace dedupe
