#include "support/failure_words.hpp"

namespace dedupe::test {

std::optional<std::string> failure_words(std::errc code) {
    return std::make_error_code(code).message();
}

}  // namespace dedupe::test
