/*
 * Builds one consistent workbook as in-memory parts, damages copies of it with small text edits,
 * writes them out as a zip and checks the lines package_faults returns. The baseline must itself
 * be free of faults, or its own lines would mix with the planted ones. Edits find their place by
 * matching the baseline's XML text, so the two must change together. The planted faults run once
 * in transitional and once in Strict namespaces. Further tests cover the limit on listed faults,
 * the comparison of a file before and after a rewrite, and input that is no zip.
 */
#include <gtest/gtest.h>

#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/package_consistency.hpp"
#include "support/package_edits.hpp"

namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;
using dedupe::test::part;
using dedupe::test::replace_once;
using test::Parts;

// Serves twice: as the namespace bound to the r: prefix in the sheet, and as the stem of
// relationship types, which append a suffix such as /table or /styles.
constexpr const char* RELATIONSHIPS =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Namespace of the root element in .rels parts, distinct from the one their Type attributes begin
// with.
constexpr const char* PACKAGE_RELATIONSHIPS =
    "http://schemas.openxmlformats.org/package/2006/relationships";
// Part names here have no leading slash, while PartName in [Content_Types].xml starts with one;
// edits to the two must keep that difference.
constexpr const char* SHEET = "xl/worksheets/sheet1.xml";

// A table over A1:D3 whose header holds a shared string, an inline string and a number; styled
// dates and a styled row; a shared formula over C2:C3 and an array formula over D2:D3, all four
// cells in the calculation chain; row 3 and cell B3 numbered implicitly; an external hyperlink
// and an Override whose part name differs in case.
Parts consistent_parts() {
    // Two shared strings make 0 and 1 the valid indices, so the planted index 2 is the first one
    // past the table.
    test::WorkbookLayout layout;
    layout.shared_strings = {"Date", "Amount"};
    // The cached values agree with the formulas: C2 is 1.5*2 = 3, and the shared formula moved
    // down a row gives C3 = 2*2 = 4. The array formula gives D2 = 15 and D3 = 20. D3 carries no f
    // element of its own; it belongs to a formula only through the array's ref D2:D3.
    layout.sheets = {
        {"Transactions",
         test::sheet_xml(
             "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
             "<c r=\"C1\" t=\"inlineStr\"><is><t>Twice</t></is></c><c r=\"D1\"><v>2024</v></c>"
             "</row>"
             "<row r=\"2\" s=\"2\" customFormat=\"1\"><c r=\"A2\" s=\"1\"><v>45292</v></c>"
             "<c r=\"B2\"><v>1.5</v></c>"
             "<c r=\"C2\"><f t=\"shared\" ref=\"C2:C3\" si=\"0\">B2*2</f><v>3</v></c>"
             "<c r=\"D2\"><f t=\"array\" ref=\"D2:D3\">B2:B3*10</f><v>15</v></c></row>"
             "<row><c r=\"A3\" s=\"1\"><v>45293</v></c><c><v>2</v></c>"
             "<c r=\"C3\"><f t=\"shared\" si=\"0\"/><v>4</v></c><c r=\"D3\"><v>20</v></c></row>",
             "<dimension ref=\"A1:D3\"/>",
             std::string("<tableParts count=\"1\"><tablePart xmlns:r=\"") + RELATIONSHIPS +
                 "\" r:id=\"rId1\"/></tableParts>")}};
    // Only the first entry has a sheet number; the later ones inherit it, so changing that one
    // attribute moves the whole chain to another sheet. D3 must be accepted here although only the
    // array's ref covers it.
    layout.calc_chain = std::string("<calcChain xmlns=\"") + test::MAIN_NS +
                        "\"><c r=\"C2\" i=\"1\"/><c r=\"C3\"/><c r=\"D2\"/><c r=\"D3\"/>"
                        "</calcChain>";
    // The sheet's tablePart reaches the table through rId1, whose target resolves against
    // xl/worksheets to xl/tables/table1.xml. The target of rId2 is External, so it must not be
    // looked up as a part. The fourth column is named with the text 2024 while D1 holds a number,
    // so header comparison has to work on the number's text.
    layout.extra = {
        {"xl/worksheets/_rels/sheet1.xml.rels",
         std::string("<Relationships xmlns=\"") + PACKAGE_RELATIONSHIPS +
             "\"><Relationship Id=\"rId1\" Type=\"" + RELATIONSHIPS +
             "/table\" Target=\"../tables/table1.xml\"/><Relationship Id=\"rId2\" " + "Type=\"" +
             RELATIONSHIPS +
             "/hyperlink\" Target=\"https://example.com/statement\" TargetMode=\"External\"/>"
             "</Relationships>"},
        {"xl/tables/table1.xml",
         std::string("<table xmlns=\"") + test::MAIN_NS +
             "\" id=\"1\" name=\"Transactions\" displayName=\"Transactions\" ref=\"A1:D3\">"
             "<autoFilter ref=\"A1:D3\"/><tableColumns count=\"4\"><tableColumn id=\"1\" "
             "name=\"Date\"/><tableColumn id=\"2\" name=\"Amount\"/><tableColumn id=\"3\" "
             "name=\"Twice\"/><tableColumn id=\"4\" name=\"2024\"/></tableColumns></table>"},
    };
    Parts parts = test::workbook_parts(layout);
    // Part names match without regard to case, so this Override must count as naming
    // xl/tables/table1.xml and not a missing part.
    replace_once(part(parts, "[Content_Types].xml"), "</Types>",
                 "<Override PartName=\"/XL/Tables/Table1.xml\" ContentType=\"application/vnd."
                 "openxmlformats-officedocument.spreadsheetml.table+xml\"/></Types>");
    return parts;
}

