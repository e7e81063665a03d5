#include "xml/markup_text.hpp"

namespace dedupe {

bool append_markup_entity(std::string& out, char c) {
    switch (c) {
        case '&':
            out.append("&amp;");
            return true;
        case '<':
            out.append("&lt;");
            return true;
        case '>':
            out.append("&gt;");
            return true;
        default:
            return false;
    }
}

void append_markup_text(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (!append_markup_entity(out, c)) {
            out.push_back(c);
        }
    }
}

}  // namespace dedupe
