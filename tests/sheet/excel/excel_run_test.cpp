#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/run.hpp"
#include "platform/console_closing.hpp"
#include "platform/interrupt.hpp"
#include "sheet/excel/excel_engine.hpp"
#include "sheet/excel/fake_excel.hpp"
#include "support/real_file_system.hpp"
#include "support/window_owner.hpp"

namespace dedupe {
namespace {

using test::WindowOwner;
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

// A run of the tool on the fake, with the given answers typed; the backup's path is kept.
struct FakeRun {
    FakeExcel excel;
    std::atomic<bool> interrupted{false};
    std::deque<std::string> input;
    // When the typed answers run out, wait for the interrupt (as a console read waits when
    // the window is closed) instead of ending the input.
    bool wait_for_interrupt = false;
    std::atomic<bool> waiting{false};
    std::string backup;
    std::ostringstream out;

    RunPlatform platform() {
        return {
            .read_line = [this]() -> std::optional<std::string> {
                if (input.empty()) {
                    waiting = true;
                    for (int tries = 0; wait_for_interrupt && !interrupted && tries < 400;
                         ++tries) {
                        Sleep(50);
                    }
                    return std::nullopt;
                }
                std::string line = input.front();
                input.pop_front();
                return line;
            },
            .read_timestamp = [] { return std::string("20240102-030405"); },
            .start_application =
                [this] {
                    return start_excel_engine(
                        [this] { return testing::new_fake_excel(excel); },
                        [this] { return interrupted.load(); }, real_files(),
                        [this](std::string_view line) { out << line << "\n"; });
                },
            .copy_backup = [this](const std::filesystem::path&,
                                  const std::filesystem::path& to) { backup = to.string(); },
            .check_interrupt =
                [this] {
                    if (interrupted) {
                        throw Interrupted();
                    }
                },
            .files = real_files(),
        };
    }
};

TEST(ExcelRun, RemovesTheDuplicateThroughTheAutomationEngine) {
    FakeRun fake;
    FakeExcel& excel = fake.excel;
    fill_budget(excel);
    fake.input = {"& 'C:\\Budget Files\\Budget.xlsm'", "y", ""};
    const std::string& backup = fake.backup;
    std::ostringstream& out = fake.out;
    run(out, fake.platform());

    EXPECT_NE(out.str().find("Done. Removed 1 duplicate rows."), std::string::npos) << out.str();
    EXPECT_EQ(backup, "C:\\Budget Files\\Budget.backup-20240102-030405.xlsm");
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

TEST(ExcelRun, AClearOrWriteThatExcelRefusesEndsTheRunUnsavedWithExcelsText) {
    struct Case {
        const char* situation;
        std::wstring FakeExcel::*failure;
        const wchar_t* text;
        std::string reported;
    };
    const Case cases[] = {
        {"merged cells", &FakeExcel::clear_failure, L"We can't do that to a merged cell.",
         "ClearContents failed: We can't do that to a merged cell. (0x800A03EC)"},
        {"part of an array formula", &FakeExcel::clear_failure,
         L"You can't change part of an array.",
         "ClearContents failed: You can't change part of an array. (0x800A03EC)"},
        {"protected sheet", &FakeExcel::write_failure,
         L"The cell or chart you're trying to change is on a protected sheet.",
         "Value failed: The cell or chart you're trying to change is on a protected sheet. "
         "(0x800A03EC)"},
        {"spill range", &FakeExcel::write_failure, L"You can't change part of a spill range.",
         "Value failed: You can't change part of a spill range. (0x800A03EC)"},
    };
    for (const Case& c : cases) {
        FakeRun fake;
        fill_budget(fake.excel);
        fake.excel.*c.failure = c.text;
        fake.input = {"C:\\Budget.xlsx", "y", "", ""};
        run(fake.out, fake.platform());

        const std::string printed = fake.out.str();
        EXPECT_NE(printed.find("Backup of the original saved to:"), std::string::npos)
            << c.situation;
        EXPECT_NE(printed.find("An error occurred: " + c.reported + "\n"), std::string::npos)
            << c.situation << "\n"
            << printed;
        EXPECT_EQ(printed.find("Done."), std::string::npos) << c.situation;
        EXPECT_EQ(fake.backup, "C:\\Budget.backup-20240102-030405.xlsx") << c.situation;
        EXPECT_FALSE(fake.excel.saved) << c.situation;
        EXPECT_TRUE(fake.excel.closed) << c.situation;
        EXPECT_FALSE(fake.excel.close_save_changes) << c.situation;
        EXPECT_TRUE(fake.excel.quit) << c.situation;
        EXPECT_EQ(fake.excel.live_objects, 0) << c.situation;
    }
}

TEST(ExcelRun, CtrlCCancelsACallThatExcelKeepsWaitingAndTheCleanupRuns) {
    // A hidden dialog keeps the call from returning; Ctrl+C cancels it.
    for (const std::string call : {"Workbooks.Open", "Range.ClearContents", "Workbook.Save"}) {
        FakeRun fake;
        fill_budget(fake.excel);
        fake.excel.cancelled_call = call;
        fake.excel.ctrl_c = [&fake] { fake.interrupted = true; };
        fake.input = {"C:\\Budget.xlsx", "y", "", ""};
        EXPECT_THROW(run(fake.out, fake.platform()), Interrupted) << call;

        const std::string printed = fake.out.str();
        EXPECT_EQ(printed.find("An error occurred"), std::string::npos) << call << printed;
        EXPECT_FALSE(fake.excel.saved) << call;
        EXPECT_TRUE(fake.excel.quit) << call;
        EXPECT_EQ(fake.excel.live_objects, 0) << call;
        if (call != "Workbooks.Open") {
            EXPECT_FALSE(fake.backup.empty()) << call;
            EXPECT_TRUE(fake.excel.closed) << call;
            EXPECT_FALSE(fake.excel.close_save_changes) << call;
        }
    }
}

TEST(ExcelRun, ClosingTheConsoleAtAQuestionClosesTheWorkbookUnsavedAndQuits) {
    WindowOwner instance;
    ASSERT_NE(instance.window(), 0);
    FakeRun fake;
    fill_budget(fake.excel);
    fake.excel.window = instance.window();
    fake.input = {"C:\\Budget.xlsx"};
    fake.wait_for_interrupt = true;
    std::chrono::steady_clock::duration closing_took{};
    std::thread console([&] {
        while (!fake.waiting) {
            Sleep(10);
        }
        const auto start = std::chrono::steady_clock::now();
        close_console([&] { fake.interrupted = true; }, std::chrono::seconds(10));
        closing_took = std::chrono::steady_clock::now() - start;
    });
    EXPECT_THROW(run(fake.out, fake.platform()), Interrupted);
    console.join();

    EXPECT_TRUE(fake.excel.closed);
    EXPECT_FALSE(fake.excel.close_save_changes);
    EXPECT_FALSE(fake.excel.saved);
    EXPECT_TRUE(fake.excel.quit);
    EXPECT_EQ(fake.excel.live_objects, 0);
    EXPECT_TRUE(fake.backup.empty());
    // The instance took its Quit, so it is left to end by itself, and the handler did not
    // wait out its time.
    EXPECT_TRUE(instance.running());
    EXPECT_LT(closing_took, std::chrono::seconds(5));
}

TEST(ExcelRun, ClosingTheConsoleWhileExcelIsStuckEndsTheInstanceThatTheRunStartedAndNoOther) {
    WindowOwner instance;
    WindowOwner other;  // the user's own Excel, say
    ASSERT_NE(instance.window(), 0);
    FakeRun fake;
    fill_budget(fake.excel);
    fake.excel.window = instance.window();
    fake.excel.stuck_call = "Range.ClearContents";
    fake.excel.stuck_until = instance.process();
    std::thread console;
    fake.excel.on_stuck = [&] {
        console = std::thread([&] {
            close_console([&] { fake.interrupted = true; }, std::chrono::milliseconds(300));
        });
    };
    fake.input = {"C:\\Budget.xlsx", "y"};
    EXPECT_THROW(run(fake.out, fake.platform()), Interrupted);
    console.join();

    EXPECT_FALSE(instance.running());
    EXPECT_TRUE(other.running());
    EXPECT_FALSE(fake.excel.saved);
    EXPECT_FALSE(fake.backup.empty());
    EXPECT_EQ(fake.out.str().find("An error occurred"), std::string::npos) << fake.out.str();
    EXPECT_EQ(fake.excel.live_objects, 0);
}

TEST(ExcelRun, AWindowOfTheProgramsOwnProcessIsNeverTakenForTheInstance) {
    const HWND own = CreateWindowExW(0, L"STATIC", L"own", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    FakeRun fake;
    fill_budget(fake.excel);
    fake.excel.window = static_cast<long>(reinterpret_cast<ULONG_PTR>(own));
    fake.excel.quit_fails = true;  // an instance that does not quit is ended, if it is one
    fake.input = {"C:\\Budget.xlsx", "n", ""};
    run(fake.out, fake.platform());
    EXPECT_NE(fake.out.str().find("An error occurred: Quit failed"), std::string::npos)
        << fake.out.str();
    close_console([] {}, std::chrono::milliseconds(0));
    // Still here: nothing ended this process.
    EXPECT_EQ(fake.excel.live_objects, 0);
    DestroyWindow(own);
}

}  // namespace
}  // namespace dedupe
