#include "platform/file_comparison.hpp"

#include <algorithm>
#include <stdexcept>

#include "platform/utf8_path.hpp"

namespace dedupe {

namespace {

std::string piece_at(FileSystem& files, const std::filesystem::path& path, std::uint64_t offset) {
    return files.read_part(path, offset, FILE_PIECE_BYTES);
}

}  // namespace

std::optional<std::size_t> first_difference(std::string_view first, std::string_view second) {
    const std::size_t common = std::min(first.size(), second.size());
    const auto [at, _] = std::mismatch(first.begin(), first.begin() + common, second.begin());
    const auto offset = static_cast<std::size_t>(at - first.begin());
    if (offset == common && first.size() == second.size()) {
        return std::nullopt;
    }
    return offset;
}

bool file_holds_exactly(FileSystem& files, const std::filesystem::path& path,
                        std::string_view bytes) {
    for (std::size_t offset = 0;; offset += FILE_PIECE_BYTES) {
        const std::string piece = piece_at(files, path, offset);
        if (first_difference(piece,
                             bytes.substr(std::min(offset, bytes.size()), FILE_PIECE_BYTES))) {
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
        const std::string piece = piece_at(files, first, offset);
        if (first_difference(piece, piece_at(files, second, offset))) {
            return false;
        }
        if (piece.size() < FILE_PIECE_BYTES) {
            return true;
        }
    }
}

std::string read_back(FileSystem& files, const std::filesystem::path& path,
                      std::uint64_t written_size) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(written_size));
    for (std::uint64_t offset = 0; offset <= written_size; offset += FILE_PIECE_BYTES) {
        const std::string piece = piece_at(files, path, offset);
        bytes += piece;
        if (piece.size() < FILE_PIECE_BYTES) {
            break;
        }
    }
    if (bytes.size() != written_size) {
        throw std::runtime_error("the file " + utf8_text(path) + " holds " +
                                 std::to_string(bytes.size()) + " bytes where " +
                                 std::to_string(written_size) + " were written");
    }
    return bytes;
}

}  // namespace dedupe
