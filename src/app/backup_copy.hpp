#pragma once

#include <filesystem>
#include <stdexcept>

#include "platform/file_system.hpp"

namespace dedupe {

// Copies the workbook file at from to to, with its modification time and permissions, and
// checks that the copy has the original's size and bytes. Nothing already at to is replaced:
// then BackupNameTaken is thrown, so that the caller can try another name.
// The copy is made beside to and renamed into place only once it matches, so a failure leaves
// no partial backup; partial copies that killed runs left beside the backups of the same
// workbook are removed first. Throws std::runtime_error with a message fit for the user.
class BackupNameTaken : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

void copy_backup(FileSystem& files, const std::filesystem::path& from,
                 const std::filesystem::path& to);

// Throws std::runtime_error unless the file copy holds exactly the bytes of the file original.
void check_backup_matches(FileSystem& files, const std::filesystem::path& original,
                          const std::filesystem::path& copy);

}  // namespace dedupe
