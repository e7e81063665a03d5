#include "sheet/xlsx/sheet/row_move.hpp"

#include <algorithm>

namespace dedupe::xlsx {

std::optional<RowMove> row_move_of(const PendingEdits& edits) {
    for (auto it = edits.blocks.rbegin(); it != edits.blocks.rend(); ++it) {
        const WriteBlock& block = *it;
        if (block.source_rows.empty()) {
            continue;
        }
        // Rows that land where they were read from move nothing.
        if (block.source_rows.back() == block.top_row + block.height - 1 &&
            edits.last_data_row <= block.source_rows.back()) {
            return std::nullopt;
        }
        return RowMove{block.top_row, block.left_column, block.left_column + block.width - 1,
                       std::max(edits.last_data_row, block.source_rows.back()), &block.source_rows};
    }
    return std::nullopt;
}

MovedCell move_of(const RowMove& move, const CellPosition& cell) {
    if (cell.column < move.first_column || cell.column > move.last_column ||
        cell.row < move.top_row || cell.row > move.last_data_row) {
        return {};
    }
    const std::vector<std::uint32_t>& sources = *move.sources;
    const auto found = std::lower_bound(sources.begin(), sources.end(), cell.row);
    if (found == sources.end() || *found != cell.row) {
        return {CellFate::goes, 0};
    }
    const auto row = move.top_row + static_cast<std::uint32_t>(found - sources.begin());
    if (row == cell.row) {
        return {};
    }
    return {CellFate::moves, row};
}

MovedBox move_of(const RowMove& move, const CellPosition& first, const CellPosition& last) {
    const MovedCell top = move_of(move, first);
    const MovedCell bottom = move_of(move, last);
    if (top.fate == CellFate::goes || bottom.fate == CellFate::goes) {
        return {CellFate::goes, first, last};
    }
    if (first.row == last.row && top.fate == CellFate::moves) {
        return {CellFate::moves, {top.row, first.column}, {top.row, last.column}};
    }
    return {CellFate::stays, first, last};
}

}  // namespace dedupe::xlsx
