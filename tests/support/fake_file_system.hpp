#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_system.hpp"

// A file system in memory, the same on every platform, that fails or changes things at any
// chosen step: the n-th write, the sync, the replace, or a file changed between two steps; or
// that stores the n-th write with a bit flipped while reporting success.
namespace dedupe {

enum class FileOperation { read, stamp, create, write, sync, copy_details, replace, remove };

class FakeFileSystem final : public FileSystem {
  public:
    struct File {
        std::string bytes;
        std::filesystem::file_time_type modified{};
        bool read_only = false;
    };

    // A file with these bytes, modified now (each change moves the clock on); its folder is
    // made too.
    void put(const std::filesystem::path& path, std::string bytes);
    void add_folder(const std::filesystem::path& path);
    void add_link(const std::filesystem::path& link, const std::filesystem::path& target);
    // A file another program holds open (a share mode that forbids ours, on Windows).
    void hold_open(const std::filesystem::path& path);
    File& file(const std::filesystem::path& path);
    // The paths of all files, sorted.
    std::vector<std::filesystem::path> file_paths() const;

    // The occurrence-th call (from 1) of operation fails with code, after any action set for it.
    void fail(FileOperation operation, int occurrence,
              std::errc code = std::errc::no_space_on_device);
    // action runs at the start of the occurrence-th call of operation.
    void before(FileOperation operation, int occurrence, std::function<void()> action);
    // How many calls of operation there were.
    int calls(FileOperation operation) const;
    // The occurrence-th write (from 1) succeeds but stores its byte-th byte (its last, when it
    // has fewer) with one bit flipped.
    void corrupt_write(int occurrence, std::size_t byte);
    // What each write was given to write, in order (before any corruption).
    const std::vector<std::string>& written() const { return written_; }

    std::string read_file(const std::filesystem::path& path, std::uintmax_t limit) override;
    // A read too.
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

    // Counts the call and runs what is set for it; public for the files it hands out.
    void step(FileOperation operation);
    void write(const std::filesystem::path& path, std::uint64_t offset, const void* data,
               std::size_t size);

  private:
    using Key = std::pair<FileOperation, int>;

    File* find(const std::filesystem::path& path);
    std::filesystem::file_time_type tick();

    std::map<std::filesystem::path, File> files_;
    std::set<std::filesystem::path> folders_;
    std::map<std::filesystem::path, std::filesystem::path> links_;
    std::set<std::filesystem::path> held_;
    std::map<FileOperation, int> calls_;
    std::map<Key, std::errc> failures_;
    std::map<Key, std::function<void()>> actions_;
    std::map<int, std::size_t> corruptions_;
    std::vector<std::string> written_;
    std::filesystem::file_time_type clock_ = std::filesystem::file_time_type::clock::now();
};

}  // namespace dedupe
