#pragma once

#include <string>

#include "sheet/xlsx/sheet/sheet_reader.hpp"
#include "sheet/xlsx/workbook_state.hpp"

// A rewritten sheet read back by the workbook reader, on every core as any read, its cells
// compared as they come with what the save meant: the written blocks' values where they write
// (of the kind each was written as), nothing where only a clear reaches, and the loaded sheet's
// own values everywhere else.
namespace dedupe::xlsx {

struct SheetCheck {
    SheetSource saved;     // the sheet part in the package read back, with its styles
    SheetSource original;  // the sheet part as loaded
    const SheetEdits* edits = nullptr;
    std::string sheet_name;
};

// Throws SaveNotReadBack naming the first cell that does not read back as meant.
void check_saved_sheet(const SheetCheck& check);

}  // namespace dedupe::xlsx
