#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>

// What the zip layer throws. It knows nothing of what an archive holds, so it names the fault and
// leaves the wording to the format built on it, with the entry and the library's reason beside;
// what() is a plain technical account, for whoever meets the failure without such words.
namespace dedupe {

enum class ZipFault : std::uint8_t {
    // The archive cannot be opened.
    not_a_zip,        // no readable zip structure at all
    inconsistent,     // a zip structure that contradicts itself
    duplicate_names,  // two entries of one name
    unopenable,       // another reason, in detail
    out_of_memory,
    // An entry: entry names it (but for unlisted and stored_unreadable), detail gives the
    // library's reason where there is one.
    unlisted,
    encrypted,
    too_large,  // declared larger than limit: size
    longer_than_declared,
    shorter_than_declared,
    expands_too_far,  // past the ratio real documents keep to: a likely decompression bomb
    unreadable,
    stored_unopenable,  // its stored bytes cannot be opened to be compared
    stored_unreadable,  // nor read
    // Writing a new archive: code gives the system's reason.
    output_out_of_memory,
    output_not_created,
    output_not_written,
    output_not_flushed,
    // Deflating a text.
    deflate_failed,  // zlib refused, most likely for memory
    piece_too_large,
};

class ZipFailure : public std::runtime_error {
  public:
    explicit ZipFailure(ZipFault of, std::string entry_name = {}, std::string reason = {});
    ZipFailure(ZipFault of, std::error_code system_reason);
    ZipFailure(ZipFault of, std::string entry_name, std::uint64_t declared, std::uint64_t cap);

    ZipFault fault;
    std::string entry;
    std::string detail;
    std::uint64_t size = 0;
    std::uint64_t limit = 0;
    std::error_code code;

  private:
    ZipFailure(ZipFault of, std::string entry_name, std::string reason, std::uint64_t declared,
               std::uint64_t cap, std::error_code system_reason);
};

}  // namespace dedupe
