#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

// The inflater of the big parts: ISA-L's, about three times as fast as zlib's on big XML parts,
// fed with an entry's deflated bytes as libzip hands them over unopened (ZIP_FL_COMPRESSED).
// libzip would check the CRC-32; here it is checked at the end of the data instead. The POSIX
// build has it (raw_inflate_posix.cpp); the Windows one has none (raw_inflate_windows.cpp).
namespace dedupe {

// The entry's data cannot be inflated; what() is libzip's own text for the fault.
struct InflateFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws InflateFailure with libzip's own text for its code (and zlib's, for a zlib fault).
[[noreturn]] void throw_inflate_failure(int libzip_code, int zlib_code = 0);

// Whether this build has the faster inflater (else every entry goes through libzip).
bool has_raw_inflater() noexcept;

class RawInflater {
  public:
    // compressed must stay open while the inflater is used.
    RawInflater(zip_file_t* compressed, std::uint32_t crc);
    ~RawInflater();
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;

    // Up to size inflated bytes into buffer; 0 once the data has ended and its CRC matched.
    // Throws InflateFailure.
    std::size_t read(char* buffer, std::size_t size);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace dedupe
