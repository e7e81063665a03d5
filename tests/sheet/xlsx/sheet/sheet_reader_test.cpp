#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "sheet/xlsx/sheet/sheet_reader.hpp"
#include "sheet/xlsx/workbook_failure.hpp"
#include "sheet/xlsx/workbook_state.hpp"
#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/real_file_system.hpp"
#include "support/sheet_passes.hpp"

// Cells written the plain way are read in one step rather than tag by tag. Each case here is
// read as written and with its attributes in single quotes, which the step leaves to the
// tokenizer: both must read alike, values, bounds and refusals, in one pass and in pieces.
namespace dedupe::xlsx {
namespace {

std::string bounds_text(const SheetBounds& bounds) {
    std::string text;
    for (const std::uint32_t number :
         {bounds.first_row, bounds.first_column, bounds.last_row, bounds.last_column,
          bounds.last_value_row, bounds.last_value_column}) {
        text += std::to_string(number) + " ";
    }
    return text;
}

// What reading the rows gives: the bounds and cells, or the message the read fails with.
std::string read_outcome(const std::string& sheet, const SplitReading& split) {
    test::TemporaryFolder folder;
    const auto path = folder.path() / "book.xlsx";
    test::WorkbookLayout layout;
    layout.shared_strings = {"Date", "Amount"};
    layout.sheets = {{"Transactions", sheet}};
    test::write_zip(path, test::workbook_parts(layout));
    try {
        const WorkbookState state = load_workbook(real_files(), path);
        const SheetSource source{state.package.zip.get(),
                                 *find_part(state.package, state.info.sheets.front().part),
                                 &state.styles, &state.strings, state.info.date1904};
        const SheetContents contents = read_sheet(source, true, split);
        std::string text = bounds_text(contents.bounds);
        for (const std::string& cell : describe(test::rows_of(contents.range))) {
            text += "\n" + cell;
        }
        return text;
    } catch (const std::runtime_error& error) {
        return "refused: " + workbook_message(error);
    }
}

std::string in_single_quotes(std::string xml) {
    std::replace(xml.begin(), xml.end(), '"', '\'');
    return xml;
}

// The read of sheet as written, in one pass, checked against the other three ways.
std::string read_every_way(const std::string& sheet) {
    constexpr SplitReading ONE_PASS{};
    constexpr SplitReading PIECES{.smallest_part = 0, .piece_bytes = 48};
    std::string plain = read_outcome(sheet, ONE_PASS);
    EXPECT_EQ(read_outcome(sheet, PIECES), plain) << sheet;
    EXPECT_EQ(read_outcome(in_single_quotes(sheet), ONE_PASS), plain) << sheet;
    EXPECT_EQ(read_outcome(in_single_quotes(sheet), PIECES), plain) << sheet;
    return plain;
}

TEST(XlsxPlainCells, ReadAsTheTokenizerReadsThem) {
    const std::string sheet = test::sheet_xml(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45473</v></c><c r=\"B2\" s=\"2\"><v>-12.5</v></c>"
        "<c r=\"C2\" t=\"b\"><v>1</v></c><c r=\"D2\" t=\"e\"><v>#N/A</v></c>"
        "<c r=\"E2\" t=\"str\"><v>x y</v></c><c r=\"F2\" s=\"3\"/><c r=\"G2\"></c>"
        "<c r=\"H2\"><v> 7 </v></c><c r=\"I2\"><v>\n8\t</v></c><c r=\"J2\" t=\"n\"><v>abc</v></c>"
        "<c r=\"K2\" t=\"d\"><v>2024-01-02</v></c><c s=\"2\"><v>3</v></c>"
        "<c r=\"N2\" t=\"s\"><v></v></c><c r=\"O2\" s=\"\" t=\"\"><v>4</v></c>"
        "<c r=\"P2\" s=\"99x\"><v>5</v></c><c r=\"q2\"><v>6</v></c><c r=\"R02\"><v>7</v></c>"
        "</row>"
        "<row r=\"4\"><c r=\"B4\" s=\"3\"/></row>");
    const std::string read = read_every_way(sheet);
    EXPECT_FALSE(read.starts_with("refused")) << read;
}

// Cells of another namespace than the cell table's are no cells of it, however plain.
TEST(XlsxPlainCells, ReadOnlyWhereTheirNamespaceIsTheTable) {
    const std::string other = "urn:example:other";
    const std::string rows =
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
        "<row r=\"2\" xmlns=\"" +
        other +
        "\"><c r=\"A2\"><v>2</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\" xmlns=\"" +
        other +
        "\"><v>4</v></c>"
        "<c r=\"C3\"><v>5</v></c></row>";
    const std::string read = read_every_way(test::sheet_xml(rows));
    EXPECT_EQ(read,
              "1 1 3 3 3 3 \nR0C0 number:1.0\nR0C1 empty:\nR0C2 empty:\nend of row\n"
              "R1C0 empty:\nR1C1 empty:\nR1C2 empty:\nend of row\n"
              "R2C0 number:3.0\nR2C1 empty:\nR2C2 number:5.0\nend of row");
    // The table's namespace bound as the default only for the second row.
    const std::string prefixed = std::string("<x:worksheet xmlns:x=\"") + test::MAIN_NS +
                                 "\" xmlns=\"" + other +
                                 "\"><x:sheetData><x:row r=\"1\">"
                                 "<c r=\"A1\"><v>1</v></c><x:c r=\"B1\"><x:v>2</x:v></x:c>"
                                 "</x:row><x:row r=\"2\" xmlns=\"" +
                                 test::MAIN_NS +
                                 "\"><c r=\"A2\"><v>3</v></c></x:row><x:row r=\"3\">"
                                 "<c r=\"A3\"><v>4</v></c></x:row></x:sheetData></x:worksheet>";
    EXPECT_EQ(read_every_way(prefixed),
              "1 1 2 2 2 2 \nR0C0 empty:\nR0C1 number:2.0\nend of row\n"
              "R1C0 number:3.0\nR1C1 empty:\nend of row");
}

TEST(XlsxPlainCells, AreRefusedAsTheTokenizerRefusesThem) {
    const std::pair<std::string, const char*> cases[] = {
        {"<row r=\"1\"><c r=\"A0\"/></row>", "a cell has the invalid reference 'A0'"},
        {"<row r=\"1\"><c r=\"\"><v>1</v></c></row>", "a cell has the invalid reference ''"},
        {"<row r=\"1\"><c r=\"A2\"><v>1</v></c></row>", "cell A2 stands in row 1"},
        {"<row r=\"1\"><c r=\"B1\"/><c r=\"A1\"/></row>", "the cells of row 1 are out of order"},
        {"<row r=\"1\"><c r=\"XFE1\"/></row>", "a cell has the invalid reference 'XFE1'"},
        {"<row r=\"1\"><c r=\"AAAA1\"/></row>", "a cell has the invalid reference 'AAAA1'"},
        {"<row r=\"1\"><c r=\"A\"/></row>", "a cell has the invalid reference 'A'"},
        {"<row r=\"1\"><c r=\"A1\"/><c r=\"A1\"/></row>", "the cells of row 1 are out of order"},
        {"<row r=\"12\"><c r=\"A1\"/></row>", "cell A1 stands in row 12"},
        {"<row r=\"1\"><c r=\"A12\"/></row>", "cell A12 stands in row 1"},
        {"<row r=\"1\"><c r=\"A10000001\"/></row>", "a cell has the invalid reference 'A10000001'"},
        {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>2</v></c></row>",
         "cell A1 refers to shared string '2', but there are only 2"},
        {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1x</v></c></row>",
         "cell A1 refers to shared string '1x', but there are only 2"},
        {"<row r=\"1\"><c r=\"A1\"><v>" + std::string((1U << 20) + 1, '1') + "</v></c></row>",
         "cell A1 holds more text than a cell can"},
    };
    for (const auto& [rows, message] : cases) {
        EXPECT_EQ(read_every_way(test::sheet_xml(rows)),
                  std::string("refused: The worksheet is damaged: ") + message + ".")
            << rows.substr(0, 80);
    }
}

// Lines and columns of damage after plain cells count the bytes they took, line feeds too.
TEST(XlsxPlainCells, LeaveTheLinesAndColumnsOfLaterDamageRight) {
    const std::string read = read_every_way(test::sheet_xml(
        "<row r=\"1\"><c r=\"A1\"><v>1\n\n</v></c><c r=\"B1\"><v>2</v></c><c r=\"C1\" r=\"D1\"/>"
        "</row>"));
    EXPECT_EQ(read,
              "refused: The workbook is damaged: its part xl/worksheets/sheet1.xml is not "
              "well-formed XML (duplicate attribute at line 4, column 40).");
}

// Every fixture's worksheets, and sheets cut where no row starts, read in pieces as in one pass.
namespace fs = std::filesystem;
using test::awkward_sheets;
using test::for_each_readable_fixture;
using test::hex;
using test::read_digest;
using test::TINY_PIECES;
using test::workbook_with_sheet;
using test::WorksheetPart;
using test::worksheets_of;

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
std::string digest_outcome(const SheetSource& source, const SplitReading& split) {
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
        outcomes.emplace_back(digest_outcome(sheet.source, SplitReading{}),
                              digest_outcome(sheet.source, TINY_PIECES));
    }
    return outcomes;
}

TEST(XlsxSheetReader, InPiecesReadsEveryFixtureSheetAsOnePass) {
    for_each_readable_fixture([](const fs::path& file, const WorkbookState& state) {
        for (const auto& [one_pass, pieces] : both_ways(state)) {
            EXPECT_EQ(pieces, one_pass) << file.filename();
        }
    });
}

// The pieces give way to the one pass, which reads or refuses as ever.
TEST(XlsxSheetReader, InPiecesFallsBackWhereACutIsWrong) {
    for (const std::string& sheet : awkward_sheets()) {
        const test::TemporaryFolder folder;
        for (const auto& [one_pass, pieces] : both_ways(workbook_with_sheet(folder, sheet))) {
            EXPECT_EQ(pieces, one_pass) << sheet.substr(sheet.size() - 300);
        }
    }
}

}  // namespace
}  // namespace dedupe::xlsx
