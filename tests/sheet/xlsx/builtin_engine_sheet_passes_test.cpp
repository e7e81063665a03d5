#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>

#include "sheet/xlsx/builtin_engine.hpp"
#include "sheet/xlsx/sheet/sheet_reader.hpp"
#include "sheet/xlsx/sheet/sheet_rewriter.hpp"
#include "sheet/xlsx/workbook_state.hpp"
#include "support/crc32.hpp"
#include "support/error_text.hpp"
#include "support/real_file_system.hpp"
#include "support/sheet_passes.hpp"
#include "xlsx_test_package.hpp"

namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;
using test::for_each_readable_fixture;
using test::hex;
using test::read_digest;
using test::rewrite_input;
using test::run_edits;
using test::WorksheetPart;
using test::worksheets_of;

std::string rewritten(const RewriteInput& input) {
    SheetRewriteHandle rewrite = start_sheet_rewrite(input);
    std::string out;
    while (continue_sheet_rewrite(*rewrite, out)) {
    }
    return out;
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
            const std::string failure = test::error_text([&] { sheet.read_used_range(); });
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
