#include "support/fake_file_system.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace dedupe {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail_with(std::errc code) {
    throw std::system_error(std::make_error_code(code));
}

class FakeOutputFile final : public OutputFile {
  public:
    FakeOutputFile(FakeFileSystem& files, fs::path path) : files_(files), path_(std::move(path)) {}

    void write_at(std::uint64_t offset, const void* data, std::size_t size) override {
        files_.step(FileOperation::write);
        files_.write(path_, offset, data, size);
    }
    void sync() override { files_.step(FileOperation::sync); }
    void copy_owner(const fs::path&) noexcept override {}
    void close() noexcept override {}

  private:
    FakeFileSystem& files_;
    fs::path path_;
};

}  // namespace

void FakeFileSystem::put(const fs::path& path, std::string bytes) {
    add_folder(path.parent_path());
    File& file = files_[path];
    file.bytes = std::move(bytes);
    file.modified = tick();
}

void FakeFileSystem::add_folder(const fs::path& path) {
    for (fs::path folder = path; !folder.empty() && folders_.insert(folder).second;
         folder = folder.parent_path()) {
        if (folder == folder.parent_path()) {
            break;
        }
    }
}

void FakeFileSystem::add_link(const fs::path& link, const fs::path& target) {
    links_[link] = target;
}

void FakeFileSystem::hold_open(const fs::path& path) {
    held_.insert(path);
}

FakeFileSystem::File& FakeFileSystem::file(const fs::path& path) {
    File* found = find(path);
    if (found == nullptr) {
        throw std::logic_error("no fake file " + path.string());
    }
    return *found;
}

std::vector<fs::path> FakeFileSystem::file_paths() const {
    std::vector<fs::path> paths;
    for (const auto& [path, file] : files_) {
        paths.push_back(path);
    }
    return paths;
}

void FakeFileSystem::fail(FileOperation operation, int occurrence, std::errc code) {
    failures_[{operation, occurrence}] = code;
}

void FakeFileSystem::before(FileOperation operation, int occurrence, std::function<void()> action) {
    actions_[{operation, occurrence}] = std::move(action);
}

int FakeFileSystem::calls(FileOperation operation) const {
    const auto it = calls_.find(operation);
    return it == calls_.end() ? 0 : it->second;
}

void FakeFileSystem::step(FileOperation operation) {
    const Key key{operation, ++calls_[operation]};
    if (const auto action = actions_.find(key); action != actions_.end()) {
        action->second();
    }
    if (const auto failure = failures_.find(key); failure != failures_.end()) {
        fail_with(failure->second);
    }
}

void FakeFileSystem::write(const fs::path& path, std::uint64_t offset, const void* data,
                           std::size_t size) {
    File* file = find(path);
    if (file == nullptr) {
        fail_with(std::errc::bad_file_descriptor);  // removed while open, as by an interrupt
    }
    const auto start = static_cast<std::size_t>(offset);
    if (file->bytes.size() < start + size) {
        file->bytes.resize(start + size);
    }
    std::memcpy(file->bytes.data() + start, data, size);
    const int occurrence = calls(FileOperation::write);
    if (const auto corruption = corruptions_.find(occurrence);
        corruption != corruptions_.end() && size != 0) {
        // One bit flipped, as a failing disk stores it, while the write reports success.
        file->bytes[start + std::min(corruption->second, size - 1)] ^= 0x10;
    }
    written_.emplace_back(static_cast<const char*>(data), size);
    file->modified = tick();
}

void FakeFileSystem::corrupt_write(int occurrence, std::size_t byte) {
    corruptions_[occurrence] = byte;
}

std::string FakeFileSystem::read_file(const fs::path& path, std::uintmax_t limit) {
    step(FileOperation::read);
    const fs::path target = links_.contains(path) ? links_.at(path) : path;
    if (folders_.contains(target)) {
        fail_with(std::errc::is_a_directory);
    }
    const File* file = find(target);
    if (file == nullptr) {
        fail_with(std::errc::no_such_file_or_directory);
    }
    return file->bytes.substr(
        0, static_cast<std::size_t>(std::min<std::uintmax_t>(limit + 1, file->bytes.size())));
}

