#include "sheet/xlsx/workbook_state.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/real_file_system.hpp"
#include "xlsx_test_package.hpp"

// A workbook loads with the styles and shared strings it has; a part its relationships name but
// the package lacks is taken as none, as the spreadsheet application takes it.
namespace dedupe::xlsx {
namespace {

struct LoadCase {
    const char* name;
    std::vector<std::string> left_out;  // parts taken out of the package
    std::size_t strings;
    bool styles;
    bool without_relationships = false;
};

TEST(XlsxWorkbookState, LoadsTheStylesAndSharedStringsThereAre) {
    const LoadCase cases[] = {
        {"both", {}, 2, true},
        {"no shared strings part", {"xl/sharedStrings.xml"}, 0, true},
        {"no styles part", {"xl/styles.xml"}, 2, false},
        {"neither part nor relationship",
         {"xl/styles.xml", "xl/sharedStrings.xml"},
         0,
         false,
         true},
    };
    for (const LoadCase& test_case : cases) {
        test::WorkbookLayout layout;
        layout.shared_strings = {"Date", "Amount"};
        layout.sheets = {{"Transactions", test::sheet_xml("")}};
        test::Parts parts = test::workbook_parts(layout);
        std::erase_if(parts, [&](const auto& part) {
            return std::find(test_case.left_out.begin(), test_case.left_out.end(), part.first) !=
                   test_case.left_out.end();
        });
        if (test_case.without_relationships) {
            for (auto& [name, text] : parts) {
                if (name == "xl/_rels/workbook.xml.rels") {
                    for (const char* id : {"rIdS", "rIdT"}) {
                        const std::size_t at = text.find(std::string("<Relationship Id=\"") + id);
                        text.erase(at, text.find("/>", at) + 2 - at);
                    }
                }
            }
        }
        test::TemporaryFolder folder;
        const auto path = folder.path() / "book.xlsx";
        test::write_zip(path, parts);

        const WorkbookState state = load_workbook(real_files(), path);

        EXPECT_EQ(state.info.sheets.size(), 1U) << test_case.name;
        ASSERT_TRUE(state.strings.table) << test_case.name;
        EXPECT_EQ(shared_string_count(state.strings), test_case.strings) << test_case.name;
        if (test_case.strings > 0) {
            EXPECT_EQ(shared_text(state.strings, 1).str(), "Amount") << test_case.name;
        }
        EXPECT_EQ(state.styles.present, test_case.styles) << test_case.name;
        EXPECT_EQ(state.styles.xf_elements.size(), test_case.styles ? 4U : 0U) << test_case.name;
    }
}

}  // namespace
}  // namespace dedupe::xlsx
