#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "sheet/cell_value.hpp"

// The small interface through which everything above it reaches a workbook. The built-in engine
// edits .xlsx/.xlsm packages directly; on Windows another engine drives the installed
// spreadsheet application. Every operation reports failure by throwing std::runtime_error (or a
// type derived from it) whose message is fit to show the user.
namespace dedupe {

// The values of a sheet's used range: the 1-based row and column of its top-left cell, and its
// cells row after row, width to a row, in one block (a million rows are one allocation).
struct UsedRange {
    std::size_t first_row = 1;
    std::size_t first_column = 1;
    std::size_t width = 0;
    std::vector<CellValue> cells;

    std::size_t height() const { return width == 0 ? 0 : cells.size() / width; }
    bool is_empty() const { return cells.empty(); }
    // The cells of the index-th row from the top (0-based).
    std::span<const CellValue> row(std::size_t index) const {
        return std::span<const CellValue>(cells).subspan(index * width, width);
    }
};

// A rectangle of cells by 1-based row and column numbers, corners included.
struct CellRectangle {
    std::size_t first_row = 1;
    std::size_t first_column = 1;
    std::size_t last_row = 1;
    std::size_t last_column = 1;
};

class Worksheet {
  public:
    virtual ~Worksheet() = default;

    // All values of the used range, read in one operation.
    virtual UsedRange read_used_range() = 0;
    // Row number of the used range's last cell.
    virtual std::size_t last_used_row() = 0;
    // Values and formulas in the rectangle go; formatting stays.
    virtual void clear_contents(const CellRectangle& rectangle) = 0;
    // Writes cells (row after row, width values each) with the block's top-left at the given cell.
    virtual void write_block(std::size_t top_row, std::size_t left_column,
                             std::span<const CellValue> cells, std::size_t width) = 0;
    // The same with cells the caller gives up: an engine that keeps the block until the save
    // keeps these very cells rather than a copy.
    virtual void write_block(std::size_t top_row, std::size_t left_column,
                             std::vector<CellValue>&& cells, std::size_t width) {
        write_block(top_row, left_column, std::span<const CellValue>(cells), width);
    }
    // Before a block write: the sheet row each row of the block was read from, top to bottom,
    // so that an engine that writes the cells itself moves each row's formats and properties
    // with its values. An engine that drives the spreadsheet application leaves formats where
    // they stand.
    virtual void move_formats_with_rows(std::vector<std::uint32_t>&& /*source_rows*/) {}
    // How many of rows (sheet rows, ascending) have notes, threaded comments or links anchored
    // to their cells in columns first_column to last_column. An engine that cannot tell knows
    // of none.
    virtual std::size_t rows_with_notes_or_links(std::span<const std::size_t> /*rows*/,
                                                 std::size_t /*first_column*/,
                                                 std::size_t /*last_column*/) {
        return 0;
    }
    // Throws, with a message that names the cause and the way out, when the cells of area
    // cannot be rewritten as a write-back would (merged cells or a pivot table among them, a
    // protected sheet whose cells there are locked) or the save would refuse them (a table's
    // header row among them, an array formula reaching out of them), so that the user hears it
    // before being asked. An engine that leaves such checks to the spreadsheet application
    // checks nothing.
    virtual void check_rewrite(const CellRectangle& /*area*/) {}
};

// A save whose new file did not read back from the disk as it was meant to; the new file was
// removed and the workbook file left as it was.
class SaveNotReadBack : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Workbook {
  public:
    virtual ~Workbook() = default;

    // The worksheet named name, as the spreadsheet application would match it; throws when
    // there is none. The reference stays valid until the workbook is closed.
    virtual Worksheet& sheet(std::string_view name) = 0;
    // Throws, with the message the save would give, when the file alone already decides that a
    // save cannot succeed (open in another program, a folder that takes no new file).
    virtual void check_can_save() {}
    // Throws, with the message the save would give, when the file on disk is no longer the one
    // opened (another program changed it), so that a backup copies only the workbook shown.
    virtual void check_unchanged_on_disk() {}
    // Saves in place, same path and file format.
    virtual void save() = 0;
    // Closes without saving.
    virtual void close() = 0;
};

class SpreadsheetApplication {
  public:
    virtual ~SpreadsheetApplication() = default;

    virtual std::unique_ptr<Workbook> open(const std::filesystem::path& path) = 0;
    virtual void quit() = 0;
};

}  // namespace dedupe
