#include "report/text_field.hpp"

#include "platform/utf8.hpp"
#include "platform/visible_text.hpp"

namespace dedupe {

namespace {

// Calls append with the text as it may be printed; ordinary text goes through uncopied.
template <typename Append>
void append_visible(std::string_view text, Append append) {
    if (needs_escaping(text)) {
        append(std::string_view(visible_text(text)));
    } else {
        append(text);
    }
}

}  // namespace

void append_right_aligned(std::string& out, std::string_view raw, std::size_t width) {
    append_visible(raw, [&](std::string_view text) {
        const std::size_t length = code_point_count(text);
        if (length < width) {
            out.append(width - length, ' ');
        }
        out.append(text);
    });
}

void append_cut_and_padded(std::string& out, std::string_view raw, std::size_t width) {
    append_visible(raw, [&](std::string_view text) {
        const std::string_view kept = first_code_points(text, width);
        out.append(kept);
        const std::size_t length = code_point_count(kept);
        if (length < width) {
            out.append(width - length, ' ');
        }
    });
}

void append_cut(std::string& out, std::string_view raw, std::size_t width) {
    append_visible(raw, [&](std::string_view text) { out.append(first_code_points(text, width)); });
}

}  // namespace dedupe
