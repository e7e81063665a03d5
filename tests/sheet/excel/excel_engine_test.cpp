#include "sheet/excel/excel_engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/interrupt.hpp"
#include "sheet/excel/fake_excel.hpp"
#include "sheet/read_transactions.hpp"
#include "sheet/transaction_table.hpp"
#include "sheet/write_back.hpp"
#include "support/cell_values.hpp"
#include "support/real_file_system.hpp"
#include "support/temporary_folder.hpp"
#include "support/used_range_cells.hpp"

namespace dedupe {
namespace {

using testing::FakeCell;
using testing::FakeCells;
using testing::FakeExcel;

FakeCell number(double value) {
    FakeCell cell;
    cell.kind = VT_R8;
    cell.number = value;
    return cell;
}

FakeCell text(std::wstring value) {
    FakeCell cell;
    cell.kind = VT_BSTR;
    cell.text = std::move(value);
    return cell;
}

FakeCell of_kind(VARTYPE kind, double value) {
    FakeCell cell = number(value);
    cell.kind = kind;
    return cell;
}

// The Transactions sheet's first row, from column A.
void put_header(FakeExcel& excel, std::initializer_list<std::wstring> names) {
    long column = 1;
    for (const std::wstring& name : names) {
        excel.sheets[L"Transactions"][{1, column++}] = text(name);
    }
}

std::unique_ptr<SpreadsheetApplication> start(
    FakeExcel& excel, const std::function<bool()>& interrupted = [] { return false; },
    std::function<void(std::string_view)> say = {}) {
    return start_excel_engine([&excel] { return testing::new_fake_excel(excel); }, interrupted,
                              real_files(), std::move(say));
}

// The engine started on excel, with the workbook open and its Transactions sheet looked up.
struct OpenedSheet {
    std::unique_ptr<SpreadsheetApplication> application;
    std::unique_ptr<Workbook> workbook;
    Worksheet* sheet = nullptr;
};

OpenedSheet open_transactions(FakeExcel& excel) {
    OpenedSheet opened;
    opened.application = start(excel);
    opened.workbook = opened.application->open("C:\\Budget.xlsx");
    opened.sheet = &opened.workbook->sheet("Transactions");
    return opened;
}

long count_calls(const FakeExcel& excel, const std::string& call) {
    return static_cast<long>(std::count(excel.calls.begin(), excel.calls.end(), call));
}

TEST(ExcelEngine, StartsInvisibleWithEveryPromptOffAndReleasesEverything) {
    FakeExcel excel;
    excel.sheets[L"Transactions"][{1, 1}] = text(L"Date");
    {
        auto application = start(excel);
        EXPECT_FALSE(excel.visible);
        EXPECT_FALSE(excel.display_alerts);
        EXPECT_EQ(excel.automation_security, 3);  // macros force-disabled
        auto workbook = application->open("Budget.xlsx");
        EXPECT_EQ(excel.update_links, 0);
        EXPECT_FALSE(excel.opened_read_only);
        EXPECT_TRUE(excel.ignore_read_only_recommended);
        // Excel resolves a relative name against its own folder, so it is given a full path.
        EXPECT_TRUE(std::filesystem::path(excel.opened_path).is_absolute());
        EXPECT_TRUE(excel.opened_path.ends_with(L"\\Budget.xlsx"));
        workbook->sheet("Transactions").read_used_range();
        workbook->close();
        EXPECT_TRUE(excel.closed);
        EXPECT_FALSE(excel.close_save_changes);
        application->quit();
        EXPECT_TRUE(excel.quit);
        EXPECT_FALSE(excel.saved);
    }
    EXPECT_EQ(excel.live_objects, 0);
}

TEST(ExcelEngine, WithoutCloseOrQuitTheDestructorsCloseAndQuit) {
    // The way out after Ctrl+C or any failure: nothing may keep a hidden Excel running.
    FakeExcel excel;
    excel.sheets[L"Transactions"];
    { const OpenedSheet opened = open_transactions(excel); }
    EXPECT_TRUE(excel.closed);
    EXPECT_FALSE(excel.close_save_changes);
    EXPECT_TRUE(excel.quit);
    EXPECT_EQ(excel.live_objects, 0);
}

TEST(ExcelEngine, FailuresCarryExcelsDescriptionAndTheCode) {
    FakeExcel excel;
    excel.open_failure = L"Sorry, we couldn't find Budget.xlsx. Is it possible it was moved?";
    {
        auto application = start(excel);
        try {
            application->open("C:\\Budget.xlsx");
            FAIL() << "opening should fail";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Open failed: Sorry, we couldn't find Budget.xlsx. Is it possible it was "
                      "moved? (0x800A03EC)");
        }
    }
    EXPECT_TRUE(excel.quit);
    EXPECT_EQ(excel.live_objects, 0);

