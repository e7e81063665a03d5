#include "sheet/xlsx/sheet/row_cuts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/xlsx/xlsx_test_package.hpp"

namespace dedupe::xlsx {
namespace {

TEST(XlsxRowCuts, ARowTagIsItsNameWhole) {
    const struct {
        const char* bytes;
        std::size_t from;
        std::size_t found;
    } cases[] = {
        {"<row r=\"1\">", 0, 0},
        {"<c/><row>", 0, 4},
        {"<row/>", 0, 0},
        {"<row\n r=\"1\">", 0, 0},
        {"<rows/><row\tr=\"2\">", 0, 7},
        {"<rowBreaks/>", 0, std::string::npos},
        {"<row r=\"1\"><row r=\"2\">", 1, 11},
        {"<row", 0, std::string::npos},  // the name may go on in the next read
        {"", 0, std::string::npos},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(find_row_tag(test_case.bytes, test_case.from), test_case.found)
            << test_case.bytes;
    }
}

// The part's pieces as "start:window" each, cut at the first row tag at least smallest (> 0)
// bytes into each, none held past largest ("stuck" where next gives up).
std::string pieces_of(const std::string& part, std::size_t smallest, std::size_t largest,
                      bool anywhere) {
    test::TemporaryFolder folder;
    const auto path = folder.path() / "part.zip";
    test::write_zip(path, test::Parts{{"part.xml", part}});
    const std::string bytes = read_file_bytes(path);
    const ZipHandle archive = open_zip_in_memory(bytes);
    const auto stream = open_zip_entry_stream(archive.get(), 0, 1U << 20);
    PieceCutter cutter(*stream);
    PartPiece piece;
    std::string text;
    do {
        if (anywhere) {
            cutter.next_cut_anywhere(smallest, largest, piece);
        } else if (!cutter.next(smallest, largest, piece)) {
            return text + "stuck";
        }
        text += std::to_string(piece.start) + ":" + std::string(piece.window()) +
                (piece.at_row_tag ? "" : " (cut anywhere)") + "|";
    } while (!piece.is_last);
    return text;
}

TEST(XlsxRowCuts, PiecesStartAtRowTagsAndHoldTheNextTagsStart) {
    const std::string part = "<sheetData><row r=\"1\"/><row r=\"2\"/><row r=\"3\"/></sheetData>";
    EXPECT_EQ(pieces_of(part, 12, 1024, false),
              "0:<sheetData><row r=\"1\"/><|23:<row r=\"2\"/><|35:<row r=\"3\"/></sheetData>|");
    EXPECT_EQ(
        pieces_of(part, 1, 1024, false),
        "0:<sheetData><|11:<row r=\"1\"/><|23:<row r=\"2\"/><|35:<row r=\"3\"/></sheetData>|");
    EXPECT_EQ(pieces_of(part, 1024, 2048, false), "0:" + part + "|");
}

// A huge row gives no place to cut: next gives up, or the piece is cut where it grew too big.
TEST(XlsxRowCuts, APieceWithoutARowTagIsNeverHeldWhole) {
    const std::string part = "<sheetData><row r=\"1\">" + std::string(200000, ' ') + "</row>" +
                             "<row r=\"2\"/></sheetData>";
    EXPECT_EQ(pieces_of(part, 30, 1000, false), "stuck");
    const std::string cut = pieces_of(part, 30, 1000, true);
    EXPECT_TRUE(cut.starts_with("0:<sheetData><row r=\"1\">   ")) << cut.substr(0, 40);
    EXPECT_NE(cut.find(" (cut anywhere)|"), std::string::npos);
    EXPECT_TRUE(cut.ends_with("<row r=\"2\"/></sheetData>|")) << cut.substr(cut.size() - 60);
}

}  // namespace
}  // namespace dedupe::xlsx
