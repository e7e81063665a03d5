/*
 * Turns a libzip code and a zlib code into libzip's own message, copied before its error object is
 * freed.
 */
#include <string>

#include "zip/raw_inflate.hpp"

namespace dedupe {

void throw_inflate_failure(int libzip_code, int zlib_code) {
    zip_error_t error;
    zip_error_init(&error);
    zip_error_set(&error, libzip_code, zlib_code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw InflateFailure(text);
}

}  // namespace dedupe
