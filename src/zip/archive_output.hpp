#pragma once

#include <zip.h>

#include <cstdint>
#include <exception>
#include <string>

#include "platform/file_replacement.hpp"

// The libzip source through which an archive is saved: it reads the original archive from
// memory and writes the new one into the save file of a FileReplacement (never into the original
// file itself), flushed to the disk when libzip commits. Putting it in the original's place is
// left to the caller, after its last checks.
namespace dedupe {

struct ArchiveOutput {
    const std::string* original = nullptr;
    FileReplacement* file = nullptr;
    std::uint64_t read_offset = 0;
    std::uint64_t write_offset = 0;
    std::uint64_t write_size = 0;
    std::exception_ptr failure;
    zip_error_t error{};
};

// A source over output (which must outlive it); libzip frees the source, never output.
zip_source_t* make_archive_output_source(ArchiveOutput& output);

}  // namespace dedupe
