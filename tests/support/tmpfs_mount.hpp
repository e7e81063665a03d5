#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// A small tmpfs mounted for one test, to make a disk fill up or turn read-only on demand.
// Mounting needs privileges; where they are missing the caller skips with the reason.
namespace dedupe::test {

class TmpfsMount {
  public:
    // Mounts a tmpfs of size_bytes at a new folder; error is set and the mount is not active
    // when mounting is not permitted here.
    TmpfsMount(std::size_t size_bytes, std::string& error) {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("dedupe-tmpfs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
        const std::string options = "size=" + std::to_string(size_bytes) + ",mode=0755";
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            error = "mounting a tmpfs is not permitted here (" + std::string(std::strerror(errno)) +
                    ")";
            std::filesystem::remove(path_);
            return;
        }
        mounted_ = true;
    }
    ~TmpfsMount() {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
            std::error_code error;
            std::filesystem::remove(path_, error);
        }
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return path_; }

    // Makes the file system read-only (true) or writable again.
    bool set_read_only(bool read_only) {
        const unsigned long flags = static_cast<unsigned long>(MS_REMOUNT) |
                                    (read_only ? static_cast<unsigned long>(MS_RDONLY) : 0UL);
        return ::mount(nullptr, path_.c_str(), nullptr, flags, nullptr) == 0;
    }

  private:
    std::filesystem::path path_;
    bool mounted_ = false;
};

// The disk sizes a fill-level test walks through: from first to last in steps of step bytes.
struct DiskSizes {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t step = 0;
};

// The first whole number of pages above bytes: the smallest disk worth trying for a copy.
inline std::size_t pages_above(std::size_t bytes, std::size_t page) {
    return (bytes / page + 1) * page;
}

// Runs check on a fresh tmpfs of each of sizes, holding a copy of workbook as book.xlsx (whose
// path check gets), under a trace naming the size. Returns why mounting is not permitted here,
// for the caller to skip with, or empty once every size has run.
inline std::string on_each_disk_size(
    const DiskSizes& sizes, const std::filesystem::path& workbook,
    const std::function<void(const TmpfsMount& disk, const std::filesystem::path& book)>& check) {
    for (std::size_t size = sizes.first; size <= sizes.last; size += sizes.step) {
        std::string mount_error;
        const TmpfsMount disk(size, mount_error);
        if (!disk.mounted()) {
            return mount_error;
        }
        SCOPED_TRACE("tmpfs of " + std::to_string(size) + " bytes");
        const std::filesystem::path book = disk.path() / "book.xlsx";
        std::filesystem::copy_file(workbook, book);
        check(disk, book);
    }
    return "";
}

}  // namespace dedupe::test
