#include "sheet/xlsx/package/number_format.hpp"

#include "platform/ascii.hpp"

namespace dedupe::xlsx {

namespace {

bool starts_with_folded(std::string_view text, std::size_t at, std::string_view lower_word) {
    if (text.size() - at < lower_word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < lower_word.size(); ++i) {
        if (ascii_lower(text[at + i]) != lower_word[i]) {
            return false;
        }
    }
    return true;
}

// [h], [hh], [mm], [ss]...: elapsed time.
bool is_elapsed_bracket(std::string_view inside) {
    if (inside.empty()) {
        return false;
    }
    const char first = ascii_lower(inside[0]);
    if (first != 'h' && first != 'm' && first != 's') {
        return false;
    }
    for (const char c : inside) {
        if (ascii_lower(c) != first) {
            return false;
        }
    }
    return true;
}

bool is_date_token(char c) {
    switch (c) {
        case 'd':
        case 'D':
        case 'm':
        case 'M':
        case 'y':
        case 'Y':
        case 'h':
        case 'H':
        case 's':
        case 'S':
        case 'e':
        case 'g':
        case 'G':
            return true;
        default:
            return false;
    }
}

}  // namespace

bool is_builtin_date_format(std::uint32_t id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58) || (id >= 71 && id <= 81);
}

bool is_date_format_code(std::string_view code) {
    std::size_t i = 0;
    while (i < code.size()) {
        const char c = code[i];
        if (c == ';') {
            return false;  // only the first section decides
        }
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            i = close == std::string_view::npos ? code.size() : close + 1;
            continue;
        }
        if (c == '\\' || c == '_' || c == '*') {
            i += 2;
            continue;
        }
        if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            const std::size_t end = close == std::string_view::npos ? code.size() : close;
            if (is_elapsed_bracket(code.substr(i + 1, end - i - 1))) {
                return true;
            }
            i = end + 1;
            continue;
        }
        if (starts_with_folded(code, i, "general")) {
            i += 7;
            continue;
        }
        if (starts_with_folded(code, i, "am/pm")) {
            return true;
        }
        if (starts_with_folded(code, i, "a/p")) {
            return true;
        }
        if (is_date_token(c)) {
            return true;
        }
        ++i;
    }
    return false;
}

}  // namespace dedupe::xlsx
