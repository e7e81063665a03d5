#include "sheet/xlsx/save/saved_sheet_check.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "sheet/spreadsheet.hpp"
#include "sheet/xlsx/sheet/cell_reference.hpp"
#include "sheet/xlsx/sheet/edited_cells.hpp"
#include "sheet/xlsx/sheet/range_grid.hpp"
#include "sheet/xlsx/sheet/serial_date.hpp"
#include "sheet/xlsx/workbook_failure.hpp"

namespace dedupe::xlsx {

namespace {

// Each valued cell of a batch, with its 1-based column and, for a cell that still holds its
// shared string's number, that number.
template <typename Take>
void for_each_cell(const CellBatch& batch, Take take) {
    const std::span<const std::size_t> positions = batch.string_positions;
    std::size_t next_string = 0;
    for (std::size_t index = 0; index < batch.rows.size(); ++index) {
        const RowStart& start = batch.rows[index];
        const std::size_t end =
            index + 1 < batch.rows.size() ? batch.rows[index + 1].first_value : batch.values.size();
        for (std::size_t value = start.first_value; value < end; ++value) {
            std::optional<std::uint32_t> string_number;
            if (next_string < positions.size() && positions[next_string] == value) {
                ++next_string;
                string_number = static_cast<std::uint32_t>(batch.values[value].as_number());
            }
            take(start.row, std::uint32_t{batch.columns[value]} + 1, batch.values[value],
                 string_number);
        }
    }
}

bool covered(const PendingEdits& edits, std::uint32_t row, std::uint32_t column) {
    return std::any_of(edits.edits.begin(), edits.edits.end(),
                       [&](const SheetEdit& edit) { return covers(edit.area, row, column); });
}

struct OutsideCell {
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    CellValue value;  // a shared string's as its text
};

// Ends a read of the loaded sheet once it has passed every cell the edits leave alone.
struct PassedTheCellsLeftAlone {};

// The loaded sheet's valued cells that no edit reaches, up to stop_row when not 0.
class CellsLeftAlone final : public CellBatchSink {
  public:
    CellsLeftAlone(const PendingEdits& edits, std::uint32_t stop_row)
        : edits_(edits), stop_row_(stop_row) {}

    void place(const CellBatch& batch, const SharedStrings* strings) override {
        for_each_cell(batch, [&](std::uint32_t row, std::uint32_t column, const CellValue& value,
                                 std::optional<std::uint32_t> string_number) {
            if (stop_row_ != 0 && row >= stop_row_) {
                throw PassedTheCellsLeftAlone{};
            }
            if (!covered(edits_, row, column)) {
                cells.push_back({row, column,
                                 string_number
                                     ? CellValue::text(shared_text(*strings, *string_number))
                                     : value});
            }
        });
    }
    void restart() override { cells.clear(); }

    std::vector<OutsideCell> cells;

  private:
    const PendingEdits& edits_;
    std::uint32_t stop_row_;
};

// The row from which on the edits reach every cell the sheet held when it was read (so that
// the cells left alone all lie above it), or 0 when that is not known.
std::uint32_t edits_reach_everything_from(const SheetEdits& sheet) {
    if (!sheet.bounds) {
        return 0;
    }
    const SheetBounds& bounds = *sheet.bounds;
    if (bounds.last_row == 0) {
        return 1;  // it held nothing
    }
    std::uint32_t top = std::numeric_limits<std::uint32_t>::max();
    for (const SheetEdit& edit : sheet.edits->edits) {
        top = std::min<std::uint32_t>(top, static_cast<std::uint32_t>(edit.area.first_row));
    }
    for (const SheetEdit& edit : sheet.edits->edits) {
        const CellRectangle& area = edit.area;
        if (area.first_row <= top && area.last_row >= bounds.last_row &&
            area.first_column <= bounds.first_column && area.last_column >= bounds.last_column) {
            return top;
        }
    }
    return 0;
}

std::vector<OutsideCell> cells_left_alone(const SheetCheck& check) {
    const std::uint32_t stop_row = edits_reach_everything_from(*check.edits);
    CellsLeftAlone sink(*check.edits->edits, stop_row);
    if (stop_row == 1) {
        return {};
    }
    if (stop_row == 0) {
        read_sheet_cells(check.original, sink);
        return std::move(sink.cells);
    }
    try {
        // In one pass, which can stop where the cells left alone end.
        read_sheet_cells(check.original, sink,
                         {.smallest_part = std::numeric_limits<std::uint64_t>::max()});
    } catch (const PassedTheCellsLeftAlone&) {
    }
    return std::move(sink.cells);
}

DateTime date_time_of(std::uint64_t payload) {
    return DateTime(std::chrono::microseconds(std::bit_cast<std::int64_t>(payload)));
}

// The written value as a cell, for a message.
CellValue written_value(const WrittenCell& cell, const SharedStrings& strings) {
    const std::uint64_t payload = cell.value.payload;
    switch (cell.value.kind) {
        case PendingKind::number:
            return CellValue::number(std::bit_cast<double>(payload));
        case PendingKind::boolean:
            return CellValue::boolean(payload != 0);
        case PendingKind::shared_text:
            return CellValue::text(shared_text(strings, payload));
        case PendingKind::inline_text:
        case PendingKind::error_text:
            return CellValue::text(block_text(*cell.block, cell.value));
        case PendingKind::date_time:
            return CellValue::date_time(date_time_of(payload));
        case PendingKind::empty:
            break;
    }
    return {};
}

std::string_view text_read(const CellValue& value, std::optional<std::uint32_t> string_number,
                           const SharedStrings& strings) {
    return string_number ? shared_text(strings, *string_number).str() : value.as_text();
}

bool is_text_read(const CellValue& value, std::optional<std::uint32_t> string_number) {
    return string_number || value.is_text();
}

class SavedCells final : public CellBatchSink {
  public:
    SavedCells(const SheetCheck& check, std::vector<OutsideCell> left_alone)
        : edits_(*check.edits->edits),
          strings_(*check.saved.strings),
          date1904_(check.saved.date1904),
          left_alone_(std::move(left_alone)) {}

