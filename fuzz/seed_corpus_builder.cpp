// Writes the seed corpus of every fuzz target, derived from the fixture workbooks, into
// OUT/<target>/. The fixtures themselves stay in place.
//
// Usage: seed_corpus_builder FIXTURES_FOLDER OUT_FOLDER

#include <cstdio>
#include <exception>
#include <filesystem>

#include "fuzz/fuzz_targets.hpp"
#include "fuzz/seed_corpus.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FIXTURES_FOLDER OUT_FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path out = argv[2];
        for (const dedupe::fuzz::FuzzTarget& target : dedupe::fuzz::fuzz_targets()) {
            const std::filesystem::path folder = out / target.name;
            std::filesystem::create_directories(folder);
            const auto seeds = dedupe::fuzz::seeds_for(target.name, argv[1]);
            for (const dedupe::fuzz::Seed& seed : seeds) {
                dedupe::write_file_bytes(folder / ("seed-" + seed.name), seed.bytes);
            }
            std::printf("%-12s %zu seeds\n", std::string(target.name).c_str(), seeds.size());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "seed_corpus_builder: %s\n", error.what());
        return 1;
    }
    return 0;
}
