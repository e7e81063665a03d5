#include "platform/file_checks.hpp"

#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/leftover_files.hpp"
#include "platform/temporary_files.hpp"
#include "platform/utf8_path.hpp"

namespace dedupe {

namespace {

namespace fs = std::filesystem;

// As many links as Linux follows in one path before it gives up with ELOOP.
constexpr int MAX_LINK_HOPS = 40;

// The lock file folder / (prefix + name + suffix), if one is there: anything but a folder,
// a link to anywhere included.
std::optional<fs::path> lock_file(FileSystem& files, const fs::path& folder,
                                  std::string_view prefix, const fs::path& name,
                                  std::string_view suffix) {
    fs::path lock = folder / fs::path(prefix);
    lock += name.native();
    lock += fs::path(suffix).native();
    const FileKind kind = files.status(lock).kind;
    if (kind == FileKind::file || kind == FileKind::other) {
        return lock;
    }
    try {
        if (files.read_link(lock)) {
            return lock;
        }
    } catch (const std::system_error&) {
        // An unreadable entry is no lock file we can name.
    }
    return std::nullopt;
}

}  // namespace

void refuse_read_only_workbook(FileSystem& files, const fs::path& path) {
    const FileStatus status = files.status(path);
    if (status.kind == FileKind::file && status.read_only) {
        throw std::runtime_error(
            "The workbook file is read-only, so it cannot be saved; clear its read-only setting "
            "(file properties, or chmod u+w) and run the tool again.");
    }
}

void refuse_if_open_elsewhere(FileSystem& files, const fs::path& path) {
    // Excel opens the path it is given; LibreOffice follows links first.
    std::vector<fs::path> workbooks = {path};
    const fs::path target = final_link_target(files, path);
    if (target != path) {
        workbooks.push_back(target);
    }
    for (const fs::path& workbook : workbooks) {
        const fs::path folder = workbook.parent_path();
        const fs::path name = workbook.filename();
        auto lock = lock_file(files, folder, "~$", name, "");
        if (!lock) {
            lock = lock_file(files, folder, ".~lock.", name, "#");
        }
        if (lock) {
            throw std::runtime_error(open_elsewhere_message(lock));
        }
    }
    if (files.held_open_elsewhere(target)) {
        throw std::runtime_error(open_elsewhere_message(std::nullopt));
    }
}

std::string open_elsewhere_message(const std::optional<fs::path>& lock_file) {
    if (!lock_file) {
        return "The workbook is open in another program, which keeps the file in use; close it "
               "there first.";
    }
    return "The workbook is open in another program (its lock file '" + utf8_text(*lock_file) +
           "' is there); close it there first. If it is not open anywhere, that file is left over "
           "from a crash and may be deleted.";
}

std::string unwritable_folder_message(const std::system_error& error) {
    return "The workbook cannot be saved: no new file can be made in its folder (" +
           error.code().message() +
           "), and the save writes the new version there before it replaces the workbook. The "
           "workbook is unchanged; copy it to a folder you can write to and run the tool on the "
           "copy.";
}

void refuse_unwritable_folder(FileSystem& files, const fs::path& path) {
    // Named as a save file, so that a run killed right here leaves nothing the next run keeps.
    const fs::path probe = leftover_path(path, SAVE_FILE_SUFFIX);
    try {
        files.create_new(probe)->close();
    } catch (const std::system_error& error) {
        throw std::runtime_error(unwritable_folder_message(error));
    }
    files.remove(probe);
}

fs::path final_link_target(FileSystem& files, const fs::path& path) {
    fs::path current = path;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        std::optional<fs::path> target;
        try {
            target = files.read_link(current);
        } catch (const std::system_error& error) {
            throw std::runtime_error("The link '" + utf8_text(current) +
                                     "' to the workbook cannot be read (" + error.code().message() +
                                     ").");
        }
        if (!target) {
            return current;
        }
        // A relative target counts from the folder that holds the link.
        current = target->is_absolute() ? *target : current.parent_path() / *target;
    }
    throw std::runtime_error("The path '" + utf8_text(path) +
                             "' goes through too many symbolic links to reach a workbook.");
}

}  // namespace dedupe
