/*
 * Checks what the user is told when key columns are missing. missing_key_columns_message explains
 * a refusal and returns nothing when date, amount and description are all covered;
 * missing_account_note gives a mere note, since a missing account does not stop the run.
 * header_row_of prepares the HeaderRow that the refusal quotes, cutting and escaping the cells of
 * the range's first row.
 */
#include "app/key_column_check.hpp"

#include <gtest/gtest.h>

#include "support/cell_values.hpp"
#include "support/used_range_cells.hpp"

namespace dedupe {
namespace {

using test::number;
using test::text;

TEST(KeyColumnCheck, RefusesWithoutADateAnAmountOrADescription) {
    // The columns found come from the list of key columns and not from these cells, so one header
    // serves all the cases. Its has_more_cells puts the ", ..." after the quoted names.
    const HeaderRow header{.row = 1, .first_cells = {"Posted", "Memo"}, .has_more_cells = true};
    const std::string end =
        "\nThe header was read from row 1, which begins: \"Posted\", \"Memo\", ...\n"
        "Duplicates can't be matched without those columns, so nothing was changed. The header "
        "must be the sheet's first row, each key column named exactly as above.\n";
    // Found and missing columns are listed in a fixed order, and a missing Account is left out of
    // the refusal. Description counts as found under its own name, while the missing list names
    // both spellings.
    const struct {
        std::vector<std::string> key_columns;
        std::optional<std::string> message;
    } cases[] = {
        {{"Date", "Amount", "Account", "Full Description"}, std::nullopt},
        // Description stands in for Full Description, and Account may be missing.
        {{"Date", "Amount", "Description"}, std::nullopt},
        {{"Date", "Account"},
         "Key columns found: Date, Account\n"
         "Key columns missing: Amount, Full Description (or Description)" +
             end},
        {{"Amount", "Description"},
         "Key columns found: Amount, Description\nKey columns missing: Date" + end},
        {{},
         "Key columns found: none\n"
         "Key columns missing: Date, Amount, Full Description (or Description)" +
             end},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(missing_key_columns_message(test_case.key_columns, header), test_case.message)
            << testing::PrintToString(test_case.key_columns);
    }
}

TEST(KeyColumnCheck, NotesAMissingAccountColumn) {
    EXPECT_EQ(missing_account_note({"Date", "Amount", "Full Description"}),
              "No 'Account' column found, so rows of different accounts can match.\n");
    EXPECT_EQ(missing_account_note({"Date", "Amount", "Account", "Full Description"}),
              std::nullopt);
}

// The header as the user would look for it: its sheet row, its first six cells as shown on
// the terminal, each cut to 24 code points.
TEST(KeyColumnCheck, ShowsTheHeaderRowAsTheUserWouldFindIt) {
    // The first row has seven cells, one more than are shown, so "Account #" is dropped and
    // has_more_cells is set.
    const UsedRange range = test::range_of(
        {{text("Posted"), number(2024), CellValue(), text("\u00e9t\u00e9 Description de la ligne"),
          text("Memo\x1b[31m"), text("Account"), text("Account #")},
         {text("2024-01-05"), number(1)}},
        4, 2);
    const HeaderRow header = header_row_of(range);
    EXPECT_EQ(header.row, 4U);
    EXPECT_EQ(header.first_cells, (std::vector<std::string>{"Posted", "2024.0", "",
                                                            "\u00e9t\u00e9 Description de la li...",
                                                            "Memo\\x1B[31m", "Account"}));
    EXPECT_TRUE(header.has_more_cells);

    const HeaderRow short_header = header_row_of(test::range_of({{text("Date")}}));
    EXPECT_EQ(short_header.first_cells, std::vector<std::string>{"Date"});
    EXPECT_FALSE(short_header.has_more_cells);

    // A range without cells still has a first row, so the header can name row 7 although it has
    // nothing to quote.
    UsedRange empty;
    empty.first_row = 7;
    const HeaderRow none = header_row_of(empty);
    EXPECT_EQ(none.row, 7U);
    EXPECT_TRUE(none.first_cells.empty());
    EXPECT_FALSE(none.has_more_cells);
}

}  // namespace
}  // namespace dedupe
