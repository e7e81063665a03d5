/*
 * Checks the read-back of a save: each edited part must hold what the save meant to write, and a
 * failure must name the part and what it lacks. A Save object loads a real workbook from a
 * temporary folder and records cleared cells. The tests then hand check_edited_part or
 * saved_styles a good or a spoilt result. Nothing is saved here; the results are made by hand or
 * by the functions that edit the parts.
 */
#include "sheet/xlsx/save/edited_part_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sheet/spreadsheet.hpp"
#include "sheet/xlsx/package/part_text.hpp"
#include "sheet/xlsx/save/full_calculation.hpp"
#include "sheet/xlsx/save/pivot_refresh.hpp"
#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/error_text.hpp"
#include "support/opened_package.hpp"
#include "support/package_edits.hpp"
#include "support/real_file_system.hpp"

namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;

constexpr const char* WORKBOOK = "xl/workbook.xml";
constexpr const char* CHAIN = "xl/calcChain.xml";
constexpr const char* CACHE = "xl/pivotCache/pivotCacheDefinition1.xml";
constexpr const char* STYLES = "xl/styles.xml";

// A sheet with a calculation chain and a pivot cache fed from it.
test::Parts loaded_parts() {
    test::WorkbookLayout layout;
    layout.sheets = {{"Transactions", test::sheet_xml("")}};
    // The second entry has no sheet index of its own: in a calculation chain it then belongs to
    // the sheet of the entry before it, here sheet 1.
    layout.calc_chain = std::string("<calcChain xmlns=\"") + test::MAIN_NS +
                        "\"><c r=\"A2\" i=\"1\"/><c r=\"C2\"/></calcChain>";
    layout.after_sheets = "<pivotCaches><pivotCache cacheId=\"1\" r:id=\"rIdP1\"/></pivotCaches>";
    layout.workbook_relationships = std::string("<Relationship Id=\"rIdP1\" Type=\"") +
                                    test::RELATIONSHIP_TYPE +
                                    "pivotCacheDefinition\" Target=\"pivotCache/"
                                    "pivotCacheDefinition1.xml\"/>";
    layout.extra = {{CACHE, std::string("<pivotCacheDefinition xmlns=\"") + test::MAIN_NS +
                                "\" recordCount=\"1\"><cacheSource type=\"worksheet\">"
                                "<worksheetSource ref=\"A1:B3\" sheet=\"Transactions\"/>"
                                "</cacheSource></pivotCacheDefinition>"}};
    return test::workbook_parts(layout);
}

// The loaded workbook, cells A2:B3 of its sheet cleared, and what the save plans to write.
struct Save {
    // The members depend on their order. The folder must exist before state is loaded from a file
    // in it, and it is destroyed after the state.
    test::TemporaryFolder folder;
    WorkbookState state;
    PendingEdits cleared;
    // Holds a pointer to cleared in this same object, so a copied or moved Save would still point
    // into the old one.
    WorkbookEdits edits;
    SavePlan plan;

    Save() : state(loaded(folder.path() / "book.xlsx")) {
        // First row, first column, last row, last column, counted from 1: cells A2:B3.
        record_clear(cleared, {2, 1, 3, 2});
        edits = {{0, &cleared, {}}};
    }

    // Static, because it runs in the constructor's initialiser list, when the later members do not
    // exist yet.
    static WorkbookState loaded(const fs::path& path) {
        test::write_zip(path, loaded_parts());
        return load_workbook(real_files(), path);
    }

    // Built anew on each call, so a change that a test makes to plan is seen by the next check.
    SaveIntent intent() const { return {state, edits, plan}; }
    std::string loaded_xml(const char* part) const { return read_part_xml(state.package, part); }
};

// Gives the message of a failed read-back, or an empty text when the check passes. Another type of
// exception is not caught here and fails the test.
std::string error_text(const std::function<void()>& check) {
    try {
        check();
    } catch (const SaveNotReadBack& error) {
        return error.what();
    }
    return "";
}

