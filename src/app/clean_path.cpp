#include "app/clean_path.hpp"

#include "platform/white_space.hpp"

namespace dedupe {

namespace {

// PowerShell doubles every single quote inside a single-quoted string; pairs do not overlap.
std::string undouble_single_quotes(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t position = 0; position < text.size(); ++position) {
        result += text[position];
        if (text[position] == '\'' && position + 1 < text.size() && text[position + 1] == '\'') {
            ++position;
        }
    }
    return result;
}

}  // namespace

std::string clean_path(std::string_view raw) {
    std::string_view text = trim_white_space(raw);
    if (!text.empty() && text.front() == '&') {
        text = trim_white_space(text.substr(1));
    }
    if (text.size() >= 2 && text.front() == text.back() &&
        (text.front() == '\'' || text.front() == '"')) {
        const bool single_quoted = text.front() == '\'';
        text = text.substr(1, text.size() - 2);
        if (single_quoted) {
            return undouble_single_quotes(text);
        }
    }
    return std::string(text);
}

}  // namespace dedupe
