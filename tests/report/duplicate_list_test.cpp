/*
 * Checks the CSV list of rows to delete that write_duplicate_list hands to a writer callback.
 * Small tables and hand-made Duplicates go in, list_pieces gathers what the callback receives, and
 * the tests compare the bytes, from the UTF-8 byte order mark to the CRLF line ends. SheetRows
 * turns table positions into the row numbers a user sees in the sheet.
 */
#include "report/duplicate_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cell_values.hpp"

namespace dedupe {
namespace {

using test::number;
using test::text;

// The pieces the list is handed to its writer in.
std::vector<std::string> list_pieces(const TransactionTable& table, const Duplicates& duplicates,
                                     const SheetRows& sheet_rows) {
    std::vector<std::string> pieces;
    // The callback gets only a view, so each piece is copied into a string of its own before the
    // call returns.
    write_duplicate_list(table, duplicates, sheet_rows,
                         [&](std::string_view piece) { pieces.emplace_back(piece); });
    return pieces;
}

TEST(DuplicateList, GivesEachRowToDeleteWithItsSheetRowAndTheRowItDuplicates) {
    const TransactionTable table({"Date", "Amount", "Full Description", "Category"},
                                 {
                                     {CellValue::date(std::chrono::year{2024} / 1 / 5),
                                      number(-12.5), text("SHOP, INC"), text("Food")},
                                     {CellValue::date(std::chrono::year{2024} / 1 / 5),
                                      number(-12.5), text("SHOP, INC"), CellValue()},
                                     {CellValue::date(std::chrono::year{2024} / 2 / 1), number(3),
                                      text("=1+1"), CellValue()},
                                     {CellValue::date(std::chrono::year{2024} / 2 / 1), number(3),
                                      text("say \"hi\""), CellValue()},
                                 });
    // The header in sheet row 3 and the sheet row below it blank: positions 0 to 3 are sheet
    // rows 5 to 8.
    const SheetRows sheet_rows(3, {0});
    // The two lists run in parallel: position 1 duplicates position 0, and position 3 duplicates
    // position 2. In sheet rows that is 6 with 5, and 8 with 7.
    const Duplicates duplicates{.delete_positions = {1, 3}, .kept_positions = {0, 2}};
    const std::vector<std::string> pieces = list_pieces(table, duplicates, sheet_rows);
    ASSERT_EQ(pieces.size(), 1U);
    // Kept rows get no line of their own, so "=1+1" does not appear; they are named only by sheet
    // row in the last column.
    EXPECT_EQ(pieces.front(),
              "\xEF\xBB\xBFSheet row,Date,Amount,Full Description,Category,Duplicate of sheet "
              "row\r\n"
              "6,2024-01-05,-12.5,\"SHOP, INC\",,5\r\n"
              "8,2024-02-01,3.0,\"say \"\"hi\"\"\",,7\r\n");
}

// The heading is written even with no rows below it, and column names pass through the same field
// rules as cells, so "=Date" gets an apostrophe.
TEST(DuplicateList, HeadersAloneWhenNothingIsDeleted) {
    const TransactionTable table({"=Date", "Category"}, std::vector<std::vector<CellValue>>{});
    EXPECT_EQ(list_pieces(table, {}, {}),
              std::vector<std::string>{
                  "\xEF\xBB\xBFSheet row,'=Date,Category,Duplicate of sheet row\r\n"});
}

// A long list goes out in pieces of whole lines, never held whole.
TEST(DuplicateList, ALongListIsWrittenInPiecesOfWholeLines) {
    // Lines of up to 71 bytes make about 2.8 million bytes in all, well over the 2^20 that a piece
    // may hold, so the list has to be split.
    constexpr std::size_t ROWS = 40000;
    const std::string description(60, 'x');
    std::vector<std::vector<CellValue>> rows;
    Duplicates duplicates;
    for (std::size_t position = 0; position < ROWS; ++position) {
        rows.push_back({text(description), CellValue()});
        // Position 0 is the one row kept, and all the others duplicate it.
        if (position > 0) {
            duplicates.delete_positions.push_back(position);
            duplicates.kept_positions.push_back(0);
        }
    }
    const TransactionTable table({"Full Description", "Category"}, std::move(rows));
    const std::vector<std::string> pieces = list_pieces(table, duplicates, SheetRows(1, {}));
    ASSERT_GT(pieces.size(), 1U);
    std::string whole;
    for (const std::string& piece : pieces) {
        EXPECT_TRUE(piece.ends_with("\r\n"));
        // The extra 100 bytes leave room for the line that carries a piece past 2^20.
        EXPECT_LE(piece.size(), (std::size_t{1} << 20) + 100);
        whole += piece;
    }
    std::string expected =
        "\xEF\xBB\xBFSheet row,Full Description,Category,Duplicate of sheet row\r\n";
    // With the header in sheet row 1 and no blank rows, position 0 is sheet row 2, hence the + 2
    // and the 2 that ends each line.
    for (std::size_t position = 1; position < ROWS; ++position) {
        expected += std::to_string(position + 2) + "," + description + ",,2\r\n";
    }
    // Joined together, the pieces must give the list with no line lost, repeated or out of order.
    EXPECT_EQ(whole, expected);
}

}  // namespace
}  // namespace dedupe
