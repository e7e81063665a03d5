#include "sheet/xlsx/builtin_engine.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "sheet/xlsx/package/sheet_name_match.hpp"
#include "sheet/xlsx/save/moved_notes.hpp"
#include "sheet/xlsx/save/package_writer.hpp"
#include "sheet/xlsx/save/pivot_table_part.hpp"
#include "sheet/xlsx/sheet/sheet_reader.hpp"
#include "sheet/xlsx/workbook_failure.hpp"
#include "sheet/xlsx/workbook_state.hpp"

namespace dedupe {

namespace {

using xlsx::in_workbook_words;
using xlsx::PendingEdits;
using xlsx::SheetBounds;
using xlsx::WorkbookState;

class BuiltinWorkbook;

class BuiltinWorksheet final : public Worksheet {
  public:
    BuiltinWorksheet(BuiltinWorkbook& workbook, std::size_t sheet_index)
        : workbook_(workbook), sheet_index_(sheet_index) {}

    UsedRange read_used_range() override;
    std::size_t last_used_row() override;
    void clear_contents(const CellRectangle& rectangle) override;
    void write_block(std::size_t top_row, std::size_t left_column, std::span<const CellValue> cells,
                     std::size_t width) override;
    void write_block(std::size_t top_row, std::size_t left_column, std::vector<CellValue>&& cells,
                     std::size_t width) override;
    void check_rewrite(const CellRectangle& area) override;
    std::size_t rows_with_notes_or_links(std::span<const std::size_t> rows,
                                         std::size_t first_column,
                                         std::size_t last_column) override;
    void move_formats_with_rows(std::vector<std::uint32_t>&& source_rows) override {
        source_rows_ = std::move(source_rows);
    }

    const PendingEdits& edits() const { return edits_; }
    const std::optional<SheetBounds>& bounds() const { return bounds_; }
    void forget_edits() {
        edits_ = PendingEdits();
        bounds_.reset();
    }

  private:
    xlsx::SheetContents read(bool with_values);

    BuiltinWorkbook& workbook_;
    std::size_t sheet_index_;
    std::optional<SheetBounds> bounds_;
    xlsx::RewriteObstacles obstacles_;
    std::vector<std::uint32_t> source_rows_;  // of the next block written
    PendingEdits edits_;
};

class BuiltinWorkbook final : public Workbook {
  public:
    BuiltinWorkbook(FileSystem& files, WorkbookState state)
        : files_(files), path_(state.package.path), state_(std::move(state)) {
        reset_index();
    }

    Worksheet& sheet(std::string_view name) override;
    void check_can_save() override {
        in_workbook_words([&] { xlsx::refuse_unsavable_file(files_, state()); });
    }
    void check_unchanged_on_disk() override {
        in_workbook_words([&] { xlsx::refuse_changed_on_disk(files_, state()); });
    }
    void save() override;
    void close() override {
        closed_ = true;
        sheets_.clear();
        string_index_ = {};
        state_.reset();
    }

    WorkbookState& state() {
        if (closed_) {
            throw std::runtime_error("The workbook is closed.");
        }
        if (!state_) {
            // After a save the file on disk is the workbook; it is read again when next used.
            state_ = xlsx::load_workbook(files_, path_);
            reset_index();
        }
        return *state_;
    }
    xlsx::SharedStringIndex& string_index() {
        state();
        return string_index_;
    }

  private:
    void reset_index() {
        string_index_ = {};
        string_index_.strings = &state_->strings;
    }

    FileSystem& files_;
    std::filesystem::path path_;
    std::optional<WorkbookState> state_;
    bool closed_ = false;
    std::vector<std::unique_ptr<BuiltinWorksheet>> sheets_;
    xlsx::SharedStringIndex string_index_;
};

class BuiltinApplication final : public SpreadsheetApplication {
  public:
    explicit BuiltinApplication(FileSystem& files) : files_(files) {}
    std::unique_ptr<Workbook> open(const std::filesystem::path& path) override {
        return in_workbook_words([&] {
            return std::make_unique<BuiltinWorkbook>(files_, xlsx::load_workbook(files_, path));
        });
    }
    void quit() override {}

