/*
 * Builds workbook packages in memory, opens them and checks what load_workbook_info reads: the
 * sheets with their kinds and parts, the parts found through relationships, the date system and
 * the defined names. The packages start from a plain layout and are changed by edits, which are
 * functions applied to the parts before opening. The last test runs through packages that hold no
 * readable workbook and compares the exact message of each refusal.
 */
#include "sheet/xlsx/package/workbook_info.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/opened_package.hpp"
#include "support/package_edits.hpp"

namespace dedupe::xlsx {
namespace {

using dedupe::test::in_strict_namespaces;
using dedupe::test::opened_package;
using dedupe::test::PackageEdit;
using dedupe::test::PackageParts;
using dedupe::test::part;
using dedupe::test::remove_part;
using dedupe::test::replace;

// The content type of an .xlsx main part. main_part_type looks for this text in the content types,
// so it must match what the test layout writes there.
constexpr const char* MAIN_TYPE =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";

PackageParts two_sheet_parts() {
    test::WorkbookLayout layout;
    layout.sheets = {{"Transactions", test::sheet_xml("")}, {"Budget", test::sheet_xml("")}};
    return test::workbook_parts(layout);
}

// Besides the two worksheets: a sheet of each other kind, one whose relationship is missing and
// one whose relationship points outside the package.
PackageParts every_kind_of_sheet() {
    // Starts from two worksheets and splices further entries in before the closing tags of the
    // sheet list and of the workbook's relationships, so the new sheets come after the worksheets
    // in tab order.
    PackageParts parts = two_sheet_parts();
    std::string sheets;
    std::string relationships;
    // The first text serves as the sheet's name and as the end of its relationship type, the
    // second as the target relative to xl/.
    const std::pair<const char*, const char*> kinds[] = {
        {"chartsheet", "chartsheets/sheet1.xml"},
        {"dialogsheet", "dialogsheets/sheet1.xml"},
        {"xlMacrosheet", "macrosheets/sheet1.xml"},
        {"xlIntlMacrosheet", "macrosheets/sheet2.xml"},
    };
    // The two worksheets have the ids 1 and 2, so the four kinds get 3 to 6, and the two sheets
    // added by hand below take 7 and 8.
    int id = 3;
    for (const auto& [kind, target] : kinds) {
        // The number is used for both the sheet id and the relationship id, which ties the two
        // entries together: sheet 3 points to rIdK3.
        const std::string n = std::to_string(id++);
        sheets.append("<sheet name=\"").append(kind).append("\" sheetId=\"").append(n);
        sheets.append("\" r:id=\"rIdK").append(n).append("\"/>");
        relationships.append("<Relationship Id=\"rIdK").append(n).append("\" Type=\"");
        relationships.append(test::RELATIONSHIP_TYPE).append(kind).append("\" Target=\"");
        relationships.append(target).append("\"/>");
    }
    // No relationship has the id rIdNone, so "Lost" leads nowhere, while rIdFar exists but is
    // marked External.
    sheets +=
        "<sheet name=\"Lost\" sheetId=\"7\" r:id=\"rIdNone\"/>"
        "<sheet name=\"Far\" sheetId=\"8\" r:id=\"rIdFar\"/>";
    relationships += std::string("<Relationship Id=\"rIdFar\" Type=\"") + test::RELATIONSHIP_TYPE +
                     "worksheet\" Target=\"file:///far.xml\" TargetMode=\"External\"/>";
    // replace returns an edit, which is applied to parts at once by the second pair of
    // parentheses.
    replace("xl/workbook.xml", "</sheets>", sheets + "</sheets>")(parts);
    replace("xl/_rels/workbook.xml.rels", "</Relationships>",
            relationships + "</Relationships>")(parts);
    return parts;
}

// The fields of a sheet entry that the tests compare, with a defaulted equality so that whole
// lists can be checked in one expectation, order included.
struct SheetSeen {
    std::string name;
    std::uint32_t sheet_id;
    SheetKind kind;
    std::string part;
    bool operator==(const SheetSeen&) const = default;
};

std::vector<SheetSeen> sheets_of(const WorkbookInfo& info) {
    std::vector<SheetSeen> sheets;
    for (const SheetEntry& sheet : info.sheets) {
        sheets.push_back({sheet.name, sheet.sheet_id, sheet.kind, sheet.part});
    }
    return sheets;
}

// Both macro sheet types come out as one kind. A sheet without a part in the package is still
// listed, as unknown and with an empty part, so positions in the list keep matching the tabs.
TEST(WorkbookInfo, SheetsInTabOrderWithTheirKindAndPart) {
    const WorkbookInfo info = load_workbook_info(opened_package(every_kind_of_sheet()));
    EXPECT_EQ(sheets_of(info),
              (std::vector<SheetSeen>{
                  {"Transactions", 1, SheetKind::worksheet, "xl/worksheets/sheet1.xml"},
                  {"Budget", 2, SheetKind::worksheet, "xl/worksheets/sheet2.xml"},
                  {"chartsheet", 3, SheetKind::chartsheet, "xl/chartsheets/sheet1.xml"},
                  {"dialogsheet", 4, SheetKind::dialogsheet, "xl/dialogsheets/sheet1.xml"},
                  {"xlMacrosheet", 5, SheetKind::macrosheet, "xl/macrosheets/sheet1.xml"},
                  {"xlIntlMacrosheet", 6, SheetKind::macrosheet, "xl/macrosheets/sheet2.xml"},
                  {"Lost", 7, SheetKind::unknown, ""},
                  {"Far", 8, SheetKind::unknown, ""},
              }));
    EXPECT_EQ(info.workbook_part, "xl/workbook.xml");
    EXPECT_EQ(info.workbook_relationships_part, "xl/_rels/workbook.xml.rels");
    EXPECT_FALSE(info.strict);
}

// The parts found by the workbook's relationships, the first of a kind that has one part; the
// date system and the defined names as the workbook part says them.
TEST(WorkbookInfo, ThePartsTheWorkbookNamesAndWhatItSays) {
    test::WorkbookLayout layout;
    layout.sheets = {{"Transactions", test::sheet_xml("")}};
    layout.date1904 = true;
    layout.calc_chain = std::string("<calcChain xmlns=\"") + test::MAIN_NS + "\"/>";
    layout.after_sheets =
        "<definedNames><definedName name=\"Total\">Transactions!$B$2:$B$9</definedName>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Transactions!$A:$C"
        "</definedName></definedNames>";
    const std::string cache = std::string(test::RELATIONSHIP_TYPE) + "pivotCacheDefinition";
    // The targets cover the ways a part is named: relative to xl/, absolute from the package root,
    // external, and climbing out with "..". The last one resolves from xl/ to other/styles.xml.
    layout.workbook_relationships =
        "<Relationship Id=\"rIdP1\" Type=\"" + cache +
        "\" Target=\"pivotCache/pivotCacheDefinition1.xml\"/><Relationship Id=\"rIdP2\" "
        "Type=\"" +
        cache +
        "\" Target=\"/xl/pivotCache/pivotCacheDefinition2.xml\"/><Relationship Id=\"rIdP3\" "
        "Type=\"" +
        cache +
        "\" Target=\"http://example.com/cache.xml\" TargetMode=\"External\"/><Relationship "
        "Id=\"rIdS0\" Type=\"" +
        test::RELATIONSHIP_TYPE + "styles\" Target=\"../other/styles.xml\"/>";
    const WorkbookInfo info = load_workbook_info(opened_package(workbook_parts(layout)));
    EXPECT_EQ(info.content_types_part, "[Content_Types].xml");
    // The layout's own styles part is not the one reported: the relationship added above comes
    // first and wins, though no part of that name was put into the package here.
    EXPECT_EQ(info.styles_part, "other/styles.xml");
    EXPECT_EQ(info.shared_strings_part, "xl/sharedStrings.xml");
    EXPECT_EQ(info.calc_chain_part, "xl/calcChain.xml");
    // Of the three pivot caches the external one is left out, and the other two keep the order of
    // their relationships. Both are given as names without a leading slash.
    EXPECT_EQ(info.pivot_cache_parts,
              (std::vector<std::string>{"xl/pivotCache/pivotCacheDefinition1.xml",
                                        "xl/pivotCache/pivotCacheDefinition2.xml"}));
    EXPECT_TRUE(info.date1904);
    // Asserted, because the lines below index both entries.
    ASSERT_EQ(info.defined_names.size(), 2U);
    EXPECT_EQ(info.defined_names[0].name, "Total");
    EXPECT_EQ(info.defined_names[0].formula, "Transactions!$B$2:$B$9");
    EXPECT_EQ(info.defined_names[1].name, "_xlnm.Print_Area");
    EXPECT_EQ(info.defined_names[1].formula, "Transactions!$A:$C");
}

// The same two sheets in the Strict namespaces must give the same list; the strict flag alone
// tells that the file was of that form.
TEST(WorkbookInfo, AStrictWorkbookIsReadAsATransitionalOne) {
    const WorkbookInfo info =
        load_workbook_info(opened_package(in_strict_namespaces(two_sheet_parts())));
    EXPECT_TRUE(info.strict);
    EXPECT_EQ(sheets_of(info),
              (std::vector<SheetSeen>{
                  {"Transactions", 1, SheetKind::worksheet, "xl/worksheets/sheet1.xml"},
                  {"Budget", 2, SheetKind::worksheet, "xl/worksheets/sheet2.xml"}}));
    EXPECT_EQ(info.styles_part, "xl/styles.xml");
}

// An edit that declares the main part to be of another type and leaves the part itself as it was.
PackageEdit main_part_type(const std::string& type) {
    return replace("[Content_Types].xml", MAIN_TYPE, type);
}

// An edit that replaces the package's own relationships as a whole, so nothing of the original
// ones is left. The lambda copies the text, since it runs after this function has returned and its
// argument may be gone.
PackageEdit package_relationships(const std::string& relationships) {
    return [=](PackageParts& parts) {
        part(parts, "_rels/.rels") =
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
            "relationships\">" +
            relationships + "</Relationships>";
    };
}

TEST(WorkbookInfo, APackageThatHoldsNoWorkbookIsRefusedClearly) {
    const std::string office_document = std::string(test::RELATIONSHIP_TYPE) + "officeDocument";
    // Each case breaks one thing in a good workbook. The second leaves the content types alone and
    // points to workbook.bin, which must be enough for the .xlsb message. The case with the
    // external target also has a relationship of another type, which must not be taken for the
    // main document. The last case renames the start tag but not the end tag, so the message has
    // to come from the root element's name and not from the mismatch.
    const struct {
        PackageEdit edit;
        const char* message;
    } cases[] = {
        {main_part_type("application/vnd.ms-excel.sheet.binary.macroEnabled.main"),
         "The file is a binary .xlsb workbook; save it as .xlsx first."},
        {package_relationships("<Relationship Id=\"rId1\" Type=\"" + office_document +
                               "\" Target=\"xl/workbook.bin\"/>"),
         "The file is a binary .xlsb workbook; save it as .xlsx first."},
        {main_part_type(
             "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"),
         "The file is a presentation, not a workbook."},
        {main_part_type(
             "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"),
         "The file is a text document, not a workbook."},
        {main_part_type("application/pdf"),
         "The file is not a workbook (its main part is of type application/pdf)."},
        {remove_part("_rels/.rels"),
         "The workbook is damaged: it has no package relationships (_rels/.rels)."},
        {package_relationships(
             "<Relationship Id=\"rId1\" Type=\"" + office_document +
             "\" Target=\"http://example.com/book.xlsx\" TargetMode=\"External\"/>"
             "<Relationship Id=\"rId2\" Type=\"" +
             test::RELATIONSHIP_TYPE + "extended-properties\" Target=\"docProps/app.xml\"/>"),
         "The file holds no workbook (the package names no main document)."},
        {remove_part("xl/workbook.xml"),
         "The workbook is damaged: its main part /xl/workbook.xml is missing."},
        {replace("xl/workbook.xml", "<workbook ", "<worksheet "),
         "The file is not a workbook (its main part holds no spreadsheet workbook)."},
    };
    for (const auto& c : cases) {
        // The parts are built anew for each case, so that one edit does not carry over into the
        // next.
        PackageParts parts = two_sheet_parts();
        c.edit(parts);
        // Opened outside the try block: an error in opening the package is then not mistaken for
        // the refusal under test.
        const Package package = opened_package(parts);
        try {
            load_workbook_info(package);
            // Reached when nothing was thrown. It records a failure without leaving the loop, so
            // the remaining cases still run.
            ADD_FAILURE() << "read as a workbook; expected: " << c.message;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace dedupe::xlsx
