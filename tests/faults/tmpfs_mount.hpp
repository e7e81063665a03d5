#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

// A small tmpfs mounted for one test, to make a disk fill up or turn read-only on demand.
// Mounting needs privileges; where they are missing the caller skips with the reason.
namespace dedupe::faults {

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

}  // namespace dedupe::faults