  private:
    FileSystem& files_;
};

xlsx::SheetContents BuiltinWorksheet::read(bool with_values) {
    WorkbookState& state = workbook_.state();
    const xlsx::SheetEntry& entry = state.info.sheets[sheet_index_];
    xlsx::SheetSource source;
    source.archive = state.package.zip.get();
    source.entry = xlsx::require_part(state.package, entry.part);
    source.styles = &state.styles;
    source.strings = &state.strings;
    source.date1904 = state.info.date1904;
    xlsx::SheetContents contents = xlsx::read_sheet(source, with_values);
    bounds_ = contents.bounds;
    obstacles_ = std::move(contents.obstacles);
    if (with_values) {
        edits_.row_formats = std::move(contents.row_formats);
        edits_.last_data_row = contents.bounds.last_value_row;
    }
    edits_.hyperlinks = std::move(contents.hyperlinks);
    return contents;
}

UsedRange BuiltinWorksheet::read_used_range() {
    return in_workbook_words([&] {
        if (!edits_.edits.empty()) {
            throw std::runtime_error(
                "The sheet has changes that are not saved yet; save the workbook before reading it "
                "again.");
        }
        return read(true).range;
    });
}

std::size_t BuiltinWorksheet::last_used_row() {
    return in_workbook_words([&] {
        if (!bounds_) {
            read(false);
        }
        std::size_t last = bounds_->last_row;
        for (const auto& block : edits_.blocks) {
            last = std::max<std::size_t>(last, xlsx::last_row_with_value(block));
        }
        return last;
    });
}

void BuiltinWorksheet::clear_contents(const CellRectangle& rectangle) {
    in_workbook_words([&] {
        workbook_.state();
        xlsx::record_clear(edits_, rectangle);
    });
}

void BuiltinWorksheet::write_block(std::size_t top_row, std::size_t left_column,
                                   std::span<const CellValue> cells, std::size_t width) {
    write_block(top_row, left_column, std::vector<CellValue>(cells.begin(), cells.end()), width);
}

void BuiltinWorksheet::write_block(std::size_t top_row, std::size_t left_column,
                                   std::vector<CellValue>&& cells, std::size_t width) {
    in_workbook_words([&] {
        workbook_.state();
        xlsx::record_write(edits_, workbook_.string_index(), top_row, left_column, std::move(cells),
                           width, std::exchange(source_rows_, {}));
    });
}

void BuiltinWorksheet::check_rewrite(const CellRectangle& area) {
    in_workbook_words([&] {
        if (!bounds_) {
            read(false);
        }
        const WorkbookState& state = workbook_.state();
        xlsx::refuse_rewrite_obstacles(
            obstacles_, state.styles,
            xlsx::pivot_tables_on_sheet(state.package, state.info.sheets[sheet_index_].part), area);
        PendingEdits planned;
        planned.edits.push_back({area, std::nullopt});
        xlsx::refuse_unsavable_edits(state, sheet_index_, planned, obstacles_.arrays);
    });
}

std::size_t BuiltinWorksheet::rows_with_notes_or_links(std::span<const std::size_t> rows,
                                                       std::size_t first_column,
                                                       std::size_t last_column) {
    return in_workbook_words([&] {
        const WorkbookState& state = workbook_.state();
        const std::string& part = state.info.sheets[sheet_index_].part;
        std::vector<std::size_t> anchored;
        const auto note = [&](const xlsx::CellPosition& cell) {
            if (cell.column >= first_column && cell.column <= last_column) {
                anchored.push_back(cell.row);
            }
        };
        for (const xlsx::CellPosition& cell :
             xlsx::note_cells(state.package, xlsx::note_parts_of_sheet(state.package, part))) {
            note(cell);
        }
        for (const xlsx::CellBox& link : edits_.hyperlinks) {
            note(link.first);
        }
        std::sort(anchored.begin(), anchored.end());
        return static_cast<std::size_t>(
            std::count_if(rows.begin(), rows.end(), [&](std::size_t row) {
                return std::binary_search(anchored.begin(), anchored.end(), row);
            }));
    });
}

Worksheet& BuiltinWorkbook::sheet(std::string_view name) {
    return in_workbook_words([&]() -> Worksheet& {
        WorkbookState& current = state();
        const auto index = xlsx::find_worksheet(current.info.sheets, name);
        if (!index) {
            throw std::runtime_error("The workbook has no worksheet named '" + std::string(name) +
                                     "'.");
        }
        const xlsx::SheetEntry& entry = current.info.sheets[*index];
        if (entry.part.empty() || !xlsx::find_part(current.package, entry.part)) {
            throw std::runtime_error("The workbook is damaged: the part of worksheet '" +
                                     entry.name + "' is missing.");
        }
        if (sheets_.size() <= *index) {
            sheets_.resize(current.info.sheets.size());
        }
        if (!sheets_[*index]) {
            sheets_[*index] = std::make_unique<BuiltinWorksheet>(*this, *index);
        }
        return *sheets_[*index];
    });
}

void BuiltinWorkbook::save() {
    in_workbook_words([&] {
        WorkbookState& current = state();
        xlsx::WorkbookEdits edits;
        for (std::size_t i = 0; i < sheets_.size(); ++i) {
            if (sheets_[i] && !sheets_[i]->edits().edits.empty()) {
                edits.push_back({i, &sheets_[i]->edits(), sheets_[i]->bounds()});
            }
        }
        if (edits.empty()) {
            return;  // nothing changed, so the file stays exactly as it is
        }
        xlsx::save_workbook(files_, current, edits, {});
        // The saved file becomes the workbook: later reads and saves start from it.
        state_.reset();
        string_index_ = {};
        for (auto& sheet : sheets_) {
            if (sheet) {
                sheet->forget_edits();
            }
        }
    });
}

}  // namespace

std::unique_ptr<SpreadsheetApplication> start_builtin_engine(FileSystem& files) {
    return std::make_unique<BuiltinApplication>(files);
}

}  // namespace dedupe
