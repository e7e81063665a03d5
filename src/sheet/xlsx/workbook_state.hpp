#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "sheet/xlsx/package/package.hpp"
#include "sheet/xlsx/package/shared_strings.hpp"
#include "sheet/xlsx/package/styles.hpp"
#include "sheet/xlsx/package/workbook_info.hpp"
#include "sheet/xlsx/sheet/pending_edits.hpp"
#include "sheet/xlsx/sheet/sheet_reader.hpp"

// Everything the engine knows about one open workbook.
namespace dedupe::xlsx {

struct WorkbookState {
    Package package;
    WorkbookInfo info;
    StyleTable styles;
    SharedStrings strings;
};

// Opens and reads the package's directory, styles and shared strings; throws a one-line
// message for every file that is not a workbook this engine can handle.
WorkbookState load_workbook(FileSystem& files, const std::filesystem::path& path);

// The edits recorded for a sheet of the workbook (index as in info.sheets).
struct SheetEdits {
    std::size_t sheet = 0;
    const PendingEdits* edits = nullptr;
    // Where the sheet's cells lay when it was read, if it was: the save's check then knows
    // which of them the edits leave alone.
    std::optional<SheetBounds> bounds;
};
using WorkbookEdits = std::vector<SheetEdits>;

}  // namespace dedupe::xlsx
