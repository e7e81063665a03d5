#include "platform/input_bytes.hpp"

namespace dedupe {

std::optional<std::string> read_input_line() {
    std::string line;
    char byte = 0;
    bool any = false;
    while (read_input_byte(byte)) {
        any = true;
        if (byte == '\n') {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line;
        }
        line += byte;
    }
    if (!any) {
        return std::nullopt;
    }
    return line;
}

}  // namespace dedupe
