#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "sheet/xlsx/builtin_engine.hpp"
#include "sheet/xlsx/package/part_text.hpp"
#include "sheet/xlsx/workbook_state.hpp"
#include "support/package_consistency.hpp"
#include "support/real_file_system.hpp"
#include "support/sheet_rewrite.hpp"
#include "xlsx_test_package.hpp"

namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;
using test::date_time_cell;
using test::FIXTURES;
using test::number;
using test::rows_of;
using test::text;

struct Refusal {
    const char* file;
    const char* message;
};

// Every refused input gets a one-line message naming what is wrong.
const Refusal REFUSALS[] = {
    {"binary-xlsb-dates.xlsb", "binary .xlsb workbook"},
    {"csv-text-named-xlsx.xlsx", "it is not a zip package"},
    {"duplicate-zip-entry-names.xlsx", "two parts named"},
    {"empty-zip-eocd-only.xlsx", "empty zip archive"},
    {"encrypted-agile-excel.xlsx", "password-protected"},
    {"encrypted-libreoffice.xlsx", "password-protected"},
    {"fuzz-central-directory-not-found.xlsx", "zip structure is inconsistent"},
    {"fuzz-truncated-no-central-directory.xlsx", "not a readable zip package"},
    {"legacy-biff8-dates.xls", "legacy .xls workbook"},
    {"libreoffice-corrupt-package-rels.xlsx", "_rels/.rels is not well-formed XML"},
    {"pptx-named-xlsx.xlsx", "presentation"},
    {"xml-entity-expansion-bomb.xlsx", "document type declaration"},
};

