#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "sheet/xlsx/package/number_format.hpp"
#include "sheet/xlsx/package/sheet_name_match.hpp"
#include "sheet/xlsx/sheet/cell_reference.hpp"
#include "sheet/xlsx/sheet/formula_shift.hpp"
#include "sheet/xlsx/sheet/serial_date.hpp"
#include "sheet/xlsx/xml/escaped_text.hpp"
#include "xlsx_test_package.hpp"

namespace dedupe::xlsx {
namespace {

using test::date_time;

struct SerialCase {
    double serial;
    bool date1904;
    std::optional<DateTime> expected;
};

TEST(XlsxSerialDate, ReadsSerialsAsTheApplicationShowsThem) {
    const SerialCase cases[] = {
        {1, false, date_time(1900, 1, 1)},
        {59.999988425925928, false, date_time(1900, 2, 28, 23, 59, 59)},
        {60, false, date_time(1900, 2, 28)},  // the fictitious 1900-02-29
        {60.458333333333336, false, date_time(1900, 2, 28, 11)},
        {61, false, date_time(1900, 3, 1)},
        {0.5, false, date_time(1899, 12, 30, 12)},  // time only
        {0, false, date_time(1899, 12, 30)},
        {42248.932638888888, false, date_time(2015, 9, 1, 22, 23)},
        {41224.999988425923, false, date_time(2012, 11, 11, 23, 59, 59)},
        {41224.999988368058, false, date_time(2012, 11, 11, 23, 59, 58, 995000)},
        {45296.60417824074, false, date_time(2024, 1, 5, 14, 30, 1)},
        {2958465.9999884259, false, date_time(9999, 12, 31, 23, 59, 59)},
        {0, true, date_time(1904, 1, 1)},
        {1000, true, date_time(1906, 9, 27)},
        {17816.607951388887, true, date_time(1952, 10, 11, 14, 35, 27)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serial_to_date_time(c.serial, c.date1904), c.expected) << c.serial;
    }
}

// Past either end no date is read, however far past: such a cell stays a number.
TEST(XlsxSerialDate, ReadsNoDateOutsideTheDateRange) {
    constexpr double INF = std::numeric_limits<double>::infinity();
    const DateTime last = date_time(9999, 12, 31, 23, 59, 59, 999960);
    const SerialCase cases[] = {
        {std::nextafter(2958466.0, 0.0), false, last},  // the largest serial before 10000-01-01
        {std::nextafter(2957004.0, 0.0), true, last},
        {2958466, false, std::nullopt},
        {2957004, true, std::nullopt},
        {9.3e18, false, std::nullopt},  // just past what a 64-bit day count holds
        {9.3e18, true, std::nullopt},
        {2.888888888888889e103, false, std::nullopt},
        {std::numeric_limits<double>::max(), true, std::nullopt},
        {INF, false, std::nullopt},
        {-1, false, std::nullopt},
        {-1e300, false, std::nullopt},
        {-INF, true, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serial_to_date_time(c.serial, c.date1904), c.expected)
            << c.serial << (c.date1904 ? " (1904)" : "");
    }
}

TEST(XlsxSerialDate, WholeSecondsAndDaysSurviveTheRoundTrip) {
    std::mt19937_64 random(42);
    for (const bool date1904 : {false, true}) {
        for (int i = 0; i < 20000; ++i) {
            const int year = 1905 + static_cast<int>(random() % 8000);
            const auto day = static_cast<unsigned>(1 + random() % 28);
            const auto month = static_cast<unsigned>(1 + random() % 12);
            const int second = static_cast<int>(random() % 86400);
            const DateTime value = date_time(year, month, day, 0, 0, second);
            const auto serial = date_time_to_serial(value, date1904);
            ASSERT_TRUE(serial.has_value());
            ASSERT_EQ(serial_to_date_time(*serial, date1904), value) << *serial;
        }
    }
}

TEST(XlsxSerialDate, WritesDatesAsSerials) {
    EXPECT_EQ(date_time_to_serial(date_time(1900, 3, 1), false), 61.0);
    EXPECT_EQ(date_time_to_serial(date_time(1900, 2, 28), false), 59.0);
    EXPECT_EQ(date_time_to_serial(date_time(1899, 12, 30, 12), false), 0.5);
    EXPECT_EQ(date_time_to_serial(date_time(1904, 1, 1), true), 0.0);
    EXPECT_EQ(date_time_to_serial(date_time(1899, 12, 31), false), std::nullopt);
    EXPECT_EQ(date_time_to_serial(date_time(1903, 12, 31), true), std::nullopt);
    EXPECT_EQ(date_time_to_serial(date_time(1850, 1, 1), false), std::nullopt);
}

TEST(XlsxSerialDate, ParsesIsoDates) {
    const std::pair<const char*, std::optional<DateTime>> cases[] = {
        {"2009-05-11", date_time(2009, 5, 11)},
        {"2024-03-17T13:45:30.250", date_time(2024, 3, 17, 13, 45, 30, 250000)},
        {"2009-05-07T11:01:02.00000024400651375", date_time(2009, 5, 7, 11, 1, 2)},
        {"2024-03-17T13:45Z", date_time(2024, 3, 17, 13, 45)},
        {"2024-03-17T13:45:00+02:00", date_time(2024, 3, 17, 13, 45)},
        {"13:45:30", date_time(1899, 12, 30, 13, 45, 30)},
        {"2024-02-30", std::nullopt},
        {"2024-1-5", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parse_iso_date_time(text), expected) << text;
    }
    std::string out;
    append_iso_date_time(out, date_time(1850, 1, 2, 3, 4, 5, 6000));
    EXPECT_EQ(out, "1850-01-02T03:04:05.006");
}

TEST(XlsxNumberFormat, TellsDateFormatsFromOthers) {
    const std::pair<const char*, bool> cases[] = {
        {"General", false},
        {"0.00", false},
        {"0.00E+00", false},
        {"@", false},
        {"\"$\"#,##0_);[Red](\"$\"#,##0)", false},
        {"#,##0*y", false},
        {"\\Y000000", false},
        {"[>=100][Magenta]General", false},
        {"[DBNum1][$-804]General", false},
        {"0.00;[Red]dd", false},
        {"yyyy\\-mm\\-dd", true},
        {"[$-404]e\"年\"m\"月\"d\"日\"", true},
        {"[h]:mm:ss", true},
        {"mm:ss.0", true},
        {"m/d/yy\\ h:mm", true},
        {"h:mm AM/PM", true},
        {"d", true},
        {"M/d/yyyy", true},
    };
    for (const auto& [code, expected] : cases) {
        EXPECT_EQ(is_date_format_code(code), expected) << code;
    }
    for (const std::uint32_t id : {14U, 17U, 22U, 27U, 36U, 45U, 47U, 50U, 58U, 71U, 81U}) {
        EXPECT_TRUE(is_builtin_date_format(id)) << id;
    }
    for (const std::uint32_t id : {0U, 1U, 4U, 11U, 13U, 23U, 37U, 49U, 59U, 164U}) {
        EXPECT_FALSE(is_builtin_date_format(id)) << id;
    }
}

TEST(XlsxEscapes, DecodesAndEncodesEscapedCharacters) {
    const std::pair<std::string, std::string> decoded[] = {
        {"ABC_x000D_\nDEF", "ABC\r\nDEF"},
        {"_x005F_x0041_", "_x0041_"},
        {"a_x0001_b",
         "a\x01"
         "b"},
        {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},
        {"_xD83D_", "_xD83D_"},
        {"_x12_", "_x12_"},
        {"plain", "plain"},
    };
    for (const auto& [text, expected] : decoded) {
        std::string value = text;
        decode_escapes(value);
        EXPECT_EQ(value, expected) << text;
    }
    const std::pair<std::string, std::string> encoded[] = {
        {"a&b<c>d", "a&amp;b&lt;c&gt;d"}, {"line\r\nnext\ttab", "line_x000D_\nnext\ttab"},
        {"ctl\x01", "ctl_x0001_"},        {"_x0041_", "_x005F_x0041_"},
        {"\xEF\xBF\xBE", "_xFFFE_"},
    };
    for (const auto& [text, expected] : encoded) {
        std::string out;
        append_escaped_text(out, text);
        EXPECT_EQ(out, expected) << text;
        decode_escapes(out);  // XML entities aside, decoding gives the text back
    }
}

TEST(XlsxSheetNames, MatchesAsTheApplicationDoes) {
    const std::vector<SheetEntry> sheets = {
        {"Chart", 1, SheetKind::chartsheet, "xl/chartsheets/sheet1.xml"},
        {"transactions", 2, SheetKind::worksheet, "xl/worksheets/sheet1.xml"},
        {"ÜBERSICHT Σ", 3, SheetKind::worksheet, "xl/worksheets/sheet2.xml"},
        {"Данные", 4, SheetKind::worksheet, "xl/worksheets/sheet3.xml"},
        {"Data", 5, SheetKind::worksheet, "xl/worksheets/sheet4.xml"},
    };
    const std::pair<const char*, std::optional<std::size_t>> cases[] = {
        {"Transactions", 1},
        {"TRANSACTIONS", 1},
        {"übersicht σ", 2},
        {"ДАННЫЕ", 3},
        {"data", 4},
        {"Chart", std::nullopt},
        {"Transaction", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(find_worksheet(sheets, name), expected) << name;
    }
    EXPECT_EQ(fold_case("ÀÉÎÕÜ Ÿ İ ΆΣς Ё"), "àéîõü ÿ i άσσ ё");
}

TEST(XlsxFormulaShift, MovesRelativeReferencesOnly) {
    const std::tuple<const char*, int, int, const char*> cases[] = {
        {"A1+B2", 1, 0, "A2+B3"},
        {"$A$1+$A1+A$1", 2, 3, "$A$1+$A3+D$1"},
        {"SUM(A1:B2)*LOG10(C3)", 1, 1, "SUM(B2:C3)*LOG10(D4)"},
        {"Sheet2!A1+'My Sheet'!B1", 0, 1, "Sheet2!B1+'My Sheet'!C1"},
        {"\"A1\"&A1", 1, 0, "\"A1\"&A2"},
        {"SUM(A:A)+SUM(1:1)", 1, 1, "SUM(B:B)+SUM(2:2)"},
        {"Table1[Amount]+_xlfn.XLOOKUP(A1,B:B,C:C)", 1, 0,
         "Table1[Amount]+_xlfn.XLOOKUP(A2,B:B,C:C)"},
        {"A1+1E5+TRUE", 0, 1, "B1+1E5+TRUE"},
        {"A1048576", 1, 0, "#REF!"},
        {"IF(ROW()>5,\"한글\",\"영어\")", 1, 0, "IF(ROW()>5,\"한글\",\"영어\")"},
    };
    for (const auto& [formula, rows, columns, expected] : cases) {
        EXPECT_EQ(shift_formula(formula, rows, columns), expected) << formula;
    }
}

TEST(XlsxCellReference, ParsesIndices) {
    const std::pair<const char*, std::uint32_t> good[] = {
        {"1", 1}, {"007", 7}, {"1048576", 1048576}, {"4294967295", 4294967295U}};
    for (const auto& [text, expected] : good) {
        std::uint32_t value = 0;
        EXPECT_TRUE(parse_index(text, UINT32_MAX, value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    for (const char* bad : {"", "0", "000", "4294967296", "00000000001", "1a", " 1", "+1", "-1"}) {
        std::uint32_t value = 0;
        EXPECT_FALSE(parse_index(bad, UINT32_MAX, value)) << bad;
    }
    std::uint32_t value = 0;
    EXPECT_FALSE(parse_index("1048577", 1048576, value));
}

TEST(XlsxCellReference, ParsesAndFormatsReferences) {
    CellPosition position;
    ASSERT_TRUE(parse_cell_reference("xfd1048576", position));
    EXPECT_EQ(position.row, 1048576U);
    EXPECT_EQ(position.column, 16384U);
    for (const char* bad : {"", "A", "1", "A0", "XFE1", "A1048577", "AAAA1", "A1B"}) {
        EXPECT_FALSE(parse_cell_reference(bad, position)) << bad;
    }
    EXPECT_TRUE(parse_cell_reference("$b$007", position));
    EXPECT_EQ(position.row, 7U);
    EXPECT_EQ(position.column, 2U);
    EXPECT_EQ(cell_reference(10, 28), "AB10");
    EXPECT_EQ(cell_reference(1, 16384), "XFD1");
}

}  // namespace
}  // namespace dedupe::xlsx
