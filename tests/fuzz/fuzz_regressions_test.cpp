// Replays every kept regression input and every seed through the fuzz targets' own entry
// functions, so that a fault the fuzzers once found stays fixed in the ordinary test run.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_targets.hpp"
#include "fuzz/seed_corpus.hpp"

namespace dedupe::fuzz {
namespace {

const fs::path REGRESSIONS = fs::path(DEDUPE_SOURCE_DIR) / "tests" / "fuzz" / "regressions";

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
    const fs::path scratch =
        fs::temp_directory_path() /
        ("dedupe-fuzz-replay-" + std::to_string(getpid()) + "-" + std::string(target_name));
    std::size_t count = 0;
    const fs::path kept = REGRESSIONS / target_name;
    if (fs::is_directory(kept)) {
        for (const auto& item : fs::directory_iterator(kept)) {
            if (item.is_regular_file() && item.path().filename() != "README.md") {
                replay_one(target, item.path().filename().string(), read_bytes(item.path()),
                           scratch);
                ++count;
            }
        }
    }
    for (const Seed& seed : seeds_for(target_name, DEDUPE_FIXTURES_DIR)) {
        replay_one(target, seed.name, seed.bytes, scratch);
        ++count;
    }
    fs::remove_all(scratch);
    return count;
}

TEST(FuzzRegressions, Workbook) {
    EXPECT_GT(replay("workbook"), 50u);
}
TEST(FuzzRegressions, Package) {
    EXPECT_GT(replay("package"), 20u);
}
TEST(FuzzRegressions, Zip) {
    EXPECT_GT(replay("zip"), 50u);
}
TEST(FuzzRegressions, XmlParts) {
    EXPECT_GT(replay("xml_parts"), 20u);
}
TEST(FuzzRegressions, XlsxFields) {
    EXPECT_GT(replay("xlsx_fields"), 0u);
}
TEST(FuzzRegressions, Utf8) {
    EXPECT_GT(replay("utf8"), 0u);
}
TEST(FuzzRegressions, UpperCase) {
    EXPECT_GT(replay("upper_case"), 0u);
}
TEST(FuzzRegressions, CleanPath) {
    EXPECT_GT(replay("clean_path"), 0u);
}
TEST(FuzzRegressions, Amount) {
    EXPECT_GT(replay("amount"), 0u);
}
TEST(FuzzRegressions, TextForm) {
    EXPECT_GT(replay("text_form"), 0u);
}

}  // namespace
}  // namespace dedupe::fuzz
