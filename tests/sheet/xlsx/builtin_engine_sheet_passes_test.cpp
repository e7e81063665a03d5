#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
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

// The run's edit: the data rows cleared and written back without the second one; with moving,
// each kept row takes its formats, notes and links along, as in the run.
PendingEdits run_edits(const WorkbookState& state, zip_uint64_t entry, bool moving = false) {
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
                     "builtin_engine_sheet_pass_digests.txt");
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

RewriteInput rewrite_input(const WorkbookState& state, const WorksheetPart& sheet,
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
            const RewriteInput input = rewrite_input(state, sheet, edits);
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

// What a read saw that rows cannot be moved under, so that pieces are held to the one pass.
std::string obstacles_of(const RewriteObstacles& obstacles) {
    std::string text = std::to_string(obstacles.cells) + " " + std::to_string(obstacles.first_row) +
                       " " + std::to_string(obstacles.first_row_cells) + " " +
                       std::to_string(obstacles.last_locked_row) +
                       (obstacles.protected_sheet ? " protected" : "");
    for (const CellBox& merge : obstacles.merges) {
        text += " " + cell_reference(merge.first.row, merge.first.column) + ":" +
                cell_reference(merge.last.row, merge.last.column);
    }
    for (const ColumnFormat& format : obstacles.column_formats) {
        text += " col" + std::to_string(format.first) + "-" + std::to_string(format.last) + "=" +
                std::to_string(format.style);
    }
    return text;
}

// What reading a sheet gives: its digest and obstacles, or the message it fails with.
std::string read_outcome(const SheetSource& source, const SplitReading& split) {
    try {
        const SheetContents contents = read_sheet(source, true, split);
        return hex(read_digest(contents)) + " " + obstacles_of(contents.obstacles);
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

// Sheets whose cuts fall where no row starts, whose rows the pieces cannot number or that are
// damaged in a late piece.
std::vector<std::string> awkward_sheets() {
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

WorkbookState workbook_with_sheet(const test::TemporaryFolder& folder, const std::string& sheet) {
    const fs::path path = folder.path() / "book.xlsx";
    test::WorkbookLayout layout;
    layout.shared_strings = {"Amount"};
    layout.sheets = {{"Transactions", sheet}};
    test::write_zip(path, test::workbook_parts(layout));
    return load_workbook(real_files(), path);
}

// The pieces give way to the one pass, which reads or refuses as ever.
TEST(XlsxSheetPasses, ReadingInPiecesFallsBackWhereACutIsWrong) {
    for (const std::string& sheet : awkward_sheets()) {
        const test::TemporaryFolder folder;
        for (const auto& [one_pass, pieces] : both_ways(workbook_with_sheet(folder, sheet))) {
            EXPECT_EQ(pieces, one_pass) << sheet.substr(sheet.size() - 300);
        }
    }
}

// What rewriting a sheet gives: its bytes and the date formats it adds, or the message it
// fails with; and how many of its pieces were rewritten apart.
struct RewriteOutcome {
    std::string result;
    std::size_t pieces_in_parallel = 0;
};

RewriteOutcome rewrite_outcome(RewriteInput input, const SplitReading& split) {
    input.split = split;
    RewriteOutcome outcome;
    try {
        SheetRewriteHandle rewrite = start_sheet_rewrite(input);
        while (continue_sheet_rewrite(*rewrite, outcome.result)) {
        }
        const RewriteResult& result = sheet_rewrite_result(*rewrite);
        for (const DateStyleRequest& style : result.date_styles) {
            outcome.result += "\nstyle " + std::to_string(style.base_xf) + " " +
                              std::to_string(style.number_format) + " " +
                              std::to_string(style.new_xf);
        }
        outcome.pieces_in_parallel = result.pieces_in_parallel;
    } catch (const std::runtime_error& error) {
        outcome.result = std::string("refused: ") + error.what();
    }
    return outcome;
}

constexpr SplitReading ONE_PASS{.smallest_part = UINT64_MAX};

// The run's edit where the sheet reads; a single written cell where it does not.
PendingEdits edits_for(const WorkbookState& state, const WorksheetPart& sheet) {
    try {
        return run_edits(state, sheet.entry, true);
    } catch (const std::runtime_error&) {
        PendingEdits edits;
        SharedStringIndex index;
        index.strings = &state.strings;
        record_write(edits, index, 1, 1, {CellValue::number(1)}, 1);
        return edits;
    }
}

// Every worksheet of state rewritten in one pass and in tiny pieces of each size, expected
// alike; the number of pieces rewritten apart.
std::size_t expect_rewritten_alike(const WorkbookState& state, const std::string& what,
                                   std::initializer_list<std::size_t> piece_sizes) {
    std::size_t apart = 0;
    for (const WorksheetPart& sheet : worksheets_of(state)) {
        const PendingEdits edits = edits_for(state, sheet);
        const RewriteInput input = rewrite_input(state, sheet, edits);
        const std::string one_pass = rewrite_outcome(input, ONE_PASS).result;
        for (const std::size_t piece_bytes : piece_sizes) {
            const RewriteOutcome pieces = rewrite_outcome(
                input, SplitReading{.smallest_part = 0, .piece_bytes = piece_bytes});
            EXPECT_EQ(pieces.result, one_pass) << what << " in pieces of " << piece_bytes;
            apart += pieces.pieces_in_parallel;
        }
    }
    return apart;
}

TEST(XlsxSheetPasses, RewritingInPiecesRewritesEveryFixtureSheetAsOnePass) {
    std::size_t apart = 0;
    for_each_readable_fixture([&](const fs::path& file, const WorkbookState& state) {
        apart += expect_rewritten_alike(state, file.filename().string(), {TINY_PIECES.piece_bytes});
    });
    EXPECT_GT(apart, 0U) << "pieces rewritten on other threads";
}

TEST(XlsxSheetPasses, RewritingInPiecesFallsBackWhereACutIsWrong) {
    for (const std::string& sheet : awkward_sheets()) {
        const test::TemporaryFolder folder;
        // Sizes that put cuts at every row tag of the cases, the misleading ones among them.
        expect_rewritten_alike(workbook_with_sheet(folder, sheet), sheet.substr(sheet.size() - 300),
                               {1, 48, 61, 100});
    }
}

// What a rewrite carries from row to row: a shared formula whose master goes, a date format
// added on the way, rows the writes add in a gap and after the last row.
TEST(XlsxSheetPasses, RewritingInPiecesCarriesWhatRowsHandOn) {
    std::string rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    for (int number = 2; number <= 40; ++number) {
        if (number >= 25 && number <= 27) {
            continue;
        }
        const std::string r = std::to_string(number);
        const std::string formula = number == 2 ? "<f t=\"shared\" ref=\"B2:B40\" si=\"0\">A2*2</f>"
                                                : "<f t=\"shared\" si=\"0\"/>";
        rows.append("<row r=\"").append(r).append("\"><c r=\"A").append(r).append("\"><v>");
        rows.append(r).append("</v></c><c r=\"B").append(r).append("\">").append(formula);
        rows.append("<v>").append(std::to_string(number * 2)).append("</v></c></row>");
    }
    const test::TemporaryFolder folder;
    const WorkbookState state = workbook_with_sheet(folder, test::sheet_xml(rows));
    const WorksheetPart sheet = worksheets_of(state).front();
    PendingEdits edits;
    SharedStringIndex index;
    index.strings = &state.strings;
    record_clear(edits, {2, 2, 2, 2});
    const CellValue date = CellValue::date(std::chrono::year_month_day{
        std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{17}});
    record_write(edits, index, 5, 1, {date}, 1);
    const CellValue date_and_time = CellValue::date_time(
        std::chrono::local_days{std::chrono::year{2026} / 12 / 17} + std::chrono::hours{9});
    record_write(edits, index, 36, 1, {date_and_time}, 1);
    record_write(edits, index, 38, 1, {date}, 1);
    record_write(edits, index, 26, 1, {CellValue::number(26)}, 1);
    record_write(edits, index, 45, 1, {CellValue::number(45)}, 1);
    const RewriteInput input = rewrite_input(state, sheet, edits);
    const std::string one_pass = rewrite_outcome(input, ONE_PASS).result;
    for (const char* made : {"A3*2", "<row r=\"26\">", "<row r=\"45\">", "\nstyle "}) {
        EXPECT_NE(one_pass.find(made), std::string::npos) << made;
    }
    for (const std::size_t piece_bytes : {48UL, 200UL, 1000UL}) {
        const RewriteOutcome pieces =
            rewrite_outcome(input, SplitReading{.smallest_part = 0, .piece_bytes = piece_bytes});
        EXPECT_EQ(pieces.result, one_pass) << piece_bytes;
        EXPECT_GT(pieces.pieces_in_parallel, 0U) << piece_bytes;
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
