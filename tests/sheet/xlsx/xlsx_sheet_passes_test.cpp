#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>

#include "sheet/xlsx/builtin_engine.hpp"
#include "sheet/xlsx/sheet/sheet_reader.hpp"
#include "sheet/xlsx/sheet/sheet_rewriter.hpp"
#include "sheet/xlsx/workbook_state.hpp"
#include "support/cell_description.hpp"
#include "support/crc32.hpp"
#include "support/real_file_system.hpp"
#include "xlsx_test_package.hpp"

namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;

std::string rewritten(const RewriteInput& input) {
    SheetRewriteHandle rewrite = start_sheet_rewrite(input);
    std::string out;
    while (continue_sheet_rewrite(*rewrite, out)) {
    }
    return out;
}

// The run's edit: the data rows cleared and written back without the second one.
PendingEdits run_edits(const WorkbookState& state, zip_uint64_t entry) {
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
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (i != 2) {
            cells.insert(cells.end(), rows[i].begin(), rows[i].end());
        }
    }
    SharedStringIndex index;
    index.strings = &state.strings;
    record_write(edits, index, top + 1, left, cells, width);
    return edits;
}

// A fingerprint of what the sheet reads as: its bounds and every cell of its used range.
std::uint32_t read_digest(const SheetContents& contents) {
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

std::string hex(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// "file<TAB>sheet<TAB>read<TAB>rewrite" for each worksheet of the readable fixtures, as the
// engine read and rewrote them with expat, before worksheets had a tokenizer of their own. A
// change meant to alter what a sheet reads or rewrites as replaces its line with the one the
// failure prints.
std::map<std::string, std::string> digests_before() {
    std::ifstream in(fs::path(DEDUPE_SOURCE_DIR) / "tests" / "sheet" / "xlsx" /
                     "sheet_pass_digests.txt");
    std::map<std::string, std::string> digests;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t digits = line.rfind('\t', line.rfind('\t') - 1);
        digests[line.substr(0, digits)] = line.substr(digits + 1);
    }
    return digests;
}

// A worksheet of a loaded workbook: its name, its entry and where it is read from.
struct WorksheetPart {
    std::string name;
    zip_uint64_t entry = 0;
    SheetSource source;
};

std::vector<WorksheetPart> worksheets_of(const WorkbookState& state) {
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
void for_each_readable_fixture(
    const std::function<void(const fs::path&, const WorkbookState&)>& check) {
    for (const auto& file : fs::directory_iterator(test::FIXTURES)) {
        WorkbookState state;
        try {
            state = load_workbook(real_files(), file.path());
        } catch (const std::runtime_error&) {
            continue;
        }
        check(file.path(), state);
    }
}

TEST(XlsxSheetPasses, ReadAndRewriteEveryFixtureSheetExactlyAsBefore) {
    const std::map<std::string, std::string> before = digests_before();
    std::size_t compared = 0;
    for_each_readable_fixture([&](const fs::path& file, const WorkbookState& state) {
        for (const WorksheetPart& sheet : worksheets_of(state)) {
            PendingEdits edits;
            std::string read;
            try {
                read = hex(read_digest(read_sheet(sheet.source, true)));
                edits = run_edits(state, sheet.entry);
            } catch (const std::runtime_error&) {
                continue;  // a damaged sheet
            }
            RewriteInput input;
            input.archive = state.package.zip.get();
            input.entry = sheet.entry;
            input.edits = &edits;
            input.styles = &state.styles;
            input.date1904 = state.info.date1904;
            input.can_add_date_styles = true;
            input.first_new_xf = static_cast<std::uint32_t>(state.styles.xf_elements.size());
            const std::string key = file.filename().string() + "\t" + sheet.name;
            const std::string now = read + "\t" + hex(crc32_of(rewritten(input)));
            const auto found = before.find(key);
            EXPECT_TRUE(found != before.end() && found->second == now) << key << "\t" << now;
            ++compared;
        }
    });
    EXPECT_EQ(compared, before.size()) << "every worksheet of the readable fixtures";
    EXPECT_GE(compared, 77U);
}

// What reading a sheet gives: its digest, or the message it fails with.
std::string read_outcome(const SheetSource& source, const SplitReading& split) {
    try {
        return hex(read_digest(read_sheet(source, true, split)));
    } catch (const std::runtime_error& error) {
        return std::string("refused: ") + error.what();
    }
}

// Pieces of a few dozen bytes, each read on its own thread as a big sheet's are.
constexpr SplitReading TINY_PIECES{.smallest_part = 0, .piece_bytes = 48};

// Every worksheet of state read in one pass and in pieces: (one pass, pieces) for each.
std::vector<std::pair<std::string, std::string>> both_ways(const WorkbookState& state) {
    std::vector<std::pair<std::string, std::string>> outcomes;
    for (const WorksheetPart& sheet : worksheets_of(state)) {
        outcomes.emplace_back(read_outcome(sheet.source, SplitReading{}),
                              read_outcome(sheet.source, TINY_PIECES));
    }
    return outcomes;
}

TEST(XlsxSheetPasses, ReadingInPiecesReadsEveryFixtureSheetAsOnePass) {
    for_each_readable_fixture([](const fs::path& file, const WorkbookState& state) {
        for (const auto& [one_pass, pieces] : both_ways(state)) {
            EXPECT_EQ(pieces, one_pass) << file.filename();
        }
    });
}

// Cuts that fall where no row starts, rows the pieces cannot number, and damage in a late
// piece: the pieces give way to the one pass, which reads or refuses as ever.
TEST(XlsxSheetPasses, ReadingInPiecesFallsBackWhereACutIsWrong) {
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
    for (const std::string& sheet_rows : row_cases) {
        sheets.push_back(test::sheet_xml(sheet_rows));
    }
    // Rows with a prefix: no place to cut at all.
    std::string prefixed =
        std::string("<x:worksheet xmlns:x=\"") + test::MAIN_NS + "\"><x:sheetData>";
    for (int number = 1; number <= 40; ++number) {
        const std::string r = std::to_string(number);
        prefixed +=
            "<x:row r=\"" + r + "\"><x:c r=\"A" + r + "\"><x:v>" + r + "</x:v></x:c></x:row>";
    }
    sheets.push_back(prefixed + "</x:sheetData></x:worksheet>");
    for (const std::string& sheet : sheets) {
        test::TemporaryFolder folder;
        const fs::path path = folder.path() / "book.xlsx";
        test::WorkbookLayout layout;
        layout.shared_strings = {"Amount"};
        layout.sheets = {{"Transactions", sheet}};
        test::write_zip(path, test::workbook_parts(layout));
        for (const auto& [one_pass, pieces] : both_ways(load_workbook(real_files(), path))) {
            EXPECT_EQ(pieces, one_pass) << sheet.substr(sheet.size() - 300);
        }
    }
}

// Markup that applications seldom write among the cells is read and rewritten like any other
// (a prefix without a binding is damage); the save keeps it where it stood.
TEST(XlsxSheetPasses, ReadAndRewriteUnusualMarkup) {
    struct Case {
        std::string rows;
        std::string kept;     // bytes the save must keep
        const char* refusal;  // part of the message reading fails with, or null
    };
    const Case cases[] = {
        {"<!-- note --><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", "<!-- note -->", nullptr},
        {"<row r=\"1\"><c r=\"A1\"><v><![CDATA[1]]></v></c></row>", "<![CDATA[1]]>", nullptr},
        {"<row r=\"1\"><c r=\"&#65;1\"><v>1</v></c></row>", "r=\"&#65;1\"", nullptr},
        {"<row r=\"1\"><y:c r=\"A1\"><v>1</v></y:c></row>", "", "unbound prefix"},
    };
    for (const Case& sheet_case : cases) {
        test::TemporaryFolder folder;
        const fs::path path = folder.path() / "book.xlsx";
        test::WorkbookLayout layout;
        layout.sheets = {{"Transactions", test::sheet_xml(sheet_case.rows)}};
        test::write_zip(path, test::workbook_parts(layout));
        auto engine = start_builtin_engine(real_files());
        auto workbook = engine->open(path);
        Worksheet& sheet = workbook->sheet("Transactions");
        if (sheet_case.refusal != nullptr) {
            const std::string failure = test::failure_of([&] { sheet.read_used_range(); });
            EXPECT_TRUE(failure.starts_with("The workbook is damaged: its part "
                                            "xl/worksheets/sheet1.xml is not well-formed XML") &&
                        failure.find(sheet_case.refusal) != std::string::npos)
                << failure;
            continue;
        }
        EXPECT_EQ(describe(test::rows_of(sheet.read_used_range())),
                  describe(std::vector<GridRow>{{CellValue::number(1)}}))
            << sheet_case.rows;
        const std::vector<CellValue> written = {CellValue::number(2)};
        sheet.write_block(1, 2, written, 1);
        workbook->save();
        EXPECT_EQ(describe(test::rows_of(sheet.read_used_range())),
                  describe(std::vector<GridRow>{{CellValue::number(1), CellValue::number(2)}}))
            << sheet_case.rows;
        EXPECT_NE(test::zip_text(path, "xl/worksheets/sheet1.xml").find(sheet_case.kept),
                  std::string::npos)
            << sheet_case.rows;
    }
}

}  // namespace
}  // namespace dedupe::xlsx
