#include "sheet/xlsx/sheet/rewrite_in_pieces.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "support/sheet_passes.hpp"

// A sheet rewritten in pieces on several threads comes out byte for byte as the one pass makes
// it, refusals included, wherever the cuts fall.
namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;
using test::for_each_readable_fixture;
using test::rewrite_input;
using test::run_edits;
using test::TINY_PIECES;
using test::workbook_with_sheet;
using test::WorksheetPart;
using test::worksheets_of;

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

TEST(XlsxRewriteInPieces, RewritesEveryFixtureSheetAsOnePass) {
    std::size_t apart = 0;
    for_each_readable_fixture([&](const fs::path& file, const WorkbookState& state) {
        apart += expect_rewritten_alike(state, file.filename().string(), {TINY_PIECES.piece_bytes});
    });
    EXPECT_GT(apart, 0U) << "pieces rewritten on other threads";
}

TEST(XlsxRewriteInPieces, FallsBackWhereACutIsWrong) {
    for (const std::string& sheet : test::awkward_sheets()) {
        const test::TemporaryFolder folder;
        // Sizes that put cuts at every row tag of the cases, the misleading ones among them.
        expect_rewritten_alike(workbook_with_sheet(folder, sheet), sheet.substr(sheet.size() - 300),
                               {1, 48, 61, 100});
    }
}

// What a rewrite carries from row to row: a shared formula whose master goes, a date format
// added on the way, rows the writes add in a gap and after the last row.
TEST(XlsxRewriteInPieces, CarriesWhatRowsHandOn) {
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

}  // namespace
}  // namespace dedupe::xlsx