TEST(EditedPartChecks, EachEditedPartMustHoldItsEdits) {
    const Save save;
    // The loaded package stands in for the saved one, as the text to be checked is passed in
    // separately.
    const SavedPackage saved{save.state.package, save.state.info};
    const std::string workbook = save.loaded_xml(WORKBOOK);
    const std::string cache = save.loaded_xml(CACHE);
    const std::string chain_open = std::string("<calcChain xmlns=\"") + test::MAIN_NS + "\">";
    // An empty failure means that the part passes. C2 lies outside the cleared A2:B3 and may stay
    // in the chain, while A2 and B3 may not. B3 is listed without a sheet index, so it is caught
    // only if the index of the entry before it is carried on. The last part has no edit to look
    // for and passes as it is.
    const struct {
        const char* part;
        std::string xml;
        std::string failure;
    } cases[] = {
        {WORKBOOK, with_full_calculation_on_load(workbook, WORKBOOK), ""},
        {WORKBOOK, workbook, "its part xl/workbook.xml lacks the full calculation on opening"},
        {CHAIN, chain_open + "<c r=\"C2\" i=\"1\"/></calcChain>", ""},
        {CHAIN, chain_open + "<c r=\"C2\" i=\"1\"/><c r=\"B3\"/></calcChain>",
         "its part xl/calcChain.xml still lists cells whose formulas were replaced"},
        {CHAIN, chain_open + "<c r=\"A2\" i=\"1\"/></calcChain>",
         "its part xl/calcChain.xml still lists cells whose formulas were replaced"},
        {CACHE, with_refresh_on_load(cache, read_pivot_cache_source(cache, CACHE)), ""},
        {CACHE, cache,
         "its part xl/pivotCache/pivotCacheDefinition1.xml lacks its refresh on opening"},
        {"xl/worksheets/_rels/sheet1.xml.rels", "<Relationships/>", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_text([&] { check_edited_part(save.intent(), saved, c.part, c.xml); }),
                  c.failure)
            << c.part << ": " << c.xml;
    }
    const std::string malformed =
        error_text([&] { check_edited_part(save.intent(), saved, WORKBOOK, "<workbook>"); });
    // Just the beginning is compared, because the parser's own wording follows in the parentheses.
    EXPECT_TRUE(malformed.starts_with("its part xl/workbook.xml is not well-formed ("))
        << malformed;
}

// The directory is the saved workbook's: a calculation chain the save dropped must be gone
// from it.
TEST(EditedPartChecks, ADroppedCalculationChainIsNamedNoMore) {
    Save save;
    const std::string types = save.loaded_xml("[Content_Types].xml");
    // The information still names the calculation chain, which is right as long as the plan
    // deletes nothing.
    const SavedPackage still_named{save.state.package, save.state.info};
    EXPECT_EQ(error_text([&] {
                  check_edited_part(save.intent(), still_named, "[Content_Types].xml", types);
              }),
              "");
    // From here on the plan says that the chain was dropped, so the same call that passed above
    // must fail.
    save.plan.deleted = {require_part(save.state.package, CHAIN)};
    EXPECT_EQ(error_text([&] {
                  check_edited_part(save.intent(), still_named, "[Content_Types].xml", types);
              }),
              "its part xl/calcChain.xml was removed but the directory still names it");
    WorkbookInfo without_chain = save.state.info;
    // The package still holds the chain part, but the information read from the directory no
    // longer names it, and that is what the check goes by.
    without_chain.calc_chain_part.clear();
    const SavedPackage dropped{save.state.package, without_chain};
    EXPECT_EQ(error_text([&] {
                  check_edited_part(save.intent(), dropped, "xl/_rels/workbook.xml.rels",
                                    save.loaded_xml("xl/_rels/workbook.xml.rels"));
              }),
              "");
}

// The sheets are read back with the saved styles when the save edited them, which must then
// show every date format the sheets' cells were given.
TEST(EditedPartChecks, TheSavedStylesHoldEveryDateFormatGiven) {
    Save save;
    // The plan writes no styles part, so the formats must be the loaded ones.
    EXPECT_EQ(saved_styles(save.intent(), {save.state.package, save.state.info}).xf_is_date,
              save.state.styles.xf_is_date);
    // Claims that the save gave cells one new date format, at index 4. With no styles part in the
    // plan, nothing can have written it.
    save.plan.first_date_style = 4;
    save.plan.date_styles_added = 1;
    EXPECT_EQ(error_text([&] {
                  saved_styles(save.intent(), {save.state.package, save.state.info});
              }),
              "its styles part lacks the date formats its cells were given");
    // With the styles among the written parts, they are now read from the saved package instead.
    save.plan.parts = {{.name = STYLES, .content = {}, .existing = true, .index = 0}};
    const struct {
        test::Parts parts;
        std::string failure;
    } cases[] = {
        {loaded_parts(), "its part xl/styles.xml lacks the date format 4 its cells were given"},
        {[] {
             test::Parts parts = loaded_parts();
             // The appended format uses the built-in date id 14. It has to land at index 4, so the
             // loaded styles must hold four formats, 0 to 3.
             dedupe::test::replace(
                 STYLES, "</cellXfs>",
                 "<xf numFmtId=\"14\" applyNumberFormat=\"1\"/></cellXfs>")(parts);
             return parts;
         }(),
         ""},
        {[] {
             test::Parts parts = loaded_parts();
             dedupe::test::remove_part(STYLES)(parts);
             return parts;
         }(),
         "its part xl/styles.xml is missing"},
    };
    for (const auto& c : cases) {
        const Package package = dedupe::test::opened_package(c.parts);
        // Read from each case's own package, so that the part names belong to the parts being
        // checked.
        const WorkbookInfo info = load_workbook_info(package);
        EXPECT_EQ(error_text([&] { saved_styles(save.intent(), {package, info}); }), c.failure);
    }
}

}  // namespace
}  // namespace dedupe::xlsx
