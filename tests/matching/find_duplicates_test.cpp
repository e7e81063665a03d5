#include "matching/find_duplicates.hpp"

#include <gtest/gtest.h>

#include "matching/key_columns.hpp"

namespace dedupe {
namespace {

using Positions = std::vector<std::size_t>;

CellValue t(const char* text) {
    return CellValue::text(text);
}
CellValue n(double number) {
    return CellValue::number(number);
}

// Rows of Date, Amount, Account, Full Description, Category.
TransactionTable table_of(std::vector<std::vector<CellValue>> rows) {
    return TransactionTable({"Date", "Amount", "Account", "Full Description", "Category"},
                            std::move(rows));
}

Positions duplicates_in(const TransactionTable& table) {
    return find_duplicates(table, build_key_columns(table.columns()));
}

struct SelectionCase {
    const char* name;
    TransactionTable table;
    Positions expected;
};

TEST(FindDuplicates, SelectsTheUncategorisedCopies) {
    const CellValue d = t("2024-01-05");
    const SelectionCase cases[] = {
        {"one categorised, one not",
         table_of({{d, n(5), t("Chk"), t("Shop"), t("Food")},
                   {d, n(5), t("Chk"), t("Shop"), CellValue()}}),
         {1}},
        {"two categorised stay, the uncategorised goes",
         table_of({{d, n(5), t("Chk"), t("Shop"), t("Food")},
                   {d, n(5), t("Chk"), t("Shop"), t("Fun")},
                   {d, n(5), t("Chk"), t("Shop"), t(" ")}}),
         {2}},
        {"all categorised: nothing goes",
         table_of({{d, n(5), t("Chk"), t("Shop"), t("A")}, {d, n(5), t("Chk"), t("Shop"), t("B")}}),
         {}},
        {"text 0 and number 0 are categories",
         table_of({{d, n(5), t("Chk"), t("Shop"), t("0")},
                   {d, n(5), t("Chk"), t("Shop"), n(0)},
                   {d, n(5), t("Chk"), t("Shop"), CellValue()}}),
         {2}},
        {"normalised keys match",
         table_of({{d, n(12.5), t("chk "), t("Coffee  shop"), t("Food")},
                   {d, t("12.499"), t("CHK"), t(" coffee shop"), CellValue()},
                   {d, n(12.494), t("CHK"), t("COFFEE SHOP"), CellValue()}}),
         {1}},
        {"empty key cells match one another",
         table_of({{CellValue(), CellValue(), CellValue(), CellValue(), t("Food")},
                   {CellValue(), CellValue(), CellValue(), CellValue(), CellValue()}}),
         {1}},
        {"an empty date is not a blank text date",
         table_of({{CellValue(), n(1), t("a"), t("b"), t("Food")},
                   {t(" "), n(1), t("a"), t("b"), CellValue()}}),
         {}},
        {"an empty amount is not a blank text amount",
         table_of({{d, CellValue(), t("a"), t("b"), t("Food")},
                   {d, t(""), t("a"), t("b"), CellValue()}}),
         {}},
        {"-0.00 is not 0.00",
         table_of({{d, n(-0.004), t("a"), t("b"), t("Food")},
                   {d, n(0.004), t("a"), t("b"), CellValue()},
                   {d, t("-0"), t("a"), t("b"), CellValue()}}),
         {2}},
        {"one row", table_of({{d, n(1), t("a"), t("b"), CellValue()}}), {}},
        {"no rows", table_of({}), {}},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(duplicates_in(test_case.table), test_case.expected) << test_case.name;
    }
}

TEST(FindDuplicates, AllUncategorisedKeepsTheTopmost) {
    std::vector<std::vector<CellValue>> rows;
    for (int i = 0; i < 20; ++i) {
        rows.push_back({t("2024-01-05"), n(i), t("a"), t("b"), CellValue()});
    }
    for (const std::size_t position : {4U, 9U, 17U}) {
        rows[position][1] = n(99);
    }
    EXPECT_EQ(duplicates_in(table_of(rows)), (Positions{9, 17}));
}

TEST(FindDuplicates, ResultIsAscendingOverTheWholeTable) {
    const auto row = [](const char* key, CellValue category) {
        return std::vector<CellValue>{t("2024-01-05"), n(1), t("a"), t(key), std::move(category)};
    };
    const auto table =
        table_of({row("x", t("Food")), row("y", t("Fun")), row("p", CellValue()),
                  row("y", CellValue()), row("q", CellValue()), row("x", CellValue())});
    EXPECT_EQ(duplicates_in(table), (Positions{3, 5}));
}

TEST(FindDuplicates, WithoutKeyColumnsEveryRowIsOneGroup) {
    const TransactionTable categorised(
        {"Memo", "Category"},
        std::vector<std::vector<CellValue>>{
            {t("a"), CellValue()}, {t("b"), t("Food")}, {t("c"), CellValue()}});
    EXPECT_EQ(duplicates_in(categorised), (Positions{0, 2}));
    const TransactionTable uncategorised(
        {"Memo", "Category"},
        std::vector<std::vector<CellValue>>{
            {t("a"), CellValue()}, {t("b"), CellValue()}, {t("c"), CellValue()}});
    EXPECT_EQ(duplicates_in(uncategorised), (Positions{1, 2}));
}

TEST(FindDuplicates, UsesTheLeftmostCategoryAndKeyColumn) {
    const TransactionTable table(
        {"Date", "Category", "Date.1", "Category.1"},
        std::vector<std::vector<CellValue>>{{t("d"), t("Food"), t("x"), CellValue()},
                                            {t("d"), CellValue(), t("y"), t("Food")}});
    EXPECT_EQ(duplicates_in(table), (Positions{1}));
}

}  // namespace
}  // namespace dedupe
