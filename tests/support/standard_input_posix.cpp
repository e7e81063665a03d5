#include <unistd.h>

#include <stdexcept>

#include "support/standard_input.hpp"

namespace dedupe::test {

ScopedStandardInput::ScopedStandardInput(std::string_view text) {
    int ends[2];
    if (pipe(ends) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const ssize_t written = write(ends[1], text.data(), text.size());
    close(ends[1]);
    saved_ = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    if (written != static_cast<ssize_t>(text.size()) || saved_ < 0) {
        throw std::runtime_error("standard input could not be replaced");
    }
}

ScopedStandardInput::~ScopedStandardInput() {
    dup2(static_cast<int>(saved_), STDIN_FILENO);
    close(static_cast<int>(saved_));
}

}  // namespace dedupe::test
