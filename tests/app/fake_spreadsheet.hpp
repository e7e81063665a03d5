#pragma once

// A spreadsheet engine that keeps one sheet in memory and logs every call, so run tests can
// check the order of opening, writing, saving and the cleanup.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "sheet/spreadsheet.hpp"

namespace dedupe::testing {

struct FakeBook {
    bool start_fails = false;
    bool open_fails = false;
    bool has_sheet = true;
    bool save_fails = false;
    bool close_fails = false;
    bool quit_fails = false;
    bool save_not_read_back = false;  // the saved file proves not to hold what was meant
    UsedRange range;
    std::size_t last_used_row = 1;
    std::vector<CellValue> written;
    std::vector<std::string> events;
    // Called with each event as it is logged, so a test can act at a chosen moment.
    std::function<void(const std::string&)> on_event = [](const std::string&) {};

    void log(std::string event) {
        events.push_back(std::move(event));
        on_event(events.back());
    }
};

class FakeWorksheet : public Worksheet {
  public:
    explicit FakeWorksheet(FakeBook& book) : book_(book) {}

    UsedRange read_used_range() override {
        book_.log("read");
        return book_.range;
    }
    std::size_t last_used_row() override { return book_.last_used_row; }
    void clear_contents(const CellRectangle& area) override {
        book_.log("clear R" + std::to_string(area.first_row) + "C" +
                  std::to_string(area.first_column) + ":R" + std::to_string(area.last_row) + "C" +
                  std::to_string(area.last_column));
    }
    void write_block(std::size_t top_row, std::size_t left_column, std::span<const CellValue> cells,
                     std::size_t width) override {
        book_.log("write R" + std::to_string(top_row) + "C" + std::to_string(left_column) + " " +
                  std::to_string(cells.size() / width) + "x" + std::to_string(width));
        book_.written.assign(cells.begin(), cells.end());
    }

  private:
    FakeBook& book_;
};

class FakeWorkbook : public Workbook {
  public:
    explicit FakeWorkbook(FakeBook& book) : book_(book), sheet_(book) {}

    Worksheet& sheet(std::string_view name) override {
        book_.log("sheet " + std::string(name));
        if (!book_.has_sheet) {
            throw std::runtime_error("no such sheet");
        }
        return sheet_;
    }
    void save() override {
        book_.log("save");
        if (book_.save_fails) {
            throw std::runtime_error("disk full");
        }
        if (book_.save_not_read_back) {
            throw SaveNotReadBack("cell B3 did not read back; the workbook file was not changed.");
        }
    }
    void close() override {
        book_.log("close");
        if (book_.close_fails) {
            throw std::runtime_error("Close failed");
        }
    }

  private:
    FakeBook& book_;
    FakeWorksheet sheet_;
};

class FakeApplication : public SpreadsheetApplication {
  public:
    explicit FakeApplication(FakeBook& book) : book_(book) {}

    std::unique_ptr<Workbook> open(const std::filesystem::path& path) override {
        book_.log("open " + path.string());
        if (book_.open_fails) {
            throw std::runtime_error("not a workbook");
        }
        return std::make_unique<FakeWorkbook>(book_);
    }
    void quit() override {
        book_.log("quit");
        if (book_.quit_fails) {
            throw std::runtime_error("Quit failed");
        }
    }

  private:
    FakeBook& book_;
};

inline std::unique_ptr<SpreadsheetApplication> start_fake_application(FakeBook& book) {
    book.log("start");
    if (book.start_fails) {
        throw std::runtime_error("no spreadsheet application");
    }
    return std::make_unique<FakeApplication>(book);
}

}  // namespace dedupe::testing
