#include "app/backup_copy.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "app/utf8_path.hpp"

namespace dedupe {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t COMPARE_CHUNK = 1 << 16;

bool same_bytes(const fs::path& left, const fs::path& right) {
    std::ifstream left_file(left, std::ios::binary);
    std::ifstream right_file(right, std::ios::binary);
    if (!left_file || !right_file) {
        return false;
    }
    std::array<char, COMPARE_CHUNK> left_chunk{};
    std::array<char, COMPARE_CHUNK> right_chunk{};
    for (;;) {
        left_file.read(left_chunk.data(), left_chunk.size());
        right_file.read(right_chunk.data(), right_chunk.size());
        const std::streamsize left_count = left_file.gcount();
        if (left_count != right_file.gcount() ||
            !std::equal(left_chunk.begin(), left_chunk.begin() + left_count, right_chunk.begin())) {
            return false;
        }
        if (left_count == 0 || !left_file || !right_file) {
            return left_file.eof() && right_file.eof();
        }
    }
}

void check_copy(const fs::path& from, const fs::path& copy) {
    if (fs::file_size(from) != fs::file_size(copy) || !same_bytes(from, copy)) {
        throw std::runtime_error("the copy does not match the workbook file");
    }
}

void copy_into(const fs::path& from, const fs::path& copy) {
    fs::copy_file(from, copy, fs::copy_options::overwrite_existing);
    fs::last_write_time(copy, fs::last_write_time(from));
    fs::permissions(copy, fs::status(from).permissions());
    check_copy(from, copy);
}

}  // namespace

void copy_backup(const fs::path& from, const fs::path& to) {
    fs::path partial = to;
    partial += ".partial";
    try {
        copy_into(from, partial);
        fs::rename(partial, to);
    } catch (const std::exception& error) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        const auto* file_error = dynamic_cast<const fs::filesystem_error*>(&error);
        throw std::runtime_error("cannot copy the workbook to " + utf8_text(to) + ": " +
                                 (file_error ? file_error->code().message() : error.what()));
    }
}

}  // namespace dedupe
