#ifdef _WIN32

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <sstream>
#include <string>

#include "app/run.hpp"
#include "sheet/excel/excel_engine.hpp"
#include "sheet/excel/fake_excel.hpp"
#include "support/real_file_system.hpp"

namespace dedupe {
namespace {

using testing::FakeCell;
using testing::FakeExcel;

FakeCell cell(VARTYPE kind, double number, std::wstring text = {}) {
    FakeCell result;
    result.kind = kind;
    result.number = number;
    result.text = std::move(text);
    return result;
}

FakeCell text(std::wstring value) {
    return cell(VT_BSTR, 0.0, std::move(value));
}

// Header, two transactions, and an uncategorised copy of the first that the run removes.
void fill_budget(FakeExcel& excel) {
    auto& cells = excel.sheets[L"Transactions"];
    const wchar_t* header[] = {L"Date", L"Amount", L"Account", L"Full Description", L"Category"};
    for (long column = 1; column <= 5; ++column) {
        cells[{1, column}] = text(header[column - 1]);
    }
    const double day = 45296.0;  // 2024-01-05
    for (long row : {2L, 4L}) {
        cells[{row, 1}] = cell(VT_DATE, day);
        cells[{row, 2}] = cell(VT_CY, -12.5);
        cells[{row, 3}] = text(L"Checking");
        cells[{row, 4}] = text(L"CAFÉ 00123");
    }
    cells[{2, 5}] = text(L"Food");
    cells[{3, 1}] = cell(VT_DATE, day + 1.0);
    cells[{3, 2}] = cell(VT_R8, 100.0);
    cells[{3, 3}] = text(L"Savings");
    cells[{3, 4}] = text(L"=INTEREST");
}

TEST(ExcelRun, RemovesTheDuplicateThroughTheAutomationEngine) {
    FakeExcel excel;
    fill_budget(excel);
    std::deque<std::string> input = {"& 'C:\\Budget Files\\Budget.xlsm'", "y", ""};
    std::string backup;
    const RunPlatform platform{
        .read_line = [&]() -> std::optional<std::string> {
            if (input.empty()) {
                return std::nullopt;
            }
            std::string line = input.front();
            input.pop_front();
            return line;
        },
        .read_timestamp = [] { return std::string("20240102-030405"); },
        .start_application =
            [&] { return start_excel_engine([&] { return testing::new_fake_excel(excel); }); },
        .copy_backup = [&](const std::filesystem::path&,
                           const std::filesystem::path& to) { backup = to.string(); },
        .check_interrupt = [] {},
        .files = real_files(),
    };
    std::ostringstream out;
    run(out, platform);

    EXPECT_NE(out.str().find("Done. Removed 1 duplicate rows."), std::string::npos) << out.str();
    EXPECT_EQ(backup, "C:\\Budget Files\\Budget.backup-20240102-030405.xlsx");
    EXPECT_EQ(excel.opened_path, L"C:\\Budget Files\\Budget.xlsm");
    const auto& cells = excel.sheets[L"Transactions"];
    EXPECT_EQ(cells.at({2, 5}).text, L"Food");
    EXPECT_EQ(cells.at({3, 4}).text, L"=INTEREST");
    EXPECT_FALSE(cells.at({3, 4}).formula);
    EXPECT_EQ(cells.at({2, 4}).text, L"CAFÉ 00123");
    EXPECT_DOUBLE_EQ(cells.at({2, 2}).number, -12.5);
    EXPECT_EQ(cells.count({4, 1}), 0u);
    EXPECT_TRUE(excel.saved);
    EXPECT_TRUE(excel.closed);
    EXPECT_FALSE(excel.close_save_changes);
    EXPECT_TRUE(excel.quit);
    EXPECT_EQ(excel.live_objects, 0);
}

}  // namespace
}  // namespace dedupe

#endif
