#include "app/answer.hpp"

#include "platform/white_space.hpp"

namespace dedupe {

bool is_yes(std::string_view answer) {
    // Y is the only character whose lower case is y, so no general case mapping is needed.
    const std::string_view trimmed = trim_white_space(answer);
    return trimmed == "y" || trimmed == "Y";
}

}  // namespace dedupe
