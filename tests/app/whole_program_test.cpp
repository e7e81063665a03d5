// The built program, run as a user runs it: lines typed on its standard input, the whole
// console transcript compared, and the workbook read back afterwards by openpyxl. The child
// process harness is POSIX only; the Windows build runs the in-process run tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/file_bytes.hpp"
#include "support/package_consistency.hpp"
#include "support/temporary_folder.hpp"
#include "support/tmpfs_mount.hpp"

namespace dedupe {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Child;
using test::ChildOptions;
using test::TemporaryFolder;

// Runs happen fourteen hours and 45 minutes east of UTC, so a timestamp taken in UTC or in the
// machine's own zone instead of the TZ variable's shows.
constexpr const char* TIME_ZONE = "TZ=XYZ-14:45";
constexpr std::time_t ZONE_OFFSET = 14 * 3600 + 45 * 60;

fs::path fixture() {
    return fs::path(DEDUPE_FIXTURES_DIR) / "transactions" / "budget-300-excel-style.xlsx";
}

fs::path helper_script(const char* name) {
    return fs::path(DEDUPE_SOURCE_DIR) / "tests" / "app" / name;
}

// Python with openpyxl: the system's interpreter, which the Debian package serves.
std::string run_python(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "/usr/bin/python3");
    Child child(ChildOptions{.arguments = arguments});
    child.close_input();
    const int status = child.finish(120s);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child.errors();
    return child.output();
}

// The workbook's sheets as openpyxl reads them, optionally less some Transactions rows.
std::string sheet_rows(const fs::path& workbook, const std::string& without_rows = "") {
    std::vector<std::string> arguments = {helper_script("sheet_rows.py"), workbook.string()};
    if (!without_rows.empty()) {
        arguments.insert(arguments.end(), {"--without-rows", without_rows});
    }
    return run_python(arguments);
}

// Empty when the texts are equal, else their line counts and the first line that differs, so
// that a failure over a 300-row sheet stays readable.
std::string first_difference(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return "";
    }
    std::vector<std::string> lines[2];
    for (int side = 0; side < 2; ++side) {
        std::istringstream stream(side == 0 ? actual : expected);
        for (std::string line; std::getline(stream, line);) {
            lines[side].push_back(line);
        }
    }
    std::size_t at = 0;
    while (at < lines[0].size() && at < lines[1].size() && lines[0][at] == lines[1][at]) {
        ++at;
    }
    const auto line = [&](int side) {
        return at < lines[side].size() ? lines[side][at] : std::string("(none)");
    };
    return std::to_string(lines[0].size()) + " lines, expected " + std::to_string(lines[1].size()) +
           "; line " + std::to_string(at + 1) + " is\n" + line(0) + "\ninstead of\n" + line(1);
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string zone_timestamp(std::time_t moment) {
    const std::time_t shifted = moment + ZONE_OFFSET;
    std::tm calendar{};
    gmtime_r(&shifted, &calendar);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &calendar);
    return text;
}

struct ProgramRun {
    std::string transcript;
    std::string errors;
    int status = 0;
    std::time_t started = 0;
    std::time_t ended = 0;
};

enum class Afterwards { unchanged, removed };

