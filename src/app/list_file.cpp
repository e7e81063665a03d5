/*
 * Writes the list of rows to delete as a new file, either at a path the caller gives or under the
 * first free name beside the workbook. System errors become messages that name the file, and a
 * taken name gets its own exception type, which is what drives the search for a free one.
 */
#include "app/list_file.hpp"

#include <memory>
#include <system_error>

#include "app/backup_path.hpp"
#include "platform/utf8_path.hpp"
#include "report/duplicate_list.hpp"

namespace dedupe {

namespace {

// Names tried with a counter before giving up, as for the backup.
constexpr unsigned MAX_LIST_ATTEMPTS = 100;

}  // namespace

std::string list_path_beside(std::string_view workbook_path, std::string_view timestamp,
                             unsigned attempt) {
    return timestamped_path_beside(workbook_path, "duplicates", timestamp, attempt, ".csv");
}

void write_list_file(FileSystem& files, const std::filesystem::path& path,
                     const TransactionTable& table, const Duplicates& duplicates,
                     const SheetRows& sheet_rows) {
    std::unique_ptr<OutputFile> file;
    try {
        // Creation has a try of its own, because the removal further down must not touch a file
        // that was already at path.
        file = files.create_new(path);
    } catch (const std::system_error& error) {
        const std::string message =
            "cannot create the list " + utf8_text(path) + ": " + error.code().message();
        if (error.code() == std::errc::file_exists) {
            throw ListNameTaken(message);
        }
        throw std::runtime_error(message);
    }
    try {
        std::uint64_t offset = 0;
        // Pieces are laid end to end: one of 10 bytes goes to offset 0, the next to offset 10.
        write_duplicate_list(table, duplicates, sheet_rows, [&](std::string_view piece) {
            file->write_at(offset, piece.data(), piece.size());
            offset += piece.size();
        });
        // Closing belongs to the write: a system_error from it also removes the file.
        file->close();
    } catch (const std::system_error& error) {
        file->close();
        files.remove(path);
        throw std::runtime_error("cannot write the list " + utf8_text(path) + ": " +
                                 error.code().message());
    }
}

std::string write_list_to_free_name(FileSystem& files, std::string_view workbook_path,
                                    std::string_view timestamp, const TransactionTable& table,
                                    const Duplicates& duplicates, const SheetRows& sheet_rows) {
    // The loop ends only by return or throw. The names tried end in T.csv, T-2.csv and so on up to
    // T-100.csv, T being the timestamp; a failure other than a taken name leaves at once.
    for (unsigned attempt = 1;; ++attempt) {
        std::string path = list_path_beside(workbook_path, timestamp, attempt);
        try {
            write_list_file(files, utf8_path(path), table, duplicates, sheet_rows);
            return path;
        } catch (const ListNameTaken&) {
            if (attempt == MAX_LIST_ATTEMPTS) {
                throw;
            }
        }
    }
}

}  // namespace dedupe
