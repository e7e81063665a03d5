#pragma once

#include <zip.h>

#include <cstdint>
#include <exception>
#include <string>

#include "platform/file_replacement.hpp"

// The libzip source through which a save writes: it reads the original package from memory
// and writes the new one into the save file of a FileReplacement (never into the workbook
// itself), flushed to the disk when libzip commits. Putting it in the workbook's place is left
// to the caller, after its last checks.
namespace dedupe::xlsx {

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

// Puts the finished save file in the workbook's place; throws a message for the user when it
// cannot, and the workbook is then as it was.
void replace_workbook(FileReplacement& file);

}  // namespace dedupe::xlsx
