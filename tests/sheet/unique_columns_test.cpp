#include "sheet/unique_columns.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "support/cell_values.hpp"

namespace dedupe {
namespace {

using test::text;

std::vector<CellValue> header_of(std::initializer_list<const char*> labels) {
    std::vector<CellValue> header;
    for (const char* label : labels) {
        header.push_back(text(label));
    }
    return header;
}

TEST(MakeUniqueColumns, SuffixesRepeatsAndCountsNonBlankLabels) {
    struct Case {
        std::vector<CellValue> header;
        std::vector<std::string> names;
        DuplicateCounts counts;
    };
    const Case cases[] = {
        {header_of({"Date", "Amount", "Amount", "Category", "Amount"}),
         {"Date", "Amount", "Amount.1", "Category", "Amount.2"},
         {{"Amount", 3}}},
        {header_of({"Amount", "Amount", "Amount.1"}),
         {"Amount", "Amount.1", "Amount.1"},
         {{"Amount", 2}}},
        {{CellValue(), CellValue()}, {"", ".1"}, {}},
        {header_of({" ", " "}), {" ", " .1"}, {}},
        {{CellValue::number(12), CellValue::number(12)}, {"12.0", "12.0.1"}, {{"12.0", 2}}},
        {header_of({" Date", "Date"}), {" Date", "Date"}, {}},
    };
    for (const auto& test_case : cases) {
        const auto [names, counts] = make_unique_columns(test_case.header);
        EXPECT_EQ(names, test_case.names);
        EXPECT_EQ(counts, test_case.counts);
    }
}

TEST(WarnDuplicateHeaders, PrintsTheBlockExactly) {
    std::ostringstream one;
    warn_duplicate_headers(one, {{"Amount", 3}});
    const std::string rule(64, '!');
    EXPECT_EQ(one.str(),
              "\n" + rule +
                  "\n"
                  "  WARNING: Duplicate column header in the Transactions sheet\n"
                  "    - \"Amount\"  (appears 3 times)\n"
                  "  The script will still work (columns are matched by position), but a\n"
                  "  duplicate header is usually an accidental extra column. Consider\n"
                  "  deleting the redundant column in your sheet.\n" +
                  rule + "\n\n");
    std::ostringstream two;
    warn_duplicate_headers(two, {{"Memo", 2}, {"Amount", 12}, {"\u00c9t\u00e9", 2}});
    EXPECT_NE(two.str().find("column headers in the"), std::string::npos);
    EXPECT_NE(two.str().find("    - \"Amount\"  (appears 12 times)\n    - \"Memo\"  (appears 2 "
                             "times)\n    - \"\u00c9t\u00e9\""),
              std::string::npos);
}

}  // namespace
}  // namespace dedupe
