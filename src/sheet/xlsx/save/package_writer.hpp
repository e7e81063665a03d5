#pragma once

#include <filesystem>
#include <functional>
#include <span>

#include "sheet/xlsx/save/save_plan.hpp"
#include "sheet/xlsx/sheet/rewrite_obstacles.hpp"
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

// Throws as save_workbook would when the edits of the sheet at sheet_index cannot be saved:
// a table's header row among them, or one of arrays (the sheet's array formulas, as read)
// changed in part. The save makes the same checks as it writes.
void refuse_unsavable_edits(const WorkbookState& state, std::size_t sheet_index,
                            const PendingEdits& edits, std::span<const CellBox> arrays);

// Throws as save_workbook would before it writes anything when the file alone decides that it
// cannot be saved: read-only, open in another program, a folder that takes no new file.
void refuse_unsavable_file(FileSystem& files, const WorkbookState& state);

// Throws as save_workbook would when the file is no longer the one the workbook was loaded
// from (another program changed it): its stamp and its bytes are checked.
void refuse_changed_on_disk(FileSystem& files, const WorkbookState& state);

void save_workbook(FileSystem& files, const WorkbookState& state, const WorkbookEdits& edits,
                   const SaveHooks& hooks);

}  // namespace dedupe::xlsx