    FakeExcel saving;
    saving.save_fails = true;
    {
        auto application = start(saving);
        auto workbook = application->open("C:\\Budget.xlsx");
        EXPECT_THROW(
            {
                try {
                    workbook->save();
                } catch (const std::runtime_error& error) {
                    EXPECT_EQ(std::string(error.what()),
                              "Save failed: Document not saved. (0x800A03EC)");
                    throw;
                }
            },
            std::runtime_error);
    }
    EXPECT_EQ(saving.live_objects, 0);
}

TEST(ExcelEngine, APasswordProtectedWorkbookFailsToOpenInsteadOfPrompting) {
    FakeExcel excel;
    excel.password_protected = true;
    {
        auto application = start(excel);
        try {
            application->open("C:\\Budget.xlsx");
            FAIL() << "opening should fail";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_TRUE(
                message.starts_with("The workbook is password-protected; remove the "
                                    "password in Excel and save it first (Open failed: "
                                    "The password you supplied is not correct."))
                << message;
        }
    }
    EXPECT_TRUE(excel.quit);
    EXPECT_EQ(excel.live_objects, 0);
}

TEST(ExcelEngine, AWorkbookThatOpensReadOnlyIsRefusedAndClosed) {
    FakeExcel excel;
    excel.read_only = true;
    {
        auto application = start(excel);
        EXPECT_THROW(application->open("C:\\Budget.xlsx"), std::runtime_error);
        EXPECT_TRUE(excel.closed);
        EXPECT_FALSE(excel.close_save_changes);
    }
    EXPECT_EQ(excel.live_objects, 0);
}

TEST(ExcelEngine, SheetsAreLookedUpByExcelAndAMissingOneFails) {
    FakeExcel excel;
    excel.sheets[L"Transactions"][{1, 1}] = text(L"Date");
    auto application = start(excel);
    auto workbook = application->open("C:\\Budget.xlsx");
    EXPECT_NO_THROW(workbook->sheet("transactions"));
    EXPECT_THROW(workbook->sheet("Categories"), std::runtime_error);
}

TEST(ExcelEngine, ReadsEveryKindOfValueInOneCall) {
    FakeExcel excel;
    auto& cells = excel.sheets[L"Transactions"];
    put_header(excel, {L"Date", L"Amount", L"Description", L"Cleared", L"Fee", L"Check", L"Note"});
    const double serial = 45296.0 + (14 * 3600 + 30 * 60 + 12.5) / 86400.0;
    cells[{2, 1}] = of_kind(VT_DATE, serial);
    cells[{2, 2}] = number(-1234.56);
    cells[{2, 3}] = text(L"Café — ü 😀");
    cells[{2, 4}] = FakeCell{VT_BOOL, 0.0, L"", true};
    cells[{2, 5}] = of_kind(VT_CY, 12.345678);  // currency: Value has four decimals only
    FakeCell error;
    error.kind = VT_ERROR;
    error.error = static_cast<SCODE>(0x800A07FAUL);
    cells[{2, 6}] = error;
    cells[{3, 7}] = text(L"last");

    const OpenedSheet opened = open_transactions(excel);
    const UsedRange used = opened.sheet->read_used_range();
    EXPECT_EQ(used.first_row, 1u);
    EXPECT_EQ(used.first_column, 1u);
    const std::vector<GridRow> rows = test::rows_of(used);
    ASSERT_EQ(rows.size(), 3u);
    const GridRow expected = {
        CellValue::date_time(test::date_time(2024, 1, 5, 14, 30, 12, 500000)),
        CellValue::number(-1234.56),
        CellValue::text("Café — ü 😀"),
        CellValue::boolean(true),
        CellValue::number(12.345678),
        CellValue::text("#N/A"),
        CellValue(),
    };
    EXPECT_EQ(rows[1], expected);
    EXPECT_EQ(rows[2].back(), CellValue::text("last"));
    EXPECT_EQ(count_calls(excel, "Range.Value"), 1);
    // Value2 only because of the currency cell.
    EXPECT_EQ(count_calls(excel, "Range.Value2"), 1);
}

TEST(ExcelEngine, KindsOfValueThatExcelRarelyGivesReadAsNumbersAndAnObjectIsRefused) {
    FakeExcel excel;
    auto& cells = excel.sheets[L"Transactions"];
    cells[{1, 1}] = text(L"Amount");
    cells[{2, 1}] = of_kind(VT_I8, 7.0);
    cells[{3, 1}] = of_kind(VT_DECIMAL, 2.5);
    {
        const OpenedSheet opened = open_transactions(excel);
        const UsedRange used = opened.sheet->read_used_range();
        EXPECT_EQ(test::value_at(used, 2, 1), CellValue::number(7.0));
        EXPECT_EQ(test::value_at(used, 3, 1), CellValue::number(2.5));
    }
    // Read as empty, a rich value would be erased when its row is written back.
    cells[{4, 1}] = of_kind(VT_DISPATCH, 0.0);
    {
        const OpenedSheet opened = open_transactions(excel);
        try {
            opened.sheet->read_used_range();
            ADD_FAILURE() << "an object value was read";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("neither a number nor a text"),
                      std::string::npos)
                << error.what();
        }
    }
    EXPECT_EQ(excel.live_objects, 0);
}