    void place(const CellBatch& batch, const SharedStrings* /*strings*/) override {
        if (mismatch) {
            return;
        }
        for_each_cell(batch, [&](std::uint32_t row, std::uint32_t column, const CellValue& value,
                                 std::optional<std::uint32_t> string_number) {
            if (!mismatch) {
                take(row, column, value, string_number);
            }
        });
    }

    void restart() override {
        row_ = 0;
        next_ = 0;
        expected_.clear();
        next_left_alone_ = 0;
        mismatch.reset();
    }

    // After the last batch: every cell meant was there.
    void finish() {
        if (!mismatch) {
            move_to(std::numeric_limits<std::uint32_t>::max());
        }
    }

    std::optional<std::string> mismatch;

  private:
    struct Expected {
        std::uint32_t column = 0;
        const WrittenCell* written = nullptr;
        const OutsideCell* left_alone = nullptr;
    };

    bool row_done() const { return row_ == 0 || next_ == expected_.size(); }

    // A written text's kind is told from its node, which lies anywhere in memory: asked for
    // some rows ahead, as the read places its texts.
    void prefetch_texts(std::uint32_t row) const {
        constexpr std::uint32_t ROWS_AHEAD = 8;
        const std::uint32_t ahead = row + ROWS_AHEAD;
        for (const WriteBlock& block : edits_.blocks) {
            if (ahead >= block.top_row && ahead < block.top_row + block.height) {
                const std::size_t first = std::size_t{ahead - block.top_row} * block.width;
                for (std::size_t at = first; at < first + block.width; ++at) {
                    block.cells[at].prefetch();
                }
            }
        }
    }

    void load(std::uint32_t row) {
        row_ = row;
        next_ = 0;
        expected_.clear();
        prefetch_texts(row);
        collect_written_cells(edits_, row, written_);
        auto written = written_.begin();
        while (next_left_alone_ < left_alone_.size() && left_alone_[next_left_alone_].row == row) {
            const OutsideCell& cell = left_alone_[next_left_alone_++];
            for (; written != written_.end() && written->column < cell.column; ++written) {
                expected_.push_back({written->column, &*written, nullptr});
            }
            expected_.push_back({cell.column, nullptr, &cell});
        }
        for (; written != written_.end(); ++written) {
            expected_.push_back({written->column, &*written, nullptr});
        }
    }

    // The first row from from on where a value is meant, or 0.
    std::uint32_t next_expected_row(std::uint32_t from) const {
        std::uint32_t row = next_written_row(edits_, from);
        if (next_left_alone_ < left_alone_.size()) {
            const std::uint32_t alone = left_alone_[next_left_alone_].row;
            row = row == 0 ? alone : std::min(row, alone);
        }
        return row;
    }

    // Moves on to row, reporting a value meant in a row before it; false after a report.
    bool move_to(std::uint32_t row) {
        if (!row_done()) {
            report_missing();
            return false;
        }
        for (std::uint32_t from = row_ + 1;;) {
            const std::uint32_t next = next_expected_row(from);
            if (next == 0 || next > row) {
                row_ = row;
                next_ = 0;
                expected_.clear();
                return true;
            }
            load(next);
            if (next == row) {
                return true;
            }
            if (!expected_.empty()) {
                report_missing();
                return false;
            }
            from = next + 1;
        }
    }