class WholeProgramTest : public ::testing::Test {
  protected:
    // The pieces of the transcripts.
    const std::string PROMPT = "Enter the Tiller workbook path or drag the file here: ";
    const std::string KEYS = "Matching duplicates on: Date, Amount, Account, Full Description\n";
    const std::string REPORT = KEYS + R"(
=== Duplicate removal summary ===
Transactions scanned:      300
Duplicate rows to delete:  7

--- Deleted per month ---
  2024-05: 3
  2024-06: 4

--- Deleted transactions (7) ---
2024-05
  2024-05-05       -113.77  VZWRLSS*APOCC VISB #0020 CHICAGO IL     Everyday Checking
  2024-05-08        -19.45  DD *DOORDASH #0008 SEATTLE WA           Blue Cash Everyday
  2024-05-20       -193.28  GEICO *AUTO #0019 NEW YORK NY           Blue Cash Everyday
2024-06
  2024-06-02       -150.31  TARGET #0031 CHICAGO IL                 Sapphire Preferred
  2024-06-03        -40.70  TRADER JOE S #0033 AUSTIN TX            Joint Checking
  2024-06-29         -8.83  TARGET #0026 OAKLAND CA                 Online Savings
  2024-06-30        -13.22  Spotify USA #0006 CHICAGO IL            Sapphire Preferred
)";
    const std::string QUESTION = "\nDelete these 7 uncategorised duplicate rows and save? (y/n): ";
    const std::string BACKED_UP =
        "Backup of the original saved to:\n  {dir}/Budget.backup-{ts}.xlsx\n";
    const std::string DONE = "Done. Removed 7 duplicate rows.\nPress enter to close the window...";
    const std::string DECLINED = "No changes saved.\n";
    const std::string DONE_SCRIPTED = "Done. Removed 7 duplicate rows.\n";
    const std::string DRY_RUN = "\nDry run: no changes saved.\n";
    const std::string NOTHING_TO_DELETE =
        "\n=== Duplicate removal summary ===\n"
        "Transactions scanned:      300\n"
        "Duplicate rows to delete:  0\n"
        "\nNo uncategorised duplicates found \u2014 leaving the workbook unchanged.\n";
    const std::string INPUT_ENDED =
        "An error occurred: console input ended\nPress enter to continue..."
        "Press enter to close the window...";
    const std::string CONTINUE_AND_CLOSE =
        "\nPress enter to continue...Press enter to close the window...";
    // The closing lines of a refusal for missing key columns, after the ones that name them.
    const std::string NO_KEYS_END =
        "Duplicates can't be matched without those columns, so nothing was changed. The header "
        "must be the sheet's first row, each key column named exactly as above.\n";
    // Ctrl+C after the user's yes, before the workbook was replaced, with no backup made.
    const std::string STOPPED_UNCHANGED =
        "\nInterrupted: the save was stopped before it replaced the workbook, so the workbook was "
        "not changed.\n";
    // Sheet rows of the seven uncategorised copies in the fixture.
    const std::string DELETED_ROWS = "7,57,177,215,248,283,288";

    void SetUp() override { use_workbook(fixture()); }

    // Puts source in the folder as Budget.xlsx, with a time and permissions of its own so
    // that the backup can be seen to carry them.
    void use_workbook(const fs::path& source) {
        fs::copy_file(source, original(), fs::copy_options::overwrite_existing);
        fs::permissions(original(), fs::perms::owner_read | fs::perms::owner_write);
        fs::copy_file(original(), workbook_, fs::copy_options::overwrite_existing);
        fs::permissions(workbook_,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        workbook_time_ = fs::last_write_time(workbook_) - 24h * 90 + 123456789ns;
        fs::last_write_time(workbook_, workbook_time_);
    }

    void use_variant(const std::string& kind) {
        const fs::path variant = reference_.path() / "variant.xlsx";
        run_python({helper_script("make_variant.py"), fixture().string(), variant.string(), kind});
        use_workbook(variant);
    }

    fs::path original() const { return reference_.path() / "original.xlsx"; }
    std::string folder() const { return folder_.path().string(); }

    ProgramRun run_program(const std::string& input, std::vector<std::string> arguments = {},
                           ChildOptions options = {}) {
        arguments.insert(arguments.begin(), DEDUPE_BINARY);
        options.arguments = arguments;
        options.environment.push_back(TIME_ZONE);
        ProgramRun result;
        result.started = std::time(nullptr);
        Child child(options);
        child.write_input(input);
        child.close_input();
        result.status = child.finish(120s);
        result.ended = std::time(nullptr);
        result.transcript = child.output();
        result.errors = child.errors();
        return result;
    }

    // The timestamp in the backup's name, checked to be the run's local time under TZ.
    std::string backup_timestamp(const ProgramRun& result,
                                 const std::string& workbook_name = "Budget") const {
        const std::string marker = workbook_name + ".backup-";
        const std::size_t at = result.transcript.find(marker);
        if (at == std::string::npos) {
            return "";
        }
        std::string timestamp = result.transcript.substr(at + marker.size(), 15);
        std::set<std::string> possible;
        for (std::time_t moment = result.started; moment <= result.ended; ++moment) {
            possible.insert(zone_timestamp(moment));
        }
        EXPECT_TRUE(possible.contains(timestamp)) << timestamp;
        return timestamp;
    }

    std::string expected(const std::string& pattern, const std::string& timestamp) const {
        return replace_all(replace_all(pattern, "{dir}", folder()), "{ts}", timestamp);
    }

    void expect_normal_end(const ProgramRun& result, int status) const {
        EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == status)
            << result.status;
        EXPECT_EQ(result.errors, "");
    }

    void expect_workbook(Afterwards afterwards) const {
        if (afterwards == Afterwards::unchanged) {
            EXPECT_EQ(read_file_bytes(workbook_), read_file_bytes(original()));
        } else {
            EXPECT_EQ(first_difference(sheet_rows(workbook_), sheet_rows(original(), DELETED_ROWS)),
                      "");
            EXPECT_CONSISTENT(workbook_);
        }
    }

    // The folder holds the workbook, the backup when one was named, and nothing else.
    void expect_folder(const std::string& timestamp, std::vector<std::string> others = {}) const {
        std::vector<std::string> names = {"Budget.xlsx"};
        if (!timestamp.empty()) {
            const fs::path backup = folder_.path() / ("Budget.backup-" + timestamp + ".xlsx");
            names.push_back(backup.filename().string());
            EXPECT_EQ(read_file_bytes(backup), read_file_bytes(original()));
            EXPECT_EQ(fs::last_write_time(backup), workbook_time_);
            EXPECT_EQ(fs::status(backup).permissions(),
                      fs::status(original()).permissions() | fs::perms::group_read);
        }
        names.insert(names.end(), others.begin(), others.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(folder_.names(), names);
    }

    TemporaryFolder folder_;
    TemporaryFolder reference_;
    fs::path workbook_ = folder_.path() / "Budget.xlsx";
    fs::file_time_type workbook_time_;
};

struct DialogueCase {
    std::string name;
    std::string variant = "";  // empty: the fixture itself
    std::string input = "";    // {path} stands for the workbook's path
    std::vector<std::string> arguments = {};
    std::string transcript = "";
    Afterwards afterwards = Afterwards::unchanged;
    bool backup = false;
    int status = 0;
    std::vector<std::string> others = {};  // files left beside the workbook, besides a backup
};

