#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/leftover_files.hpp"
#include "platform/utf8_path.hpp"
#include "support/real_file_system.hpp"
#include "support/temporary_folder.hpp"

// Folders of would-be leftover files, for the clean-up's tests on each system.
namespace dedupe::test {

namespace fs = std::filesystem;

inline const std::string LEFTOVER_HEX = "0123456789abcdef";

enum class LeftoverKind { file, folder, link };

struct LeftoverEntry {
    std::string name;
    LeftoverKind kind;
    bool removed;
};

inline void make_leftover_entry(const fs::path& folder, const LeftoverEntry& entry) {
    const fs::path path = folder / entry.name;
    if (entry.kind == LeftoverKind::folder) {
        fs::create_directory(path);
    } else if (entry.kind == LeftoverKind::link) {
        std::ofstream(folder / "target") << "kept";
        fs::create_symlink("target", path);
    } else {
        std::ofstream(path) << "half written";
    }
}

// Makes entries in a new folder, runs the clean-up for prefix and suffix, and checks that exactly
// the entries marked removed are gone.
inline void expect_leftover_cleanup(const std::string& prefix, const std::string& suffix,
                                    const std::vector<LeftoverEntry>& entries) {
    const TemporaryFolder folder;
    for (const LeftoverEntry& entry : entries) {
        make_leftover_entry(folder.path(), entry);
    }
    remove_stale_leftovers(real_files(), folder.path(), prefix, suffix);
    for (const LeftoverEntry& entry : entries) {
        EXPECT_EQ(fs::exists(fs::symlink_status(folder.path() / entry.name)), !entry.removed)
            << entry.name;
    }
}

// A workbook name near the file systems' 255-unit limit, whose characters take two bytes in
// UTF-8, so that a cut by bytes must fall between characters.
inline fs::path long_workbook_name() {
    std::string stem;
    for (int count = 0; count < 230; ++count) {
        stem += "\u00e9";
    }
    return utf8_path(stem + "x.xlsx");
}

}  // namespace dedupe::test
