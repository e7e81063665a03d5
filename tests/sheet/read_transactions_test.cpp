#include "sheet/read_transactions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "sheet/unique_columns.hpp"
#include "support/cell_values.hpp"
#include "support/used_range_cells.hpp"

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

// rows as the cells of a used range, each padded to the widest, read into the table.
TransactionTable read_rows(const std::vector<GridRow>& rows, std::ostream& out) {
    UsedRange range = test::range_of(rows);
    return read_transactions(std::move(range.cells), range.width, out);
}

TEST(ReadTransactions, BuildsTheTableFromTheGrid) {
    std::ostringstream out;
    const auto table = read_rows({{text("Date"), text("Amount"), text("Amount")},
                                  {text("2024-01-05"), CellValue::number(1), CellValue()},
                                  {CellValue(), text(" \t"), CellValue::number(std::nan(""))},
                                  {CellValue(), CellValue(), text("x")}},
                                 out);
    EXPECT_EQ(table.columns(), (std::vector<std::string>{"Date", "Amount", "Amount.1"}));
    ASSERT_EQ(table.row_count(), 2U);
    EXPECT_EQ(table.cell(1, "Amount.1"), text("x"));
    EXPECT_NE(out.str().find("\"Amount\"  (appears 2 times)"), std::string::npos);
}

TEST(ReadTransactions, OneColumnRange) {
    std::ostringstream out;
    const auto table =
        read_rows({{text("Category")}, {text("Food")}, {CellValue()}, {text("Fun")}}, out);
    EXPECT_EQ(table.columns(), (std::vector<std::string>{"Category"}));
    EXPECT_EQ(table.row_count(), 2U);
    EXPECT_EQ(out.str(), "");
}

TEST(ReadTransactions, EmptyReadsAndBlankOnlyData) {
    std::ostringstream out;
    EXPECT_TRUE(read_rows({}, out).is_empty());
    EXPECT_TRUE(read_rows({{CellValue()}}, out).is_empty());

    const auto table = read_rows({{CellValue(), CellValue()}, {text("  "), CellValue()}}, out);
    EXPECT_EQ(table.column_count(), 2U);
    EXPECT_EQ(table.row_count(), 0U);
    EXPECT_TRUE(table.is_empty());
}

// A value right of the header's last label still lies in the range, so it gets a column of its
// own and the write-back covers it.
TEST(ReadTransactions, AValueBeyondTheHeaderLabelsKeepsItsColumn) {
    std::ostringstream out;
    const auto table = read_rows({{text("Date")}, {text("a"), text("b")}}, out);
    ASSERT_EQ(table.column_count(), 2U);
    ASSERT_EQ(table.row_count(), 1U);
    EXPECT_EQ(table.row(0)[1], text("b"));
}

}  // namespace
}  // namespace dedupe