TEST_F(WholeProgramTest, EveryEndingOfTheDialogue) {
    const std::vector<DialogueCase> cases = {
        {.name = "y removes the copies and saves",
         .input = "{path}\ny\n\n",
         .transcript = PROMPT + REPORT + QUESTION + BACKED_UP + DONE,
         .afterwards = Afterwards::removed,
         .backup = true},
        {.name = "Y between spaces, input ending at the closing pause",
         .input = "  {path}  \n \u00a0Y\t \n",
         .transcript = PROMPT + REPORT + QUESTION + BACKED_UP + DONE,
         .afterwards = Afterwards::removed,
         .backup = true},
        {.name = "the path in double quotes",
         .input = "\"{path}\"\ny\n\n",
         .transcript = PROMPT + REPORT + QUESTION + BACKED_UP + DONE,
         .afterwards = Afterwards::removed,
         .backup = true},
        {.name = "the path as an argument skips the prompt",
         .input = "y\n\n",
         .arguments = {"{path}"},
         .transcript = REPORT + QUESTION + BACKED_UP + DONE,
         .afterwards = Afterwards::removed,
         .backup = true},
        {.name = "n",
         .input = "{path}\nn\n",
         .transcript = PROMPT + REPORT + QUESTION + DECLINED,
         .status = 3},
        {.name = "yes",
         .input = "{path}\nyes\n",
         .transcript = PROMPT + REPORT + QUESTION + DECLINED,
         .status = 3},
        {.name = "an empty answer",
         .input = "{path}\n\n",
         .transcript = PROMPT + REPORT + QUESTION + DECLINED,
         .status = 3},
        {.name = "input ends at the question",
         .input = "{path}\n",
         .transcript = PROMPT + REPORT + QUESTION + INPUT_ENDED,
         .status = 1},
        {.name = "input ends at the path prompt", .input = "", .transcript = PROMPT, .status = 1},
        {.name = "nothing to delete",
         .variant = "all-categorised",
         .input = "{path}\n",
         .transcript = PROMPT + KEYS +
                       "\n=== Duplicate removal summary ===\n"
                       "Transactions scanned:      300\n"
                       "Duplicate rows to delete:  0\n"
                       "\nNo uncategorised duplicates found \u2014 leaving the workbook "
                       "unchanged.\n"},
        {.name = "no Transactions sheet",
         .variant = "no-sheet",
         .input = "{path}\n",
         .transcript = PROMPT + "Could not find a 'Transactions' sheet in this workbook.\n",
         .status = 1},
        {.name = "no Category column",
         .variant = "no-category",
         .input = "{path}\n",
         .transcript = PROMPT + "No 'Category' column found, so duplicates can't be resolved by "
                                "category.\n",
         .status = 1},
        {.name = "an empty sheet",
         .variant = "empty-sheet",
         .input = "{path}\n",
         .transcript = PROMPT + "No transactions found \u2014 nothing to do.\n"},
        {.name = "merged cells among the transactions",
         .variant = "merged-cells",
         .input = "{path}\n\n\n",
         .transcript = PROMPT + REPORT +
                       "An error occurred: The Transactions sheet has merged cells at B10:C10, "
                       "among the rows to rewrite; a value moved into them would be hidden. "
                       "Unmerge the cells of the transaction rows and run again. Nothing was "
                       "changed.\nPress enter to continue...Press enter to close the window...",
         .status = 1},
        {.name = "a protected sheet",
         .variant = "protected",
         .input = "{path}\n\n\n",
         .transcript = PROMPT + REPORT +
                       "An error occurred: The Transactions sheet is protected and cells of its "
                       "transaction rows are locked. Unprotect the sheet (Review > Unprotect "
                       "Sheet), run again, and protect it afterwards. Nothing was changed.\n"
                       "Press enter to continue...Press enter to close the window...",
         .status = 1},
        {.name = "headers a bank would use are no key columns",
         .variant = "bank-headers",
         .input = "{path}\n",
         .transcript = PROMPT +
                       "Key columns found: Account\n"
                       "Key columns missing: Date, Amount, Full Description (or Description)\n"
                       "The header was read from row 1, which begins: \"Posted\", \"Memo\", "
                       "\"Category\", \"Value\", \"Account\", \"Account #\", ...\n" +
                       NO_KEYS_END,
         .status = 1},
        {.name = "no Amount column",
         .variant = "no-amount",
         .input = "{path}\n",
         .transcript = PROMPT +
                       "Key columns found: Date, Account, Full Description\n"
                       "Key columns missing: Amount\n"
                       "The header was read from row 1, which begins: \"Date\", \"Description\", "
                       "\"Category\", \"Amt\", \"Account\", \"Account #\", ...\n" +
                       NO_KEYS_END,
         .status = 1},
        {.name = "a title row above the header",
         .variant = "title-row",
         .input = "{path}\n",
         .transcript = PROMPT +
                       "Key columns found: none\n"
                       "Key columns missing: Date, Amount, Full Description (or Description)\n"
                       "The header was read from row 1, which begins: \"Budget 2024\", \"\", "
                       "\"\", \"\", \"\", \"\", ...\n" +
                       NO_KEYS_END,
         .status = 1},
        {.name = "a table header among the rows is refused before the question",
         .variant = "table-in-rows",
         .input = "{path}\n\n\n",
         .transcript = PROMPT + REPORT +
                       "An error occurred: The header row of the table 'Checks' (row 10) lies "
                       "among the rows to rewrite, which would rename its columns; nothing was "
                       "saved." +
                       CONTINUE_AND_CLOSE,
         .status = 1},
        {.name = "an array formula reaching out is refused before the question",
         .variant = "array-reaching-out",
         .input = "{path}\n\n\n",
         .transcript = PROMPT + REPORT +
                       "An error occurred: The array formula at O5 would be changed in part, "
                       "which the spreadsheet application does not allow either; nothing was "
                       "saved." +
                       CONTINUE_AND_CLOSE,
         .status = 1},
        {.name = "terminal escapes and a bidirectional override in a description",
         .variant = "hostile-text",
         .input = "{path}\nn\n",
         .transcript = PROMPT +
                       replace_all(REPORT, "VZWRLSS*APOCC VISB #0020 CHICAGO IL   ",
                                   "\\u202ERTL \\x1B]0;PWNED\\x07\\x1B[31mRED\\") +
                       QUESTION + DECLINED,
         .status = 3},
        {.name = "control characters in a typed path",
         .input = "{dir}/no\x1b[31m\x7f.xlsx\n\n",
         .transcript = PROMPT +
                       "An error occurred opening the workbook: The file "
                       "'{dir}/no\\x1B[31m\\x7F.xlsx' does not exist.\nPress enter to quit...",
         .status = 1},
        {.name = "a line end in a path argument",
         .input = "\n",
         .arguments = {"{dir}/no\nsuch\r.xlsx"},
         .transcript = "An error occurred opening the workbook: The file "
                       "'{dir}/no\\x0Asuch\\x0D.xlsx' does not exist.\nPress enter to quit...",
         .status = 1},
        // Options, each with its outcome: no pause is waited for, and only a removal reports 0.
        {.name = "--dry-run shows the rows and changes nothing",
         .arguments = {"--dry-run", "{path}"},
         .transcript = REPORT + DRY_RUN,
         .status = 3},
        {.name = "-n asks for the path and nothing else",
         .input = "{path}\n",
         .arguments = {"-n"},
         .transcript = PROMPT + REPORT + DRY_RUN,
         .status = 3},
        {.name = "--dry-run with nothing to delete",
         .variant = "all-categorised",
         .arguments = {"--dry-run", "{path}"},
         .transcript = KEYS + NOTHING_TO_DELETE},
        {.name = "--yes removes the copies after the backup",
         .arguments = {"--yes", "{path}"},
         .transcript = REPORT + QUESTION + "y (--yes)\n" + BACKED_UP + DONE_SCRIPTED,
         .afterwards = Afterwards::removed,
         .backup = true},
        {.name = "-y after the path prompt",
         .input = "{path}\n",
         .arguments = {"-y"},
         .transcript = PROMPT + REPORT + QUESTION + "y (--yes)\n" + BACKED_UP + DONE_SCRIPTED,
         .afterwards = Afterwards::removed,
         .backup = true},
        {.name = "--yes with nothing to delete",
         .variant = "all-categorised",
         .arguments = {"-y", "{path}"},
         .transcript = KEYS + NOTHING_TO_DELETE},
        {.name = "--yes on a workbook that does not exist: no pause",
         .arguments = {"--yes", "{dir}/Missing.xlsx"},
         .transcript = "An error occurred opening the workbook: The file '{dir}/Missing.xlsx' "
                       "does not exist.\n",
         .status = 1},
        {.name = "--dry-run without a Category column",
         .variant = "no-category",
         .arguments = {"-n", "{path}"},
         .transcript = "No 'Category' column found, so duplicates can't be resolved by "
                       "category.\n",
         .status = 1},
        {.name = "--list writes every row, then the question is asked",
         .input = "n\n",
         .arguments = {"--list", "{dir}/list.csv", "{path}"},
         .transcript =
             REPORT + "Every row to delete is listed in: {dir}/list.csv\n" + QUESTION + DECLINED,
         .status = 3,
         .others = {"list.csv"}},
        {.name = "--list=FILE with --yes",
         .arguments = {"--yes", "--list={dir}/list.csv", "{path}"},
         .transcript = REPORT + "Every row to delete is listed in: {dir}/list.csv\n" + QUESTION +
                       "y (--yes)\n" + BACKED_UP + DONE_SCRIPTED,
         .afterwards = Afterwards::removed,
         .backup = true,
         .others = {"list.csv"}},
        {.name = "--dry-run and --yes together",
         .arguments = {"--dry-run", "--yes", "{path}"},
         .status = 2},
        {.name = "--list without its file", .arguments = {"{path}", "--list"}, .status = 2},
        {.name = "two paths", .arguments = {"{path}", "{path}"}, .status = 2},
        {.name = "a workbook that does not exist",
         .input = "{dir}/Missing.xlsx\n\n",
         .transcript = PROMPT +
                       "An error occurred opening the workbook: The file '{dir}/Missing.xlsx' "
                       "does not exist.\nPress enter to quit...",
         .status = 1},
    };
    for (const DialogueCase& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        if (test_case.variant.empty()) {
            use_workbook(fixture());
        } else {
            use_variant(test_case.variant);
        }
        std::vector<std::string> arguments;
        for (const std::string& argument : test_case.arguments) {
            arguments.push_back(replace_all(expected(argument, ""), "{path}", workbook_.string()));
        }
        const ProgramRun result = run_program(
            replace_all(expected(test_case.input, ""), "{path}", workbook_.string()), arguments);
        const std::string timestamp = backup_timestamp(result);
        EXPECT_EQ(result.transcript, expected(test_case.transcript, timestamp));
        if (test_case.status == 2) {
            EXPECT_TRUE(result.errors.starts_with("dedupe-transactions: ")) << result.errors;
            EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 2);
        } else {
            expect_normal_end(result, test_case.status);
        }
        expect_workbook(test_case.afterwards);
        expect_folder(test_case.backup ? timestamp : "", test_case.others);
        std::error_code ignored;
        if (!timestamp.empty()) {
            fs::remove(folder_.path() / ("Budget.backup-" + timestamp + ".xlsx"), ignored);
        }
        for (const std::string& other : test_case.others) {
            fs::remove(folder_.path() / other, ignored);
        }
    }
}

