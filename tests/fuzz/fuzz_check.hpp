#pragma once

#include <stdexcept>
#include <string>

// Shared by the libFuzzer targets and their replay in the unit tests: a broken invariant throws
// FuzzFinding, which no entry catches, so libFuzzer reports it as a crash and a test as a failure.
namespace dedupe::fuzz {

class FuzzFinding : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

inline void fuzz_check(bool holds, const std::string& what) {
    if (!holds) {
        throw FuzzFinding(what);
    }
}

}  // namespace dedupe::fuzz
