#include "sheet/read_transactions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "sheet/unique_columns.hpp"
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

TEST(ReadTransactions, BuildsTheTableFromTheGrid) {
    std::ostringstream out;
    Grid grid;
    grid.emplace_back(GridRow{text("Date"), text("Amount"), text("Amount")});
    grid.emplace_back(GridRow{text("2024-01-05"), CellValue::number(1), CellValue()});
    grid.emplace_back(GridRow{CellValue(), text(" \t"), CellValue::number(std::nan(""))});
    grid.emplace_back(GridRow{CellValue(), CellValue(), text("x")});
    const auto table = read_transactions(std::move(grid), out);
    EXPECT_EQ(table.columns(), (std::vector<std::string>{"Date", "Amount", "Amount.1"}));
    ASSERT_EQ(table.row_count(), 2U);
    EXPECT_EQ(table.cell(1, "Amount.1"), text("x"));
    EXPECT_NE(out.str().find("\"Amount\"  (appears 2 times)"), std::string::npos);
}

TEST(ReadTransactions, OneColumnRange) {
    std::ostringstream out;
    Grid grid;
    grid.emplace_back(GridRow{text("Category")});
    grid.emplace_back(GridRow{text("Food")});
    grid.emplace_back(GridRow{CellValue()});
    grid.emplace_back(GridRow{text("Fun")});
    const auto table = read_transactions(std::move(grid), out);
    EXPECT_EQ(table.columns(), (std::vector<std::string>{"Category"}));
    EXPECT_EQ(table.row_count(), 2U);
    EXPECT_EQ(out.str(), "");
}

TEST(ReadTransactions, EmptyReadsAndBlankOnlyData) {
    std::ostringstream out;
    EXPECT_TRUE(read_transactions({}, out).is_empty());
    Grid single;
    single.emplace_back(GridRow{CellValue()});
    EXPECT_TRUE(read_transactions(std::move(single), out).is_empty());

    Grid header_only;
    header_only.emplace_back(GridRow{CellValue(), CellValue()});
    header_only.emplace_back(GridRow{text("  "), CellValue()});
    const auto table = read_transactions(std::move(header_only), out);
    EXPECT_EQ(table.column_count(), 2U);
    EXPECT_EQ(table.row_count(), 0U);
    EXPECT_TRUE(table.is_empty());
}

TEST(ReadTransactions, RefusesRowsWiderThanTheHeader) {
    std::ostringstream out;
    Grid grid;
    grid.emplace_back(GridRow{text("Date")});
    grid.emplace_back(GridRow{text("a"), text("b")});
    EXPECT_THROW(read_transactions(std::move(grid), out), std::runtime_error);
}

}  // namespace
}  // namespace dedupe
