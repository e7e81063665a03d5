/*
 * Checks that a worksheet is found by name whatever the case of its letters, Latin or not, and
 * that a sheet of another kind is not found.
 */
#include "sheet/xlsx/package/sheet_name_match.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace dedupe::xlsx {
namespace {

TEST(XlsxSheetNames, MatchesAsTheApplicationDoes) {
    const std::vector<SheetEntry> sheets = {
        {"Chart", 1, SheetKind::chartsheet, "xl/chartsheets/sheet1.xml"},
        {"transactions", 2, SheetKind::worksheet, "xl/worksheets/sheet1.xml"},
        {"ÜBERSICHT Σ", 3, SheetKind::worksheet, "xl/worksheets/sheet2.xml"},
        {"Данные", 4, SheetKind::worksheet, "xl/worksheets/sheet3.xml"},
        {"Data", 5, SheetKind::worksheet, "xl/worksheets/sheet4.xml"},
    };
    // Expected values are positions in sheets counted from 0, not sheet ids: "Transactions" gives
    // 1 though that sheet's id is 2.
    const std::pair<const char*, std::optional<std::size_t>> cases[] = {
        {"Transactions", 1},
        {"TRANSACTIONS", 1},
        {"übersicht σ", 2},
        {"ДАННЫЕ", 3},
        {"data", 4},
        {"Chart", std::nullopt},
        {"Transaction", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(find_worksheet(sheets, name), expected) << name;
    }
    // Both Σ and the final ς fold to σ.
    EXPECT_EQ(fold_case("ÀÉÎÕÜ Ÿ İ ΆΣς Ё"), "àéîõü ÿ i άσσ ё");
}

}  // namespace
}  // namespace dedupe::xlsx