enum class Namespaces { transitional, strict };

// Apply this after all edits: they search for the transitional text, which a Strict package would
// no longer contain.
Parts in_namespaces(const Parts& parts, Namespaces namespaces) {
    return namespaces == Namespaces::strict ? dedupe::test::in_strict_namespaces(parts) : parts;
}

// The fault lines come back as strings of their own, so they stay usable after the folder object
// is gone.
std::vector<std::string> faults_of(const Parts& parts) {
    test::TemporaryFolder folder;
    const fs::path path = folder.path() / "book.xlsx";
    test::write_zip(path, parts);
    return dedupe::test::package_faults(path);
}

using Edit = dedupe::test::PackageEdit;
using dedupe::test::add_part;
using dedupe::test::rename_part;
using dedupe::test::replace;

struct PlantedFault {
    const char* fault;
    // Run in order; a later edit may depend on an earlier one, as when a part is renamed and then
    // changed under its new name.
    std::vector<Edit> edits;
    std::string part;    // every fault line names it
    std::string phrase;  // and says this
};

// An entry must cause no fault beyond the one it names, because the test holds every reported line
// against its part and phrase. When the shared formula's master moves to C3, for example, its ref
// stays C2:C3, so that C2 is wrong only by its order.
const std::vector<PlantedFault>& planted_faults() {
    // Built on the first call and shared afterwards, so each edit runs once per namespace variant.
    // Phrases leave out what varies between lines: a dimension of A1:D2 misses A3 to D3, and one
    // phrase has to fit all four cells. Unnumbered elements take the position after the previous
    // one: an empty row after row 3 is row 4, so an explicit row 4 behind it no longer increases.
    // Limits are planted at the first bad value where possible, such as style 4 when the 4 formats
    // are 0 to 3.
    static const std::vector<PlantedFault> planted = {
        {"a row after a later one",
         {replace(SHEET, "</sheetData>", "<row r=\"2\"/></sheetData>")},
         SHEET,
         "row 2 comes after row 3 (rows must strictly increase)"},
        {"an unnumbered row taking the next row's number",
         {replace(SHEET, "</sheetData>", "<row/><row r=\"4\"/></sheetData>")},
         SHEET,
         "row 4 comes after row 4 (rows must strictly increase)"},
        {"an unnumbered cell taking the next cell's column",
         {replace(SHEET, "<c><v>2</v></c>", "<c r=\"B3\"><v>2</v></c><c><v>9</v></c>")},
         SHEET,
         "cell C3 comes after C3 in row 3 (cells must strictly increase within their row)"},
        {"cells swapped in their row",
         {replace(SHEET, "<c r=\"A3\" s=\"1\"><v>45293</v></c><c><v>2</v></c>",
                  "<c r=\"B3\"><v>2</v></c><c r=\"A3\" s=\"1\"><v>45293</v></c>")},
         SHEET,
         "cell A3 comes after B3 in row 3 (cells must strictly increase within their row)"},
        {"a cell of another row",
         {replace(SHEET, "<c r=\"B2\">", "<c r=\"B3\">")},
         SHEET,
         "cell B3 lies inside row 2 (a cell must be inside its row)"},
        {"a dimension short of a row",
         {replace(SHEET, "<dimension ref=\"A1:D3\"/>", "<dimension ref=\"A1:D2\"/>")},
         SHEET,
         "lies outside the dimension A1:D2"},
        {"a shared formula of no master",
         {replace(SHEET, "<f t=\"shared\" si=\"0\"/>", "<f t=\"shared\" si=\"1\"/>")},
         SHEET,
         "shared formula si=1 at C3 has no master earlier in the sheet"},
        {"a shared formula before its master",
         {replace(SHEET, "<f t=\"shared\" ref=\"C2:C3\" si=\"0\">B2*2</f>",
                  "<f t=\"shared\" si=\"0\"/>"),
          replace(SHEET, "<c r=\"C3\"><f t=\"shared\" si=\"0\"/>",
                  "<c r=\"C3\"><f t=\"shared\" ref=\"C2:C3\" si=\"0\">B3*2</f>")},
         SHEET,
         "shared formula si=0 at C2 has no master earlier in the sheet"},
        {"a shared formula outside its master's ref",
         {replace(SHEET, "ref=\"C2:C3\" si=\"0\"", "ref=\"C2\" si=\"0\"")},
         SHEET,
         "shared formula si=0 at C3 lies outside its master's ref C2"},
        {"a calculation-chain entry of a plain value",
         {replace("xl/calcChain.xml", "<c r=\"C3\"/>", "<c r=\"B3\"/>")},
         "xl/calcChain.xml",
         "entry B3 of sheet 1 (Transactions) names a cell without a formula"},
        {"a calculation chain of an unknown sheet",
         {replace("xl/calcChain.xml", "i=\"1\"", "i=\"2\"")},
         "xl/calcChain.xml",
         "names sheet 2, which the workbook does not list"},
        {"a calculation chain found through its relationship",
         {rename_part("xl/calcChain.xml", "xl/chain/calculation.xml"),
          replace("xl/_rels/workbook.xml.rels", "Target=\"calcChain.xml\"",
                  "Target=\"chain/calculation.xml\""),
          replace("[Content_Types].xml", "/xl/calcChain.xml", "/xl/chain/calculation.xml"),
          replace("xl/chain/calculation.xml", "<c r=\"C3\"/>", "<c r=\"B3\"/>")},
         "xl/chain/calculation.xml",
         "entry B3 of sheet 1 (Transactions) names a cell without a formula"},
        {"a cell style past cellXfs",
         {replace(SHEET, "<c r=\"B2\">", "<c r=\"B2\" s=\"4\">")},
         SHEET,
         "cell B2 has style index 4, but cellXfs holds 4 formats"},
        {"a row style past cellXfs",
         {replace(SHEET, "<row r=\"2\" s=\"2\"", "<row r=\"2\" s=\"7\"")},
         SHEET,
         "row 2 has style index 7, but cellXfs holds 4 formats"},
        {"styles without a styles part",
         {replace("xl/_rels/workbook.xml.rels",
                  std::string("<Relationship Id=\"rIdS\" Type=\"") + RELATIONSHIPS +
                      "/styles\" Target=\"styles.xml\"/>",
                  "")},
         SHEET,
         "but the workbook has no styles part"},
        {"a shared-string index past the table",
         {replace(SHEET, "<c r=\"B2\"><v>1.5</v></c>", "<c r=\"B2\" t=\"s\"><v>2</v></c>")},
         SHEET,
         "cell B2 has shared-string index 2, but the shared strings hold 2"},
        {"an Override of a missing part",
         {replace("[Content_Types].xml", "</Types>",
                  "<Override PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"application/vnd."
                  "openxmlformats-officedocument.drawing+xml\"/></Types>")},
         "[Content_Types].xml",
         "Override names the missing part /xl/drawings/drawing1.xml"},
        {"a part without a content type",
         {add_part("xl/media/image1.png", "\x89PNG")},
         "xl/media/image1.png",
         "has no content type"},
        {"a relationship to a missing part",
         {replace("xl/_rels/workbook.xml.rels", "</Relationships>",
                  std::string("<Relationship Id=\"rIdX\" Type=\"") + RELATIONSHIPS +
                      "/theme\" Target=\"theme/theme1.xml\"/></Relationships>")},
         "xl/_rels/workbook.xml.rels",
         "relationship rIdX (theme) targets the missing part xl/theme/theme1.xml"},
        {"a table column named unlike its header cell",
         {replace("xl/tables/table1.xml", "name=\"Amount\"", "name=\"Value\"")},
         "xl/tables/table1.xml",
         "header cell B1 holds \"Amount\", but its tableColumn is named \"Value\""},
        {"a table column named unlike its number header",
         {replace("xl/tables/table1.xml", "name=\"2024\"", "name=\"2025\"")},
         "xl/tables/table1.xml",
         "header cell D1 holds \"2024\", but its tableColumn is named \"2025\""},
        {"malformed XML",
         {replace(SHEET, "</sheetData>", "</sheetdata>")},
         SHEET,
         "cannot be parsed: not well-formed XML (mismatched tag at line 2"},
    };
    return planted;
}