// The form in which PowerShell inserts a dragged file, with a quote in the name doubled.
TEST_F(WholeProgramTest, PowerShellDragForm) {
    const fs::path workbook = folder_.path() / "Bob's Budget.xlsx";
    fs::rename(workbook_, workbook);
    const ProgramRun result =
        run_program("& '" + replace_all(workbook.string(), "'", "''") + "'\ny\n\n");
    const std::string marker = "Bob's Budget.backup-";
    const std::size_t at = result.transcript.find(marker);
    ASSERT_NE(at, std::string::npos) << result.transcript;
    const std::string timestamp = result.transcript.substr(at + marker.size(), 15);
    EXPECT_EQ(
        result.transcript,
        expected(PROMPT + REPORT + QUESTION +
                     "Backup of the original saved to:\n  {dir}/Bob's Budget.backup-{ts}.xlsx\n" +
                     DONE,
                 timestamp));
    expect_normal_end(result, 0);
    EXPECT_EQ(first_difference(sheet_rows(workbook), sheet_rows(original(), DELETED_ROWS)), "");
    EXPECT_CONSISTENT(workbook);
    EXPECT_EQ(read_file_bytes(folder_.path() / ("Bob's Budget.backup-" + timestamp + ".xlsx")),
              read_file_bytes(original()));
}

// A workbook whose name is close to the file system's limit: the backup's longer name cannot
// be made, while the save file's name is cut to fit, so going on without a backup still saves.
TEST_F(WholeProgramTest, FailedBackupThenYesOrNo) {
    const std::string stem(240, 'B');
    const fs::path long_named = folder_.path() / (stem + ".xlsx");
    const struct {
        std::string answer;
        std::string ending;
        Afterwards afterwards;
        int status;
        std::vector<std::string> arguments = {};
        std::string answer_line = "";
    } cases[] = {
        {" y \n\n", "Proceed without a backup? (y/n): " + DONE, Afterwards::removed, 0},
        {"n\n", "Proceed without a backup? (y/n): " + DECLINED, Afterwards::unchanged, 3},
        {"", "Proceed without a backup? (y/n): " + INPUT_ENDED, Afterwards::unchanged, 1},
        // --yes answers the removal question only: without a backup the run stops.
        {"",
         "--yes does not go on without a backup. " + DECLINED,
         Afterwards::unchanged,
         1,
         {"--yes"},
         "y (--yes)\n"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.answer);
        use_workbook(fixture());
        fs::rename(workbook_, long_named);
        const std::string answer = test_case.arguments.empty() ? "y\n" : "";
        const ProgramRun result = run_program(
            long_named.string() + "\n" + answer + test_case.answer, test_case.arguments);
        const std::string timestamp = backup_timestamp(result, stem);
        EXPECT_EQ(
            result.transcript,
            expected(PROMPT + REPORT + QUESTION + test_case.answer_line +
                         "Warning: couldn't create a backup (cannot copy the workbook to "
                         "{dir}/" +
                         stem + ".backup-{ts}.xlsx: File name too long).\n" + test_case.ending,
                     timestamp));
        expect_normal_end(result, test_case.status);
        fs::rename(long_named, workbook_);
        expect_workbook(test_case.afterwards);
        expect_folder("");
    }
}

