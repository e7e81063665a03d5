#include "report/count_format.hpp"

namespace dedupe {

namespace {

constexpr std::size_t GROUP_SIZE = 3;

}  // namespace

void group_thousands(std::string& text, std::size_t begin, std::size_t end) {
    // Walking from the right keeps every earlier offset valid while commas go in.
    for (std::size_t position = end; position > begin + GROUP_SIZE;) {
        position -= GROUP_SIZE;
        text.insert(position, 1, ',');
    }
}

std::string format_count(std::size_t count) {
    std::string text = std::to_string(count);
    group_thousands(text, 0, text.size());
    return text;
}

}  // namespace dedupe
