#include "sheet/xlsx/sheet/edited_cells.hpp"

#include <algorithm>

namespace dedupe::xlsx {

namespace {

bool overridden_later(const PendingEdits& edits, std::size_t edit, std::uint32_t row,
                      std::uint32_t column) {
    for (std::size_t later = edit + 1; later < edits.edits.size(); ++later) {
        if (covers(edits.edits[later].area, row, column)) {
            return true;
        }
    }
    return false;
}

bool spans_row(const CellRectangle& area, std::uint32_t row) {
    return row >= area.first_row && row <= area.last_row;
}

}  // namespace

EditedCell edited_cell(const PendingEdits& edits, std::uint32_t row, std::uint32_t column) {
    for (auto it = edits.edits.rbegin(); it != edits.edits.rend(); ++it) {
        if (covers(it->area, row, column)) {
            if (!it->block) {
                return {true, {}, nullptr};
            }
            const WriteBlock& block = edits.blocks[*it->block];
            return {true, block_cell(block, row, column), &block};
        }
    }
    return {};
}

bool row_is_edited(const PendingEdits& edits, std::uint32_t row) {
    return std::any_of(edits.edits.begin(), edits.edits.end(),
                       [row](const SheetEdit& edit) { return spans_row(edit.area, row); });
}

void collect_written_cells(const PendingEdits& edits, std::uint32_t row,
                           std::vector<WrittenCell>& out) {
    out.clear();
    int contributing = 0;
    for (std::size_t e = 0; e < edits.edits.size(); ++e) {
        const SheetEdit& edit = edits.edits[e];
        if (!edit.block || !spans_row(edit.area, row)) {
            continue;
        }
        const WriteBlock& block = edits.blocks[*edit.block];
        if (block.row_has_value[row - block.top_row] == 0) {
            continue;
        }
        ++contributing;
        for (std::uint32_t column = block.left_column; column < block.left_column + block.width;
             ++column) {
            const PendingValue value = block_cell(block, row, column);
            if (value.kind != PendingKind::empty && !overridden_later(edits, e, row, column)) {
                out.push_back({column, value, &block});
            }
        }
    }
    if (contributing > 1) {
        std::stable_sort(out.begin(), out.end(), [](const WrittenCell& a, const WrittenCell& b) {
            return a.column < b.column;
        });
    }
}

std::uint32_t next_written_row(const PendingEdits& edits, std::uint32_t from) {
    std::uint32_t best = 0;
    for (const WriteBlock& block : edits.blocks) {
        const std::uint32_t last = block.top_row + block.height - 1;
        for (std::uint32_t row = std::max(from, block.top_row); row <= last; ++row) {
            if (block.row_has_value[row - block.top_row] != 0) {
                if (best == 0 || row < best) {
                    best = row;
                }
                break;
            }
        }
    }
    return best;
}

MovedRow moved_row(const PendingEdits& edits, std::uint32_t row, MovedRowCursors& cursors) {
    for (auto it = edits.blocks.rbegin(); it != edits.blocks.rend(); ++it) {
        const WriteBlock& block = *it;
        if (row < block.top_row || row >= block.top_row + block.height) {
            continue;
        }
        if (block.source_rows.empty()) {
            return {};
        }
        const std::uint32_t source = block.source_rows[row - block.top_row];
        if (source == row) {
            return {};
        }
        const RowFormat* from = find_row_format(edits.row_formats, source, cursors.source);
        if (same_formats(edits.row_formats, from,
                         find_row_format(edits.row_formats, row, cursors.row))) {
            return {};
        }
        return {true, from, block.left_column, block.left_column + block.width - 1};
    }
    return {};
}

bool any_write_has_values(const PendingEdits& edits) {
    return std::any_of(edits.blocks.begin(), edits.blocks.end(),
                       [](const WriteBlock& block) { return last_row_with_value(block) != 0; });
}

void include_written_rows(const PendingEdits& edits, CellPosition& first, CellPosition& last) {
    for (const SheetEdit& edit : edits.edits) {
        if (!edit.block) {
            continue;
        }
        const WriteBlock& block = edits.blocks[*edit.block];
        for (std::uint32_t i = 0; i < block.height; ++i) {
            if (block.row_has_value[i] != 0) {
                const std::uint32_t row = block.top_row + i;
                first.row = std::min(first.row, row);
                last.row = std::max(last.row, row);
                first.column = std::min(first.column, block.left_column);
                last.column = std::max(last.column, block.left_column + block.width - 1);
            }
        }
    }
}

}  // namespace dedupe::xlsx