// Backups never replace one another: with the timestamped name taken (by an earlier run in the
// same second, or a backup of Budget.xlsx beside Budget.xlsm) the next free counter is used and
// printed, and the backup keeps the workbook's own extension.
TEST_F(WholeProgramTest, BackupsTakeAFreeNameAndTheWorkbooksExtension) {
    const fs::path macro_workbook = folder_.path() / "Budget.xlsm";
    fs::rename(workbook_, macro_workbook);
    std::vector<std::string> taken;
    const std::time_t now = std::time(nullptr);
    for (std::time_t moment = now - 2; moment <= now + 120; ++moment) {
        taken.push_back("Budget.backup-" + zone_timestamp(moment) + ".xlsm");
        write_file_bytes(folder_.path() / taken.back(), "an earlier backup");
    }
    const ProgramRun result = run_program(macro_workbook.string() + "\ny\n\n");
    const std::string timestamp = backup_timestamp(result);
    EXPECT_EQ(
        result.transcript,
        expected(PROMPT + REPORT + QUESTION +
                     "Backup of the original saved to:\n  {dir}/Budget.backup-{ts}-2.xlsm\n" + DONE,
                 timestamp));
    expect_normal_end(result, 0);
    const fs::path backup = folder_.path() / ("Budget.backup-" + timestamp + "-2.xlsm");
    EXPECT_EQ(read_file_bytes(backup), read_file_bytes(original()));
    for (const std::string& name : taken) {
        EXPECT_EQ(read_file_bytes(folder_.path() / name), "an earlier backup");
    }
    fs::rename(macro_workbook, workbook_);
    expect_workbook(Afterwards::removed);
    taken.push_back(backup.filename().string());
    expect_folder("", taken);
}

// A folder that takes no new file (a read-only mount, or no write permission) cannot take the
// save file either: refused before the question, nothing written.
TEST_F(WholeProgramTest, FolderThatTakesNoNewFileIsRefusedBeforeTheQuestion) {
    std::string mount_error;
    test::TmpfsMount mount(std::size_t{16} << 20, mount_error);
    const fs::path folder = mount.mounted() ? mount.path() : folder_.path() / "locked";
    fs::create_directories(folder);
    const fs::path workbook = folder / "Budget.xlsx";
    fs::copy_file(original(), workbook);
    std::string reason = "Permission denied";
    if (mount.mounted()) {
        ASSERT_TRUE(mount.set_read_only(true));
        reason = "Read-only file system";
    } else {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const ProgramRun result = run_program(workbook.string() + "\n\n\n");
    EXPECT_EQ(result.transcript,
              PROMPT + REPORT +
                  "An error occurred: The workbook cannot be saved: no new file can be made in "
                  "its folder (" +
                  reason +
                  "), and the save writes the new version there before it replaces the "
                  "workbook. The workbook is unchanged; copy it to a folder you can write to and "
                  "run the tool on the copy." +
                  CONTINUE_AND_CLOSE);
    expect_normal_end(result, 1);
    EXPECT_EQ(read_file_bytes(workbook), read_file_bytes(original()));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    if (mount.mounted()) {
        mount.set_read_only(false);
    } else {
        fs::permissions(folder, fs::perms::owner_all);
    }
}

// A limit on the size of files the program may write makes both the backup copy and the save
// fail for real; the workbook is closed unsaved and keeps its rows.
TEST_F(WholeProgramTest, FailedSaveGoesThroughTheRunGuard) {
    const ProgramRun result =
        run_program(workbook_.string() + "\ny\ny\n\n\n", {}, ChildOptions{.file_size_limit = 8192});
    const std::string timestamp = backup_timestamp(result);
    EXPECT_EQ(
        result.transcript,
        expected(PROMPT + REPORT + QUESTION +
                     "Warning: couldn't create a backup (cannot copy the workbook to "
                     "{dir}/Budget.backup-{ts}.xlsx: File too large).\n"
                     "Proceed without a backup? (y/n): "
                     "An error occurred: The workbook could not be written (File too large).\n"
                     "Press enter to continue...Press enter to close the window...",
                 timestamp));
    expect_normal_end(result, 1);
    expect_workbook(Afterwards::unchanged);
    expect_folder("");
}

// A link to the workbook: the file it reaches is rewritten and the link stays; the backup is
// named after the link, as the user knows the workbook, and holds the workbook's content.
TEST_F(WholeProgramTest, SavesThroughASymbolicLink) {
    const fs::path real = folder_.path() / "real";
    fs::create_directory(real);
    const fs::path target = real / "Budget.xlsx";
    fs::rename(workbook_, target);
    const fs::path link = folder_.path() / "Link.xlsx";
    fs::create_symlink("real/Budget.xlsx", link);
    const auto permissions = fs::status(target).permissions();
    const ProgramRun result = run_program(link.string() + "\ny\n\n");
    const std::string timestamp = backup_timestamp(result, "Link");
    EXPECT_EQ(
        result.transcript,
        expected(PROMPT + REPORT + QUESTION +
                     "Backup of the original saved to:\n  {dir}/Link.backup-{ts}.xlsx\n" + DONE,
                 timestamp));
    expect_normal_end(result, 0);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(fs::read_symlink(link), "real/Budget.xlsx");
    EXPECT_EQ(first_difference(sheet_rows(link), sheet_rows(original(), DELETED_ROWS)), "");
    EXPECT_CONSISTENT(link);
    EXPECT_EQ(fs::status(target).permissions(), permissions);
    const fs::path backup = folder_.path() / ("Link.backup-" + timestamp + ".xlsx");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(backup)));
    EXPECT_EQ(read_file_bytes(backup), read_file_bytes(original()));
    EXPECT_EQ(fs::last_write_time(backup), workbook_time_);
    EXPECT_EQ(folder_.names(),
              (std::vector<std::string>{backup.filename().string(), "Link.xlsx", "real"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(real), fs::directory_iterator()), 1);
}

