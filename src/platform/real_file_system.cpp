#include "platform/file_system.hpp"

#include <algorithm>
#include <string>
#include <system_error>

#include "platform/file_descriptors.hpp"
#include "platform/huge_pages.hpp"

namespace dedupe {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t FIRST_READ_SIZE = std::size_t{1} << 16;

struct Descriptor {
    explicit Descriptor(int descriptor) : value(descriptor) {}
    int value;
    ~Descriptor() { file_descriptors::close(value); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

class RealOutputFile final : public OutputFile {
  public:
    explicit RealOutputFile(int descriptor) : descriptor_(descriptor) {}
    ~RealOutputFile() override { close(); }
    RealOutputFile(const RealOutputFile&) = delete;
    RealOutputFile& operator=(const RealOutputFile&) = delete;

    void write_at(std::uint64_t offset, const void* data, std::size_t size) override {
        file_descriptors::write_all_at(descriptor_, offset, static_cast<const char*>(data), size);
    }

    void sync() override { file_descriptors::sync(descriptor_); }

    void copy_owner(const fs::path& model) noexcept override {
        file_descriptors::copy_owner(descriptor_, model);
    }

    void close() noexcept override {
        if (descriptor_ >= 0) {
            file_descriptors::close(descriptor_);
            descriptor_ = -1;
        }
    }

  private:
    int descriptor_;
};

}  // namespace

std::string RealFileSystem::read_file(const fs::path& path, std::uintmax_t limit) {
    const Descriptor file(file_descriptors::open_for_reading(path));
    const std::uintmax_t most = limit + 1;
    // Room for the whole file at once (and a byte more, to see its end in the same reads): a
    // big workbook read into a growing buffer would be copied and faulted in again and again.
    const std::uintmax_t expected =
        std::max<std::uintmax_t>(file_descriptors::size_of(file.value) + 1, FIRST_READ_SIZE);
    const auto first_size = static_cast<std::size_t>(std::min<std::uintmax_t>(most, expected));
    std::string bytes;
    bytes.reserve(first_size);
    advise_huge_pages(bytes.data(), bytes.capacity());
    bytes.resize(first_size);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled >= most) {
                return bytes;
            }
            bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(most, filled * 2)));
        }
        const std::size_t count =
            file_descriptors::read_some(file.value, bytes.data() + filled, bytes.size() - filled);
        if (count == 0) {
            bytes.resize(filled);
            return bytes;
        }
        filled += count;
    }
}

std::string RealFileSystem::read_part(const fs::path& path, std::uint64_t offset,
                                      std::size_t size) {
    const Descriptor file(file_descriptors::open_for_reading(path));
    file_descriptors::seek_to(file.value, offset);
    std::string bytes(size, '\0');
    std::size_t filled = 0;
    while (filled < size) {
        const std::size_t count =
            file_descriptors::read_some(file.value, bytes.data() + filled, size - filled);
        if (count == 0) {
            break;
        }
        filled += count;
    }
    bytes.resize(filled);
    return bytes;
}

FileStamp RealFileSystem::stamp(const fs::path& path) {
    std::error_code error;
    FileStamp stamp;
    stamp.size = fs::file_size(path, error);
    file_descriptors::throw_if(error);
    stamp.modified = fs::last_write_time(path, error);
    file_descriptors::throw_if(error);
    return stamp;
}

FileStatus RealFileSystem::status(const fs::path& path) noexcept {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) {
        return {};
    }
    if (fs::is_directory(status)) {
        return {FileKind::folder, false};
    }
    const bool read_only = (status.permissions() & fs::perms::owner_write) == fs::perms::none;
    return {fs::is_regular_file(status) ? FileKind::file : FileKind::other, read_only};
}

std::optional<fs::path> RealFileSystem::read_link(const fs::path& path) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) {
        return std::nullopt;
    }
    fs::path target = fs::read_symlink(path, error);
    file_descriptors::throw_if(error);
    return target;
}

std::unique_ptr<OutputFile> RealFileSystem::create_new(const fs::path& path) {
    return std::make_unique<RealOutputFile>(file_descriptors::create_new(path));
}

void RealFileSystem::remove(const fs::path& path) noexcept {
    std::error_code ignored;
    fs::remove(path, ignored);
}

std::vector<fs::path> RealFileSystem::list_files(const fs::path& folder) {
    std::vector<fs::path> names;
    std::error_code error;
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
    // What cannot be listed is left out.
    for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
        std::error_code status_error;
        if (fs::is_regular_file(entries->symlink_status(status_error)) && !status_error) {
            names.push_back(entries->path().filename());
        }
    }
    return names;
}

}  // namespace dedupe
