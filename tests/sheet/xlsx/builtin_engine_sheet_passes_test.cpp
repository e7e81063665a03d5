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
#include "support/sheet_passes.hpp"
#include "xlsx_test_package.hpp"

namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;
using test::awkward_sheets;
using test::for_each_readable_fixture;
using test::rewrite_input;
using test::run_edits;
using test::TINY_PIECES;
using test::workbook_with_sheet;
using test::WorksheetPart;
using test::worksheets_of;

std::string rewritten(const RewriteInput& input) {
    SheetRewriteHandle rewrite = start_sheet_rewrite(input);
    std::string out;
    while (continue_sheet_rewrite(*rewrite, out)) {
    }
    return out;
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

// The pieces give way to the one pass, which reads or refuses as ever.
TEST(XlsxSheetPasses, ReadingInPiecesFallsBackWhereACutIsWrong) {
    for (const std::string& sheet : awkward_sheets()) {
        const test::TemporaryFolder folder;
        for (const auto& [one_pass, pieces] : both_ways(workbook_with_sheet(folder, sheet))) {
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
