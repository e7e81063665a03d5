#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace dedupe::test {

// The message of the error action throws for the user; empty when it throws none.
inline std::string error_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

}  // namespace dedupe::test
