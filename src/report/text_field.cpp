#include "report/text_field.hpp"

#include "platform/utf8.hpp"

namespace dedupe {

void append_right_aligned(std::string& out, std::string_view text, std::size_t width) {
    const std::size_t length = code_point_count(text);
    if (length < width) {
        out.append(width - length, ' ');
    }
    out.append(text);
}

void append_cut_and_padded(std::string& out, std::string_view text, std::size_t width) {
    const std::string_view kept = first_code_points(text, width);
    out.append(kept);
    const std::size_t length = code_point_count(kept);
    if (length < width) {
        out.append(width - length, ' ');
    }
}

void append_cut(std::string& out, std::string_view text, std::size_t width) {
    out.append(first_code_points(text, width));
}

}  // namespace dedupe
