/*
 * Builds small table parts as XML, reads them with read_table_part and flattens each result into
 * one line, so that a case is a pair of strings.
 */
#include "sheet/xlsx/save/table_part.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dedupe::xlsx {
namespace {

constexpr const char* MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// What the reader took from a table part, in one line: names, range and header rows.
std::string read_of(const std::string& xml) {
    const TablePart table = read_table_part(xml, "xl/tables/table1.xml");
    std::string seen;
    for (const std::string& name : table.names) {
        seen += name + " ";
    }
    seen += table.has_range ? cell_reference(table.first.row, table.first.column) + ":" +
                                  cell_reference(table.last.row, table.last.column)
                            : std::string("no range");
    return seen + " header " + std::to_string(table.header_rows);
}

// A table element in namespace ns with one column; the attributes under test are spliced in after
// the id.
std::string table(const char* ns, const std::string& attributes) {
    return std::string("<table xmlns=\"") + ns + "\" id=\"1\" " + attributes +
           "><tableColumns count=\"1\"><tableColumn id=\"1\" name=\"Amount\"/></tableColumns>"
           "</table>";
}

// The displayName is listed first although it comes second in the markup. A missing headerRowCount
// means 1 and one that is no number means 0; the single cell C5 is the range C5:C5. A root in a
// foreign namespace is passed over, so not even its name is taken.
TEST(TablePart, TheNamesAndTheRangeOfItsTable) {
    const struct {
        std::string xml;
        const char* read;
    } cases[] = {
        {table(MAIN, "name=\"Table1\" displayName=\"Ledger\" ref=\"B2:D9\""),
         "Ledger Table1 B2:D9 header 1"},
        {table("http://purl.oclc.org/ooxml/spreadsheetml/main",
               "displayName=\"Ledger\" ref=\"$A$1:$C$4\" headerRowCount=\"0\""),
         "Ledger A1:C4 header 0"},
        {table(MAIN, "name=\"T\" ref=\"C5\" headerRowCount=\"2\""), "T C5:C5 header 2"},
        {table(MAIN, "name=\"T\" ref=\"A1:nonsense\" headerRowCount=\"many\""),
         "T no range header 0"},
        {table("urn:other", "name=\"T\" ref=\"A1:B2\""), "no range header 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_of(c.xml), c.read) << c.xml;
    }
}

}  // namespace
}  // namespace dedupe::xlsx
