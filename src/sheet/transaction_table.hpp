#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sheet/cell_value.hpp"

namespace dedupe {

// A row as a lookup from column name to value (the leftmost column of a repeated name wins).
using Record = std::unordered_map<std::string, CellValue>;

// The value a record holds under name; empty when the record has no such column.
const CellValue& record_value(const Record& record, std::string_view name);

// The sheet's data rows under named columns. Cells are stored row after row in one block, so
// a million-row table costs one allocation rather than one per row.
class TransactionTable {
  public:
    TransactionTable() = default;
    // Every row must have as many values as there are columns.
    TransactionTable(std::vector<std::string> columns, std::vector<std::vector<CellValue>> rows);
    // cells holds the rows one after another, after leading cells that belong to no row (a
    // header left where it was read, so that a million rows need not move up over it); the
    // rows' cells must be a multiple of the column count.
    TransactionTable(std::vector<std::string> columns, std::vector<CellValue> cells,
                     std::size_t leading = 0);

    std::size_t row_count() const { return row_count_; }
    std::size_t column_count() const { return columns_.size(); }
    bool is_empty() const { return row_count_ == 0 || columns_.empty(); }
    const std::vector<std::string>& columns() const { return columns_; }

    bool has_column(std::string_view name) const { return column_index(name).has_value(); }
    // Index of the leftmost column named exactly name.
    std::optional<std::size_t> column_index(std::string_view name) const;

    // Throws std::out_of_range for a position past the end or a column the table lacks.
    const CellValue& cell(std::size_t position, std::string_view name) const;
    std::span<const CellValue> row(std::size_t position) const;
    Record record(std::size_t position) const;
    // All cells, row after row.
    std::span<const CellValue> cells() const { return std::span(cells_).subspan(leading_); }
    // The cells, row after row, given up by the table.
    std::vector<CellValue> take_cells() &&;
    // Where each row was read from: 1 for the first row under the header, counting the blank
    // rows the table left out. Rows of a table made otherwise count from 1 without gaps.
    std::uint32_t origin(std::size_t position) const {
        return origins_.empty() ? static_cast<std::uint32_t>(position + 1) : origins_[position];
    }
    // Sets every row's origin, one per row in table order.
    void set_origins(std::vector<std::uint32_t> origins);

    // The rows at positions, in the order given.
    TransactionTable take_rows(std::span<const std::size_t> positions) const;
    // Every row not at one of positions, in table order. The rvalue form moves the kept rows
    // up in place, so a million-row table is never held twice.
    TransactionTable drop_rows(std::span<const std::size_t> positions) const&;
    TransactionTable drop_rows(std::span<const std::size_t> positions) &&;

  private:
    // One flag per row: whether positions names it.
    std::vector<bool> rows_at(std::span<const std::size_t> positions) const;

    std::vector<std::string> columns_;
    std::vector<CellValue> cells_;
    std::size_t leading_ = 0;  // cells before the first row's
    std::size_t row_count_ = 0;
    std::vector<std::uint32_t> origins_;  // empty: each row's origin is its position + 1
};

}  // namespace dedupe