TEST(ExcelEngine, ReportsWhereTheUsedRangeStandsAndReadsOneCellAsOneRow) {
    FakeExcel excel;
    excel.sheets[L"Transactions"][{3, 2}] = text(L"Date");
    const OpenedSheet opened = open_transactions(excel);
    Worksheet& sheet = *opened.sheet;
    const UsedRange used = sheet.read_used_range();
    EXPECT_EQ(used.first_row, 3u);
    EXPECT_EQ(used.first_column, 2u);
    EXPECT_EQ(test::rows_of(used), std::vector<GridRow>{{CellValue::text("Date")}});
    EXPECT_EQ(count_calls(excel, "Range.Value2"), 0);

    excel.sheets[L"Transactions"][{9, 2}] = number(1.0);
    EXPECT_EQ(sheet.last_used_row(), 9u);
}

TEST(ExcelEngine, AUsedRangeFormattedDownToTheLastRowIsReadInBlocksThatExcelCanHandOut) {
    FakeExcel excel;
    excel.formatted_to_row = 1'048'576;
    excel.most_cells_per_read = 2'000'000;
    auto& cells = excel.sheets[L"Transactions"];
    put_header(excel, {L"Date", L"Amount", L"Description"});
    cells[{2, 2}] = number(-5.0);
    cells[{4, 3}] = text(L"after an empty row");
    cells[{600'000, 2}] = of_kind(VT_CY, 1.23456);  // a currency cell in a later block
    const OpenedSheet opened = open_transactions(excel);
    Worksheet& sheet = *opened.sheet;
    const UsedRange used = sheet.read_used_range();

    EXPECT_EQ(test::value_at(used, 2, 2), CellValue::number(-5.0));
    EXPECT_EQ(test::value_at(used, 3, 1), CellValue());
    EXPECT_EQ(test::value_at(used, 4, 3), CellValue::text("after an empty row"));
    EXPECT_EQ(test::value_at(used, 600'000, 2), CellValue::number(1.23456));
    // The empty rows below the last value are not kept.
    EXPECT_EQ(test::rows_of(used).size(), 600'000u);
    const long reads = count_calls(excel, "Range.Value");
    EXPECT_GT(reads, 1);
    EXPECT_LE(reads, 8);
    EXPECT_EQ(count_calls(excel, "Range.Value2"), 1);
    // Clearing reaches the used range's end all the same.
    EXPECT_EQ(sheet.last_used_row(), 1'048'576u);
}

TEST(ExcelEngine, TextsThatLookLikeSomethingElseStayTexts) {
    FakeExcel excel;
    put_header(excel, {L"Description", L"Amount"});
    const OpenedSheet opened = open_transactions(excel);
    Worksheet& sheet = *opened.sheet;
    const std::vector<std::string> tricky = {"00123",   "=SUM(A1:A2)", "1/2", "TRUE", "#N/A",
                                             "'quoted", "-5",          "1e5", " 42 ", ""};
    std::vector<CellValue> block;
    for (const std::string& value : tricky) {
        block.push_back(CellValue::text(value));
        block.push_back(CellValue::number(1.5));
    }
    sheet.write_block(2, 1, block, 2);
    // Written, read back, and the rows whose texts came back otherwise written again.
    EXPECT_EQ(count_calls(excel, "Range.Value="), 2);
    EXPECT_EQ(count_calls(excel, "Range.Value2"), 1);
    const FakeCells& cells = excel.sheets.at(L"Transactions");
    for (std::size_t row = 0; row < tricky.size(); ++row) {
        const FakeCell& cell = cells.at({static_cast<long>(row) + 2, 1});
        EXPECT_EQ(cell.kind, VT_BSTR) << tricky[row];
        EXPECT_FALSE(cell.formula) << tricky[row];
    }
    const UsedRange used = sheet.read_used_range();
    for (std::size_t row = 0; row < tricky.size(); ++row) {
        EXPECT_EQ(test::value_at(used, row + 2, 1), CellValue::text(tricky[row]));
    }
}

TEST(ExcelEngine, OnlyTextsThatExcelWouldReadAsSomethingElseGetTheApostrophe) {
    enum Quoted { NEVER, ALWAYS, WITH_TRANSITION_KEYS };
    struct Case {
        std::string text;
        Quoted quoted;
    };
    const std::vector<Case> cases = {
        {"Groceries", NEVER},
        {"Café — ü 😀", NEVER},
        {"SQ *BLUE BOTTLE COFFEE #0007", NEVER},
        {"POS 1234 STORE", NEVER},
        {"1234 5678", NEVER},
        {"  leading space", NEVER},
        {"Jan", NEVER},
        {"#0007", NEVER},
        {"123E", NEVER},
        {"1,23", NEVER},
        {"1-800-FLOWERS", NEVER},
        {"00123", ALWAYS},
        {" 42 ", ALWAYS},
        {"1e5", ALWAYS},
        {"$1,234.50", ALWAYS},
        {"(12.00)", ALWAYS},
        {"5%", ALWAYS},
        {"1 1/2", ALWAYS},
        {"1/2", ALWAYS},
        {"2024-01-05", ALWAYS},
        {"Jan 5", ALWAYS},
        {"5-Jan", ALWAYS},
        {"12:30", ALWAYS},
        {"5 PM", ALWAYS},
        {"true", ALWAYS},
        {"#N/A", ALWAYS},
        {"#DIV/0!", ALWAYS},
        {"=x", ALWAYS},
        {"+x", ALWAYS},
        {"-x", ALWAYS},
        {"@x", ALWAYS},
        {"'quoted", ALWAYS},
        {"", ALWAYS},
        {"^x", WITH_TRANSITION_KEYS},
        {"\"x", WITH_TRANSITION_KEYS},
        {"\\x", WITH_TRANSITION_KEYS},
    };
    for (const bool transition_keys : {false, true}) {
        FakeExcel excel;
        excel.transition_navigation_keys = transition_keys;
        auto& cells = excel.sheets[L"Transactions"];
        cells[{1, 1}] = text(L"Description");
        const OpenedSheet opened = open_transactions(excel);
        Worksheet& sheet = *opened.sheet;
        std::vector<CellValue> block;
        block.reserve(cases.size());
        for (const Case& c : cases) {
            block.push_back(CellValue::text(c.text));
        }
        sheet.write_block(2, 1, block, 1);
        const UsedRange used = sheet.read_used_range();
        for (std::size_t index = 0; index < cases.size(); ++index) {
            const long row = static_cast<long>(index) + 2;
            const bool quoted = cases[index].quoted == ALWAYS ||
                                (transition_keys && cases[index].quoted == WITH_TRANSITION_KEYS);
            EXPECT_EQ(cells.at({row, 1}).quote_prefix, quoted)
                << cases[index].text << " " << transition_keys;
            EXPECT_EQ(test::value_at(used, std::size_t(row), 1), CellValue::text(cases[index].text))
                << cases[index].text;
        }
    }
}

TEST(ExcelEngine, ABlockTakesAFewCallsWhateverItsSizeAndOnlyRowsWithRetypedTextsAreWrittenAgain) {
    FakeExcel excel;
    put_header(excel, {L"Description", L"Amount"});
    const OpenedSheet opened = open_transactions(excel);
    Worksheet& sheet = *opened.sheet;
    const auto block_of = [](std::size_t rows, std::size_t retyped_row) {
        std::vector<CellValue> block;
        for (std::size_t row = 0; row < rows; ++row) {
            block.push_back(
                CellValue::text(row == retyped_row ? "00123" : "CAFE #" + std::to_string(row)));
            block.push_back(CellValue::number(double(row)));
        }
        return block;
    };
    sheet.write_block(2, 1, block_of(10, 99), 2);
    const long lookups = excel.id_lookups;
    const std::size_t calls = excel.calls.size();
    // Nothing retyped: one write, one read back.
    EXPECT_EQ(std::vector<std::string>(excel.calls.end() - 3, excel.calls.end()),
              (std::vector<std::string>{"Worksheet.Range A2:B11", "Range.Value=", "Range.Value2"}));

    sheet.write_block(2, 1, block_of(5000, 2499), 2);
    EXPECT_EQ(
        std::vector<std::string>(excel.calls.begin() + static_cast<long>(calls), excel.calls.end()),
        (std::vector<std::string>{"Worksheet.Range A2:B5001", "Range.Value=", "Range.Value2",
                                  "Worksheet.Range A2501:B2501", "Range.Value="}));
    // Every member's id was asked for once, in the first block.
    EXPECT_EQ(excel.id_lookups, lookups);
    const FakeCells& cells = excel.sheets.at(L"Transactions");
    EXPECT_TRUE(cells.at({2501, 1}).quote_prefix);
    EXPECT_FALSE(cells.at({2500, 1}).quote_prefix);
    EXPECT_EQ(cells.at({2501, 1}).text, L"00123");
}

TEST(ExcelEngine, TextFormattedCellsGetTheirTextsAsTheyAre) {
    // Column A is formatted as Text, column B only in row 3: a text there goes in as it is,
    // as it would be typed. Whether the real application keeps a leading apostrophe in such a
    // cell as a character, as the fake does, only the application can tell.
    FakeExcel excel;
    auto& cells = excel.sheets[L"Transactions"];
    auto& formats = excel.number_formats[L"Transactions"];
    put_header(excel, {L"Check", L"Memo"});
    for (long row = 2; row <= 4; ++row) {
        formats[{row, 1}] = L"@";
    }
    formats[{3, 2}] = L"@";
    const OpenedSheet opened = open_transactions(excel);
    Worksheet& sheet = *opened.sheet;
    const std::vector<CellValue> block = {
        CellValue::text("00123"), CellValue::text("1/2"),  //
        CellValue::text("=x"),    CellValue::text("'x"),   //
        CellValue::text("Food"),  CellValue::text("=y"),
    };
    sheet.write_block(2, 1, block, 2);
    const std::vector<std::pair<long, long>> written = {{2, 1}, {2, 2}, {3, 1},
                                                        {3, 2}, {4, 1}, {4, 2}};
    const std::vector<bool> quoted = {false, true, false, false, false, true};
    for (std::size_t index = 0; index < written.size(); ++index) {
        const FakeCell& cell = cells.at(written[index]);
        EXPECT_EQ(cell.kind, VT_BSTR) << index;
        EXPECT_FALSE(cell.formula) << index;
        EXPECT_EQ(cell.quote_prefix, quoted[index]) << index;
        EXPECT_EQ(test::value_at(sheet.read_used_range(), std::size_t(written[index].first),
                                 std::size_t(written[index].second)),
                  block[index])
            << index;
    }
    // The first write, then the rows with texts that did not come back as themselves.
    EXPECT_EQ(count_calls(excel, "Range.Value="), 2);
}

TEST(ExcelEngine, WriteBackClearsOnceAndWritesOneBlockOfTheKeptRows) {
    FakeExcel excel;
    auto& cells = excel.sheets[L"Transactions"];
    put_header(excel, {L"Date", L"Amount", L"Category", L"beside the table"});
    for (long row = 2; row <= 11; ++row) {
        cells[{row, 1}] = of_kind(VT_DATE, 45000.0 + double(row));
        cells[{row, 2}] = number(double(row));
        if (row % 2 == 0) {
            cells[{row, 3}] = text(L"Food");
        }
    }
    cells[{11, 4}] = text(L"kept");
    const OpenedSheet opened = open_transactions(excel);
    Worksheet& sheet = *opened.sheet;

    const UsedRange used = sheet.read_used_range();
    // The table is three columns wide; the fourth column stands beside it and is not read.
    std::vector<GridRow> rows = test::rows_of(used);
    for (GridRow& row : rows) {
        row.resize(3);
    }
    UsedRange table_range = test::range_of(rows);
    std::ostringstream out;
    const TransactionTable table =
        read_transactions(std::move(table_range.cells), table_range.width, out);
    const std::vector<std::size_t> deleted = {2, 5};  // sheet rows 4 and 7
    write_back(sheet, table.drop_rows(deleted), used.first_row, used.first_column);
    opened.workbook->save();

    EXPECT_EQ(count_calls(excel, "Range.ClearContents"), 1);
    EXPECT_EQ(count_calls(excel, "Range.Value="), 1);
    EXPECT_NE(std::find(excel.calls.begin(), excel.calls.end(), "Worksheet.Range A2:C11"),
              excel.calls.end());
    EXPECT_NE(std::find(excel.calls.begin(), excel.calls.end(), "Worksheet.Range A2:C9"),
              excel.calls.end());
    const std::vector<long> kept = {2, 3, 5, 6, 8, 9, 10, 11};
    for (std::size_t index = 0; index < kept.size(); ++index) {
        const long row = static_cast<long>(index) + 2;
        EXPECT_DOUBLE_EQ(cells.at({row, 2}).number, double(kept[index]));
        EXPECT_EQ(cells.at({row, 1}).kind, VT_DATE);
        EXPECT_DOUBLE_EQ(cells.at({row, 1}).number, 45000.0 + double(kept[index]));
        EXPECT_EQ(cells.count({row, 3}), kept[index] % 2 == 0 ? 1u : 0u);
    }
    EXPECT_EQ(cells.count({10, 1}) + cells.count({11, 2}), 0u);
    EXPECT_EQ(cells.at({11, 4}).text, L"kept");
    EXPECT_TRUE(excel.saved);
}

TEST(ExcelEngine, CallsRejectedWhileExcelIsBusyAreTriedAgain) {
    FakeExcel excel;
    excel.sheets[L"Transactions"];
    excel.rejections = 3;
    auto application = start(excel);
    EXPECT_EQ(excel.rejections, 0);
    EXPECT_FALSE(excel.display_alerts);
}

TEST(ExcelEngine, ALongWaitForABusyExcelIsToldOnceAndItsBusyAnswerIsTriedAgain) {
    FakeExcel excel;
    excel.sheets[L"Transactions"];
    std::vector<std::string> said;
    const auto say = [&said](std::string_view line) { said.emplace_back(line); };
    excel.busy_answers = 2;
    auto application = start(
        excel, [] { return false; }, say);
    EXPECT_EQ(excel.busy_answers, 0);
    EXPECT_TRUE(said.empty());  // a short wait goes unmentioned
    // About four seconds of refusals, then a second long wait.
    for (int wait = 0; wait < 2; ++wait) {
        excel.rejections = 16;
        application->open("C:\\Budget.xlsx");
    }
    EXPECT_EQ(said, std::vector<std::string>(
                        2, "Excel is busy or is showing a dialog; waiting. Press Ctrl+C to stop."));
}

TEST(ExcelEngine, RichValuesAreRefusedWhenTheSheetIsRead) {
    FakeExcel excel;
    auto& cells = excel.sheets[L"Transactions"];
    cells[{1, 1}] = text(L"Description");
    cells[{2, 1}] = text(L"MSFT");
    cells[{2, 1}].rich = true;
    const OpenedSheet opened = open_transactions(excel);
    try {
        opened.sheet->read_used_range();
        FAIL() << "a linked data type should be refused";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("Convert to Text"), std::string::npos)
            << error.what();
    }
    cells[{2, 1}].rich = false;
    EXPECT_NO_THROW(opened.sheet->read_used_range());
}

TEST(ExcelEngine, AWorkbookWhoseOwnerFileStandsBesideItIsNotOpened) {
    const test::TemporaryFolder folder("excel-owner-file");
    const std::filesystem::path workbook = folder.path() / "Budget.xlsx";
    std::ofstream(workbook) << "x";
    std::ofstream(folder.path() / "~$Budget.xlsx") << "someone";
    FakeExcel excel;
    {
        auto application = start(excel);
        try {
            application->open(workbook);
            FAIL() << "the workbook is open in Excel";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("~$Budget.xlsx"), std::string::npos)
                << error.what();
        }
        EXPECT_TRUE(excel.opened_path.empty());
    }
    EXPECT_TRUE(excel.quit);
    EXPECT_EQ(excel.live_objects, 0);
}

TEST(ExcelEngine, OnceInterruptedARejectedCallIsNotTriedAgainAndEndsAsTheInterrupt) {
    FakeExcel excel;
    excel.rejections = 1'000'000;  // Excel stays busy
    const auto start_time = std::chrono::steady_clock::now();
    EXPECT_THROW(start(excel, [] { return true; }), Interrupted);
    EXPECT_LT(std::chrono::steady_clock::now() - start_time, std::chrono::seconds(10));
    EXPECT_EQ(excel.live_objects, 0);
}

TEST(ExcelEngine, WithoutExcelStartingFailsNamingThat) {
    // On a machine with Excel this would start it: that is for a person to try, not a test.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CLSID excel_class{};
    const bool installed = SUCCEEDED(CLSIDFromProgID(L"Excel.Application", &excel_class));
    CoUninitialize();
    if (installed) {
        GTEST_SKIP() << "Excel is installed here";
    }
    try {
        start_excel_engine(real_files(), {});
        FAIL() << "starting should fail";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("Microsoft Excel is not installed"), std::string::npos) << message;
        EXPECT_TRUE(message.find("0x800401F3") != std::string::npos ||
                    message.find("0x80040154") != std::string::npos)
            << message;
    }
}

}  // namespace
}  // namespace dedupe
