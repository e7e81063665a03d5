#include "report/print_report.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "support/cell_values.hpp"
#include "support/report_texts.hpp"

namespace dedupe {
namespace {

using test::date_time_cell;

using test::BLANK_BUCKET;
using test::BLANK_DATE;
using test::FULL_DESCRIPTION;

using namespace std::chrono;

std::vector<std::string> columns() {
    return {"Date", "Amount", "Full Description", "Account", "Category"};
}

std::string spaces(std::size_t count) {
    return std::string(count, ' ');
}

std::vector<CellValue> row(CellValue date, double amount, std::string_view description,
                           std::string_view account) {
    return {std::move(date), CellValue::number(amount), CellValue::text(description),
            CellValue::text(account), CellValue()};
}

std::string report_of(const TransactionTable& deleted, std::size_t total_rows,
                      std::optional<std::string_view> description_column = FULL_DESCRIPTION) {
    std::ostringstream out;
    print_report(out, deleted, total_rows, description_column);
    return out.str();
}

std::string summary(std::string_view total, std::string_view deleted) {
    return "\n=== Duplicate removal summary ===\nTransactions scanned:      " + std::string(total) +
           "\nDuplicate rows to delete:  " + std::string(deleted) + "\n";
}

TEST(Report, WithNothingToDeleteShowsOnlyTheSummary) {
    EXPECT_EQ(report_of(TransactionTable(columns(), std::vector<std::vector<CellValue>>{}), 1234),
              "\n=== Duplicate removal summary ===\n"
              "Transactions scanned:      1,234\n"
              "Duplicate rows to delete:  0\n");
}

TEST(Report, GroupsByMonthInDateOrderWithBlankDatesLast) {
    const TransactionTable deleted(columns(),
                                   {
                                       row(date_time_cell(2024, 2, 10), 20, "Grocer", "Checking"),
                                       row(CellValue(), 5, "Mystery", "Savings"),
                                       row(date_time_cell(2024, 1, 31, 23), -3.5, "Bus", "Card"),
                                       row(date_time_cell(2024, 2, 10, 9), 7, "Bakery", "Checking"),
                                   });
    EXPECT_EQ(report_of(deleted, 10), summary("10", "4") +
                                          "\n--- Deleted per month ---\n"
                                          "  2024-01: 1\n"
                                          "  2024-02: 2\n"
                                          "  " +
                                          BLANK_BUCKET +
                                          ": 1\n"
                                          "\n--- Deleted transactions (4) ---\n"
                                          "2024-01\n"
                                          "  2024-01-31         -3.50  Bus" +
                                          spaces(35) +
                                          "  Card\n"
                                          "2024-02\n"
                                          "  2024-02-10         20.00  Grocer" +
                                          spaces(32) +
                                          "  Checking\n"
                                          "  2024-02-10          7.00  Bakery" +
                                          spaces(32) + "  Checking\n" + BLANK_BUCKET +
                                          "\n"
                                          "  " +
                                          BLANK_DATE + "          5.00  Mystery" + spaces(31) +
                                          "  Savings\n");
}

TEST(Report, RepeatsTheUnknownBucketLineWhenOtherRowsSplitIt) {
    const TransactionTable deleted(columns(), {
                                                  row(CellValue::text("5/1"), 1, "A", "X"),
                                                  row(date_time_cell(2024, 3, 1), 2, "B", "X"),
                                                  row(CellValue::text("1/1"), 3, "C", "X"),
                                                  row(CellValue::text("March 3rd"), 4, "D", "X"),
                                              });
    const std::string rest = spaces(37) + "  X\n";
    EXPECT_EQ(report_of(deleted, 4), summary("4", "4") +
                                         "\n--- Deleted per month ---\n"
                                         "  2024-03: 1\n"
                                         "  March 3: 1\n"
                                         "  unknown: 2\n"
                                         "\n--- Deleted transactions (4) ---\n"
                                         "unknown\n"
                                         "  1/1          3.00  C" +
                                         rest +
                                         "2024-03\n"
                                         "  2024-03-01          2.00  B" +
                                         rest +
                                         "unknown\n"
                                         "  5/1          1.00  A" +
                                         rest +
                                         "March 3\n"
                                         "  March 3rd          4.00  D" +
                                         rest);
}

TEST(Report, WithoutADateColumnPutsEveryRowInOneBucket) {
    const TransactionTable deleted(
        {"Amount", "Description", "Account", "Category"},
        std::vector<std::vector<CellValue>>{
            {CellValue::number(1), CellValue::text("Tea"), CellValue::text("Cash"), CellValue()},
            {CellValue::number(2), CellValue::text("Cake"), CellValue(), CellValue()},
        });
    EXPECT_EQ(report_of(deleted, 3, "Description"),
              summary("3", "2") +
                  "\n--- Deleted per month ---\n"
                  "  " +
                  BLANK_BUCKET +
                  ": 2\n"
                  "\n--- Deleted transactions (2) ---\n" +
                  BLANK_BUCKET +
                  "\n"
                  "  " +
                  BLANK_DATE + "          1.00  Tea" + spaces(35) +
                  "  Cash\n"
                  "  " +
                  BLANK_DATE + "          2.00  Cake" + spaces(34) + "  \n");
}

// A table of count rows: the first february_rows dated in February, the rest in January, so
// that the date order differs from the table order. Each row names its position.
TransactionTable two_month_table(std::size_t count, std::size_t february_rows) {
    std::vector<std::vector<CellValue>> rows;
    for (std::size_t position = 0; position < count; ++position) {
        rows.push_back(
            row(position < february_rows ? date_time_cell(2024, 2, 1) : date_time_cell(2024, 1, 15),
                1, "Row " + std::to_string(position), "Checking"));
    }
    return TransactionTable(columns(), std::move(rows));
}

std::string listing_line(std::string_view date, std::size_t position) {
    const std::string description = "Row " + std::to_string(position);
    return "  " + std::string(date) + "          1.00  " + description +
           spaces(38 - description.size()) + "  Checking\n";
}

// The report of two_month_table's rows down to the listing's heading.
std::string two_month_head(std::string_view deleted, std::string_view january,
                           std::string_view february) {
    return summary("2,000", deleted) +
           "\n--- Deleted per month ---\n  2024-01: " + std::string(january) +
           "\n  2024-02: " + std::string(february) + "\n\n--- Deleted transactions (" +
           std::string(deleted) + ") ---\n";
}

TEST(Report, ListsEveryRowUnderItsMonthUpToTheCap) {
    std::string expected = two_month_head("500", "250", "250") + "2024-01\n";
    for (std::size_t position = 250; position < 500; ++position) {
        expected += listing_line("2024-01-15", position);
    }
    expected += "2024-02\n";
    for (std::size_t position = 0; position < 250; ++position) {
        expected += listing_line("2024-02-01", position);
    }
    EXPECT_EQ(report_of(two_month_table(500, 250), 2000), expected);
}

TEST(Report, PastTheCapListsTheFirstFiftyWithoutMonthLines) {
    std::string expected =
        two_month_head("501", "250", "251") +
        "(Over 500 rows \u2014 per-month totals are above; showing the first 50 below.)\n";
    for (std::size_t position = 251; position < 301; ++position) {
        expected += listing_line("2024-01-15", position);
    }
    EXPECT_EQ(report_of(two_month_table(501, 251), 2000), expected);
}

TEST(Report, CountsEveryRowOfALargeRemovalAndKeepsTableOrderWithinADate) {
    // Months cycle fastest, then days, so each date's rows lie 336 positions apart.
    constexpr std::size_t COUNT = 100000;
    std::vector<CellValue> cells;
    cells.reserve(COUNT * columns().size());
    for (std::size_t position = 0; position < COUNT; ++position) {
        const auto month_number = static_cast<unsigned>(position % 12 + 1);
        const auto day_number = static_cast<unsigned>(position / 12 % 28 + 1);
        for (auto& value : row(date_time_cell(2023, month_number, day_number), 1,
                               "Row " + std::to_string(position), "Checking")) {
            cells.push_back(std::move(value));
        }
    }
    const std::string report = report_of(TransactionTable(columns(), std::move(cells)), 1000000);

    std::string expected = summary("1,000,000", "100,000") + "\n--- Deleted per month ---\n";
    for (unsigned month_number = 1; month_number <= 12; ++month_number) {
        expected += "  2023-" + std::string(month_number < 10 ? "0" : "") +
                    std::to_string(month_number) + ": " + (month_number <= 4 ? "8,334" : "8,333") +
                    "\n";
    }
    expected +=
        "\n--- Deleted transactions (100,000) ---\n"
        "(Over 500 rows \u2014 per-month totals are above; showing the first 50 below.)\n";
    for (std::size_t index = 0; index < 50; ++index) {
        expected += listing_line("2023-01-01", index * 336);
    }
    EXPECT_EQ(report, expected);
}

}  // namespace
}  // namespace dedupe
