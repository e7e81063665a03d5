#include "sheet/transaction_table.hpp"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace dedupe {

namespace {

[[noreturn]] void throw_uneven_rows() {
    throw std::invalid_argument("a table row does not have one value per column");
}

void check_position(std::size_t position, std::size_t row_count) {
    if (position >= row_count) {
        throw std::out_of_range("row position past the end of the table");
    }
}

}  // namespace

const CellValue& record_value(const Record& record, std::string_view name) {
    static const CellValue no_value;
    const auto found = record.find(std::string(name));
    return found == record.end() ? no_value : found->second;
}

TransactionTable::TransactionTable(std::vector<std::string> columns,
                                   std::vector<std::vector<CellValue>> rows)
    : columns_(std::move(columns)), row_count_(rows.size()) {
    cells_.reserve(rows.size() * columns_.size());
    for (auto& row : rows) {
        if (row.size() != columns_.size()) {
            throw_uneven_rows();
        }
        for (auto& value : row) {
            cells_.push_back(std::move(value));
        }
    }
}

TransactionTable::TransactionTable(std::vector<std::string> columns, std::vector<CellValue> cells,
                                   std::size_t leading)
    : columns_(std::move(columns)), cells_(std::move(cells)), leading_(leading) {
    if (leading_ > cells_.size()) {
        throw std::invalid_argument("a table has fewer cells than it leaves out");
    }
    const std::size_t row_cells = cells_.size() - leading_;
    if (columns_.empty()) {
        if (row_cells != 0) {
            throw std::invalid_argument("a table without columns cannot hold values");
        }
        return;
    }
    if (row_cells % columns_.size() != 0) {
        throw_uneven_rows();
    }
    row_count_ = row_cells / columns_.size();
}

std::vector<CellValue> TransactionTable::take_cells() && {
    cells_.erase(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(leading_));
    leading_ = 0;
    return std::move(cells_);
}

void TransactionTable::set_origins(std::vector<std::uint32_t> origins) {
    if (origins.size() != row_count_) {
        throw std::invalid_argument("a table needs one origin per row");
    }
    origins_ = std::move(origins);
}

std::optional<std::size_t> TransactionTable::column_index(std::string_view name) const {
    for (std::size_t index = 0; index < columns_.size(); ++index) {
        if (columns_[index] == name) {
            return index;
        }
    }
    return std::nullopt;
}

const CellValue& TransactionTable::cell(std::size_t position, std::string_view name) const {
    const auto index = column_index(name);
    if (!index) {
        throw std::out_of_range("the table has no column named '" + std::string(name) + "'");
    }
    return row(position)[*index];
}

std::span<const CellValue> TransactionTable::row(std::size_t position) const {
    check_position(position, row_count_);
    return std::span<const CellValue>(cells_).subspan(leading_ + position * columns_.size(),
                                                      columns_.size());
}

Record TransactionTable::record(std::size_t position) const {
    const auto values = row(position);
    Record result;
    result.reserve(columns_.size());
    for (std::size_t index = 0; index < columns_.size(); ++index) {
        result.emplace(columns_[index], values[index]);
    }
    return result;
}

TransactionTable TransactionTable::take_rows(std::span<const std::size_t> positions) const {
    std::vector<CellValue> taken;
    taken.reserve(positions.size() * columns_.size());
    for (const std::size_t position : positions) {
        const auto values = row(position);
        taken.insert(taken.end(), values.begin(), values.end());
    }
    TransactionTable result(columns_, std::move(taken));
    result.row_count_ = positions.size();
    result.origins_.reserve(positions.size());
    for (const std::size_t position : positions) {
        result.origins_.push_back(origin(position));
    }
    return result;
}

std::vector<bool> TransactionTable::rows_at(std::span<const std::size_t> positions) const {
    std::vector<bool> named(row_count_, false);
    for (const std::size_t position : positions) {
        check_position(position, row_count_);
        named[position] = true;
    }
    return named;
}

TransactionTable TransactionTable::drop_rows(std::span<const std::size_t> positions) const& {
    TransactionTable copy(*this);
    return std::move(copy).drop_rows(positions);
}

TransactionTable TransactionTable::drop_rows(std::span<const std::size_t> positions) && {
    const std::vector<bool> dropped = rows_at(positions);
    const std::size_t width = columns_.size();
    if (origins_.empty() && !positions.empty()) {
        origins_.resize(row_count_);
        std::iota(origins_.begin(), origins_.end(), 1U);
    }
    std::size_t kept_rows = 0;
    // The kept rows move up over the dropped ones and the leading cells.
    for (std::size_t position = 0; position < row_count_; ++position) {
        if (dropped[position]) {
            continue;
        }
        if (kept_rows * width != leading_ + position * width) {
            const auto from =
                cells_.begin() + static_cast<std::ptrdiff_t>(leading_ + position * width);
            std::move(from, from + static_cast<std::ptrdiff_t>(width),
                      cells_.begin() + static_cast<std::ptrdiff_t>(kept_rows * width));
        }
        if (!origins_.empty()) {
            origins_[kept_rows] = origins_[position];
        }
        ++kept_rows;
    }
    cells_.resize(kept_rows * width);
    if (!origins_.empty()) {
        origins_.resize(kept_rows);
    }
    leading_ = 0;
    row_count_ = kept_rows;
    return std::move(*this);
}

}  // namespace dedupe