// A read-only workbook is refused before the question, through the run's error path; the file
// keeps its bytes and its mode, and no backup or save file is written.
TEST_F(WholeProgramTest, ReadOnlyWorkbookIsLeftAlone) {
    const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(workbook_, read_only);
    const ProgramRun result = run_program(workbook_.string() + "\n\n\n");
    EXPECT_EQ(result.transcript,
              PROMPT + REPORT +
                  "An error occurred: The workbook file is read-only, so it cannot be saved; "
                  "clear its read-only setting (file properties, or chmod u+w) and run the tool "
                  "again.\nPress enter to continue...Press enter to close the window...");
    expect_normal_end(result, 1);
    expect_workbook(Afterwards::unchanged);
    EXPECT_EQ(fs::status(workbook_).permissions(), read_only);
    expect_folder("");
}

// The lock file of a spreadsheet application that has the workbook open stops the run at
// opening, and the lock file stays.
TEST_F(WholeProgramTest, WorkbookOpenInASpreadsheetApplication) {
    for (const std::string lock : {"~$Budget.xlsx", ".~lock.Budget.xlsx#"}) {
        SCOPED_TRACE(lock);
        use_workbook(fixture());
        write_file_bytes(folder_.path() / lock, "someone");
        const ProgramRun result = run_program(workbook_.string() + "\n\n");
        EXPECT_EQ(result.transcript,
                  expected(PROMPT +
                               "An error occurred opening the workbook: The workbook is open in "
                               "another program (its lock file '{dir}/" +
                               lock +
                               "' is there); close it there first. If it is not open anywhere, "
                               "that file is left over from a crash and may be deleted.\n"
                               "Press enter to quit...",
                           ""));
        expect_normal_end(result, 1);
        expect_workbook(Afterwards::unchanged);
        expect_folder("", {lock});
        fs::remove(folder_.path() / lock);
    }
}

// Ctrl+C while the program waits at the console: nothing more is printed, the workbook is
// closed unsaved, and the program stops as an interrupted program does.
TEST_F(WholeProgramTest, CtrlCWhileWaiting) {
    const std::string typed = workbook_.string() + "\n";
    const struct {
        std::string name;
        std::string input;
        std::string waiting_at;
        std::optional<rlim_t> file_size_limit = std::nullopt;
        Afterwards afterwards = Afterwards::unchanged;
        bool backup = false;
        std::string said_then = "";  // after the user's yes: what became of the workbook
    } cases[] = {
        {.name = "at the path prompt", .input = "", .waiting_at = PROMPT},
        {.name = "at the question", .input = typed, .waiting_at = PROMPT + REPORT + QUESTION},
        {.name = "at the question after a failed backup",
         .input = typed + "y\n",
         .waiting_at = PROMPT + REPORT + QUESTION +
                       "Warning: couldn't create a backup (cannot copy the workbook to "
                       "{dir}/Budget.backup-{ts}.xlsx: File too large).\n"
                       "Proceed without a backup? (y/n): ",
         .file_size_limit = 8192,
         .said_then = STOPPED_UNCHANGED},
        {.name = "at the pause after a failed save",
         .input = typed + "y\ny\n",
         .waiting_at = "Press enter to continue...",
         .file_size_limit = 8192},
        {.name = "at the closing pause",
         .input = typed + "y\n",
         .waiting_at = BACKED_UP + DONE,
         .afterwards = Afterwards::removed,
         .backup = true},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        use_workbook(fixture());
        Child child(ChildOptions{.arguments = {DEDUPE_BINARY},
                                 .environment = {TIME_ZONE},
                                 .file_size_limit = test_case.file_size_limit});
        child.write_input(test_case.input);
        ProgramRun result;
        result.started = std::time(nullptr);
        // The backup's timestamp is not known before, so only the end of the text is awaited.
        const std::string tail = test_case.waiting_at.substr(test_case.waiting_at.rfind('\n') + 1);
        ASSERT_TRUE(child.read_until(tail, 60s)) << child.output() << child.errors();
        child.send_signal(SIGINT);
        const int status = child.finish(120s);
        result.ended = std::time(nullptr);
        result.transcript = child.output();
        const std::string timestamp = backup_timestamp(result);
        EXPECT_TRUE(result.transcript.ends_with(expected(test_case.waiting_at, timestamp) +
                                                test_case.said_then))
            << result.transcript;
        EXPECT_EQ(child.errors(), "");
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
        expect_workbook(test_case.afterwards);
        expect_folder(test_case.backup ? timestamp : "");
        if (!timestamp.empty()) {
            std::error_code ignored;
            fs::remove(folder_.path() / ("Budget.backup-" + timestamp + ".xlsx"), ignored);
        }
    }
}

