#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_replacement.hpp"
#include "support/fake_file_system.hpp"
#include "support/file_bytes.hpp"
#include "support/temporary_folder.hpp"
#include "support/zip_writer.hpp"
#include "zip/archive_output.hpp"
#include "zip/zip_reader.hpp"

// Zip archives in memory for the zip layer's tests: made from texts, looked into, and rewritten
// by an ArchiveWriter onto a fake disk.
namespace dedupe::test {

// A part of varied rows, size bytes or a little more, that deflates as real sheets do.
inline std::string rows_text(std::size_t size) {
    std::string text;
    for (std::size_t row = 1; text.size() < size; ++row) {
        text += "<row r=\"" + std::to_string(row) + "\"><c><v>" +
                std::to_string(row * 7919 % 100003) + "</v></c></row>";
    }
    return text;
}

// The bytes of a zip holding parts (name, text), deflated by libzip.
inline std::string zip_bytes(const std::vector<std::pair<std::string, std::string>>& parts) {
    const TemporaryFolder folder;
    const auto path = folder.path() / "archive.zip";
    write_zip(path, parts);
    return read_file_bytes(path);
}

// Where the data of the archive's first entry starts: after its local header.
inline std::size_t first_entry_data_offset(const std::string& archive) {
    const auto field = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(archive[at])) |
               static_cast<std::size_t>(static_cast<unsigned char>(archive[at + 1])) << 8U;
    };
    return 30 + field(26) + field(28);
}

inline ReplacementKind plain_replacement() {
    ReplacementKind kind;
    kind.suffix = ".saving";
    kind.leftover_prefix = "archive.zip";
    return kind;
}

// The original archive's bytes, and the save file its rewrite goes into.
struct ArchiveRewrite {
    explicit ArchiveRewrite(std::string bytes) : original(std::move(bytes)) {
        files.add_folder("/folder");
        output.original = &original;
        output.file = &file;
    }

    // The new archive's bytes as written.
    std::string written() { return files.file(file.temporary()).bytes; }

    std::string original;
    FakeFileSystem files;
    FileReplacement file{files, "/folder/archive.zip", plain_replacement()};
    ArchiveOutput output;
};

// The text of each entry of archive, in order, as (name, text).
inline std::vector<std::pair<std::string, std::string>> entry_texts(zip_t* archive) {
    std::vector<std::pair<std::string, std::string>> texts;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        texts.emplace_back(zip_entry_info(archive, index).name,
                           read_zip_entry_text(archive, index, std::uint64_t{1} << 30));
    }
    return texts;
}

}  // namespace dedupe::test
