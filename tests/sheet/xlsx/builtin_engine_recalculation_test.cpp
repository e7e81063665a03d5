/*
 * Rewrites one sheet of a workbook through rewrite_sheet and then examines the saved package part
 * by part. Some tests work on copies of fixture files; others assemble a small workbook from XML
 * with array_layout or ledger_layout. Parts that must change are searched or compared as text,
 * while parts that must not change are compared with entries taken before the rewrite, so that
 * snapshot has to come first. EXPECT_CONSISTENT checks the package as a whole after a successful
 * rewrite.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/package_consistency.hpp"
#include "support/sheet_rewrite.hpp"
#include "xlsx_test_package.hpp"

// What the application finds when it next opens a rewritten workbook: a request for a full
// recalculation, pivot caches that refresh, and a calculation chain naming formula cells only.
namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;
using dedupe::test::rewrite_sheet;
using test::zip_text;

// The tests rewrite their workbook in place, so they work on a copy and the shared fixture stays
// as it is. folder must be declared before path, because path is initialised from it.
struct CopiedFixture {
    test::TemporaryFolder folder;
    fs::path path;
    explicit CopiedFixture(const char* name) : path(folder.path() / name) {
        fs::copy_file(test::FIXTURES / name, path);
    }
};

// A plain text search of the whole part: it matches the attribute on whichever element carries it,
// and only when written with double quotes and the value 1.
bool asks_for_full_calculation(const fs::path& path) {
    return zip_text(path, "xl/workbook.xml").find("fullCalcOnLoad=\"1\"") != std::string::npos;
}

// The two lists name parts inside the package, not files on disk. A cache in refreshed must gain
// the refresh flag, and one in untouched must keep its stored bytes.
struct PivotCase {
    const char* file;
    const char* sheet;
    std::vector<std::string> refreshed;
    std::vector<std::string> untouched;
};

TEST(XlsxRecalculation, PivotCachesFedFromTheSheetRefreshOnOpening) {
    const PivotCase cases[] = {
        // A range on the sheet; the second cache reads another sheet.
        {"excel-mac-pivot-caches-sheet-ref-formula-column.xlsx",
         "DataSheet",
         {"xl/pivotCache/pivotCacheDefinition1.xml"},
         {"xl/pivotCache/pivotCacheDefinition2.xml"}},
        // A range by sheet name, and a table on the sheet that shares the sheet's name.
        {"excel-pivot-caches-range-and-table-named-like-sheet.xlsx",
         "Tabelle1",
         {"xl/pivotCache/pivotCacheDefinition1.xml", "xl/pivotCache/pivotCacheDefinition2.xml"},
         {}},
    };
    for (const PivotCase& c : cases) {
        CopiedFixture fixture(c.file);
        // Taken before the rewrite, since the same path holds the new workbook afterwards and the
        // untouched caches need something to be compared with.
        const auto [original, order] = test::zip_entries(fixture.path);
        rewrite_sheet(fixture.path, c.sheet, {0});
        EXPECT_CONSISTENT(fixture.path);
        EXPECT_TRUE(asks_for_full_calculation(fixture.path)) << c.file;
        const auto [saved, saved_order] = test::zip_entries(fixture.path);
        for (const std::string& cache : c.refreshed) {
            const std::string xml = zip_text(fixture.path, cache);
            const std::string root =
                xml.substr(0, xml.find('>', xml.find("<pivotCacheDefinition")));
            EXPECT_NE(root.find("refreshOnLoad=\"1\""), std::string::npos)
                << c.file << " " << cache;
        }
        for (const std::string& cache : c.untouched) {
            // Even a rewrite that kept the meaning but changed the bytes would fail here.
            EXPECT_EQ(saved.at(cache).raw, original.at(cache).raw) << c.file << " " << cache;
        }
    }
}

// Row 3 becomes A3 = 3 and B3 = 1, followed by extra. Cells passed in extra must lie to the right
// of B, as the cells of a row have to be in column order.
std::string transaction_row(int row, const char* extra = "") {
    const std::string r = std::to_string(row);
    return "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + r + "</v></c><c r=\"B" + r +
           "\"><v>1</v></c>" + extra + "</row>";
}

// Builds a sheet whose column C is filled by one array formula, and a Summary sheet that adds it
// up. A2:A4 hold 2, 3 and 4, so the doubled results are 4, 6 and 8 and the stored sum is 18.
// array_ref sets how far the array claims to reach, and chain_cells the chain entries for the
// first sheet.
test::WorkbookLayout array_layout(const std::string& array_ref, const std::string& chain_cells) {
    test::WorkbookLayout layout;
    layout.shared_strings = {"Date", "Category", "Total"};
    std::string rows =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"s\"><v>2</v></c></row>";
    // The formula stands only in the anchor C2; C3 and C4 below carry just their stored results,
    // as the other cells of an array do. The temporary string behind c_str() lives until this
    // statement ends, so the pointer is valid throughout the call.
    rows += transaction_row(
        2,
        ("<c r=\"C2\"><f t=\"array\" ref=\"" + array_ref + "\">A2:A4*2</f><v>4</v></c>").c_str());
    rows += transaction_row(3, "<c r=\"C3\"><v>6</v></c>");
    rows += transaction_row(4, "<c r=\"C4\"><v>8</v></c>");
    layout.sheets = {
        {"Transactions", test::sheet_xml(rows)},
        {"Summary", test::sheet_xml("<row r=\"1\"><c r=\"A1\"><f>SUM(Transactions!C2:C4)"
                                    "</f><v>18</v></c></row>")}};
    // Summary's entry names its sheet with i="2" itself. An entry without i takes the sheet of the
    // one before it, so this one stays correct when the entries ahead of it are removed.
    layout.calc_chain = std::string("<calcChain xmlns=\"") + test::MAIN_NS + "\">" + chain_cells +
                        "<c r=\"A1\" i=\"2\"/></calcChain>";
    return layout;
}

TEST(XlsxRecalculation, ArrayCellsThatBecomeValuesLeaveTheCalculationChain) {
    test::TemporaryFolder folder;
    const fs::path path = folder.path() / "book.xlsx";
    test::write_zip(path, test::workbook_parts(
                              array_layout("C2:C4",
                                           "<c r=\"C2\" i=\"1\" a=\"1\"/><c r=\"C2\"/><c r=\"C3\"/>"
                                           "<c r=\"C4\"/>")));
    rewrite_sheet(path, "Transactions", {1});
    EXPECT_CONSISTENT(path);
    // The comparison covers the whole part: all four entries for column C are gone, including the
    // repeated C2, and the Summary formula keeps its entry with its sheet number.
    EXPECT_EQ(zip_text(path, "xl/calcChain.xml"), std::string("<calcChain xmlns=\"") +
                                                      test::MAIN_NS +
                                                      "\"><c r=\"A1\" i=\"2\"/></calcChain>");
    EXPECT_TRUE(asks_for_full_calculation(path));
}

TEST(XlsxRecalculation, AnArrayAnchoredInTheDataAreaAndReachingPastItIsRefused) {
    test::TemporaryFolder folder;
    const fs::path path = folder.path() / "book.xlsx";
    // The array claims C2:D4 while the rows fill only columns A to C, so column D of the array
    // lies outside the data.
    test::write_zip(path, test::workbook_parts(array_layout("C2:D4", "<c r=\"C2\" i=\"1\"/>")));
    const std::string before = read_file_bytes(path);
    try {
        rewrite_sheet(path, "Transactions", {1});
        // Reached only if the rewrite did not throw. FAIL leaves the test at once, so the byte
        // comparison below is made only after a refusal.
        FAIL() << "a part of the array was changed";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("array formula at C2"), std::string::npos)
            << error.what();
    }
    // The refusal must come before the file is touched; an error thrown after a partial save would
    // show up here.
    EXPECT_EQ(read_file_bytes(path), before);
}

// After the rewrite the array formula covers A1 alone, so A1 is the entry that has to stay in the
// chain, while A2 and A3 must not be named there.
TEST(XlsxRecalculation, TheRealArrayFixtureKeepsItsAnchorInTheChain) {
    CopiedFixture fixture("excel2007-array-formula.xlsx");
    rewrite_sheet(fixture.path, "Sheet1", {0});
    EXPECT_CONSISTENT(fixture.path);
    const std::string chain = zip_text(fixture.path, "xl/calcChain.xml");
    EXPECT_NE(chain.find("<c r=\"A1\" i=\"1\" a=\"1\"/>"), std::string::npos) << chain;
    EXPECT_EQ(chain.find("A2"), std::string::npos) << chain;
    EXPECT_EQ(chain.find("A3"), std::string::npos) << chain;
    EXPECT_NE(zip_text(fixture.path, "xl/worksheets/sheet1.xml").find("<f t=\"array\" ref=\"A1\">"),
              std::string::npos);
}

// A transaction row of the ledger: a date in A, an amount in C, and Food in B on row 2.
std::string ledger_row(int row) {
    // Row 3 gives 45373 in A and -13 in C, with no cell in B. The row digit is appended to the
    // number as text, so this suits single-digit rows only.
    const std::string r = std::to_string(row);
    return "<row r=\"" + r + "\"><c r=\"A" + r + "\" s=\"1\"><v>4537" + r + "</v></c>" +
           (row == 2 ? "<c r=\"B2\" t=\"s\"><v>3</v></c>" : "") + "<c r=\"C" + r + "\"><v>-1" + r +
           "</v></c></row>";
}

// A table on the sheet read by structured references from another sheet, a pivot cache fed
// from that table and one fed from the other sheet.
test::WorkbookLayout ledger_layout() {
    test::WorkbookLayout layout;
    layout.shared_strings = {"Date", "Category", "Amount", "Food", "Total"};
    std::string rows =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"s\"><v>2</v></c></row>";
    // The amounts are -12, -13 and -14, which add up to the -39 stored for the SUM on the Summary
    // sheet.
    for (int row = 2; row <= 4; ++row) {
        rows += ledger_row(row);
    }
    // Used as a prefix to which a kind such as "table" is appended. Without its last character it
    // serves as the namespace of the r:id attribute on tablePart.
    const std::string rel_type = test::RELATIONSHIP_TYPE;
    layout.sheets = {
        {"Transactions",
         test::sheet_xml(rows, "<dimension ref=\"A1:C4\"/>",
                         "<tableParts count=\"1\"><tablePart r:id=\"rId1\" "
                         "xmlns:r=\"" +
                             rel_type.substr(0, rel_type.size() - 1) + "\"/></tableParts>")},
        {"Summary", test::sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>4</v></c><c r=\"B1\">"
                                    "<f>SUM(Ledger[Amount])</f><v>-39</v></c></row>")}};
    // The table is reached from the sheet by way of rId1, whose target is relative to
    // xl/worksheets. The first pivot cache gives only the table name Ledger, so the sheet feeding
    // it can be found only through that table; the second names the Summary sheet and a range.
    layout.extra = {
        {"xl/worksheets/_rels/sheet1.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel_type +
             "table\" Target=\"../tables/table1.xml\"/>"
             "</Relationships>"},
        {"xl/tables/table1.xml",
         std::string("<table xmlns=\"") + test::MAIN_NS +
             "\" id=\"1\" name=\"Ledger\" displayName=\"Ledger\" ref=\"A1:C4\"><tableColumns "
             "count=\"3\"><tableColumn id=\"1\" name=\"Date\"/><tableColumn id=\"2\" "
             "name=\"Category\"/><tableColumn id=\"3\" name=\"Amount\"/></tableColumns></table>"},
        {"xl/pivotCache/pivotCacheDefinition1.xml",
         std::string("<pivotCacheDefinition xmlns=\"") + test::MAIN_NS +
             "\" recordCount=\"3\"><cacheSource type=\"worksheet\"><worksheetSource "
             "name=\"Ledger\"/></cacheSource><cacheFields count=\"0\"/></pivotCacheDefinition>"},
        {"xl/pivotCache/pivotCacheDefinition2.xml",
         std::string("<pivotCacheDefinition xmlns=\"") + test::MAIN_NS +
             "\" recordCount=\"1\"><cacheSource type=\"worksheet\"><worksheetSource ref=\"A1:B1\" "
             "sheet=\"Summary\"/></cacheSource><cacheFields count=\"0\"/></pivotCacheDefinition>"},
    };
    // calcPr is already present and stands before pivotCaches, so a rewrite has to add its flag to
    // this element. The rIdP1 and rIdP2 ids must match the workbook relationships set next.
    layout.after_sheets =
        "<calcPr calcId=\"191029\"/><pivotCaches><pivotCache cacheId=\"1\" r:id=\"rIdP1\"/>"
        "<pivotCache cacheId=\"2\" r:id=\"rIdP2\"/></pivotCaches>";
    layout.workbook_relationships =
        "<Relationship Id=\"rIdP1\" Type=\"" + rel_type +
        "pivotCacheDefinition\" Target=\"pivotCache/pivotCacheDefinition1.xml\"/>"
        "<Relationship Id=\"rIdP2\" Type=\"" +
        rel_type + "pivotCacheDefinition\" Target=\"pivotCache/pivotCacheDefinition2.xml\"/>";
    return layout;
}

TEST(XlsxRecalculation, ATableReadFromAnotherSheetAndItsPivotCache) {
    test::TemporaryFolder folder;
    const fs::path path = folder.path() / "book.xlsx";
    test::write_zip(path, test::workbook_parts(ledger_layout()));
    // Checks the hand-built package before anything touches it, so that a failure of the same
    // check after the rewrite points to the rewrite.
    EXPECT_CONSISTENT(path);
    const auto [original, order] = test::zip_entries(path);
    rewrite_sheet(path, "Transactions", {1});
    EXPECT_CONSISTENT(path);
    // The flag joins the existing calcPr, whose calcId is kept, and pivotCaches still follows
    // directly.
    EXPECT_NE(zip_text(path, "xl/workbook.xml")
                  .find("<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/><pivotCaches>"),
              std::string::npos);
    // The closing bracket in the pattern ties the flag to the end of the root tag, after the
    // recordCount that was there before.
    EXPECT_NE(zip_text(path, "xl/pivotCache/pivotCacheDefinition1.xml")
                  .find("recordCount=\"3\" refreshOnLoad=\"1\">"),
              std::string::npos);
    const auto [saved, saved_order] = test::zip_entries(path);
    // Summary's formula depends on the rewritten sheet, yet its part keeps the old -39: the new
    // result is left to the recalculation on opening. Its pivot cache reads Summary directly and
    // is therefore not marked either.
    for (const char* unchanged : {"xl/pivotCache/pivotCacheDefinition2.xml", "xl/tables/table1.xml",
                                  "xl/worksheets/sheet2.xml"}) {
        EXPECT_EQ(saved.at(unchanged).raw, original.at(unchanged).raw) << unchanged;
    }
}

}  // namespace
}  // namespace dedupe::xlsx