// Ctrl+C as the save begins: whichever way the race goes, the user is told the truth; the
// workbook is either untouched, with no save file left, or rewritten and "Done." said.
TEST_F(WholeProgramTest, CtrlCDuringTheSaveSaysWhatBecameOfTheWorkbook) {
    Child child(ChildOptions{.arguments = {DEDUPE_BINARY}, .environment = {TIME_ZONE}});
    child.write_input(workbook_.string() + "\ny\n");
    ProgramRun result;
    result.started = std::time(nullptr);
    ASSERT_TRUE(child.read_until_it_wrote(".xlsx\n", 60s)) << child.output() << child.errors();
    child.send_signal(SIGINT);
    const int status = child.finish(120s);
    result.ended = std::time(nullptr);
    result.transcript = child.output();
    const std::string timestamp = backup_timestamp(result);
    const std::string asked = expected(PROMPT + REPORT + QUESTION + BACKED_UP, timestamp);
    const bool done = result.transcript.starts_with(asked + "Done. Removed 7 duplicate rows.\n");
    if (!done) {
        EXPECT_EQ(result.transcript, asked + STOPPED_UNCHANGED +
                                         expected("The backup made before is at:\n  "
                                                  "{dir}/Budget.backup-{ts}.xlsx\n",
                                                  timestamp));
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    expect_workbook(done ? Afterwards::removed : Afterwards::unchanged);
    expect_folder(timestamp);
}

// The example workbook of the README: the dialogue it shows and the rows its generator says go.
TEST_F(WholeProgramTest, ExampleWorkbook) {
    use_workbook(fs::path(DEDUPE_SOURCE_DIR) / "examples" / "budget-example.xlsx");
    const ProgramRun result = run_program(workbook_.string() + "\ny\n\n");
    const std::string timestamp = backup_timestamp(result);
    EXPECT_EQ(result.transcript, expected(PROMPT + KEYS + R"(
=== Duplicate removal summary ===
Transactions scanned:      18
Duplicate rows to delete:  6

--- Deleted per month ---
  2024-03: 5
  2024-04: 1

--- Deleted transactions (6) ---
2024-03
  2024-03-02         -6.75  SQ *BLUE BOTTLE COFFEE #0007            Sapphire Preferred
  2024-03-05        -84.12  WHOLEFDS #0017 SEATTLE WA               Sapphire Preferred
  2024-03-07        -23.40  cvs/pharmacy  #0020 seattle wa          Everyday Checking
  2024-03-09        -15.49  NETFLIX.COM                             Sapphire Preferred
  2024-03-09        -15.49  NETFLIX.COM                             Sapphire Preferred
2024-04
  2024-04-03        -62.08  TRADER JOE S #0028 SEATTLE WA           Sapphire Preferred

Delete these 6 uncategorised duplicate rows and save? (y/n): )" +
                                              BACKED_UP +
                                              "Done. Removed 6 duplicate rows.\n"
                                              "Press enter to close the window...",
                                          timestamp));
    expect_normal_end(result, 0);
    EXPECT_EQ(first_difference(sheet_rows(workbook_), sheet_rows(original(), "5,11,14,16,17,19")),
              "");
    EXPECT_CONSISTENT(workbook_);
    expect_folder(timestamp);
}

// The list of every row to delete, read back by Python's CSV reader: a byte-order mark, every
// column under its heading, each row's sheet row (past a blank row too) and the row it
// duplicates, and descriptions with a comma, quotes, a line break and a leading = as they are,
// that last one kept from running as a formula. The list is never written over a file.
TEST_F(WholeProgramTest, ListReadsBackAsCsv) {
    use_variant("tricky-texts");
    const fs::path list = folder_.path() / "list.csv";
    const ProgramRun result =
        run_program("", {"--dry-run", "--list", list.string(), workbook_.string()});
    expect_normal_end(result, 3);
    expect_workbook(Afterwards::unchanged);
    EXPECT_EQ(run_python({helper_script("read_csv.py"), list.string(), "Sheet row",
                          "Full Description", "Amount", "Category", "Duplicate of sheet row"}),
              "byte-order mark\n"
              "[\"Sheet row\", \"Date\", \"Description\", \"Category\", \"Amount\", \"Account\", "
              "\"Account #\", \"Institution\", \"Month\", \"Week\", \"Transaction ID\", "
              "\"Account ID\", \"Check Number\", \"Full Description\", \"Date Added\", "
              "\"Duplicate of sheet row\"]\n"
              "[\"7\", \"Spotify USA #0006 CHICAGO IL\", \"-13.22\", \"\", \"2\"]\n"
              "[\"57\", \"TARGET #0026 OAKLAND CA\", \"-8.83\", \"\", \"8\"]\n"
              "[\"177\", \"TARGET #0031 CHICAGO IL\", \"-150.31\", \"\", \"142\"]\n"
              "[\"215\", \"GEICO *AUTO #0019 NEW YORK NY\", \"-193.28\", \"\", \"207\"]\n"
              "[\"248\", \"TRADER JOE S #0033 AUSTIN TX\", \"-40.7\", \"\", \"141\"]\n"
              "[\"283\", \"VZWRLSS*APOCC VISB #0020 CHICAGO IL\", \"-113.77\", \"\", \"282\"]\n"
              "[\"288\", \"DD *DOORDASH #0008 SEATTLE WA\", \"-19.45\", \"\", \"269\"]\n"
              "[\"304\", \"Deli, Main St\", \"-13.22\", \"\", \"303\"]\n"
              "[\"306\", \"Say \\\"cheese\\\"\", \"-13.22\", \"\", \"305\"]\n"
              "[\"308\", \"Two\\nlines\", \"-13.22\", \"\", \"307\"]\n"
              "[\"310\", \"'=1+2\", \"-13.22\", \"\", \"309\"]\n");

    const std::string written = read_file_bytes(list);
    const ProgramRun again =
        run_program("", {"--dry-run", "--list", list.string(), workbook_.string()});
    EXPECT_EQ(again.transcript, KEYS + "An error occurred: cannot create the list " +
                                    list.string() + ": File exists\n");
    expect_normal_end(again, 1);
    EXPECT_EQ(read_file_bytes(list), written);
    expect_workbook(Afterwards::unchanged);
}

