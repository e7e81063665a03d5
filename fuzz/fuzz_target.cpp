// One libFuzzer binary per target: DEDUPE_FUZZ_TARGET names the entry (see
// tests/fuzz/fuzz_targets.hpp). An exception that escapes the entry is a finding: it is
// printed and the process aborts, which libFuzzer records as a crash with its input.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_targets.hpp"

#ifndef DEDUPE_FUZZ_TARGET
#error "DEDUPE_FUZZ_TARGET must name the fuzz target"
#endif

namespace {

const std::filesystem::path& scratch_folder() {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("dedupe-fuzz-" + std::string(DEDUPE_FUZZ_TARGET) + "-" + std::to_string(getpid()));
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const dedupe::fuzz::FuzzTarget& target =
        dedupe::fuzz::find_fuzz_target(DEDUPE_FUZZ_TARGET);
    try {
        target.run(std::string_view(reinterpret_cast<const char*>(data), size), scratch_folder());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "FINDING in %s: %s\n", DEDUPE_FUZZ_TARGET, error.what());
        std::abort();
    }
    return 0;
}
