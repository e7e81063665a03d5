#include "sheet/xlsx/sheet/rewrite_window.hpp"

namespace dedupe::xlsx {

void slide_window(RewriteWindow& window, std::string_view read) {
    window.bytes.erase(0, window.copied - window.start);
    window.start = window.copied;
    window.bytes.append(read);
}

}  // namespace dedupe::xlsx
