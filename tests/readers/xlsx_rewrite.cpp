// Rewrites one sheet's data rows through the built-in engine with the tool's write-back, so that
// independent readers can check the result: reads the used range, drops the given data rows,
// has write_back clear everything below the header within the range's columns and write the
// kept rows from the row under the header at the range's own origin, and saves in place.
//
// Usage: xlsx_rewrite WORKBOOK SHEET DROP
//   DROP: "none", a comma-separated list of 0-based data-row positions (negative ones count from
//   the end; positions past either end are ignored), or "every:N" for positions 0, N, 2N, ...
//
// Prints one JSON object describing the range, then the kept rows, one JSON array per line,
// each cell as [kind, text form]. The saved package is then checked for consistency: each fault
// the save added to those the workbook already had goes to stderr, and the exit status is 3.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/cell_value.hpp"
#include "sheet/spreadsheet.hpp"
#include "sheet/xlsx/builtin_engine.hpp"
#include "support/file_bytes.hpp"
#include "support/package_consistency.hpp"
#include "support/real_file_system.hpp"
#include "support/sheet_rewrite.hpp"
#include "support/used_range_cells.hpp"

namespace {

using dedupe::CellValue;

long long parse_integer(std::string_view text) {
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
        throw std::runtime_error("bad row position \"" + std::string(text) + "\"");
    }
    return value;
}

std::set<std::size_t> positions_to_drop(std::string_view text, std::size_t data_rows) {
    std::set<std::size_t> positions;
    if (text == "none") {
        return positions;
    }
    if (text.starts_with("every:")) {
        const long long step = parse_integer(text.substr(6));
        if (step <= 0) {
            throw std::runtime_error("every:N needs N > 0");
        }
        for (std::size_t p = 0; p < data_rows; p += static_cast<std::size_t>(step)) {
            positions.insert(p);
        }
        return positions;
    }
    const auto count = static_cast<long long>(data_rows);
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        long long position = parse_integer(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        if (position < 0) {
            position += count;
        }
        if (position >= 0 && position < count) {
            positions.insert(static_cast<std::size_t>(position));
        }
    }
    return positions;
}

std::string_view kind_of(const CellValue& value) {
    if (value.is_number()) {
        return "number";
    }
    if (value.is_text()) {
        return "text";
    }
    if (value.is_date_time()) {
        return "date_time";
    }
    if (value.is_date()) {
        return "date";
    }
    if (value.is_boolean()) {
        return "boolean";
    }
    return "empty";
}

void append_json_string(std::string& out, std::string_view text) {
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out.append(escape);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

std::string json_row(const std::vector<CellValue>& row) {
    std::string out = "[";
    for (std::size_t i = 0; i < row.size(); ++i) {
        out.append(i == 0 ? "[" : ",[");
        append_json_string(out, kind_of(row[i]));
        out.push_back(',');
        append_json_string(out, dedupe::text_form(row[i]));
        out.push_back(']');
    }
    out.push_back(']');
    return out;
}

std::string json_list(const std::vector<std::size_t>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        out.append(i == 0 ? "" : ",").append(std::to_string(values[i]));
    }
    return out + "]";
}

struct Rewrite {
    dedupe::UsedRange range;
    std::size_t width = 0;
    std::size_t last_used_row = 0;
    std::size_t cleared_last_row = 0;
    std::vector<std::size_t> dropped;
    std::vector<std::size_t> kept;
    std::vector<std::vector<CellValue>> kept_rows;
};

void print(const Rewrite& rewrite, std::size_t grid_height) {
    std::cout << "{\"first_row\":" << rewrite.range.first_row
              << ",\"first_column\":" << rewrite.range.first_column
              << ",\"width\":" << rewrite.width << ",\"grid_rows\":" << grid_height
              << ",\"last_used_row\":" << rewrite.last_used_row
              << ",\"cleared_last_row\":" << rewrite.cleared_last_row
              << ",\"dropped\":" << json_list(rewrite.dropped)
              << ",\"kept\":" << json_list(rewrite.kept) << "}\n";
    for (const auto& row : rewrite.kept_rows) {
        std::cout << json_row(row) << '\n';
    }
}

// The sheet as it is, remembering the rectangle the write-back clears, for the report.
class ClearRecordingSheet : public dedupe::Worksheet {
  public:
    explicit ClearRecordingSheet(dedupe::Worksheet& sheet) : sheet_(sheet) {}

    dedupe::UsedRange read_used_range() override { return sheet_.read_used_range(); }
    std::size_t last_used_row() override { return sheet_.last_used_row(); }
    void clear_contents(const dedupe::CellRectangle& rectangle) override {
        sheet_.clear_contents(rectangle);
        cleared_ = rectangle;
    }
    void write_block(std::size_t top_row, std::size_t left_column, std::span<const CellValue> cells,
                     std::size_t width) override {
        sheet_.write_block(top_row, left_column, cells, width);
    }
    void move_formats_with_rows(std::vector<std::uint32_t>&& source_rows) override {
        sheet_.move_formats_with_rows(std::move(source_rows));
    }

    std::optional<dedupe::CellRectangle> cleared() const { return cleared_; }

  private:
    dedupe::Worksheet& sheet_;
    std::optional<dedupe::CellRectangle> cleared_;
};

void rewrite_sheet(dedupe::Worksheet& sheet, std::string_view drop_text) {
    Rewrite rewrite;
    rewrite.range = sheet.read_used_range();
    rewrite.width = rewrite.range.width;
    const auto rows = dedupe::test::data_rows_of(rewrite.range);
    const auto drop = positions_to_drop(drop_text, rows.size());
    for (std::size_t p = 0; p < rows.size(); ++p) {
        if (drop.contains(p)) {
            rewrite.dropped.push_back(p);
            continue;
        }
        rewrite.kept.push_back(p);
        auto row = rows[p];
        row.resize(rewrite.width);
        rewrite.kept_rows.push_back(std::move(row));
    }
    rewrite.last_used_row = sheet.last_used_row();
    ClearRecordingSheet recording(sheet);
    // Each kept row takes its formats, notes and links along, as in the run.
    std::vector<std::uint32_t> origins;
    for (const std::size_t p : rewrite.kept) {
        origins.push_back(static_cast<std::uint32_t>(p + 1));
    }
    dedupe::test::write_rows_back(recording, rewrite.range, rewrite.kept_rows, std::move(origins));
    if (const auto cleared = recording.cleared()) {
        rewrite.cleared_last_row = cleared->last_row;
    }
    print(rewrite, rewrite.range.height());
}

// The faults the save added on stderr; false when there are any.
bool save_added_no_fault(const char* path, const std::string& original) {
    const auto added = dedupe::test::faults_added(original, path);
    for (const std::string& fault : added) {
        std::cerr << "xlsx_rewrite: inconsistent save: " << fault << '\n';
    }
    return added.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " WORKBOOK SHEET DROP\n";
        return 2;
    }
    const std::string original = dedupe::read_file_bytes(argv[1]);
    try {
        const auto application = dedupe::start_builtin_engine(dedupe::real_files());
        const auto workbook = application->open(argv[1]);
        try {
            rewrite_sheet(workbook->sheet(argv[2]), argv[3]);
            workbook->save();
        } catch (...) {
            workbook->close();
            throw;
        }
        workbook->close();
        application->quit();
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "xlsx_rewrite: " << error.what() << '\n';
        return 1;
    }
    return save_added_no_fault(argv[1], original) ? 0 : 3;
}
