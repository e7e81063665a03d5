#pragma once

#include <zip.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <string>

// The libzip source through which a save writes: it reads the original package from memory
// and writes the new one into a fresh file beside the workbook (never into the workbook
// itself), flushed to the disk when libzip commits. Renaming it over the workbook is left to
// the caller, after its last checks.
namespace dedupe::xlsx {

struct ArchiveOutput {
    const std::string* original = nullptr;
    std::filesystem::path workbook;
    std::filesystem::path temporary;
    std::uint64_t read_offset = 0;
    int descriptor = -1;
    std::uint64_t write_offset = 0;
    std::uint64_t write_size = 0;
    bool committed = false;
    std::exception_ptr failure;
    zip_error_t error{};
};

// A source over output (which must outlive it); libzip frees the source, never output.
zip_source_t* make_archive_output_source(ArchiveOutput& output);

// Removes the written file if it still exists and is not the workbook yet.
void discard_archive_output(ArchiveOutput& output) noexcept;

}  // namespace dedupe::xlsx
