#pragma once

#include <filesystem>
#include <functional>

#include "sheet/xlsx/save/save_plan.hpp"
#include "sheet/xlsx/workbook_state.hpp"

// Saving: only the parts that must change are rewritten, every other zip entry is copied with
// its compressed bytes untouched, and the file is replaced atomically.
namespace dedupe::xlsx {

struct SaveHooks {
    // Called with the finished temporary file just before it replaces the workbook; a test
    // seam for failures at the last moment.
    std::function<void(const std::filesystem::path&)> before_replace;
    // Called with the finished plan before anything is written; a test seam for a plan made
    // wrong on purpose, which the check after writing must catch.
    std::function<void(SavePlan&)> before_write;
};

void save_workbook(FileSystem& files, const WorkbookState& state, const WorkbookEdits& edits,
                   const SaveHooks& hooks);

}  // namespace dedupe::xlsx
