#include "zip/raw_inflate.hpp"

// The Windows build, whose libraries are built from source, has no ISA-L: every entry goes
// through libzip and zlib.
namespace dedupe {

struct RawInflater::State {};

bool has_raw_inflater() noexcept {
    return false;
}

RawInflater::RawInflater(zip_file_t* /*compressed*/, std::uint32_t /*crc*/) {
    throw_inflate_failure(ZIP_ER_INTERNAL);
}

std::size_t RawInflater::read(char* /*buffer*/, std::size_t /*size*/) {
    throw_inflate_failure(ZIP_ER_INTERNAL);
}

RawInflater::~RawInflater() = default;

}  // namespace dedupe