// Past 500 rows the listing is cut, so the list of every row is written before the question,
// named like the backup, and its path follows the over-cap line; when the workbook's folder
// cannot take it, the temporary folder does.
TEST_F(WholeProgramTest, CutListingWritesTheListBeforeTheQuestion) {
    const std::string cap_line =
        "(Over 500 rows \u2014 per-month totals are above; showing the first 50 below.)\n";
    const auto listed_at = [&](const ProgramRun& result) {
        const std::string marker = cap_line + "Every row to delete is listed in: ";
        const std::size_t at = result.transcript.find(marker);
        EXPECT_NE(at, std::string::npos) << result.transcript;
        const std::size_t start = at + marker.size();
        return at == std::string::npos ? fs::path()
                                       : fs::path(result.transcript.substr(
                                             start, result.transcript.find('\n', start) - start));
    };
    const auto expect_every_row = [&](const fs::path& list) {
        const std::string rows = run_python(
            {helper_script("read_csv.py"), list.string(), "Sheet row", "Duplicate of sheet row"});
        EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2 + 607);
        EXPECT_TRUE(rows.ends_with("[\"901\", \"2\"]\n")) << rows.substr(rows.size() - 100);
    };
    use_variant("many-copies");
    const ProgramRun beside = run_program(workbook_.string() + "\nn\n");
    expect_normal_end(beside, 3);
    const fs::path list = listed_at(beside);
    const std::string stamp =
        list.filename().string().substr(std::string("Budget.duplicates-").size(), 15);
    EXPECT_EQ(list, folder_.path() / ("Budget.duplicates-" + stamp + ".csv"));
    std::set<std::string> possible;
    for (std::time_t moment = beside.started; moment <= beside.ended; ++moment) {
        possible.insert(zone_timestamp(moment));
    }
    EXPECT_TRUE(possible.contains(stamp)) << stamp;
    EXPECT_TRUE(beside.transcript.ends_with(
        "\nDelete these 607 uncategorised duplicate rows and save? (y/n): " + DECLINED));
    expect_every_row(list);
    expect_workbook(Afterwards::unchanged);
    fs::remove(list);

    // A folder that takes no new file (a read-only mount, or no write permission).
    std::string mount_error;
    test::TmpfsMount mount(std::size_t{64} << 20, mount_error);
    const fs::path folder = mount.mounted() ? mount.path() : folder_.path() / "locked";
    fs::create_directories(folder);
    const fs::path locked = folder / "Budget.xlsx";
    fs::copy_file(workbook_, locked);
    if (mount.mounted()) {
        ASSERT_TRUE(mount.set_read_only(true));
    } else {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    TemporaryFolder temporary;
    const ProgramRun elsewhere =
        run_program("", {"--dry-run", locked.string()},
                    ChildOptions{.environment = {"TMPDIR=" + temporary.path().string()}});
    expect_normal_end(elsewhere, 3);
    const fs::path moved = listed_at(elsewhere);
    EXPECT_EQ(moved.parent_path(), temporary.path());
    expect_every_row(moved);
    EXPECT_TRUE(elsewhere.transcript.ends_with(DRY_RUN));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    if (mount.mounted()) {
        mount.set_read_only(false);
    } else {
        fs::permissions(folder, fs::perms::owner_all);
    }
}

// The six-row sheet of a user's report: the payroll deposit (row 5) takes its fill, its amount's
// format, its note (text and shape) and its link up to row 4 when the copy in row 4 goes, and
// the hidden transfer stays hidden in row 5; a note and a link of the copy go with it, which the
// report says before the question. Read back by openpyxl and by LibreOffice.
TEST_F(WholeProgramTest, ARowMovesAsAWhole) {
    const std::string report = KEYS + R"(
=== Duplicate removal summary ===
Transactions scanned:      5
Duplicate rows to delete:  1

--- Deleted per month ---
  2024-05: 1

--- Deleted transactions (1) ---
2024-05
  2024-05-02        -40.00  SHELL OIL 123                           Checking
)";
    const std::string rows =
        "2 Groceries amount:#,##0.00 plain shown note:None link:None\n"
        "3 Gas amount:#,##0.00 plain shown note:None link:None\n"
        "4 Payroll amount:#,##0.00 yellow shown note:'Check this payroll amount with HR' "
        "link:'https://bank.example/payroll'\n"
        "5 Transfer amount:#,##0.00 plain hidden note:None link:None\n";
    const fs::path script = helper_script("moved_rows.py");
    for (const bool copy_annotated : {false, true}) {
        SCOPED_TRACE(copy_annotated ? "the copy with a note and a link" : "the plain copy");
        const fs::path book = reference_.path() / "six-rows.xlsx";
        std::vector<std::string> make = {script.string(), "make", book.string()};
        if (copy_annotated) {
            make.emplace_back("--copy-annotated");
        }
        run_python(make);
        use_workbook(book);
        const ProgramRun result = run_program(workbook_.string() + "\ny\n\n");
        const std::string timestamp = backup_timestamp(result);
        EXPECT_EQ(result.transcript,
                  expected(PROMPT + report +
                               (copy_annotated ? "1 of the rows to delete carries notes or links; "
                                                 "the backup keeps them.\n"
                                               : "") +
                               "\nDelete these 1 uncategorised duplicate rows and save? (y/n): " +
                               BACKED_UP +
                               "Done. Removed 1 duplicate rows.\n"
                               "Press enter to close the window...",
                           timestamp));
        expect_normal_end(result, 0);
        EXPECT_CONSISTENT(workbook_);
        EXPECT_EQ(run_python({script.string(), "describe", workbook_.string()}), rows);
        TemporaryFolder libreoffice;
        EXPECT_EQ(run_python({script.string(), "describe-libreoffice", workbook_.string(),
                              libreoffice.path().string()}),
                  rows);
        expect_folder(timestamp);
        fs::remove(folder_.path() / ("Budget.backup-" + timestamp + ".xlsx"));
    }
}

TEST_F(WholeProgramTest, HelpAndVersion) {
    const ProgramRun version = run_program("", {"--version"});
    EXPECT_EQ(version.transcript, std::string("dedupe-transactions ") + DEDUPE_VERSION + "\n");
    expect_normal_end(version, 0);
    const ProgramRun help = run_program("", {"--help"});
    EXPECT_TRUE(help.transcript.starts_with(
        "Usage: dedupe-transactions [--dry-run | --yes] [--list FILE] [PATH]\n"))
        << help.transcript;
    expect_normal_end(help, 0);
    const ProgramRun wrong = run_program("", {"--frobnicate"});
    EXPECT_EQ(wrong.transcript, "");
    EXPECT_TRUE(wrong.errors.starts_with("dedupe-transactions: unknown option --frobnicate\n"));
    EXPECT_TRUE(WIFEXITED(wrong.status) && WEXITSTATUS(wrong.status) == 2);
    expect_workbook(Afterwards::unchanged);
}

}  // namespace
}  // namespace dedupe
