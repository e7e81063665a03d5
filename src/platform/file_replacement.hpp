#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/file_system.hpp"

// A new version of a file, written under a fresh name beside it and put in its place only once
// it is complete and on the disk: the file is always either the old one or the new one, and a
// failure or an interrupt leaves no half-written file. The save and the backup both go this way.
namespace dedupe {

struct ReplacementKind {
    // The new file's name is destination + ".<pid>-<16 hex>" + suffix (see leftover_path).
    std::string_view suffix;
    // Leftovers of killed runs beside destination named leftover_prefix + anything + the tag
    // and suffix are removed before the new file is made.
    std::filesystem::path leftover_prefix;
    // The result keeps the replaced file's owner, permissions and (on Windows) attributes and
    // access rights; else it has the new file's own.
    bool keep_destination_details = false;
    // The interrupt cleanup removes the new file while it is being written.
    bool removed_on_interrupt = false;
};

class FileReplacement {
  public:
    FileReplacement(FileSystem& files, std::filesystem::path destination, ReplacementKind kind);
    // Discards the new file unless it has replaced the destination.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Makes the new file (a fresh one each time), after removing stale leftovers.
    void create();
    void write_at(std::uint64_t offset, const void* data, std::size_t size);
    // Puts the written bytes on the disk and closes the file.
    void finish();
    // Puts the finished file in the destination's place and makes that durable.
    void commit();
    // Puts the finished file under the name name, which must be free: throws std::system_error
    // with std::errc::file_exists when it is taken, the finished file kept for another name.
    void commit_as_new(const std::filesystem::path& name);
    // Closes and removes the new file, if any. Never fails.
    void discard() noexcept;

    // The new file's path; empty before create and after commit or discard.
    const std::filesystem::path& temporary() const { return temporary_; }
    const std::filesystem::path& destination() const { return destination_; }

  private:
    void require_finished() const;

    FileSystem& files_;
    std::filesystem::path destination_;
    ReplacementKind kind_;
    std::filesystem::path temporary_;
    std::unique_ptr<OutputFile> output_;
};

}  // namespace dedupe
