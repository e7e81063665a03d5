/*
 * Copies a workbook to its backup name through a temporary file that takes that name only at the
 * end. The bytes are written, the file's details are carried over and the result is compared with
 * the original, in that order, and only then is it committed. A failure on the way discards the
 * temporary and is rethrown with a message that names the backup path.
 */
#include "app/backup_copy.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "app/backup_path.hpp"
#include "platform/file_comparison.hpp"
#include "platform/file_replacement.hpp"
#include "platform/utf8_path.hpp"

namespace dedupe {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view PARTIAL_SUFFIX = ".partial";
void copy_into(FileSystem& files, const fs::path& from, FileReplacement& copy) {
    // Piece by piece, so that the copy never holds a second whole workbook in memory beside the
    // one the engine has open.
    std::string piece = files.read_part(from, 0, FILE_PIECE_BYTES);
    copy.create();
    std::uint64_t offset = 0;
    while (!piece.empty()) {
        copy.write_at(offset, piece.data(), piece.size());
        offset += piece.size();
        // A piece shorter than FILE_PIECE_BYTES is taken as the last. A file of exactly two pieces
        // costs a third read, which comes back empty and ends the loop.
        piece = piece.size() < FILE_PIECE_BYTES ? std::string()
                                                : files.read_part(from, offset, FILE_PIECE_BYTES);
    }
    copy.finish();
    // This follows the last write, since a later one would move the modification time on.
    files.copy_details(from, copy.temporary());
    check_backup_matches(files, from, copy.temporary());
}

}  // namespace

void check_backup_matches(FileSystem& files, const fs::path& original, const fs::path& copy) {
    if (!files_hold_the_same(files, copy, original)) {
        throw std::runtime_error("the copy does not match the workbook file");
    }
}

void copy_backup(FileSystem& files, const fs::path& from, const fs::path& to) {
    FileReplacement copy(files, to,
                         {.suffix = PARTIAL_SUFFIX, .leftover_prefix = backup_name_prefix(to)});
    try {
        copy_into(files, from, copy);
        copy.commit_as_new(to);
    } catch (const std::exception& error) {
        copy.discard();
        const auto* system_error = dynamic_cast<const std::system_error*>(&error);
        const std::string message = "cannot copy the workbook to " + utf8_text(to) + ": " +
                                    (system_error ? system_error->code().message() : error.what());
        // Only a taken name gets the type on which the caller tries its next attempt; other
        // failures end the copying.
        if (system_error && system_error->code() == std::errc::file_exists) {
            throw BackupNameTaken(message);
        }
        throw std::runtime_error(message);
    }
}

}  // namespace dedupe
