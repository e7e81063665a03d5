#include "report/print_report.hpp"

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "report/compact_line.hpp"
#include "report/count_format.hpp"
#include "report/date_text.hpp"
#include "sheet/fixed_names.hpp"

namespace dedupe {

namespace {

// How many rows an over-cap listing shows; chosen on its own, not derived from the cap.
constexpr std::size_t OVER_CAP_LISTED_ROWS = 50;

void print_summary(std::ostream& out, std::size_t total_rows, std::size_t deleted) {
    out << "\n=== Duplicate removal summary ===\n"
        << "Transactions scanned:      " << format_count(total_rows) << "\n"
        << "Duplicate rows to delete:  " << format_count(deleted) << "\n";
}

// Every row's date text, made once so that sorting compares ready texts.
std::vector<std::string> date_texts(const TransactionTable& table) {
    std::vector<std::string> texts;
    texts.reserve(table.row_count());
    const auto date_index = table.column_index(DATE_COLUMN);
    const CellValue empty;
    const auto cells = table.cells();
    for (std::size_t position = 0; position < table.row_count(); ++position) {
        texts.push_back(
            format_date(date_index ? cells[position * table.column_count() + *date_index] : empty));
    }
    return texts;
}

// Row positions ordered by date text by code point; equal texts keep table order.
std::vector<std::size_t> date_order(const std::vector<std::string>& texts) {
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&texts](std::size_t left, std::size_t right) {
        return texts[left] < texts[right];
    });
    return order;
}

void print_month_counts(std::ostream& out, const std::vector<std::string>& texts) {
    // UTF-8 compared byte by byte orders as code points do.
    std::map<std::string_view, std::size_t> counts;
    for (const std::string& text : texts) {
        ++counts[month_bucket_of_date_text(text)];
    }
    out << "\n--- Deleted per month ---\n";
    for (const auto& [bucket, count] : counts) {
        out << "  " << bucket << ": " << format_count(count) << "\n";
    }
}

void print_line(std::ostream& out, const TransactionTable& table, std::size_t position,
                std::optional<std::string_view> description_column) {
    out << compact_line(table.record(position), description_column) << "\n";
}

void print_capped_listing(std::ostream& out, const TransactionTable& table,
                          const std::vector<std::size_t>& order,
                          std::optional<std::string_view> description_column,
                          const std::optional<std::string>& list_note) {
    out << "(Over " << format_count(DISPLAY_ROW_CAP)
        << " rows \u2014 per-month totals are above; showing the first " << OVER_CAP_LISTED_ROWS
        << " below.)\n";
    if (list_note) {
        out << *list_note << "\n";
    }
    const std::size_t listed = std::min(OVER_CAP_LISTED_ROWS, order.size());
    for (std::size_t index = 0; index < listed; ++index) {
        print_line(out, table, order[index], description_column);
    }
}

// Each run of rows sharing a month bucket is headed by that bucket.
void print_full_listing(std::ostream& out, const TransactionTable& table,
                        const std::vector<std::string>& texts,
                        const std::vector<std::size_t>& order,
                        std::optional<std::string_view> description_column) {
    std::optional<std::string_view> previous_bucket;
    for (const std::size_t position : order) {
        const std::string_view bucket = month_bucket_of_date_text(texts[position]);
        if (bucket != previous_bucket) {
            out << bucket << "\n";
            previous_bucket = bucket;
        }
        print_line(out, table, position, description_column);
    }
}

void print_listing(std::ostream& out, const TransactionTable& table,
                   const std::vector<std::string>& texts, const std::vector<std::size_t>& order,
                   std::optional<std::string_view> description_column,
                   const std::optional<std::string>& list_note) {
    out << "\n--- Deleted transactions (" << format_count(table.row_count()) << ") ---\n";
    if (table.row_count() > DISPLAY_ROW_CAP) {
        print_capped_listing(out, table, order, description_column, list_note);
        return;
    }
    print_full_listing(out, table, texts, order, description_column);
    if (list_note) {
        out << *list_note << "\n";
    }
}

}  // namespace

void print_report(std::ostream& out, const TransactionTable& deleted_rows, std::size_t total_rows,
                  std::optional<std::string_view> description_column,
                  const std::optional<std::string>& list_note) {
    print_summary(out, total_rows, deleted_rows.row_count());
    if (deleted_rows.row_count() == 0) {
        if (list_note) {
            out << *list_note << "\n";
        }
        return;
    }
    const std::vector<std::string> texts = date_texts(deleted_rows);
    const std::vector<std::size_t> order = date_order(texts);
    print_month_counts(out, texts);
    print_listing(out, deleted_rows, texts, order, description_column, list_note);
}

}  // namespace dedupe
