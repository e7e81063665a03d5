// Replays every kept regression input and every seed through the fuzz targets' own entry
// functions, so that a fault the fuzzers once found stays fixed in the ordinary test run.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "fuzz/fuzz_targets.hpp"
#include "fuzz/seed_corpus.hpp"
#include "support/temporary_folder.hpp"

namespace dedupe::fuzz {
namespace {

void replay_one(const FuzzTarget& target, const std::string& name, const std::string& bytes,
                const fs::path& scratch) {
    try {
        target.run(bytes, scratch);
    } catch (const std::exception& error) {
        ADD_FAILURE() << target.name << " on " << name << ": " << error.what();
    }
}

// Returns how many inputs ran.
std::size_t replay(std::string_view target_name) {
    const FuzzTarget& target = find_fuzz_target(target_name);
    // The targets empty and refill their scratch folder for each input.
    const test::TemporaryFolder folder("fuzz-replay");
    const fs::path scratch = folder.path() / "scratch";
    std::size_t count = 0;
    const fs::path kept =
        fs::path(DEDUPE_SOURCE_DIR) / "tests" / "fuzz" / "regressions" / target_name;
    if (fs::is_directory(kept)) {
        for (const auto& item : fs::directory_iterator(kept)) {
            if (item.is_regular_file() && item.path().filename() != "README.md") {
                replay_one(target, item.path().filename().string(), read_file_bytes(item.path()),
                           scratch);
                ++count;
            }
        }
    }
    for (const Seed& seed : seeds_for(target_name, DEDUPE_FIXTURES_DIR)) {
        replay_one(target, seed.name, seed.bytes, scratch);
        ++count;
    }
    return count;
}

// Each target with the fewest inputs it must have replayed: the whole-file and part targets
// are seeded from every fixture, the small functions from a few texts.
struct ReplayCase {
    const char* target;
    std::size_t more_than;
};

std::ostream& operator<<(std::ostream& out, const ReplayCase& replay_case) {
    return out << replay_case.target;
}

class FuzzRegressions : public testing::TestWithParam<ReplayCase> {};

TEST_P(FuzzRegressions, ReplaysEveryKeptInputAndSeed) {
    EXPECT_GT(replay(GetParam().target), GetParam().more_than);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressions,
                         testing::Values(ReplayCase{"workbook", 50}, ReplayCase{"package", 20},
                                         ReplayCase{"zip", 50}, ReplayCase{"xml_parts", 20},
                                         ReplayCase{"sheet_xml", 20}, ReplayCase{"xlsx_fields", 0},
                                         ReplayCase{"utf8", 0}, ReplayCase{"upper_case", 0},
                                         ReplayCase{"clean_path", 0}, ReplayCase{"amount", 0},
                                         ReplayCase{"text_form", 0}),
                         [](const testing::TestParamInfo<ReplayCase>& case_info) {
                             return std::string(case_info.param.target);
                         });

}  // namespace
}  // namespace dedupe::fuzz
