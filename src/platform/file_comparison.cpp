#include "platform/file_comparison.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/utf8_path.hpp"

namespace dedupe {

bool file_holds_exactly(FileSystem& files, const std::filesystem::path& path,
                        std::string_view bytes) {
    for (std::size_t offset = 0;; offset += FILE_PIECE_BYTES) {
        const std::string piece = files.read_part(path, offset, FILE_PIECE_BYTES);
        if (piece != bytes.substr(std::min(offset, bytes.size()), FILE_PIECE_BYTES)) {
            return false;
        }
        if (piece.size() < FILE_PIECE_BYTES) {
            return true;
        }
    }
}

bool files_hold_the_same(FileSystem& files, const std::filesystem::path& first,
                         const std::filesystem::path& second) {
    for (std::uint64_t offset = 0;; offset += FILE_PIECE_BYTES) {
        const std::string piece = files.read_part(first, offset, FILE_PIECE_BYTES);
        if (piece != files.read_part(second, offset, FILE_PIECE_BYTES)) {
            return false;
        }
        if (piece.size() < FILE_PIECE_BYTES) {
            return true;
        }
    }
}

std::string read_back(FileSystem& files, const std::filesystem::path& path,
                      std::uint64_t written_size) {
    std::string bytes = files.read_file(path, written_size);
    if (bytes.size() != written_size) {
        throw std::runtime_error("the file " + utf8_text(path) + " holds " +
                                 (bytes.size() > written_size ? "more" : "fewer") +
                                 " bytes than were written");
    }
    return bytes;
}

}  // namespace dedupe
