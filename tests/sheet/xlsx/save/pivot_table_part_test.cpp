/*
 * Checks which pivot tables are found for a sheet and where they stand. Each run builds a
 * one-sheet package with extra parts, asks pivot_tables_on_sheet for that sheet's part, and turns
 * the answers into short strings such as "ByMonth E3:E3" that can be compared as a list.
 */
#include "sheet/xlsx/save/pivot_table_part.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/opened_package.hpp"

namespace dedupe::xlsx {
namespace {

constexpr const char* SHEET = "xl/worksheets/sheet1.xml";

// Takes the whole location element, so that a test can also leave out its ref.
std::string pivot_part(const std::string& name, const std::string& location) {
    return std::string("<pivotTableDefinition xmlns=\"") + test::MAIN_NS + "\" name=\"" + name +
           "\" cacheId=\"1\">" + location + "<pivotFields count=\"0\"/></pivotTableDefinition>";
}

// The last parameter is pasted in as further attributes and must begin with a space.
std::string relationship(const std::string& id, const std::string& kind, const std::string& target,
                         const std::string& more = "") {
    return "<Relationship Id=\"" + id + "\" Type=\"" + test::RELATIONSHIP_TYPE + kind +
           "\" Target=\"" + target + "\"" + more + "/>";
}

std::vector<std::string> pivots_of(const test::Parts& extra) {
    test::WorkbookLayout layout;
    layout.sheets = {{"Summary", test::sheet_xml("")}};
    layout.extra = extra;
    std::vector<std::string> seen;
    // The opened package is a temporary that, before C++23, is gone by the time the loop body
    // runs, so the locations must not refer back into it.
    for (const PivotLocation& pivot :
         pivot_tables_on_sheet(dedupe::test::opened_package(workbook_parts(layout)), SHEET)) {
        seen.push_back(pivot.name + " " +
                       cell_reference(pivot.box.first.row, pivot.box.first.column) + ":" +
                       cell_reference(pivot.box.last.row, pivot.box.last.column));
    }
    return seen;
}

// Only the pivot tables the sheet's relationships name, in their order, and only where the part
// says where the table stands.
TEST(PivotTablePart, ThePivotTablesTheSheetNamesWhereTheyStand) {
    // Two relationships lead to a result, one with a relative target and one with an absolute one:
    // ../pivotTables/pivotTable2.xml is resolved from xl/worksheets. The others are passed over
    // without an error: another type, a missing part, a part without a ref, and an external
    // target.
    const std::string rels =
        std::string(
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
            "relationships\">") +
        relationship("rId1", "pivotTable", "../pivotTables/pivotTable2.xml") +
        relationship("rId2", "drawing", "../drawings/drawing1.xml") +
        relationship("rId3", "pivotTable", "/xl/pivotTables/pivotTable1.xml") +
        relationship("rId4", "pivotTable", "../pivotTables/missing.xml") +
        relationship("rId5", "pivotTable", "../pivotTables/pivotTable3.xml") +
        relationship("rId6", "pivotTable", "http://example.com/pivot.xml",
                     " TargetMode=\"External\"") +
        "</Relationships>";
    // The drawing part holds a full pivot definition on purpose: the relationship's type decides,
    // not what the part contains.
    const test::Parts extra = {
        {"xl/worksheets/_rels/sheet1.xml.rels", rels},
        {"xl/pivotTables/pivotTable1.xml",
         pivot_part("ByMonth", "<location ref=\"$E$3\" firstHeaderRow=\"1\"/>")},
        {"xl/pivotTables/pivotTable2.xml",
         pivot_part("ByCategory", "<location ref=\"A3:C20\" firstHeaderRow=\"1\"/>")},
        {"xl/pivotTables/pivotTable3.xml", pivot_part("Unplaced", "<location/>")},
        {"xl/drawings/drawing1.xml", pivot_part("NoPivot", "<location ref=\"A1:B2\"/>")},
    };
    // pivotTable2 comes first because rId1 names it; part numbers play no role. A single cell with
    // dollar signs, $E$3, becomes a box whose two corners are the same.
    EXPECT_EQ(pivots_of(extra), (std::vector<std::string>{"ByCategory A3:C20", "ByMonth E3:E3"}));
    EXPECT_EQ(pivots_of({}), std::vector<std::string>{}) << "a sheet without relationships";
}

}  // namespace
}  // namespace dedupe::xlsx
