#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sheet/xlsx/sheet/sheet_reader.hpp"
#include "sheet/xlsx/sheet/sheet_rewriter.hpp"
#include "sheet/xlsx/workbook_state.hpp"
#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/cell_description.hpp"
#include "support/crc32.hpp"
#include "support/real_file_system.hpp"

// The worksheets the one pass and the pieces are held alike on: every fixture's, and sheets cut
// awkwardly; the run's edit of a sheet and the rewrite's input for it.
namespace dedupe::xlsx::test {

// The run's edit: the data rows cleared and written back without the second one; with moving,
// each kept row takes its formats, notes and links along, as in the run.
inline PendingEdits run_edits(const WorkbookState& state, zip_uint64_t entry, bool moving = false) {
    const SheetSource source{state.package.zip.get(), entry, &state.styles, &state.strings,
                             state.info.date1904};
    const SheetContents contents = read_sheet(source, true);
    PendingEdits edits;
    const auto rows = test::rows_of(contents.range);
    if (rows.empty()) {
        return edits;
    }
    const std::size_t width = rows.front().size();
    const std::size_t top = contents.range.first_row;
    const std::size_t left = contents.range.first_column;
    record_clear(edits, {top + 1, left, std::max<std::size_t>(contents.bounds.last_row, top + 1),
                         left + width - 1});
    std::vector<CellValue> cells;
    std::vector<std::uint32_t> source_rows;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (i != 2) {
            cells.insert(cells.end(), rows[i].begin(), rows[i].end());
            source_rows.push_back(static_cast<std::uint32_t>(top + i));
        }
    }
    SharedStringIndex index;
    index.strings = &state.strings;
    if (!moving) {
        source_rows.clear();
    }
    edits.row_formats = contents.row_formats;
    edits.last_data_row = contents.bounds.last_value_row;
    edits.hyperlinks = contents.hyperlinks;
    record_write(edits, index, top + 1, left, cells, width, std::move(source_rows));
    return edits;
}

// A fingerprint of what the sheet reads as: its bounds and every cell of its used range.
inline std::uint32_t read_digest(const SheetContents& contents) {
    const SheetBounds& bounds = contents.bounds;
    std::string text;
    for (const std::uint32_t number :
         {bounds.first_row, bounds.first_column, bounds.last_row, bounds.last_column,
          bounds.last_value_row, bounds.last_value_column}) {
        text += std::to_string(number) + " ";
    }
    for (const std::string& cell : describe(test::rows_of(contents.range))) {
        text += cell + "\n";
    }
    return crc32_of(text);
}

inline std::string hex(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// A worksheet of a loaded workbook: its name, its entry and where it is read from.
struct WorksheetPart {
    std::string name;
    zip_uint64_t entry = 0;
    SheetSource source;
};

inline std::vector<WorksheetPart> worksheets_of(const WorkbookState& state) {
    std::vector<WorksheetPart> worksheets;
    for (const SheetEntry& sheet : state.info.sheets) {
        const auto entry = find_part(state.package, sheet.part);
        if (sheet.kind == SheetKind::worksheet && entry) {
            worksheets.push_back({sheet.name,
                                  *entry,
                                  {state.package.zip.get(), *entry, &state.styles, &state.strings,
                                   state.info.date1904}});
        }
    }
    return worksheets;
}

// Calls check with each fixture workbook that loads (the others are refused inputs).
inline void for_each_readable_fixture(
    const std::function<void(const std::filesystem::path&, const WorkbookState&)>& check) {
    for (const auto& file : std::filesystem::directory_iterator(test::FIXTURES)) {
        WorkbookState state;
        try {
            state = load_workbook(real_files(), file.path());
        } catch (const std::runtime_error&) {
            continue;
        }
        check(file.path(), state);
    }
}

inline RewriteInput rewrite_input(const WorkbookState& state, const WorksheetPart& sheet,
                                  const PendingEdits& edits) {
    RewriteInput input;
    input.sheet = {.archive = state.package.zip.get(),
                   .entry = sheet.entry,
                   .styles = &state.styles,
                   .date1904 = state.info.date1904};
    input.edits = &edits;
    input.can_add_date_styles = true;
    input.first_new_xf = static_cast<std::uint32_t>(state.styles.xf_elements.size());
    return input;
}

// Pieces of a few dozen bytes, each read on its own thread as a big sheet's are.
constexpr SplitReading TINY_PIECES{.smallest_part = 0, .piece_bytes = 48};

// Sheets whose cuts fall where no row starts, whose rows the pieces cannot number or that are
// damaged in a late piece.
inline std::vector<std::string> awkward_sheets() {
    const auto row = [](int number, const std::string& value) {
        const std::string r = std::to_string(number);
        return "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + value + "</v></c></row>";
    };
    std::string rows;
    for (int number = 1; number <= 40; ++number) {
        rows += row(number, std::to_string(number * 3));
    }
    const std::vector<std::string> row_cases = {
        rows,
        rows + "<!-- <row r=\"41\"><c r=\"A41\"><v>1</v></c></row> -->" + row(42, "2"),
        rows + "<row r=\"41\"><c r=\"A41\" t=\"str\"><v><![CDATA[" + std::string(60, 'x') +
            "<row r=\"9\">]]></v></c></row>",
        rows + "<row><c><v>7</v></c></row><row><c><v>8</v></c></row>",
        rows + "<row r=\"42\" xmlns:y=\"urn:y\"><c r=\"A42\" y:z=\"1\"><v>1</v></c></row>",
        rows + row(30, "5"),
        rows + "<row r=\"41\"><c r=\"A41\" t=\"s\"><v>7</v></c></row>",
        rows + "<row r=\"41\"><c r=\"A41\"><v>1</v></c>",
        rows + "<row r=\"41\"><c r=\"A41\"><v>1</v></c></row><row r=\"42\"><c r=\"A42\"/>&bad;",
    };
    std::vector<std::string> sheets;
    sheets.reserve(row_cases.size() + 3);
    for (const std::string& sheet_rows : row_cases) {
        sheets.push_back(test::sheet_xml(sheet_rows));
    }
    // Rows on lines of their own, white space between them, damage on the last line: the
    // message's line and column count every piece before it.
    std::string lines;
    for (int number = 1; number <= 40; ++number) {
        lines += "\n  " + row(number, std::to_string(number));
    }
    sheets.push_back(test::sheet_xml(lines + "\n  <row r=\"41\"><c r=\"A41\"/>&bad;"));
    sheets.push_back(test::sheet_xml(lines + "\n"));
    // Rows with a prefix: no place to cut at all.
    std::string prefixed =
        std::string("<x:worksheet xmlns:x=\"") + test::MAIN_NS + "\"><x:sheetData>";
    for (int number = 1; number <= 40; ++number) {
        const std::string r = std::to_string(number);
        prefixed.append("<x:row r=\"").append(r).append("\"><x:c r=\"A").append(r);
        prefixed.append("\"><x:v>").append(r).append("</x:v></x:c></x:row>");
    }
    sheets.push_back(prefixed + "</x:sheetData></x:worksheet>");
    return sheets;
}

inline WorkbookState workbook_with_sheet(const test::TemporaryFolder& folder,
                                         const std::string& sheet) {
    const std::filesystem::path path = folder.path() / "book.xlsx";
    test::WorkbookLayout layout;
    layout.shared_strings = {"Amount"};
    layout.sheets = {{"Transactions", sheet}};
    test::write_zip(path, test::workbook_parts(layout));
    return load_workbook(real_files(), path);
}

}  // namespace dedupe::xlsx::test
