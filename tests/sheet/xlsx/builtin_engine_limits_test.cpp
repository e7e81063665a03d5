/*
 * Packs worksheet XML that is oversized or damaged into a real workbook and checks the reason
 * given for refusing it. Each test builds the XML and passes it to read_failure, which writes the
 * zip, opens it and reads the used range, then searches the returned text for a telling phrase.
 */
#include <gtest/gtest.h>

#include "sheet/xlsx/builtin_engine.hpp"
#include "support/real_file_system.hpp"
#include "xlsx_test_package.hpp"

namespace dedupe::xlsx {
namespace {

// An empty result means the sheet was read without complaint; a caller's search for its phrase
// then finds nothing and the test fails. Exceptions not derived from std::runtime_error are not
// caught here.
std::string read_failure(const std::string& sheet) {
    test::TemporaryFolder folder;
    const auto path = folder.path() / "book.xlsx";
    test::WorkbookLayout layout;
    layout.sheets = {{"Transactions", sheet}};
    test::write_zip(path, test::workbook_parts(layout));
    try {
        start_builtin_engine(real_files())->open(path)->sheet("Transactions").read_used_range();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST(XlsxLimits, RefusesPartsThatOnlyABombWouldHold) {
    // 80 MB of blanks deflate to well under a thousandth of that.
    const std::string bomb = test::sheet_xml(std::string(80U << 20, ' '));
    EXPECT_NE(read_failure(bomb).find("decompression bomb"), std::string::npos);
}

TEST(XlsxLimits, RefusesCellTextsNoSpreadsheetHolds) {
    // 2U << 20 is 2,097,152 characters, against Excel's limit of 32,767 for a cell. Inline text
    // and a plain value are tried separately because they are refused with different messages.
    const std::string sheet = test::sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                              std::string(2U << 20, 'x') + "</t></is></c></row>");
    EXPECT_NE(read_failure(sheet).find("longer than a spreadsheet cell allows"), std::string::npos);
    const std::string value = test::sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>" +
                                              std::string(2U << 20, 'x') + "</v></c></row>");
    EXPECT_NE(read_failure(value).find("more text than a cell can"), std::string::npos);
}

TEST(XlsxLimits, RefusesDocumentTypesAndDamagedSheets) {
    const std::pair<std::string, const char*> cases[] = {
        {"<!DOCTYPE worksheet [<!ENTITY a \"aaaa\">]>" + test::sheet_xml(""),
         "document type declaration"},
        {test::sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></row>"), "not well-formed XML"},
        {test::sheet_xml("<row r=\"2\"/><row r=\"1\"/>"), "rows are out of order"},
        {test::sheet_xml("<row r=\"1\"><c r=\"B1\"/><c r=\"A1\"/></row>"), "out of order"},
        {test::sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>"),
         "refers to shared string"},
        {test::sheet_xml("<row r=\"1\"><c r=\"1A\"/></row>"), "invalid reference"},
    };
    for (const auto& [sheet, message] : cases) {
        const std::string failure = read_failure(sheet);
        EXPECT_NE(failure.find(message), std::string::npos) << message << ": " << failure;
        // A refusal has to stay on one line, whatever the XML parser reported.
        EXPECT_EQ(failure.find('\n'), std::string::npos) << failure;
    }
}

}  // namespace
}  // namespace dedupe::xlsx