    void take(std::uint32_t row, std::uint32_t column, const CellValue& value,
              std::optional<std::uint32_t> string_number) {
        if (row != row_ && !move_to(row)) {
            return;
        }
        if (next_ < expected_.size() && expected_[next_].column < column) {
            report_missing();
            return;
        }
        if (next_ == expected_.size() || expected_[next_].column > column) {
            report(row, column, value, string_number, CellValue());
            return;
        }
        const Expected& expected = expected_[next_++];
        if (expected.written != nullptr) {
            if (!reads_back(*expected.written, value, string_number)) {
                report(row, column, value, string_number,
                       written_value(*expected.written, strings_));
            }
        } else if (!(is_text_read(value, string_number)
                         ? expected.left_alone->value.is_text() &&
                               expected.left_alone->value.as_text() ==
                                   text_read(value, string_number, strings_)
                         : expected.left_alone->value == value)) {
            report(row, column, value, string_number, expected.left_alone->value);
        }
    }

    bool reads_back(const WrittenCell& cell, const CellValue& value,
                    std::optional<std::uint32_t> string_number) const {
        const std::uint64_t payload = cell.value.payload;
        switch (cell.value.kind) {
            case PendingKind::number: {
                const double number = std::bit_cast<double>(payload);
                if (string_number) {
                    return false;
                }
                if (value.is_date_time()) {
                    // A number written under a date format shows as that serial's date-time.
                    const auto shown = serial_to_date_time(number, date1904_);
                    return shown && *shown == value.as_date_time();
                }
                return value.is_number() && value.as_number() == number;
            }
            case PendingKind::boolean:
                return !string_number && value.is_boolean() && value.as_boolean() == (payload != 0);
            case PendingKind::shared_text:
                return string_number ? *string_number == payload
                                     : value.is_text() &&
                                           value.as_text() == shared_text(strings_, payload).str();
            case PendingKind::inline_text:
            case PendingKind::error_text:
                return is_text_read(value, string_number) &&
                       text_read(value, string_number, strings_) ==
                           block_text(*cell.block, cell.value);
            case PendingKind::date_time:
                return !string_number && value.is_date_time() &&
                       value.as_date_time() == date_time_of(payload);
            case PendingKind::empty:
                break;
        }
        return false;
    }

    void report_missing() {
        const Expected& expected = expected_[next_];
        report(row_, expected.column, CellValue(), std::nullopt,
               expected.written != nullptr ? written_value(*expected.written, strings_)
                                           : expected.left_alone->value);
    }

    void report(std::uint32_t row, std::uint32_t column, const CellValue& value,
                std::optional<std::uint32_t> string_number, const CellValue& meant) {
        const CellValue read =
            string_number ? CellValue::text(shared_text(strings_, *string_number)) : value;
        mismatch = "cell " + cell_reference(row, column) + " reads back as " + described(read) +
                   " where " + described(meant) + " was meant";
    }

    static std::string described(const CellValue& value) {
        constexpr std::size_t SHOWN = 40;
        if (value.is_empty()) {
            return "nothing";
        }
        std::string text = text_form(value);
        if (text.size() > SHOWN) {
            text = text.substr(0, SHOWN) + "...";
        }
        if (value.is_text()) {
            return "the text \"" + text + "\"";
        }
        if (value.is_number()) {
            return "the number " + text;
        }
        if (value.is_boolean()) {
            return "the value " + text;
        }
        return "the date " + text;
    }

    const PendingEdits& edits_;
    const SharedStrings& strings_;
    bool date1904_;
    std::vector<OutsideCell> left_alone_;
    std::size_t next_left_alone_ = 0;
    std::uint32_t row_ = 0;
    std::size_t next_ = 0;
    std::vector<Expected> expected_;
    std::vector<WrittenCell> written_;
};

}  // namespace

void check_saved_sheet(const SheetCheck& check) {
    SavedCells saved(check, cells_left_alone(check));
    try {
        read_sheet_cells(check.saved, saved);
    } catch (const std::exception& error) {
        throw SaveNotReadBack("its sheet '" + check.sheet_name + "' does not read back (" +
                              workbook_message(error) + ")");
    }
    saved.finish();
    if (saved.mismatch) {
        throw SaveNotReadBack("in its sheet '" + check.sheet_name + "', " + *saved.mismatch);
    }
}

}  // namespace dedupe::xlsx
