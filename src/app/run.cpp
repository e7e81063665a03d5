#include "app/run.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/answer.hpp"
#include "app/backup_path.hpp"
#include "app/clean_path.hpp"
#include "matching/find_duplicates.hpp"
#include "matching/key_columns.hpp"
#include "platform/file_checks.hpp"
#include "platform/interrupt.hpp"
#include "platform/utf8_path.hpp"
#include "report/count_format.hpp"
#include "report/print_report.hpp"
#include "sheet/fixed_names.hpp"
#include "sheet/read_transactions.hpp"
#include "sheet/transaction_table.hpp"
#include "sheet/write_back.hpp"

namespace dedupe {

namespace {

constexpr std::string_view PATH_PROMPT = "Enter the Tiller workbook path or drag the file here: ";
constexpr std::string_view QUIT_PROMPT = "Press enter to quit...";
constexpr std::string_view CONTINUE_PROMPT = "Press enter to continue...";
constexpr std::string_view NO_CHANGES = "No changes saved.\n";

void prompt(std::ostream& out, std::string_view text) {
    out << text << std::flush;
}

// Waits for Enter; input that has ended ends the wait too.
void pause(std::ostream& out, const RunPlatform& platform, std::string_view text) {
    prompt(out, text);
    platform.read_line();
}

// The answer to a question; without one the run cannot go on.
std::string read_answer(const RunPlatform& platform) {
    std::optional<std::string> line = platform.read_line();
    if (!line) {
        throw std::runtime_error("console input ended");
    }
    return std::move(*line);
}

// The sheet to work on, or nullptr once the user has been told it is missing.
Worksheet* find_transactions_sheet(Workbook& workbook, std::ostream& out) {
    try {
        return &workbook.sheet(TRANSACTIONS_SHEET);
    } catch (const Interrupted&) {
        throw;
    } catch (const std::exception&) {
        out << "Could not find a '" << TRANSACTIONS_SHEET << "' sheet in this workbook.\n";
        return nullptr;
    }
}

// Whether the table holds rows that can be told apart by category; tells the user when not.
bool can_resolve(const TransactionTable& table, std::ostream& out) {
    if (table.is_empty()) {
        out << "No transactions found \u2014 nothing to do.\n";
        return false;
    }
    if (!table.has_column(CATEGORY_COLUMN)) {
        out << "No '" << CATEGORY_COLUMN
            << "' column found, so duplicates can't be resolved by category.\n";
        return false;
    }
    return true;
}

void print_key_columns(std::ostream& out, const std::vector<std::string>& key_columns) {
    out << "Matching duplicates on: ";
    for (std::size_t index = 0; index < key_columns.size(); ++index) {
        out << (index == 0 ? "" : ", ") << key_columns[index];
    }
    out << "\n";
}

std::optional<std::string_view> description_column_of(const TransactionTable& table) {
    if (table.has_column(FULL_DESCRIPTION_COLUMN)) {
        return FULL_DESCRIPTION_COLUMN;
    }
    if (table.has_column(DESCRIPTION_COLUMN)) {
        return DESCRIPTION_COLUMN;
    }
    return std::nullopt;
}

bool user_confirms(std::ostream& out, const RunPlatform& platform, const std::string& count) {
    out << "\n";
    prompt(out, "Delete these " + count + " uncategorised duplicate rows and save? (y/n): ");
    if (is_yes(read_answer(platform))) {
        return true;
    }
    out << NO_CHANGES;
    return false;
}

// Whether the run may change the workbook: after a backup, or when the user waives it.
bool back_up_or_waive(std::ostream& out, const RunPlatform& platform,
                      std::string_view workbook_path, const std::string& backup, bool& backed_up) {
    try {
        platform.copy_backup(utf8_path(workbook_path), utf8_path(backup));
        platform.check_interrupt();
        out << "Backup of the original saved to:\n  " << backup << "\n";
        backed_up = true;
        return true;
    } catch (const Interrupted&) {
        throw;
    } catch (const std::exception& error) {
        platform.check_interrupt();
        out << "Warning: couldn't create a backup (" << error.what() << ").\n";
    }
    prompt(out, "Proceed without a backup? (y/n): ");
    if (is_yes(read_answer(platform))) {
        return true;
    }
    out << NO_CHANGES;
    return false;
}

// From the sheet lookup to the saved workbook. True when the removal was completed; false for
// an early ending, whose message has been printed.
bool remove_duplicates(Workbook& workbook, std::string_view workbook_path, std::ostream& out,
                       const RunPlatform& platform) {
    platform.check_interrupt();
    Worksheet* const sheet = find_transactions_sheet(workbook, out);
    if (sheet == nullptr) {
        return false;
    }
    UsedRange range = sheet->read_used_range();
    platform.check_interrupt();
    TransactionTable table = read_transactions(std::move(range.cells), range.width, out);
    if (!can_resolve(table, out)) {
        return false;
    }
    const std::vector<std::string> key_columns = build_key_columns(table.columns());
    print_key_columns(out, key_columns);
    const std::vector<std::size_t> delete_positions = find_duplicates(table, key_columns);
    platform.check_interrupt();
    print_report(out, table.take_rows(delete_positions), table.row_count(),
                 description_column_of(table));
    if (delete_positions.empty()) {
        out << "\nNo uncategorised duplicates found \u2014 leaving the workbook unchanged.\n";
        return false;
    }
    // The save would refuse a read-only file; said now, the user's answer is not asked in vain.
    refuse_read_only_workbook(platform.files, utf8_path(workbook_path));
    sheet->check_rewrite(
        rewritten_area(*sheet, table.column_count(), range.first_row, range.first_column));
    // The backup's name carries the time the question was put, not the time of the copy.
    const std::string backup = backup_path(workbook_path, platform.read_timestamp());
    const std::string count = format_count(delete_positions.size());
    bool backed_up = false;
    if (!user_confirms(out, platform, count) ||
        !back_up_or_waive(out, platform, workbook_path, backup, backed_up)) {
        return false;
    }
    platform.check_interrupt();
    write_back(*sheet, std::move(table).drop_rows(delete_positions), range.first_row,
               range.first_column);
    platform.check_interrupt();
    try {
        workbook.save();
    } catch (const SaveNotReadBack& error) {
        // The user's next step is the backup, if there is one.
        throw std::runtime_error(std::string(error.what()) +
                                 (backed_up ? " The backup of the original is at " + backup + "."
                                            : std::string(" No backup was made.")));
    }
    platform.check_interrupt();
    out << "Done. Removed " << count << " duplicate rows.\n";
    return true;
}

// The run guard: a failure that no step handles ends the removal with its message. True when
// the closing pause follows.
bool guarded_removal(Workbook& workbook, std::string_view workbook_path, std::ostream& out,
                     const RunPlatform& platform) {
    try {
        return remove_duplicates(workbook, workbook_path, out, platform);
    } catch (const Interrupted&) {
        throw;
    } catch (const std::exception& error) {
        // A failure that came with Ctrl+C (an interrupted step) is not reported either.
        platform.check_interrupt();
        out << "An error occurred: " << error.what() << "\n";
        pause(out, platform, CONTINUE_PROMPT);
        return true;
    }
}

// Closes the workbook unsaved and quits the application, the second even when the first
// fails; the first failure's message, if any. Ctrl+C during either passes on once both ran.
std::optional<std::string> clean_up(Workbook& workbook, SpreadsheetApplication& application) {
    std::optional<std::string> failure;
    bool interrupted = false;
    const auto attempt = [&](const auto& step) {
        try {
            step();
        } catch (const Interrupted&) {
            interrupted = true;
        } catch (const std::exception& error) {
            failure = failure.value_or(error.what());
        }
    };
    attempt([&] { workbook.close(); });
    attempt([&] { application.quit(); });
    if (interrupted) {
        throw Interrupted();
    }
    return failure;
}

// Ctrl+C ends the run too; in a window of its own, what was said stays until Enter (or a
// second Ctrl+C).
void pause_after_interrupt(std::ostream& out, const RunPlatform& platform) {
    if (!platform.pause_every_ending) {
        return;
    }
    try {
        pause(out, platform, CLOSE_PROMPT);
    } catch (const Interrupted&) {
        // The second Ctrl+C ends the wait.
    }
}

// Quits the application after a failed opening; a failure to quit is told as well.
void quit_after_failed_opening(std::ostream& out, SpreadsheetApplication& application) {
    try {
        application.quit();
    } catch (const Interrupted&) {
        throw;
    } catch (const std::exception& error) {
        out << "An error occurred: " << error.what() << "\n";
    }
}

}  // namespace

void run(std::ostream& out, const RunPlatform& platform,
         std::optional<std::string_view> workbook_path) {
    std::string path;
    if (workbook_path) {
        path = *workbook_path;
    } else {
        prompt(out, PATH_PROMPT);
        const std::optional<std::string> line = platform.read_line();
        if (!line) {
            return;
        }
        path = clean_path(*line);
    }

    std::unique_ptr<SpreadsheetApplication> application;
    std::unique_ptr<Workbook> workbook;
    try {
        application = platform.start_application();
        workbook = application->open(utf8_path(path));
    } catch (const Interrupted&) {
        if (application) {
            try {
                application->quit();
            } catch (const std::exception&) {
                // Ctrl+C ends the run silently; the engine ends what it started all the same.
            }
        }
        pause_after_interrupt(out, platform);
        throw;
    } catch (const std::exception& error) {
        out << "An error occurred opening the workbook: " << error.what() << "\n";
        if (application) {
            quit_after_failed_opening(out, *application);
        }
        pause(out, platform, QUIT_PROMPT);
        return;
    }

    bool closing_pause = false;
    try {
        closing_pause = guarded_removal(*workbook, path, out, platform);
    } catch (...) {
        // Ctrl+C: nothing more is printed, but the workbook is still closed unsaved.
        try {
            clean_up(*workbook, *application);
        } catch (const Interrupted&) {
            // Already on the way out for it.
        }
        pause_after_interrupt(out, platform);
        throw;
    }
    if (const std::optional<std::string> failure = clean_up(*workbook, *application)) {
        out << "An error occurred: " << *failure << "\n";
        closing_pause = true;
    }
    if (closing_pause || platform.pause_every_ending) {
        pause(out, platform, CLOSE_PROMPT);
    }
}

}  // namespace dedupe
