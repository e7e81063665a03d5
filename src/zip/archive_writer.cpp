/*
 * Records changes to an archive that libzip has opened over an ArchiveOutput, and has them carried
 * out in close. Replacing, adding and removing only register sources and settings; libzip reads
 * the contents and writes the output in zip_close, so contents are borrowed until then. A source
 * belongs to the writer until libzip accepts it, hence the zip_source_free on the failing paths. A
 * writer destroyed without a successful close discards its changes.
 */
#include "zip/archive_writer.hpp"

#include <exception>
#include <stdexcept>
#include <utility>

#include "zip/deflated_entry_source.hpp"
#include "zip/zip_reader.hpp"

namespace dedupe {

ArchiveWriter::ArchiveWriter(ArchiveOutput& output, std::string failure_lead)
    : output_(output), failure_lead_(std::move(failure_lead)) {
    zip_source_t* source = make_archive_output_source(output_);
    zip_error_t error;
    zip_error_init(&error);
    archive_ = zip_open_from_source(source, 0, &error);
    if (archive_ == nullptr) {
        zip_source_free(source);
        const std::string message = failure_lead_ + " (" + zip_error_strerror(&error) + ").";
        zip_error_fini(&error);
        throw std::runtime_error(message);
    }
    zip_error_fini(&error);
}

ArchiveWriter::~ArchiveWriter() {
    if (archive_ != nullptr) {
        zip_discard(archive_);
    }
}

void ArchiveWriter::replace_deflated(zip_uint64_t index, const DeflatedText& text,
                                     std::time_t mtime) {
    replace_with(index, make_deflated_entry_source(archive_, text), mtime);
}

void ArchiveWriter::replace(zip_uint64_t index, std::string_view content, std::time_t mtime,
                            std::uint32_t level) {
    // The last 0 leaves content's memory with the caller instead of having libzip free it. A null
    // source is dealt with in replace_with.
    replace_with(index, zip_source_buffer(archive_, content.data(), content.size(), 0), mtime);
    zip_set_file_compression(archive_, index, ZIP_CM_DEFLATE, level);
}

void ArchiveWriter::add(const std::string& name, std::string_view content, std::uint32_t level) {
    zip_source_t* source = zip_source_buffer(archive_, content.data(), content.size(), 0);
    // A null source becomes -1, so both failures share one path; either way libzip's reason lies
    // in archive_, where throw_failure reads it.
    const zip_int64_t added =
        source == nullptr ? -1 : zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (added < 0) {
        if (source != nullptr) {
            zip_source_free(source);
        }
        throw_failure();
    }
    zip_set_file_compression(archive_, static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE, level);
}

void ArchiveWriter::remove(zip_uint64_t index) {
    zip_delete(archive_, index);
}

void ArchiveWriter::close() {
    if (zip_close(archive_) != 0) {
        // Goes first because libzip knows a failed output step only as a general write error.
        if (output_.failure) {
            std::rethrow_exception(output_.failure);
        }
        throw_failure();
    }
    // zip_close has freed the archive, so the destructor must not discard it. After a failed close
    // the pointer stays set, and zip_discard frees it.
    archive_ = nullptr;
}

void ArchiveWriter::replace_with(zip_uint64_t index, zip_source_t* source, std::time_t mtime) {
    if (source == nullptr || zip_file_replace(archive_, index, source, 0) != 0) {
        if (source != nullptr) {
            zip_source_free(source);
        }
        throw_failure();
    }
    // The entry keeps its time, so the archive looks as its maker left it.
    zip_file_set_mtime(archive_, index, mtime, 0);
}

void ArchiveWriter::throw_failure() const {
    throw std::runtime_error(failure_lead_ + " (" + zip_error_text(archive_) + ").");
}

}  // namespace dedupe
