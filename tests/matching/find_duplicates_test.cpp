#include "matching/find_duplicates.hpp"

#include <gtest/gtest.h>

#include "matching/key_columns.hpp"
#include "support/cell_values.hpp"

namespace dedupe {
namespace {

using test::number;
using test::text;

using Positions = std::vector<std::size_t>;

// Rows of Date, Amount, Account, Full Description, Category.
TransactionTable table_of(std::vector<std::vector<CellValue>> rows) {
    return TransactionTable({"Date", "Amount", "Account", "Full Description", "Category"},
                            std::move(rows));
}

Positions duplicates_in(const TransactionTable& table) {
    return find_duplicates(table, build_key_columns(table.columns())).delete_positions;
}

struct SelectionCase {
    const char* name;
    TransactionTable table;
    Positions expected;
};

TEST(FindDuplicates, SelectsTheUncategorisedCopies) {
    const CellValue d = text("2024-01-05");
    const SelectionCase cases[] = {
        {"one categorised, one not",
         table_of({{d, number(5), text("Chk"), text("Shop"), text("Food")},
                   {d, number(5), text("Chk"), text("Shop"), CellValue()}}),
         {1}},
        {"two categorised stay, the uncategorised goes",
         table_of({{d, number(5), text("Chk"), text("Shop"), text("Food")},
                   {d, number(5), text("Chk"), text("Shop"), text("Fun")},
                   {d, number(5), text("Chk"), text("Shop"), text(" ")}}),
         {2}},
        {"all categorised: nothing goes",
         table_of({{d, number(5), text("Chk"), text("Shop"), text("A")},
                   {d, number(5), text("Chk"), text("Shop"), text("B")}}),
         {}},
        {"text 0 and number 0 are categories",
         table_of({{d, number(5), text("Chk"), text("Shop"), text("0")},
                   {d, number(5), text("Chk"), text("Shop"), number(0)},
                   {d, number(5), text("Chk"), text("Shop"), CellValue()}}),
         {2}},
        {"normalised keys match",
         table_of({{d, number(12.5), text("chk "), text("Coffee  shop"), text("Food")},
                   {d, text("12.499"), text("CHK"), text(" coffee shop"), CellValue()},
                   {d, number(12.494), text("CHK"), text("COFFEE SHOP"), CellValue()}}),
         {1}},
        {"empty key cells match one another",
         table_of({{CellValue(), CellValue(), CellValue(), CellValue(), text("Food")},
                   {CellValue(), CellValue(), CellValue(), CellValue(), CellValue()}}),
         {1}},
        {"an empty date is not a blank text date",
         table_of({{CellValue(), number(1), text("a"), text("b"), text("Food")},
                   {text(" "), number(1), text("a"), text("b"), CellValue()}}),
         {}},
        {"an empty amount is not a blank text amount",
         table_of({{d, CellValue(), text("a"), text("b"), text("Food")},
                   {d, text(""), text("a"), text("b"), CellValue()}}),
         {}},
        {"-0.00 is not 0.00",
         table_of({{d, number(-0.004), text("a"), text("b"), text("Food")},
                   {d, number(0.004), text("a"), text("b"), CellValue()},
                   {d, text("-0"), text("a"), text("b"), CellValue()}}),
         {2}},
        {"one row", table_of({{d, number(1), text("a"), text("b"), CellValue()}}), {}},
        {"no rows", table_of({}), {}},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(duplicates_in(test_case.table), test_case.expected) << test_case.name;
    }
}

TEST(FindDuplicates, AllUncategorisedKeepsTheTopmost) {
    std::vector<std::vector<CellValue>> rows;
    rows.reserve(20);
    for (int i = 0; i < 20; ++i) {
        rows.push_back({text("2024-01-05"), number(i), text("a"), text("b"), CellValue()});
    }
    for (const std::size_t position : {4U, 9U, 17U}) {
        rows[position][1] = number(99);
    }
    EXPECT_EQ(duplicates_in(table_of(rows)), (Positions{9, 17}));
}

TEST(FindDuplicates, ResultIsAscendingOverTheWholeTable) {
    const auto row = [](const char* key, CellValue category) {
        return std::vector<CellValue>{text("2024-01-05"), number(1), text("a"), text(key),
                                      std::move(category)};
    };
    const auto table =
        table_of({row("x", text("Food")), row("y", text("Fun")), row("p", CellValue()),
                  row("y", CellValue()), row("q", CellValue()), row("x", CellValue())});
    EXPECT_EQ(duplicates_in(table), (Positions{3, 5}));
}

// Each copy names the row it duplicates: its group's topmost categorised row, even below the
// copy, or else the group's topmost row.
TEST(FindDuplicates, NamesTheRowEachCopyDuplicates) {
    const auto row = [](const char* key, CellValue category) {
        return std::vector<CellValue>{text("2024-01-05"), number(1), text("a"), text(key),
                                      std::move(category)};
    };
    const auto table =
        table_of({row("x", CellValue()), row("x", text("Food")), row("x", text("Fun")),
                  row("x", CellValue()), row("y", CellValue()), row("y", CellValue()),
                  row("y", CellValue())});
    const Duplicates duplicates = find_duplicates(table, build_key_columns(table.columns()));
    EXPECT_EQ(duplicates.delete_positions, (Positions{0, 3, 5, 6}));
    EXPECT_EQ(duplicates.kept_positions, (Positions{1, 1, 4, 4}));
}

// A big table has its keys made on two threads, each over one half, and its rows grouped on
// two threads, each over half of the hashes: copies in the other half from their originals are
// found all the same, whether the original has a category or is the topmost of uncategorised
// rows.
TEST(FindDuplicates, FindsCopiesAcrossTheHalvesOfABigTable) {
    constexpr std::size_t ROWS = 120000;
    std::vector<std::vector<CellValue>> rows;
    Positions expected;
    for (std::size_t i = 0; i < ROWS; ++i) {
        const bool copy = i >= ROWS / 2 && i % 1000 == 0;
        const std::size_t original = copy ? i - ROWS / 2 : i;
        rows.push_back({text("2024-01-05"), number(static_cast<double>(original)), text("Chk"),
                        text("Shop " + std::to_string(original)),
                        copy || original % 2000 == 0 ? CellValue() : text("Food")});
        if (copy) {
            expected.push_back(i);
        }
    }
    EXPECT_EQ(duplicates_in(table_of(std::move(rows))), expected);
}

TEST(FindDuplicates, WithoutKeyColumnsEveryRowIsOneGroup) {
    const TransactionTable categorised(
        {"Memo", "Category"},
        std::vector<std::vector<CellValue>>{
            {text("a"), CellValue()}, {text("b"), text("Food")}, {text("c"), CellValue()}});
    EXPECT_EQ(duplicates_in(categorised), (Positions{0, 2}));
    const TransactionTable uncategorised(
        {"Memo", "Category"},
        std::vector<std::vector<CellValue>>{
            {text("a"), CellValue()}, {text("b"), CellValue()}, {text("c"), CellValue()}});
    EXPECT_EQ(duplicates_in(uncategorised), (Positions{1, 2}));
}

TEST(FindDuplicates, UsesTheLeftmostCategoryAndKeyColumn) {
    const TransactionTable table(
        {"Date", "Category", "Date.1", "Category.1"},
        std::vector<std::vector<CellValue>>{{text("d"), text("Food"), text("x"), CellValue()},
                                            {text("d"), CellValue(), text("y"), text("Food")}});
    EXPECT_EQ(duplicates_in(table), (Positions{1}));
}

}  // namespace
}  // namespace dedupe
