#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every file operation the tool makes on the user's files, behind one interface: the real one
// (POSIX or Windows) is made once in main and handed down, and tests put an in-memory one in
// its place to fail any step. Operations throw std::system_error with the system's reason;
// their callers say in the user's words what could not be done.
namespace dedupe {

struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

enum class FileKind { missing, file, folder, other };

struct FileStatus {
    FileKind kind = FileKind::missing;
    // Its owner may not write it (u-w), which is also how the read-only attribute shows on
    // Windows.
    bool read_only = false;
};

// A file being written, new and ours alone; closed when destroyed.
class OutputFile {
  public:
    virtual ~OutputFile() = default;
    virtual void write_at(std::uint64_t offset, const void* data, std::size_t size) = 0;
    // Forces the data to the disk (fsync / _commit).
    virtual void sync() = 0;
    // Gives the file the owner and group of model where the system allows (POSIX only).
    virtual void copy_owner(const std::filesystem::path& model) noexcept = 0;
    virtual void close() noexcept = 0;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // The whole file, read up to its end but no further than limit bytes plus one, so that a
    // caller can tell a file that grew.
    virtual std::string read_file(const std::filesystem::path& path, std::uintmax_t limit) = 0;
    // At most size bytes of the file from offset on, fewer only where it ends: for going
    // through a big file without holding it whole.
    virtual std::string read_part(const std::filesystem::path& path, std::uint64_t offset,
                                  std::size_t size) = 0;
    virtual FileStamp stamp(const std::filesystem::path& path) = 0;
    // What path names, links followed; missing too when it cannot be told. Never throws.
    virtual FileStatus status(const std::filesystem::path& path) noexcept = 0;
    // The target of path when it is a symbolic link itself, else nullopt.
    virtual std::optional<std::filesystem::path> read_link(const std::filesystem::path& path) = 0;

    // Creates path, failing if it exists.
    virtual std::unique_ptr<OutputFile> create_new(const std::filesystem::path& path) = 0;
    // Gives to the modification time, permissions and (on Windows) user-set attributes of from.
    virtual void copy_details(const std::filesystem::path& from,
                              const std::filesystem::path& to) = 0;

    // Puts replacement (a file in the same folder) in the place of replaced, which then is as
    // it was if this fails. With keep_replaced_details the result keeps replaced's permissions
    // (and on Windows its creation time, user-set attributes and access rights, as the
    // spreadsheet application's own save does); else it keeps replacement's own, and replaced
    // need not exist.
    virtual void replace(const std::filesystem::path& replacement,
                         const std::filesystem::path& replaced, bool keep_replaced_details) = 0;
    // Renames from (a file in the same folder) to to, which must not exist: fails with
    // std::errc::file_exists rather than replace anything, even against another program
    // making to at the same moment.
    virtual void move_to_new(const std::filesystem::path& from,
                             const std::filesystem::path& to) = 0;
    virtual void remove(const std::filesystem::path& path) noexcept = 0;
    // Makes a rename in folder durable (POSIX only; Windows needs nothing).
    virtual void sync_folder(const std::filesystem::path& folder) noexcept = 0;
    // The names of the plain files (not links, not folders) directly in folder (the current
    // folder when empty).
    virtual std::vector<std::filesystem::path> list_files(const std::filesystem::path& folder) = 0;
    // Whether another program has the file open for writing, or without letting it be renamed
    // (Windows share modes; always false elsewhere, where nothing says so).
    virtual bool held_open_elsewhere(const std::filesystem::path& path) = 0;
};

// The file system of the machine. Stateless; main makes the one the run uses.
class RealFileSystem final : public FileSystem {
  public:
    std::string read_file(const std::filesystem::path& path, std::uintmax_t limit) override;
    std::string read_part(const std::filesystem::path& path, std::uint64_t offset,
                          std::size_t size) override;
    FileStamp stamp(const std::filesystem::path& path) override;
    FileStatus status(const std::filesystem::path& path) noexcept override;
    std::optional<std::filesystem::path> read_link(const std::filesystem::path& path) override;
    std::unique_ptr<OutputFile> create_new(const std::filesystem::path& path) override;
    void copy_details(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void replace(const std::filesystem::path& replacement, const std::filesystem::path& replaced,
                 bool keep_replaced_details) override;
    void move_to_new(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void remove(const std::filesystem::path& path) noexcept override;
    void sync_folder(const std::filesystem::path& folder) noexcept override;
    std::vector<std::filesystem::path> list_files(const std::filesystem::path& folder) override;
    bool held_open_elsewhere(const std::filesystem::path& path) override;
};

}  // namespace dedupe