std::string FakeFileSystem::read_part(const fs::path& path, std::uint64_t offset,
                                      std::size_t size) {
    const std::string bytes = read_file(path, std::numeric_limits<std::uintmax_t>::max() - 1);
    return offset >= bytes.size() ? std::string()
                                  : bytes.substr(static_cast<std::size_t>(offset), size);
}

FileStamp FakeFileSystem::stamp(const fs::path& path) {
    step(FileOperation::stamp);
    const fs::path target = links_.contains(path) ? links_.at(path) : path;
    const File* file = find(target);
    if (file == nullptr) {
        fail_with(std::errc::no_such_file_or_directory);
    }
    return {file->bytes.size(), file->modified};
}

FileStatus FakeFileSystem::status(const fs::path& path) noexcept {
    const fs::path target = links_.contains(path) ? links_.at(path) : path;
    if (folders_.contains(target)) {
        return {FileKind::folder, false};
    }
    const File* file = find(target);
    return file == nullptr ? FileStatus{} : FileStatus{FileKind::file, file->read_only};
}

std::optional<fs::path> FakeFileSystem::read_link(const fs::path& path) {
    const auto it = links_.find(path);
    return it == links_.end() ? std::nullopt : std::optional<fs::path>(it->second);
}

std::unique_ptr<OutputFile> FakeFileSystem::create_new(const fs::path& path) {
    step(FileOperation::create);
    if (!folders_.contains(path.parent_path())) {
        fail_with(std::errc::no_such_file_or_directory);
    }
    if (find(path) != nullptr || folders_.contains(path) || links_.contains(path)) {
        fail_with(std::errc::file_exists);
    }
    files_[path].modified = tick();
    return std::make_unique<FakeOutputFile>(*this, path);
}

void FakeFileSystem::copy_details(const fs::path& from, const fs::path& to) {
    step(FileOperation::copy_details);
    const File& original = file(from);
    File& copy = file(to);
    copy.modified = original.modified;
    copy.read_only = original.read_only;
}

void FakeFileSystem::replace(const fs::path& replacement, const fs::path& replaced,
                             bool keep_replaced_details) {
    step(FileOperation::replace);
    if (folders_.contains(replaced)) {
        fail_with(std::errc::is_a_directory);
    }
    File moved = file(replacement);
    if (const File* old = find(replaced); old != nullptr && keep_replaced_details) {
        moved.read_only = old->read_only;
    }
    files_.erase(replacement);
    files_[replaced] = std::move(moved);
}

void FakeFileSystem::move_to_new(const fs::path& from, const fs::path& to) {
    step(FileOperation::replace);
    if (folders_.contains(to) || find(to) != nullptr) {
        fail_with(std::errc::file_exists);
    }
    File moved = file(from);
    files_.erase(from);
    files_[to] = std::move(moved);
}

void FakeFileSystem::remove(const fs::path& path) noexcept {
    ++calls_[FileOperation::remove];
    files_.erase(path);
}

void FakeFileSystem::sync_folder(const fs::path&) noexcept {}

std::vector<fs::path> FakeFileSystem::list_files(const fs::path& folder) {
    std::vector<fs::path> names;
    for (const auto& [path, file] : files_) {
        if (path.parent_path() == folder) {
            names.push_back(path.filename());
        }
    }
    return names;
}

bool FakeFileSystem::held_open_elsewhere(const fs::path& path) {
    return held_.contains(path);
}

FakeFileSystem::File* FakeFileSystem::find(const fs::path& path) {
    const auto it = files_.find(path);
    return it == files_.end() ? nullptr : &it->second;
}

fs::file_time_type FakeFileSystem::tick() {
    clock_ += std::chrono::seconds(1);
    return clock_;
}

}  // namespace dedupe
