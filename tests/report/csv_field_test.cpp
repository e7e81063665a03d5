/*
 * Checks the CSV field that append_csv_field writes for a text: quoted when it holds a comma, a
 * quote or a line break, and led by an apostrophe when a spreadsheet could take it for a formula.
 */
#include "report/csv_field.hpp"

#include <gtest/gtest.h>

namespace dedupe {
namespace {

TEST(CsvField, QuotesWhatNeedsItAndDisarmsFormulas) {
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"=SUM(A1:A2)", "'=SUM(A1:A2)"},
        {"+1+cmd|' /C calc'!A0", "'+1+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"@SUM(1)", "'@SUM(1)"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"-", "'-"},
        {"+", "'+"},
        // Numbers are read as numbers, never as formulas: an amount stays one.
        {"-13.22", "-13.22"},
        {"+5", "+5"},
        {"-1.5E-7", "-1.5E-7"},
        {"-.5", "-.5"},
        {"-1e", "'-1e"},
        {"a=b", "a=b"},
    };
    // Both rules can meet in one field: for "\rx" the apostrophe goes inside the quotes. "-1e" is
    // no complete number, so unlike "-1.5E-7" it gets the apostrophe.
    for (const auto& test_case : cases) {
        std::string out;
        append_csv_field(out, test_case.text);
        EXPECT_EQ(out, test_case.field) << test_case.text;
    }
}

}  // namespace
}  // namespace dedupe