TEST(PackageConsistency, AConsistentPackageHasNoFault) {
    for (const Namespaces namespaces : {Namespaces::transitional, Namespaces::strict}) {
        // Comparing the joined text instead of the count makes a failure print the unexpected
        // lines.
        EXPECT_EQ(
            dedupe::test::fault_lines(faults_of(in_namespaces(consistent_parts(), namespaces))),
            "");
    }
}

TEST(PackageConsistency, EachPlantedFaultIsReportedByItsCheck) {
    for (const PlantedFault& planted : planted_faults()) {
        for (const Namespaces namespaces : {Namespaces::transitional, Namespaces::strict}) {
            // The assertions below are shared by all entries, so this trace is what tells which
            // entry and namespace failed.
            SCOPED_TRACE(std::string(planted.fault) +
                         (namespaces == Namespaces::strict ? " (Strict)" : ""));
            // Starts from a fresh baseline each time, so no edit carries over into the next run.
            Parts parts = consistent_parts();
            for (const Edit& edit : planted.edits) {
                edit(parts);
            }
            const auto faults = faults_of(in_namespaces(parts, namespaces));
            // Without this check an undetected fault would pass, since the loop below would have
            // nothing to examine. Being an ASSERT, it also ends the test at that entry, leaving
            // later ones unrun.
            ASSERT_FALSE(faults.empty());
            for (const std::string& line : faults) {
                // Also rules out follow-on faults: with a sheet that cannot be parsed, the
                // calculation chain and the table must not add lines about its cells.
                EXPECT_TRUE(line.starts_with(planted.part + ": ")) << line;
                EXPECT_NE(line.find(planted.phrase), std::string::npos) << line;
            }
        }
    }
}

