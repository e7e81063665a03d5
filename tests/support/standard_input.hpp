#pragma once

#include <cstdint>
#include <string_view>

namespace dedupe::test {

// Standard input replaced, for one test, by a pipe that holds text and then ends, as when input
// is piped into the program; the old one is put back afterwards. Each system's own way
// (standard_input_posix.cpp, standard_input_windows.cpp). text must fit in a pipe's buffer.
class ScopedStandardInput {
  public:
    explicit ScopedStandardInput(std::string_view text);
    ~ScopedStandardInput();
    ScopedStandardInput(const ScopedStandardInput&) = delete;
    ScopedStandardInput& operator=(const ScopedStandardInput&) = delete;

  private:
    // The standard input put aside, as the system names it (a descriptor, a handle).
    std::intptr_t saved_ = 0;
};

}  // namespace dedupe::test
