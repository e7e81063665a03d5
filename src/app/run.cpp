#include "app/run.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/answer.hpp"
#include "app/backup_copy.hpp"
#include "app/backup_path.hpp"
#include "app/clean_path.hpp"
#include "app/key_column_check.hpp"
#include "app/list_file.hpp"
#include "matching/find_duplicates.hpp"
#include "matching/key_columns.hpp"
#include "platform/file_checks.hpp"
#include "platform/interrupt.hpp"
#include "platform/utf8_path.hpp"
#include "platform/visible_text.hpp"
#include "report/count_format.hpp"
#include "report/print_report.hpp"
#include "sheet/fixed_names.hpp"
#include "sheet/read_transactions.hpp"
#include "sheet/sheet_rows.hpp"
#include "sheet/transaction_table.hpp"
#include "sheet/write_back.hpp"

namespace dedupe {

namespace {

constexpr std::string_view PATH_PROMPT = "Enter the Tiller workbook path or drag the file here: ";
constexpr std::string_view QUIT_PROMPT = "Press enter to quit...";
constexpr std::string_view CONTINUE_PROMPT = "Press enter to continue...";
constexpr std::string_view NO_CHANGES = "No changes saved.\n";
// Backup names tried with a counter before giving up, when others are taken.
constexpr unsigned MAX_BACKUP_ATTEMPTS = 100;

void prompt(std::ostream& out, std::string_view text) {
    out << text << std::flush;
}

// Waits for Enter, unless a script runs the tool (--yes, --dry-run); input that has ended ends
// the wait too.
void pause(std::ostream& out, const RunPlatform& platform, const Options& options,
           std::string_view text) {
    if (options.mode != RunMode::ask) {
        return;
    }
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
    } catch (const std::exception&) {
        out << "Could not find a '" << TRANSACTIONS_SHEET << "' sheet in this workbook.\n";
        return nullptr;
    }
}

bool has_transactions(const TransactionTable& table, std::ostream& out) {
    if (table.is_empty()) {
        out << "No transactions found \u2014 nothing to do.\n";
        return false;
    }
    return true;
}

// Whether the rows can be told apart by category; tells the user when not.
bool has_category(const TransactionTable& table, std::ostream& out) {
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
    if (const auto note = missing_account_note(key_columns)) {
        out << *note;
    }
}

// Whether the header names the key columns; says what is missing when not.
bool has_key_columns(const std::vector<std::string>& key_columns, const HeaderRow& header,
                     std::ostream& out) {
    const std::optional<std::string> refusal = missing_key_columns_message(key_columns, header);
    if (refusal) {
        out << *refusal;
    }
    return !refusal;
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

// Notes and links of deleted rows go with them; the user hears it before the question.
void print_notes_that_go(std::ostream& out, std::size_t rows) {
    if (rows != 0) {
        out << format_count(rows) << " of the rows to delete " << (rows == 1 ? "carries" : "carry")
            << " notes or links; the backup keeps them.\n";
    }
}

// What the file alone decides against a save is said before the question, so that the user's
// answer is not asked in vain and no backup is written for a run that cannot save.
void refuse_unsavable_run(Workbook& workbook, Worksheet& sheet, const UsedRange& range,
                          std::size_t width, std::string_view workbook_path,
                          const RunPlatform& platform) {
    refuse_read_only_workbook(platform.files, utf8_path(workbook_path));
    workbook.check_can_save();
    sheet.check_rewrite(rewritten_area(sheet, width, range.first_row, range.first_column));
}

bool user_confirms(std::ostream& out, const RunPlatform& platform, const Options& options,
                   const std::string& count) {
    out << "\n";
    prompt(out, "Delete these " + count + " uncategorised duplicate rows and save? (y/n): ");
    if (options.mode == RunMode::yes) {
        out << "y (--yes)\n";
        return true;
    }
    if (is_yes(read_answer(platform))) {
        return true;
    }
    out << NO_CHANGES;
    return false;
}

// The backup's path as written, after any names already taken (by another run, say).
std::string copy_to_free_backup_name(const RunPlatform& platform, std::string_view workbook_path,
                                     std::string_view timestamp) {
    for (unsigned attempt = 1;; ++attempt) {
        std::string backup = backup_path(workbook_path, timestamp, attempt);
        try {
            platform.copy_backup(utf8_path(workbook_path), utf8_path(backup));
            return backup;
        } catch (const BackupNameTaken&) {
            if (attempt == MAX_BACKUP_ATTEMPTS) {
                throw;
            }
        }
    }
}

// The outcome of the backup step: whether the run goes on, and the backup's path if one was
// made (none when the user waived it); else how the run ends.
struct BackupStep {
    bool go_on = false;
    std::optional<std::string> backup;
    RunOutcome ending = RunOutcome::not_removed;
};

// The backup, or the user's waiver of it. Only the workbook as it was opened is copied.
BackupStep back_up_or_waive(std::ostream& out, const RunPlatform& platform, const Options& options,
                            Workbook& workbook, std::string_view workbook_path,
                            std::string_view timestamp) {
    workbook.check_unchanged_on_disk();
    std::optional<std::string> backup;
    try {
        backup = copy_to_free_backup_name(platform, workbook_path, timestamp);
    } catch (const std::exception& error) {
        platform.check_interrupt();
        out << "Warning: couldn't create a backup (" << visible_text(error.what()) << ").\n";
    }
    if (backup) {
        // Nor may the file have changed while it was copied.
        workbook.check_unchanged_on_disk();
        // Shown before the save begins, which can take seconds.
        out << "Backup of the original saved to:\n  " << visible_text(*backup) << "\n"
            << std::flush;
        return {true, std::move(backup)};
    }
    // --yes never waives the backup for the user.
    if (options.mode == RunMode::yes) {
        out << "--yes does not go on without a backup. " << NO_CHANGES;
        return {false, std::nullopt, RunOutcome::failed};
    }
    prompt(out, "Proceed without a backup? (y/n): ");
    if (is_yes(read_answer(platform))) {
        return {true, std::nullopt};
    }
    out << NO_CHANGES;
    return {};
}

// The save; one whose new file did not read back says where the backup is, the user's next
// step.
void save_pointing_to_backup(Workbook& workbook, const std::optional<std::string>& backup) {
    try {
        workbook.save();
    } catch (const SaveNotReadBack& error) {
        throw std::runtime_error(std::string(error.what()) +
                                 (backup ? " The backup of the original is at " + *backup + "."
                                         : std::string(" No backup was made.")));
    }
}

bool interrupt_came(const RunPlatform& platform) {
    try {
        platform.check_interrupt();
        return false;
    } catch (const Interrupted&) {
        return true;
    }
}

// The workbook file's stamp, where it can be read.
std::optional<FileStamp> stamp_of(const RunPlatform& platform, std::string_view workbook_path) {
    try {
        return platform.files.stamp(utf8_path(workbook_path));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// After Ctrl+C, or a failure that came with it, once the user had said yes: whether the
// workbook file was replaced decides what is true to say.
void tell_interrupted(std::ostream& out, const RunPlatform& platform,
                      std::string_view workbook_path, const std::optional<FileStamp>& before,
                      const std::optional<std::string>& backup, const std::string& count) {
    const std::optional<FileStamp> now = stamp_of(platform, workbook_path);
    if (before && now && *now != *before) {
        out << "Done. Removed " << count << " duplicate rows.\n";
        return;
    }
    out << "\nInterrupted: the save was stopped before it replaced the workbook, so the "
           "workbook was not changed.\n";
    if (backup) {
        out << "The backup made before is at:\n  " << visible_text(*backup) << "\n";
    }
}

// From the user's "y" to the saved workbook; the ending when the run did not go on without a
// backup. An interrupt is never passed on silently: the user hears whether the workbook was
// changed.
RunOutcome change_workbook(Workbook& workbook, Worksheet& sheet, TransactionTable table,
                           const std::vector<std::size_t>& delete_positions, const UsedRange& range,
                           std::string_view workbook_path, std::ostream& out,
                           const RunPlatform& platform, const Options& options,
                           const std::string& timestamp) {
    const std::string count = format_count(delete_positions.size());
    const std::optional<FileStamp> before = stamp_of(platform, workbook_path);
    BackupStep step;
    try {
        step = back_up_or_waive(out, platform, options, workbook, workbook_path, timestamp);
        if (!step.go_on) {
            return step.ending;
        }
        platform.check_interrupt();
        write_back(sheet, std::move(table).drop_rows(delete_positions), range.first_row,
                   range.first_column);
        platform.check_interrupt();
        save_pointing_to_backup(workbook, step.backup);
    } catch (...) {
        // Ctrl+C itself, or a failure that came with it.
        if (!interrupt_came(platform)) {
            throw;
        }
        tell_interrupted(out, platform, workbook_path, before, step.backup, count);
        throw Interrupted();
    }
    out << "Done. Removed " << count << " duplicate rows.\n";
    platform.check_interrupt();
    return RunOutcome::removed;
}

std::string list_note(std::string_view list_path) {
    return "Every row to delete is listed in: " + visible_text(list_path);
}

// The list of a removal too long to show, written before the question so that the user can
// read it first: beside the workbook (under a free name), or in the temporary folder when
// that folder takes no new file. Returns the line that tells the user where it is, or why
// there is none.
std::string write_list_beside(const RunPlatform& platform, std::string_view workbook_path,
                              std::string_view timestamp, const TransactionTable& table,
                              const Duplicates& duplicates, const SheetRows& sheet_rows) {
    std::string beside;
    try {
        beside = write_list_to_free_name(platform.files, workbook_path, timestamp, table,
                                         duplicates, sheet_rows);
        return list_note(beside);
    } catch (const std::exception&) {
        // The workbook's folder may take no new files; the temporary folder will.
    }
    try {
        const std::filesystem::path elsewhere =
            platform.temporary_folder() /
            utf8_path(list_path_beside(workbook_path, timestamp)).filename();
        write_list_file(platform.files, elsewhere, table, duplicates, sheet_rows);
        return list_note(utf8_text(elsewhere));
    } catch (const std::exception& error) {
        return "Warning: couldn't write the list of every row to delete (" +
               visible_text(error.what()) + ").";
    }
}

// The line the report carries about the list of every row to delete, once the list is
// written: always with --list, else when the report cannot show every row. The timestamp of
// a list beside the workbook is read here, and the backup then carries the same.
std::optional<std::string> write_list_if_wanted(const RunPlatform& platform, const Options& options,
                                                std::string_view workbook_path,
                                                const TransactionTable& table,
                                                const Duplicates& duplicates,
                                                const SheetRows& sheet_rows,
                                                std::string& timestamp) {
    if (options.list_path) {
        write_list_file(platform.files, utf8_path(*options.list_path), table, duplicates,
                        sheet_rows);
        return list_note(*options.list_path);
    }
    if (duplicates.delete_positions.size() <= DISPLAY_ROW_CAP) {
        return std::nullopt;
    }
    timestamp = platform.read_timestamp();
    return write_list_beside(platform, workbook_path, timestamp, table, duplicates, sheet_rows);
}

// The ending of a sheet that cannot be worked on, its message printed; nothing for one that
// can. An empty sheet has nothing to remove; one without its key columns or its Category
// column is refused.
std::optional<RunOutcome> unworkable(const TransactionTable& table,
                                     const std::vector<std::string>& key_columns,
                                     const HeaderRow& header, std::ostream& out) {
    if (!has_transactions(table, out)) {
        return RunOutcome::nothing_to_remove;
    }
    if (!has_key_columns(key_columns, header, out) || !has_category(table, out)) {
        return RunOutcome::failed;
    }
    return std::nullopt;
}

// From the sheet lookup to the saved workbook; every ending's message has been printed.
RunOutcome remove_duplicates(Workbook& workbook, std::string_view workbook_path, std::ostream& out,
                             const RunPlatform& platform, const Options& options) {
    platform.check_interrupt();
    Worksheet* const sheet = find_transactions_sheet(workbook, out);
    if (sheet == nullptr) {
        return RunOutcome::failed;
    }
    UsedRange range = sheet->read_used_range();
    platform.check_interrupt();
    const HeaderRow header = header_row_of(range);
    std::vector<std::size_t> blank_rows;
    TransactionTable table =
        read_transactions(std::move(range.cells), range.width, out, &blank_rows);
    const std::vector<std::string> key_columns = build_key_columns(table.columns());
    if (const auto ending = unworkable(table, key_columns, header, out)) {
        return *ending;
    }
    const SheetRows sheet_rows(range.first_row, std::move(blank_rows));
    print_key_columns(out, key_columns);
    const Duplicates duplicates = find_duplicates(table, key_columns);
    const std::vector<std::size_t>& delete_positions = duplicates.delete_positions;
    platform.check_interrupt();
    std::string timestamp;
    const std::optional<std::string> list = write_list_if_wanted(
        platform, options, workbook_path, table, duplicates, sheet_rows, timestamp);
    print_report(out, table.take_rows(delete_positions), table.row_count(),
                 description_column_of(table), list);
    if (delete_positions.empty()) {
        out << "\nNo uncategorised duplicates found \u2014 leaving the workbook unchanged.\n";
        return RunOutcome::nothing_to_remove;
    }
    if (options.mode == RunMode::dry_run) {
        out << "\nDry run: no changes saved.\n";
        return RunOutcome::not_removed;
    }
    refuse_unsavable_run(workbook, *sheet, range, table.column_count(), workbook_path, platform);
    print_notes_that_go(out, rows_with_notes_or_links(*sheet, table, delete_positions,
                                                      range.first_row, range.first_column));
    // The backup's name carries the time the question was put (or the list was written), not
    // the time of the copy.
    if (timestamp.empty()) {
        timestamp = platform.read_timestamp();
    }
    if (!user_confirms(out, platform, options, format_count(delete_positions.size()))) {
        return RunOutcome::not_removed;
    }
    return change_workbook(workbook, *sheet, std::move(table), delete_positions, range,
                           workbook_path, out, platform, options, timestamp);
}

struct Ending {
    RunOutcome outcome;
    bool closing_pause;
};

// A failure to close the workbook or quit the application is told, and the closing pause
// follows; a removal already saved stays the outcome.
Ending closing_failed(Ending ending) {
    return {ending.outcome == RunOutcome::removed ? RunOutcome::removed : RunOutcome::failed, true};
}

// The run guard: a failure that no step handles ends the removal with its message. The
// closing pause follows a completed removal and a failure.
Ending guarded_removal(Workbook& workbook, std::string_view workbook_path, std::ostream& out,
                       const RunPlatform& platform, const Options& options) {
    try {
        const RunOutcome outcome =
            remove_duplicates(workbook, workbook_path, out, platform, options);
        return {outcome, outcome == RunOutcome::removed};
    } catch (const std::exception& error) {
        // A failure that came with Ctrl+C (an interrupted step) is not reported either.
        platform.check_interrupt();
        out << "An error occurred: " << visible_text(error.what()) << "\n";
        pause(out, platform, options, CONTINUE_PROMPT);
        return {RunOutcome::failed, true};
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
void pause_after_interrupt(std::ostream& out, const RunPlatform& platform, const Options& options) {
    if (!platform.pause_every_ending) {
        return;
    }
    try {
        pause(out, platform, options, CLOSE_PROMPT);
    } catch (const Interrupted&) {
        // The second Ctrl+C ends the wait.
    }
}

// Quits the application after a failed opening; a failure to quit is told as well.
void quit_after_failed_opening(std::ostream& out, SpreadsheetApplication& application) {
    try {
        application.quit();
    } catch (const std::exception& error) {
        out << "An error occurred: " << visible_text(error.what()) << "\n";
    }
}

}  // namespace

int exit_status(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::removed:
        case RunOutcome::nothing_to_remove:
            return 0;
        case RunOutcome::not_removed:
            return 3;
        case RunOutcome::failed:
            break;
    }
    return 1;
}

RunOutcome run(std::ostream& out, const RunPlatform& platform, const Options& options) {
    std::string path;
    if (options.workbook_path) {
        path = *options.workbook_path;
    } else {
        prompt(out, PATH_PROMPT);
        const std::optional<std::string> line = platform.read_line();
        if (!line) {
            return RunOutcome::failed;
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
            } catch (...) {
                // Ctrl+C ends the run silently; the engine ends what it started all the same.
            }
        }
        pause_after_interrupt(out, platform, options);
        throw;
    } catch (const std::exception& error) {
        out << "An error occurred opening the workbook: " << visible_text(error.what()) << "\n";
        if (application) {
            quit_after_failed_opening(out, *application);
        }
        pause(out, platform, options, QUIT_PROMPT);
        return RunOutcome::failed;
    }

    Ending ending{};
    try {
        ending = guarded_removal(*workbook, path, out, platform, options);
    } catch (...) {
        // Ctrl+C: nothing more is printed, but the workbook is still closed unsaved.
        try {
            clean_up(*workbook, *application);
        } catch (const Interrupted&) {
            // Already on the way out for it.
        }
        pause_after_interrupt(out, platform, options);
        throw;
    }
    if (const std::optional<std::string> failure = clean_up(*workbook, *application)) {
        out << "An error occurred: " << visible_text(*failure) << "\n";
        ending = closing_failed(ending);
    }
    if (ending.closing_pause || platform.pause_every_ending) {
        pause(out, platform, options, CLOSE_PROMPT);
    }
    return ending.outcome;
}

}  // namespace dedupe
