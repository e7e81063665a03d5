#include "platform/file_replacement.hpp"

#include <stdexcept>
#include <utility>

#include "platform/leftover_files.hpp"
#include "platform/temporary_files.hpp"

namespace dedupe {

FileReplacement::FileReplacement(FileSystem& files, std::filesystem::path destination,
                                 ReplacementKind kind)
    : files_(files), destination_(std::move(destination)), kind_(std::move(kind)) {}

FileReplacement::~FileReplacement() {
    discard();
}

void FileReplacement::create() {
    discard();
    remove_stale_leftovers(files_, destination_.parent_path(), kind_.leftover_prefix, kind_.suffix);
    temporary_ = leftover_path(destination_, kind_.suffix);
    if (kind_.removed_on_interrupt) {
        // Registered before the file exists, so that no moment goes unguarded.
        register_pending_temporary_file(temporary_);
    }
    output_ = files_.create_new(temporary_);
    if (kind_.keep_destination_details) {
        output_->copy_owner(destination_);
    }
}

void FileReplacement::write_at(std::uint64_t offset, const void* data, std::size_t size) {
    if (!output_) {
        throw std::logic_error("a replacement file written before it was created");
    }
    output_->write_at(offset, data, size);
}

void FileReplacement::finish() {
    if (!output_) {
        throw std::logic_error("a replacement file finished before it was created");
    }
    output_->sync();
    output_.reset();
}

void FileReplacement::require_finished() const {
    if (temporary_.empty() || output_) {
        throw std::logic_error("a replacement file committed before it was finished");
    }
}

void FileReplacement::commit() {
    require_finished();
    files_.replace(temporary_, destination_, kind_.keep_destination_details);
    if (kind_.removed_on_interrupt) {
        clear_pending_temporary_file();
    }
    temporary_.clear();
    files_.sync_folder(destination_.parent_path());
}

void FileReplacement::commit_as_new(const std::filesystem::path& name) {
    require_finished();
    files_.move_to_new(temporary_, name);
    if (kind_.removed_on_interrupt) {
        clear_pending_temporary_file();
    }
    temporary_.clear();
    files_.sync_folder(name.parent_path());
}

void FileReplacement::discard() noexcept {
    output_.reset();
    if (!temporary_.empty()) {
        files_.remove(temporary_);
        if (kind_.removed_on_interrupt) {
            clear_pending_temporary_file();
        }
        temporary_.clear();
    }
}

}  // namespace dedupe