std::string open_failure(const fs::path& path) {
    try {
        start_builtin_engine(real_files())->open(path);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST(XlsxRefusals, EveryBadInputGetsAClearMessageAndStaysUnchanged) {
    for (const Refusal& refusal : REFUSALS) {
        const fs::path path = FIXTURES / refusal.file;
        const std::string before = read_file_bytes(path);
        const auto modified = fs::last_write_time(path);
        const std::string message = open_failure(path);
        EXPECT_NE(message.find(refusal.message), std::string::npos)
            << refusal.file << ": " << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_EQ(read_file_bytes(path), before) << refusal.file;
        EXPECT_EQ(fs::last_write_time(path), modified) << refusal.file;
    }
}

TEST(XlsxRefusals, MissingEmptyAndFolderPaths) {
    test::TemporaryFolder folder;
    std::ofstream(folder.path() / "empty.xlsx").close();
    EXPECT_NE(open_failure(folder.path() / "missing.xlsx").find("does not exist"),
              std::string::npos);
    EXPECT_NE(open_failure(folder.path() / "empty.xlsx").find("empty"), std::string::npos);
    EXPECT_NE(open_failure(folder.path()).find("is a folder"), std::string::npos);
}

TEST(XlsxRefusals, ADamagedPartFailsWhenItIsRead) {
    auto workbook = start_builtin_engine(real_files())->open(FIXTURES / "fuzz-bad-crc-part.xlsx");
    EXPECT_NO_THROW(workbook->sheet("Exp1").read_used_range());
    try {
        workbook->sheet("Exp8").read_used_range();
        FAIL() << "the damaged sheet was read";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("damaged"), std::string::npos) << error.what();
    }
}

struct Expected {
    const char* file;
    const char* sheet;
    std::size_t row;  // sheet row and column of the cell
    std::size_t column;
    CellValue value;
};

std::vector<Expected> expected_cells() {
    return {
        {"excel-mac-phonetic-runs.xlsx", "Sheet1", 1, 1, text("漢字")},
        {"excel-mac-phonetic-runs.xlsx", "Sheet1", 2, 1, text("漢字withColor")},
        {"excel-sst-x000d-escape.xlsx", "Sheet1", 1, 1, text("ABC\r\nDEF")},
        {"excel-mac-leap-1900-dates.xlsx", "Sheet1", 1, 3, date_time_cell(2015, 9, 1, 22, 23)},
        {"excel-mac-leap-1900-dates.xlsx", "Sheet1", 2, 1, date_time_cell(1900, 2, 28, 23, 59, 59)},
        {"excel-mac-leap-1900-dates.xlsx", "Sheet1", 2, 2, date_time_cell(1900, 3, 1)},
        {"excel2007-date1904-numfmt14.xlsx", "Sheet1", 1, 1, date_time_cell(1904, 1, 1)},
        {"excel-mac-datetime-millis-date1904.xlsx", "Tests", 2, 3,
         date_time_cell(1952, 10, 11, 14, 35, 27)},
        {"libreoffice-date1904-custom-formats.xlsx", "Sheet1", 1, 1, date_time_cell(2021, 1, 1)},
        {"excel2007-time-date-datetime-numfmt-14-20-22.xlsx", "Sheet1", 1, 1,
         date_time_cell(1899, 12, 30, 12)},
        {"excel2007-time-date-datetime-numfmt-14-20-22.xlsx", "Sheet1", 3, 1,
         date_time_cell(2016, 9, 12, 12)},
        {"excel2010-datetime-235959-rounding.xlsx", "双11商品导入定制打标时间模板", 2, 1,
         date_time_cell(2012, 11, 11, 23, 59, 59)},
        {"excel2010-datetime-235959-rounding.xlsx", "双11商品导入定制打标时间模板", 11, 1,
         date_time_cell(2012, 11, 11, 23, 59, 58, 995000)},
        {"google-sheets-datatypes-formats.xlsx", "Sheet1", 2, 2, date_time_cell(2020, 7, 23, 9)},
        {"excel-strict-iso-dates-fraction.xlsx", "Sheet1", 1, 3, date_time_cell(2009, 5, 11)},
        {"excel-strict-iso-dates-fraction.xlsx", "Sheet1", 1, 6,
         date_time_cell(2009, 5, 7, 11, 1, 2)},
        {"excel-error-cells-external-link-empty-hidden-row.xlsx", "Feuil1", 1, 1, text("#DIV/0!")},
        {"excel-error-cells-external-link-empty-hidden-row.xlsx", "Feuil1", 7, 1, text("#N/A")},
        {"excel2007-formula-cached-results.xlsx", "Sheet1", 1, 1, number(2)},
        {"excel2007-formula-cached-results.xlsx", "Sheet1", 2, 1, text("Foo")},
        {"excel2007-formula-cached-results.xlsx", "Sheet1", 3, 1, CellValue::boolean(true)},
        {"excel2007-formula-cached-results.xlsx", "Sheet1", 4, 1, CellValue::boolean(false)},
        {"excel2007-double-precision-neg-large-tiny.xlsx", "Precision", 3, 2,
         number(3.14159265358979)},
        {"no-row-or-cell-references.xlsx", "Features", 2, 1, CellValue::boolean(true)},
        {"no-row-or-cell-references.xlsx", "Features", 1, 2, text("Ion")},
        {"lowercase-cell-references.xlsx", "Sheet1", 3, 5, text("E3")},
        {"openxml-sdk-x-prefix-sheet-xml-str-constants.xlsx", "ERIS Rates & Codes", 2, 2,
         text("7840")},
        {"workbook-part-utf16be.xlsx", "Sheet1", 1, 1, number(1)},
        {"backslash-part-names.xlsx", "Sheet", 1, 1, text("Key ID")},
        {"part-names-case-differ-from-rels.xlsx", "Sheet1", 1, 1, text("col1")},
        {"root-level-parts-absolute-target.xlsx", "Data", 1, 1, text("TEST CELL")},
        {"excel-mac-table-at-d8-insertrow.xlsx", "Sheet1", 8, 4, text("Id")},
        {"excel-mac-used-range-a3-header-row9.xlsx", "Sheet1", 3, 3, text("Note 1")},
        {"numbers-data-in-middle-styled-blanks.xlsx", "Sheet1", 4, 2, text("label")},
        {"system-io-packaging-lowercase-transactions-sheet.xlsx", "Transactions", 1, 1,
         text("TransactionDate")},
    };
}

TEST(XlsxFixtures, CellsReadAsTheApplicationReportsThem) {
    auto engine = start_builtin_engine(real_files());
    for (const Expected& expected : expected_cells()) {
        auto workbook = engine->open(FIXTURES / expected.file);
        const UsedRange range = workbook->sheet(expected.sheet).read_used_range();
        const auto rows = rows_of(range);
        const std::size_t row = expected.row - range.first_row;
        const std::size_t column = expected.column - range.first_column;
        ASSERT_LT(row, rows.size()) << expected.file;
        ASSERT_LT(column, rows[row].size()) << expected.file;
        EXPECT_EQ(test::describe(rows[row][column]), test::describe(expected.value))
            << expected.file << " R" << expected.row << "C" << expected.column;
    }
}

struct Shape {
    const char* file;
    const char* sheet;
    std::size_t first_row;
    std::size_t first_column;
    std::size_t grid_rows;
    std::size_t last_used_row;
};

// The used range holds every cell with a value, formula or style; trailing rows and columns
// of formatting alone are left out of the grid but not of the last used row.
const Shape SHAPES[] = {
    {"excel-mac-table-at-d8-insertrow.xlsx", "Sheet1", 8, 4, 33, 40},
    {"excel-mac-used-range-a3-header-row9.xlsx", "Sheet1", 3, 1, 8, 10},
    {"excel-error-cells-external-link-empty-hidden-row.xlsx", "Feuil1", 1, 1, 7, 7},
    {"excel-error-cells-external-link-empty-hidden-row.xlsx", "Feuil2", 1, 1, 0, 0},
    {"excel-online-890-rows-shared-formulas.xlsx", "Sheet1", 1, 1, 20, 890},
    {"gnumeric-full-grid-dimension.xlsx", "Sheet1", 1, 1, 2, 2},
    {"numbers-data-in-middle-styled-blanks.xlsx", "Sheet1", 1, 1, 6, 10},
    {"understated-dimension-a1-b1.xlsx", "Sheet1", 3, 1, 7, 9},
    {"library-dim-a1-empty-sst-value.xlsx", "sheet1", 1, 1, 5, 5},
    {"openpyxl-inline-strings-hyperlinks-abs-targets.xlsx", "Sheet2", 5, 2, 1, 5},
    {"excel2007-data-validation.xlsx", "Sheet1", 1, 1, 0, 0},
    {"google-sheets-data-validation.xlsx", "Sheet1", 1, 1, 0, 2},
};

TEST(XlsxFixtures, UsedRangeIsTheBoxOfHeldCells) {
    auto engine = start_builtin_engine(real_files());
    for (const Shape& shape : SHAPES) {
        auto workbook = engine->open(FIXTURES / shape.file);
        Worksheet& sheet = workbook->sheet(shape.sheet);
        const UsedRange range = sheet.read_used_range();
        EXPECT_EQ(range.height(), shape.grid_rows) << shape.file;
        EXPECT_EQ(sheet.last_used_row(), shape.last_used_row) << shape.file;
        if (!range.is_empty()) {
            EXPECT_EQ(range.first_row, shape.first_row) << shape.file;
            EXPECT_EQ(range.first_column, shape.first_column) << shape.file;
        }
    }
}

TEST(XlsxFixtures, LooksUpWorksheetsOnly) {
    auto workbook = start_builtin_engine(real_files())
                        ->open(FIXTURES / "excel-hidden-veryhidden-sheets-chartsheet.xlsx");
    EXPECT_NO_THROW(workbook->sheet("Hidden"));
    EXPECT_NO_THROW(workbook->sheet("VERYHIDDEN"));
    EXPECT_THROW(workbook->sheet("Chart"), std::runtime_error);
    EXPECT_THROW(workbook->sheet("Transactions"), std::runtime_error);
}

bool is_refused(const std::string& name) {
    for (const Refusal& refusal : REFUSALS) {
        if (name == refusal.file) {
            return true;
        }
    }
    return false;
}

struct ShippedFault {
    const char* file;
    const char* part;
    const char* fault;
};

// Faults the files already had in their source projects, which a rewrite may keep.
const ShippedFault SHIPPED_FAULTS[] = {
    // The excelize project's edits left E1 and E11:I11 outside the dimension.
    {"excelize-abs-target-table-comments-offset.xlsx", "xl/worksheets/sheet2.xml",
     "lies outside the dimension A1:D11"},
    // Damaged on purpose: the sheet's CRC-32 does not match.
    {"fuzz-bad-crc-part.xlsx", "xl/worksheets/sheet8.xml",
     "cannot be read from the zip (CRC error)"},
    // Its writer declared a theme it never added, and a dimension of A1 over A1:G5.
    {"library-dim-a1-empty-sst-value.xlsx", "[Content_Types].xml",
     "Override names the missing part /xl/theme/theme1.xml"},
    {"library-dim-a1-empty-sst-value.xlsx", "xl/worksheets/sheet1.xml", "outside the dimension"},
    // Zipped by hand with a stray macOS folder file.
    {"root-level-parts-absolute-target.xlsx", "xl/.DS_Store", "has no content type"},
    // A dimension of A1:B1 over cells in A3:C9, the reason the file is here; no theme either.
    {"understated-dimension-a1-b1.xlsx", "xl/worksheets/sheet1.xml", "outside the dimension"},
    {"understated-dimension-a1-b1.xlsx", "[Content_Types].xml",
     "Override names the missing part /xl/theme/theme1.xml"},
};

bool is_shipped_fault(const std::string& file, const ShippedFault& shipped,
                      const std::string& line) {
    return file == shipped.file && line.starts_with(std::string(shipped.part) + ": ") &&
           line.find(shipped.fault) != std::string::npos;
}

bool is_any_shipped_fault(const std::string& file, const std::string& line) {
    return std::any_of(
        std::begin(SHIPPED_FAULTS), std::end(SHIPPED_FAULTS),
        [&](const ShippedFault& shipped) { return is_shipped_fault(file, shipped, line); });
}

// What a rewrite is checked against: the fixtures the engine reads are consistent as shipped,
// but for the faults listed above.
TEST(XlsxFixtures, EveryReadableFixtureIsConsistentAsShipped) {
    for (const auto& entry : fs::directory_iterator(FIXTURES)) {
        const std::string name = entry.path().filename().string();
        if (name == "MANIFEST.md" || is_refused(name)) {
            continue;
        }
        const auto faults = dedupe::test::package_faults(entry.path());
        for (const std::string& line : faults) {
            EXPECT_TRUE(is_any_shipped_fault(name, line)) << name << ": " << line;
        }
        for (const ShippedFault& shipped : SHIPPED_FAULTS) {
            const auto shows = [&](const std::string& line) {
                return is_shipped_fault(name, shipped, line);
            };
            EXPECT_TRUE(name != shipped.file || std::any_of(faults.begin(), faults.end(), shows))
                << name << " no longer has its fault " << shipped.fault;
        }
    }
}

std::vector<std::pair<std::string, std::string>> worksheets(const WorkbookState& state) {
    std::vector<std::pair<std::string, std::string>> sheets;
    for (const SheetEntry& sheet : state.info.sheets) {
        if (sheet.kind == SheetKind::worksheet && find_part(state.package, sheet.part)) {
            sheets.emplace_back(sheet.name, entry_name(state.package, sheet.part));
        }
    }
    return sheets;
}

// Beside the sheets, a rewrite edits the workbook part (the recalculation request) and the
// pivot caches, which are all fed from some worksheet here.
std::set<std::string> parts_a_rewrite_edits(const WorkbookState& state) {
    std::set<std::string> parts = {"[Content_Types].xml", "xl/_rels/workbook.xml.rels",
                                   "xl/calcChain.xml", "xl/styles.xml",
                                   entry_name(state.package, state.info.workbook_part)};
    for (const std::string& cache : state.info.pivot_cache_parts) {
        parts.insert(entry_name(state.package, cache));
    }
    return parts;
}

// The saved copy's fault lines that the fixture did not have as shipped.
std::string faults_the_save_added(const fs::path& fixture, const fs::path& saved) {
    return dedupe::test::fault_lines(dedupe::test::faults_added(read_file_bytes(fixture), saved));
}

// Writes the sheet's data rows back unchanged through the run's write-back, as the run does
// when nothing is deleted.
void write_back_unchanged(Workbook& workbook, const std::string& name) {
    Worksheet& sheet = workbook.sheet(name);
    const UsedRange range = sheet.read_used_range();
    dedupe::test::write_rows_back(sheet, range, dedupe::test::data_rows_of(range));
}

struct HeaderRefusal {
    const char* file;
    const char* sheet;
    const char* table;
};

// Sheets whose tables have their header row among what the tool takes for data rows (below
// titles, or further down the sheet): a rewrite would rename the tables' columns.
const HeaderRefusal HEADER_REFUSALS[] = {
    {"excel2013-pivot-on-table-structured-refs-cross-sheet.xlsx", "Table", "'SmallCity' (row 2)"},
    {"excelize-abs-target-table-comments-offset.xlsx", "Sheet1", "'Table1' (row 21)"},
};

bool header_refused(const std::string& file, const std::string& sheet) {
    return std::any_of(std::begin(HEADER_REFUSALS), std::end(HEADER_REFUSALS),
                       [&](const HeaderRefusal& r) { return file == r.file && sheet == r.sheet; });
}

TEST(XlsxRoundTrip, ATableHeaderAmongTheDataRowsIsNeverRewritten) {
    auto engine = start_builtin_engine(real_files());
    for (const HeaderRefusal& refusal : HEADER_REFUSALS) {
        test::TemporaryFolder folder;
        const fs::path path = folder.path() / refusal.file;
        fs::copy_file(FIXTURES / refusal.file, path);
        try {
            auto workbook = engine->open(path);
            write_back_unchanged(*workbook, refusal.sheet);
            workbook->save();
            ADD_FAILURE() << refusal.file << ": the table header was rewritten";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what())
                          .find(std::string(refusal.table) + " lies among the rows to rewrite"),
                      std::string::npos)
                << error.what();
        }
        EXPECT_EQ(read_file_bytes(path), read_file_bytes(FIXTURES / refusal.file));
    }
}