TEST(PackageConsistency, ManyFaultsOfOneCheckAreCounted) {
    Parts parts = consistent_parts();
    std::string rows;
    // Rows 4 to 30 give 27 cells below the dimension A1:D3. They continue the row order and hold
    // plain unstyled values, so no other check is triggered.
    for (int row = 4; row <= 30; ++row) {
        rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) +
                "\"><v>1</v></c></row>";
    }
    replace_once(part(parts, SHEET), "</sheetData>", rows + "</sheetData>");
    const auto faults = faults_of(parts);
    // Ten cells are listed and one line sums up the other 27 - 10 = 17, which makes 11. The ASSERT
    // also keeps front and back from being called on an empty list.
    ASSERT_EQ(faults.size(), 11U) << dedupe::test::fault_lines(faults);
    // The listing follows sheet order, so the first cell past the dimension leads.
    EXPECT_EQ(faults.front(), std::string(SHEET) + ": cell A4 lies outside the dimension A1:D3");
    EXPECT_EQ(faults.back(),
              std::string(SHEET) + ": 17 more cells outside the dimension not listed");
}

// A save that turns an understated dimension A1:D1 into A1:C2 is charged only with D1, which it
// newly leaves out, not with the cells of rows 2 and 3 that the dimension missed already.
TEST(PackageConsistency, ARewriteIsChargedOnlyWithTheFaultsItAdded) {
    test::TemporaryFolder folder;
    Parts original = consistent_parts();
    // A1:D1 leaves out the eight cells of rows 2 and 3, which become the faults known before the
    // rewrite.
    replace_once(part(original, SHEET), "ref=\"A1:D3\"", "ref=\"A1:D1\"");
    Parts saved = consistent_parts();
    // A1:C2 leaves out D1, D2 and A3 to D3. All but D1 were outside before, and they must still be
    // recognised although the dimension quoted in their lines has changed.
    replace_once(part(saved, SHEET), "ref=\"A1:D3\"", "ref=\"A1:C2\"");
    const fs::path original_path = folder.path() / "original.xlsx";
    const fs::path saved_path = folder.path() / "saved.xlsx";
    test::write_zip(original_path, original);
    test::write_zip(saved_path, saved);
    // The earlier state is passed as bytes and the later one as a path, so a caller can rewrite a
    // file in place after reading it. The expected text ends in a newline because fault_lines
    // closes each line with one.
    EXPECT_EQ(dedupe::test::fault_lines(
                  dedupe::test::faults_added(read_file_bytes(original_path), saved_path)),
              std::string(SHEET) + ": cell D1 lies outside the dimension A1:C2\n");
}

// A file that cannot be opened as a package yields a single line, with no further faults about the
// parts it lacks. That line names the file, as there is no part to name.
TEST(PackageConsistency, AFileThatIsNoZipIsOneFault) {
    const auto faults = dedupe::test::package_faults(test::FIXTURES / "csv-text-named-xlsx.xlsx");
    // Must stop the test on a mismatch, because the next check reads the first element.
    ASSERT_EQ(faults.size(), 1U);
    EXPECT_NE(faults[0].find("csv-text-named-xlsx.xlsx: not a readable zip package"),
              std::string::npos)
        << faults[0];
}

}  // namespace
}  // namespace dedupe::xlsx
