#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/file_system.hpp"
#include "sheet/xlsx/save/save_plan.hpp"
#include "sheet/xlsx/workbook_state.hpp"

// The save file, read back from the disk before it replaces the workbook and checked against
// what the save meant to write: the zip structure whole, every entry's size and CRC, the entries
// the save left alone byte for byte as they were, each edited small part well-formed and
// holding its edits, and each rewritten sheet read by the workbook reader cell by cell.
namespace dedupe::xlsx {

struct SaveIntent {
    const WorkbookState& state;
    const WorkbookEdits& edits;
    const SavePlan& plan;
};

// Throws SaveNotReadBack naming the first part or cell that does not read back as meant.
void check_saved_package(FileSystem& files, const std::filesystem::path& save_file,
                         std::uint64_t written_size, const SaveIntent& intent);

}  // namespace dedupe::xlsx
