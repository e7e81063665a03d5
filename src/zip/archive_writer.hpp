#pragma once

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "zip/archive_output.hpp"
#include "zip/parallel_deflate.hpp"

// A new archive made from the one an ArchiveOutput reads: entries replaced, added or deleted,
// every other entry copied with its compressed bytes as they are, and all of it written when
// closed. Each failure is thrown as failure_lead followed by libzip's reason.
namespace dedupe {

class ArchiveWriter {
  public:
    // output must outlive the writer.
    ArchiveWriter(ArchiveOutput& output, std::string failure_lead);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // The entry becomes text, deflated already; it keeps mtime. text must outlive close().
    void replace_deflated(zip_uint64_t index, const DeflatedText& text, std::time_t mtime);
    // The entry becomes content, deflated at level when written; it keeps mtime. content must
    // outlive close().
    void replace(zip_uint64_t index, std::string_view content, std::time_t mtime,
                 std::uint32_t level);
    // A new entry called name holding content, deflated at level. content must outlive close().
    void add(const std::string& name, std::string_view content, std::uint32_t level);
    void remove(zip_uint64_t index);
    // Writes the archive; a failure of the output itself is rethrown as it was raised.
    void close();

  private:
    void replace_with(zip_uint64_t index, zip_source_t* source, std::time_t mtime);
    [[noreturn]] void throw_failure() const;

    ArchiveOutput& output_;
    std::string failure_lead_;
    zip_t* archive_ = nullptr;
};

}  // namespace dedupe
