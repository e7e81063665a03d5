/*
 * Checks which pivot caches draw on a rewritten sheet and how such a cache is marked for refresh.
 * read_pivot_cache_source parses a cache definition; reads_sheet then matches the result against
 * the sheet's name, its tables and the workbook's defined names, while with_refresh_on_load uses
 * it to edit the same text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/xlsx/save/pivot_refresh.hpp"

namespace dedupe::xlsx {
namespace {

// The root carries an r:id of its own in every case. Only an r:id on the worksheetSource means
// another workbook, so a reader that mixed up the two would take each cache for an external one.
std::string cache_definition(const std::string& source) {
    return "<pivotCacheDefinition xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
           "main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
           "relationships\" r:id=\"rId1\" refreshedBy=\"me\"><cacheSource type=\"worksheet\">" +
           source + "</cacheSource><cacheFields count=\"0\"/></pivotCacheDefinition>";
}

struct SourceCase {
    const char* source;
    bool fed;
};

TEST(PivotRefresh, CachesFedFromTheRewrittenSheetAreFound) {
    // LookAlike ends in the sheet's name, so a plain text search would wrongly match it. ByTable
    // leads to the sheet in two steps: the name refers to the table Ledger, and Ledger is on the
    // sheet.
    const std::vector<DefinedName> names = {{"Everything", "Transactions!$A$1:$H$100"},
                                            {"Quoted", "'transactions'!$A:$H"},
                                            {"ByTable", "Ledger[#All]"},
                                            {"Elsewhere", "Summary!$A$1:$B$2"},
                                            {"LookAlike", "OldTransactions!$A$1:$B$2"}};
    // Holds a pointer to the names, which must therefore outlive it.
    const SheetSources sheet{"Transactions", {"Ledger"}, &names};
    // Sheet and table names match whatever their case, and a table may carry a specifier:
    // ledger[#Data] is still Ledger. An unknown name or a source without a worksheetSource counts
    // as not fed.
    const SourceCase cases[] = {
        {"<worksheetSource ref=\"A1:H9\" sheet=\"Transactions\"/>", true},
        {"<worksheetSource ref=\"A1:H9\" sheet=\"TRANSACTIONS\"/>", true},
        {"<worksheetSource ref=\"A1:H9\" sheet=\"Summary\"/>", false},
        {"<worksheetSource name=\"Ledger\"/>", true},
        {"<worksheetSource name=\"ledger[#Data]\"/>", true},
        {"<worksheetSource name=\"Everything\"/>", true},
        {"<worksheetSource name=\"Quoted\"/>", true},
        {"<worksheetSource name=\"ByTable\"/>", true},
        {"<worksheetSource name=\"Elsewhere\"/>", false},
        {"<worksheetSource name=\"LookAlike\"/>", false},
        {"<worksheetSource name=\"Unknown\"/>", false},
        // A range in another workbook, even on a sheet of the same name.
        {"<worksheetSource ref=\"A1:H9\" sheet=\"Transactions\" r:id=\"rId1\"/>", false},
        {"<consolidation/>", false},
    };
    for (const SourceCase& c : cases) {
        const PivotCacheSource source =
            read_pivot_cache_source(cache_definition(c.source), "pivotCacheDefinition1.xml");
        EXPECT_EQ(reads_sheet(source, sheet), c.fed) << c.source;
    }
}

TEST(PivotRefresh, TheCacheDefinitionGetsRefreshOnLoadAndKeepsTheRest) {
    const std::string before = cache_definition("<worksheetSource sheet=\"T\"/>");
    std::string expected = before;
    // The 18 characters replaced are exactly the searched text, so the attribute lands at the end
    // of the root's start tag.
    expected.replace(expected.find(" refreshedBy=\"me\">"), 18,
                     " refreshedBy=\"me\" refreshOnLoad=\"1\">");
    EXPECT_EQ(with_refresh_on_load(before, read_pivot_cache_source(before, "c.xml")), expected);
    // Applied to its own result, the edit must change nothing; a second refreshOnLoad would make
    // the XML malformed.
    EXPECT_EQ(with_refresh_on_load(expected, read_pivot_cache_source(expected, "c.xml")), expected);
}

}  // namespace
}  // namespace dedupe::xlsx
