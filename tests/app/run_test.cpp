#include "app/run.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <sstream>

#include "app/fake_spreadsheet.hpp"
#include "platform/interrupt.hpp"
#include "support/cell_values.hpp"
#include "support/real_file_system.hpp"
#include "support/used_range_cells.hpp"

namespace dedupe {
namespace {

using test::text;

using testing::FakeBook;
using namespace std::chrono_literals;

constexpr const char* PATH_PROMPT = "Enter the Tiller workbook path or drag the file here: ";
constexpr const char* BACKUP = "/data/Budget.backup-20240102-030405.xlsm";
constexpr const char* QUESTION = "\nDelete these 1 uncategorised duplicate rows and save? (y/n): ";
constexpr const char* KEYS = "Matching duplicates on: Date, Amount, Account, Full Description\n";
constexpr const char* REPORT =
    "\n=== Duplicate removal summary ===\n"
    "Transactions scanned:      3\n"
    "Duplicate rows to delete:  1\n"
    "\n--- Deleted per month ---\n"
    "  2024-01: 1\n"
    "\n--- Deleted transactions (1) ---\n"
    "2024-01\n"
    "  2024-01-05        -12.50  COFFEE SHOP 123                         Checking\n";
// The fake's event of the backup copy, and the lines that tell where the backup is.
std::string copy_event() {
    return std::string("copy /data/Budget.xlsm -> ") + BACKUP;
}
std::string backed_up() {
    return std::string("Backup of the original saved to:\n  ") + BACKUP;
}
std::string saved() {
    return backed_up() + "\nDone. Removed 1 duplicate rows.\nPress enter to close the window...";
}
// Ctrl+C after the user's yes, before the workbook was replaced.
std::string stopped_before_the_replace() {
    return std::string(
               "\nInterrupted: the save was stopped before it replaced the workbook, so "
               "the workbook was not changed.\nThe backup made before is at:\n  ") +
           BACKUP + "\n";
}
constexpr const char* BACKUP_WARNING =
    "Warning: couldn't create a backup (disk is read-only).\n"
    "Proceed without a backup? (y/n): ";

// A day of January 2024.
CellValue day(unsigned day_of_month) {
    return CellValue::date_time(test::date_time(2024, 1, day_of_month));
}

GridRow header(const std::vector<std::string>& names) {
    GridRow row;
    for (const std::string& name : names) {
        row.push_back(CellValue::text(name));
    }
    return row;
}

// Three transactions; the third is an uncategorised copy of the first.
std::vector<GridRow> budget_grid() {
    return {
        header({"Date", "Amount", "Account", "Full Description", "Category"}),
        GridRow{day(5), CellValue::number(-12.5), text("Checking"), text("COFFEE SHOP 123"),
                text("Food")},
        GridRow{day(6), CellValue::number(100), text("Savings"), text("INTEREST"), CellValue()},
        GridRow{day(5), CellValue::number(-12.5), text("Checking"), text("COFFEE SHOP 123"),
                CellValue()},
    };
}

struct Scenario {
    std::string name = {};
    std::vector<std::string> input = {};  // fewer lines than the run asks for means input ends
    std::vector<GridRow> grid = budget_grid();
    std::function<void(FakeBook&)> setup = [](FakeBook&) {};
    bool backup_fails = false;
    // The console window is the run's own, so every ending pauses.
    bool own_console = false;
    std::string transcript;
    std::vector<std::string> events;
    RunOutcome outcome = RunOutcome::failed;
};

struct Outcome {
    std::string transcript;
    FakeBook book;
    bool interrupted = false;
    RunOutcome outcome = RunOutcome::failed;
};

Outcome run_scenario(
    const Scenario& scenario, const Options& options,
    std::function<void()> check_interrupt = [] {}) {
    Outcome outcome;
    FakeBook& book = outcome.book;
    book.range = test::range_of(scenario.grid);
    book.last_used_row = scenario.grid.size();
    scenario.setup(book);
    std::deque<std::string> input(scenario.input.begin(), scenario.input.end());
    const RunPlatform platform{
        .read_line = [&]() -> std::optional<std::string> {
            book.log("input");
            if (input.empty()) {
                return std::nullopt;
            }
            std::string line = input.front();
            input.pop_front();
            return line;
        },
        .read_timestamp =
            [&] {
                book.log("clock");
                return std::string("20240102-030405");
            },
        .start_application = [&] { return testing::start_fake_application(book); },
        .copy_backup =
            [&](const std::filesystem::path& from, const std::filesystem::path& to) {
                book.log("copy " + from.string() + " -> " + to.string());
                if (scenario.backup_fails) {
                    throw std::runtime_error("disk is read-only");
                }
            },
        .check_interrupt = std::move(check_interrupt),
        .files = real_files(),
        .pause_every_ending = scenario.own_console,
    };
    std::ostringstream out;
    try {
        outcome.outcome = run(out, platform, options);
    } catch (const Interrupted&) {
        outcome.interrupted = true;
    }
    outcome.transcript = out.str();
    return outcome;
}

std::vector<std::string> events_after_opening(const std::vector<std::string>& tail) {
    std::vector<std::string> events = {"input", "start", "open /data/Budget.xlsm",
                                       "sheet Transactions", "read"};
    events.insert(events.end(), tail.begin(), tail.end());
    return events;
}

std::vector<std::string> removed_events() {
    return events_after_opening({"clock", "input", copy_event(), "clear R2C1:R4C5",
                                 "write R2C1 2x5", "save", "close", "quit", "input"});
}
std::vector<std::string> declined_events() {
    return events_after_opening({"clock", "input", "close", "quit"});
}

// Adds one scenario for each of inputs (its name and the lines typed), all ending as ending
// does.
void add_typed_alike(std::vector<Scenario>& scenarios, const Scenario& ending,
                     const std::vector<std::pair<std::string, std::vector<std::string>>>& inputs) {
    for (const auto& [name, input] : inputs) {
        Scenario scenario = ending;
        scenario.name = name;
        scenario.input = input;
        scenarios.push_back(std::move(scenario));
    }
}

std::vector<Scenario> scenarios() {
    const std::string asked = std::string(PATH_PROMPT) + KEYS + REPORT + QUESTION;
    std::vector<GridRow> no_category = budget_grid();
    for (GridRow& row : no_category) {
        row.pop_back();
    }
    std::vector<GridRow> no_duplicates = budget_grid();
    no_duplicates.pop_back();
    std::vector<Scenario> all;
    add_typed_alike(
        all,
        {.transcript = asked + saved(), .events = removed_events(), .outcome = RunOutcome::removed},
        {
            {"y removes and saves", {"/data/Budget.xlsm", "y", ""}},
            {"Y between spaces and no-break spaces counts as y",
             {"  /data/Budget.xlsm ", " \u00a0Y\u00a0\t", ""}},
            {"PowerShell drag form", {"& '/data/Budget.xlsm'", "y", ""}},
        });
    add_typed_alike(all,
                    {.transcript = asked + "No changes saved.\n",
                     .events = declined_events(),
                     .outcome = RunOutcome::not_removed},
                    {
                        {"n", {"/data/Budget.xlsm", "n"}},
                        {"yes", {"/data/Budget.xlsm", "yes"}},
                        {"empty answer", {"/data/Budget.xlsm", ""}},
                    });
    std::vector<Scenario> others = {
        {.name = "input ends at the question",
         .input = {"/data/Budget.xlsm"},
         .transcript = asked + "An error occurred: console input ended\nPress enter to continue..."
                               "Press enter to close the window...",
         .events = events_after_opening({"clock", "input", "input", "close", "quit", "input"}),
         .outcome = RunOutcome::failed},
        {.name = "backup fails, then y",
         .input = {"/data/Budget.xlsm", "y", " y ", ""},
         .backup_fails = true,
         .transcript = asked + BACKUP_WARNING +
                       "Done. Removed 1 duplicate rows.\nPress enter to close the window...",
         .events = events_after_opening({"clock", "input", copy_event(), "input", "clear R2C1:R4C5",
                                         "write R2C1 2x5", "save", "close", "quit", "input"}),
         .outcome = RunOutcome::removed},
        {.name = "backup fails, then n",
         .input = {"/data/Budget.xlsm", "y", "n"},
         .backup_fails = true,
         .transcript = asked + BACKUP_WARNING + "No changes saved.\n",
         .events = events_after_opening({"clock", "input", copy_event(), "input", "close", "quit"}),
         .outcome = RunOutcome::not_removed},
        {.name = "backup fails, then input ends",
         .input = {"/data/Budget.xlsm", "y"},
         .backup_fails = true,
         .transcript = asked + BACKUP_WARNING +
                       "An error occurred: console input ended\nPress enter to continue..."
                       "Press enter to close the window...",
         .events = events_after_opening(
             {"clock", "input", copy_event(), "input", "input", "close", "quit", "input"}),
         .outcome = RunOutcome::failed},
        {.name = "save fails",
         .input = {"/data/Budget.xlsm", "y", "", ""},
         .setup = [](FakeBook& book) { book.save_fails = true; },
         .transcript = asked + backed_up() +
                       "\nAn error occurred: disk full\nPress enter to continue..."
                       "Press enter to close the window...",
         .events =
             events_after_opening({"clock", "input", copy_event(), "clear R2C1:R4C5",
                                   "write R2C1 2x5", "save", "input", "close", "quit", "input"}),
         .outcome = RunOutcome::failed},
        {.name = "the saved file does not read back",
         .input = {"/data/Budget.xlsm", "y", "", ""},
         .setup = [](FakeBook& book) { book.save_not_read_back = true; },
         .transcript = asked + backed_up() +
                       "\nAn error occurred: cell B3 did not read back; the workbook file was not "
                       "changed. The backup of the original is at " +
                       BACKUP + ".\nPress enter to continue...Press enter to close the window...",
         .events =
             events_after_opening({"clock", "input", copy_event(), "clear R2C1:R4C5",
                                   "write R2C1 2x5", "save", "input", "close", "quit", "input"}),
         .outcome = RunOutcome::failed},
        {.name = "nothing to delete",
         .input = {"/data/Budget.xlsm"},
         .grid = no_duplicates,
         .transcript = std::string(PATH_PROMPT) + KEYS +
                       "\n=== Duplicate removal summary ===\n"
                       "Transactions scanned:      2\n"
                       "Duplicate rows to delete:  0\n"
                       "\nNo uncategorised duplicates found \u2014 leaving the workbook "
                       "unchanged.\n",
         .events = events_after_opening({"close", "quit"}),
         .outcome = RunOutcome::nothing_to_remove},
        {.name = "no Category column",
         .input = {"/data/Budget.xlsm"},
         .grid = no_category,
         .transcript = std::string(PATH_PROMPT) +
                       "No 'Category' column found, so duplicates can't be resolved by "
                       "category.\n",
         .events = events_after_opening({"close", "quit"}),
         .outcome = RunOutcome::failed},
        {.name = "empty sheet",
         .input = {"/data/Budget.xlsm"},
         .grid = {},
         .transcript = std::string(PATH_PROMPT) + "No transactions found \u2014 nothing to do.\n",
         .events = events_after_opening({"close", "quit"}),
         .outcome = RunOutcome::nothing_to_remove},
        {.name = "header only",
         .input = {"/data/Budget.xlsm"},
         .grid = {header({"Date", "Category"})},
         .transcript = std::string(PATH_PROMPT) + "No transactions found \u2014 nothing to do.\n",
         .events = events_after_opening({"close", "quit"}),
         .outcome = RunOutcome::nothing_to_remove},
        {.name = "no Transactions sheet",
         .input = {"/data/Budget.xlsm"},
         .setup = [](FakeBook& book) { book.has_sheet = false; },
         .transcript =
             std::string(PATH_PROMPT) + "Could not find a 'Transactions' sheet in this workbook.\n",
         .events = {"input", "start", "open /data/Budget.xlsm", "sheet Transactions", "close",
                    "quit"},
         .outcome = RunOutcome::failed},
        {.name = "opening fails: the started instance is quit",
         .input = {"/data/Budget.xlsm", ""},
         .setup = [](FakeBook& book) { book.open_fails = true; },
         .transcript = std::string(PATH_PROMPT) +
                       "An error occurred opening the workbook: not a workbook\n"
                       "Press enter to quit...",
         .events = {"input", "start", "open /data/Budget.xlsm", "quit", "input"},
         .outcome = RunOutcome::failed},
        {.name = "starting fails",
         .input = {"/data/Budget.xlsm"},
         .setup = [](FakeBook& book) { book.start_fails = true; },
         .transcript = std::string(PATH_PROMPT) +
                       "An error occurred opening the workbook: no spreadsheet application\n"
                       "Press enter to quit...",
         .events = {"input", "start", "input"},
         .outcome = RunOutcome::failed},
        {.name = "input ends at the path prompt",
         .input = {},
         .transcript = PATH_PROMPT,
         .events = {"input"},
         .outcome = RunOutcome::failed},
        {.name = "own console: n pauses before the window closes",
         .input = {"/data/Budget.xlsm", "n", ""},
         .own_console = true,
         .transcript = asked + "No changes saved.\nPress enter to close the window...",
         .events = events_after_opening({"clock", "input", "close", "quit", "input"}),
         .outcome = RunOutcome::not_removed},
        {.name = "own console: a missing sheet pauses",
         .input = {"/data/Budget.xlsm", ""},
         .setup = [](FakeBook& book) { book.has_sheet = false; },
         .own_console = true,
         .transcript = std::string(PATH_PROMPT) +
                       "Could not find a 'Transactions' sheet in this workbook.\n"
                       "Press enter to close the window...",
         .events = {"input", "start", "open /data/Budget.xlsm", "sheet Transactions", "close",
                    "quit", "input"},
         .outcome = RunOutcome::failed},
        {.name = "own console: a completed removal pauses once",
         .input = {"/data/Budget.xlsm", "y", ""},
         .own_console = true,
         .transcript = asked + saved(),
         .events = removed_events(),
         .outcome = RunOutcome::removed},
        {.name = "closing fails: quit still runs, then the message and the closing pause",
         .input = {"/data/Budget.xlsm", "n", ""},
         .setup = [](FakeBook& book) { book.close_fails = true; },
         .transcript = asked + "No changes saved.\nAn error occurred: Close failed\n"
                               "Press enter to close the window...",
         .events = events_after_opening({"clock", "input", "close", "quit", "input"}),
         .outcome = RunOutcome::failed},
        {.name = "quitting fails after a removal: one closing pause",
         .input = {"/data/Budget.xlsm", "y", ""},
         .setup = [](FakeBook& book) { book.quit_fails = true; },
         .transcript = asked + backed_up() +
                       "\nDone. Removed 1 duplicate rows.\nAn error occurred: Quit failed\n"
                       "Press enter to close the window...",
         .events = removed_events(),
         .outcome = RunOutcome::removed},
        {.name = "quitting fails after a failed opening",
         .input = {"/data/Budget.xlsm", ""},
         .setup =
             [](FakeBook& book) {
                 book.open_fails = true;
                 book.quit_fails = true;
             },
         .transcript = std::string(PATH_PROMPT) +
                       "An error occurred opening the workbook: not a workbook\n"
                       "An error occurred: Quit failed\nPress enter to quit...",
         .events = {"input", "start", "open /data/Budget.xlsm", "quit", "input"},
         .outcome = RunOutcome::failed},
    };
    all.insert(all.end(), std::make_move_iterator(others.begin()),
               std::make_move_iterator(others.end()));
    return all;
}

TEST(RunTest, EveryEndingHasItsDialogueAndCleanup) {
    for (const Scenario& scenario : scenarios()) {
        SCOPED_TRACE(scenario.name);
        const Outcome outcome = run_scenario(scenario, {});
        EXPECT_EQ(outcome.transcript, scenario.transcript);
        EXPECT_EQ(outcome.book.events, scenario.events);
        EXPECT_EQ(outcome.outcome, scenario.outcome);
        EXPECT_FALSE(outcome.interrupted);
    }
}

TEST(RunTest, WritesTheKeptRowsInTableOrder) {
    const Outcome outcome = run_scenario(scenarios().front(), {});
    const std::vector<GridRow> grid = budget_grid();
    std::vector<CellValue> expected = grid[1];
    const GridRow& second = grid[2];
    expected.insert(expected.end(), second.begin(), second.end());
    ASSERT_EQ(outcome.book.written.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_TRUE(outcome.book.written[index] == expected[index] ||
                    (outcome.book.written[index].is_empty() && expected[index].is_empty()))
            << index;
    }
}

TEST(RunTest, PathArgumentSkipsThePrompt) {
    Scenario scenario = scenarios().front();
    scenario.input = {"y", ""};
    const Outcome outcome = run_scenario(scenario, {.workbook_path = "/data/Budget.xlsm"});
    EXPECT_EQ(outcome.transcript, std::string(KEYS) + REPORT + QUESTION + saved());
    std::vector<std::string> events = removed_events();
    events.erase(events.begin());
    EXPECT_EQ(outcome.book.events, events);
}

TEST(RunTest, TableAwayFromA1IsWrittenBackAtItsOrigin) {
    Scenario scenario = scenarios().front();
    scenario.setup = [](FakeBook& book) {
        book.range.first_row = 3;
        book.range.first_column = 2;
        book.last_used_row = 6;
    };
    const Outcome outcome = run_scenario(scenario, {});
    EXPECT_NE(std::find(outcome.book.events.begin(), outcome.book.events.end(), "clear R4C2:R6C6"),
              outcome.book.events.end());
    EXPECT_NE(std::find(outcome.book.events.begin(), outcome.book.events.end(), "write R4C2 2x5"),
              outcome.book.events.end());
}

struct InterruptCase {
    std::string name = {};
    std::vector<std::string> input;
    std::string pressed_at = {};             // Ctrl+C arrives while this event happens
    std::string pressed_at_wait_after = {};  // or at the first console wait after this event
    std::function<void(FakeBook&)> setup = [](FakeBook&) {};
    std::string transcript;
    std::vector<std::string> events;
};

// Ctrl+C: the run stops at its next safe point, after the workbook is closed unsaved; silently
// before the user's yes, and after it saying whether the workbook was changed.
TEST(RunTest, InterruptRunsTheCleanupAndAfterTheYesTellsWhatBecameOfTheWorkbook) {
    const std::string asked = std::string(PATH_PROMPT) + KEYS + REPORT + QUESTION;
    const std::vector<InterruptCase> cases = {
        {.name = "while the sheet is read",
         .input = {"/data/Budget.xlsm"},
         .pressed_at = "read",
         .transcript = PATH_PROMPT,
         .events = events_after_opening({"close", "quit"})},
        {.name = "at the question",
         .input = {"/data/Budget.xlsm"},
         .pressed_at = "clock",
         .transcript = asked,
         .events = events_after_opening({"clock", "input", "close", "quit"})},
        {.name = "during the backup copy",
         .input = {"/data/Budget.xlsm", "y"},
         .pressed_at = copy_event(),
         .transcript = asked + backed_up() + "\n" + stopped_before_the_replace(),
         .events = events_after_opening({"clock", "input", copy_event(), "close", "quit"})},
        {.name = "during the save",
         .input = {"/data/Budget.xlsm", "y"},
         .pressed_at = "save",
         .transcript = asked + backed_up() + "\nDone. Removed 1 duplicate rows.\n",
         .events = events_after_opening({"clock", "input", copy_event(), "clear R2C1:R4C5",
                                         "write R2C1 2x5", "save", "close", "quit"})},
        {.name = "during a save that fails",
         .input = {"/data/Budget.xlsm", "y"},
         .pressed_at = "save",
         .setup = [](FakeBook& book) { book.save_fails = true; },
         .transcript = asked + backed_up() + "\n" + stopped_before_the_replace(),
         .events = events_after_opening({"clock", "input", copy_event(), "clear R2C1:R4C5",
                                         "write R2C1 2x5", "save", "close", "quit"})},
        {.name = "at the pause after a failure",
         .input = {"/data/Budget.xlsm", "y"},
         .pressed_at_wait_after = "save",
         .setup = [](FakeBook& book) { book.save_fails = true; },
         .transcript =
             asked + backed_up() + "\nAn error occurred: disk full\nPress enter to continue...",
         .events = events_after_opening({"clock", "input", copy_event(), "clear R2C1:R4C5",
                                         "write R2C1 2x5", "save", "input", "close", "quit"})},
    };
    for (const InterruptCase& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        bool pressed = false;
        bool wait_armed = false;
        Scenario scenario;
        scenario.input = test_case.input;
        scenario.setup = [&](FakeBook& book) {
            test_case.setup(book);
            book.on_event = [&](const std::string& event) {
                if (event == test_case.pressed_at) {
                    pressed = true;
                } else if (event == test_case.pressed_at_wait_after) {
                    wait_armed = true;
                } else if (event == "input" && (pressed || wait_armed)) {
                    pressed = true;
                    throw Interrupted();
                }
            };
        };
        const Outcome outcome = run_scenario(scenario, {}, [&pressed] {
            if (pressed) {
                throw Interrupted();
            }
        });
        EXPECT_TRUE(outcome.interrupted);
        EXPECT_EQ(outcome.transcript, test_case.transcript);
        EXPECT_EQ(outcome.book.events, test_case.events);
    }
}

TEST(RunTest, InAWindowOfItsOwnAnInterruptedRunWaitsBeforeTheWindowCloses) {
    bool pressed = false;
    Scenario scenario;
    scenario.input = {"/data/Budget.xlsm", ""};
    scenario.own_console = true;
    scenario.setup = [&pressed](FakeBook& book) {
        book.on_event = [&pressed](const std::string& event) {
            pressed = pressed || event == "read";
        };
    };
    const Outcome outcome = run_scenario(scenario, {}, [&pressed] {
        if (pressed) {
            throw Interrupted();
        }
    });
    EXPECT_TRUE(outcome.interrupted);
    EXPECT_EQ(outcome.transcript, std::string(PATH_PROMPT) + "Press enter to close the window...");
    EXPECT_EQ(outcome.book.events, events_after_opening({"close", "quit", "input"}));
}

}  // namespace
}  // namespace dedupe
