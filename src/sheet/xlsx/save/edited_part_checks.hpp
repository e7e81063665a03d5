#pragma once

#include <string_view>

#include "sheet/xlsx/package/package.hpp"
#include "sheet/xlsx/package/styles.hpp"
#include "sheet/xlsx/package/workbook_info.hpp"
#include "sheet/xlsx/save/saved_package_check.hpp"

// What each small part a save edits must hold when read back: the one place to list a new
// kind of edited part.
namespace dedupe::xlsx {

// The saved package as read back, and what its directory says.
struct SavedPackage {
    const Package& package;
    const WorkbookInfo& info;
};

// Throws SaveNotReadBack unless the edited part name (as read back: xml) is well-formed XML
// and holds the edits the save made to it.
void check_edited_part(const SaveIntent& intent, const SavedPackage& saved, std::string_view name,
                       std::string_view xml);

// The styles the saved sheets are read with: the saved styles part's when the save edited or
// added it (and then holding every date format the sheets were given), else the loaded ones.
StyleTable saved_styles(const SaveIntent& intent, const SavedPackage& saved);

}  // namespace dedupe::xlsx