TEST(XlsxRoundTrip, EveryReadableFixtureRoundTripsWithOtherEntriesByteIdentical) {
    auto engine = start_builtin_engine(real_files());
    for (const auto& entry : fs::directory_iterator(FIXTURES)) {
        const std::string name = entry.path().filename().string();
        if (name == "MANIFEST.md" || is_refused(name) || name == "fuzz-bad-crc-part.xlsx") {
            continue;
        }
        test::TemporaryFolder folder;
        const fs::path path = folder.path() / name;
        fs::copy_file(entry.path(), path);
        const WorkbookState state = load_workbook(real_files(), path);
        const auto sheets = worksheets(state);
        std::map<std::string, std::vector<GridRow>> before;
        {
            auto workbook = engine->open(path);
            for (const auto& [sheet, part] : sheets) {
                before[sheet] = rows_of(workbook->sheet(sheet).read_used_range());
                if (!header_refused(name, sheet)) {
                    write_back_unchanged(*workbook, sheet);
                }
            }
            workbook->save();
            workbook->close();
        }
        EXPECT_EQ(faults_the_save_added(entry.path(), path), "") << name;
        auto reopened = engine->open(path);
        std::set<std::string> rewritten = parts_a_rewrite_edits(state);
        for (const auto& [sheet, part] : sheets) {
            EXPECT_EQ(test::describe(test::without_empty_margins(
                          rows_of(reopened->sheet(sheet).read_used_range()))),
                      test::describe(test::without_empty_margins(before[sheet])))
                << name << " / " << sheet;
            rewritten.insert(part);
        }
        const auto [original, original_order] = test::zip_entries(entry.path());
        const auto [saved, saved_order] = test::zip_entries(path);
        std::vector<std::string> expected_order;
        for (const auto& entry_name : original_order) {
            if (saved.count(entry_name) != 0) {
                expected_order.push_back(entry_name);
            }
        }
        EXPECT_EQ(saved_order, expected_order) << name;
        for (const auto& [entry_name, stored] : saved) {
            ASSERT_EQ(original.count(entry_name), 1U) << name << ": new entry " << entry_name;
            if (rewritten.count(entry_name) == 0) {
                EXPECT_EQ(stored.raw, original.at(entry_name).raw) << name << ": " << entry_name;
                EXPECT_EQ(stored.crc, original.at(entry_name).crc) << name << ": " << entry_name;
            }
        }
        for (const auto& [entry_name, stored] : original) {
            if (saved.count(entry_name) == 0) {
                EXPECT_EQ(entry_name, "xl/calcChain.xml") << name << ": lost entry";
            }
        }
    }
}

}  // namespace
}  // namespace dedupe::xlsx
