#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "matching/find_duplicates.hpp"
#include "platform/file_system.hpp"
#include "sheet/sheet_rows.hpp"
#include "sheet/transaction_table.hpp"

namespace dedupe {

// Where the list goes beside the workbook, named like the backup: the base path,
// ".duplicates-", the timestamp, "-<attempt>" from the second attempt on, ".csv".
std::string list_path_beside(std::string_view workbook_path, std::string_view timestamp,
                             unsigned attempt = 1);

// Something is already at the list's path; nothing was written.
class ListNameTaken : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes the list of the rows to delete (see write_duplicate_list) to a new file at path,
// never over one that is there (ListNameTaken); a file left half-written is removed. Throws a
// message for the user.
void write_list_file(FileSystem& files, const std::filesystem::path& path,
                     const TransactionTable& table, const Duplicates& duplicates,
                     const SheetRows& sheet_rows);

// Writes the list beside the workbook under the first free name, as the backup is named;
// returns its path.
std::string write_list_to_free_name(FileSystem& files, std::string_view workbook_path,
                                    std::string_view timestamp, const TransactionTable& table,
                                    const Duplicates& duplicates, const SheetRows& sheet_rows);

}  // namespace dedupe
