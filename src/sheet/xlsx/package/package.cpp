#include "sheet/xlsx/package/package.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/ascii.hpp"
#include "platform/file_checks.hpp"
#include "platform/file_comparison.hpp"
#include "platform/utf8_path.hpp"
#include "sheet/spreadsheet.hpp"
#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/workbook_failure.hpp"

namespace dedupe::xlsx {

namespace {

constexpr std::string_view OLE_SIGNATURE = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::string_view ZIP_LOCAL_SIGNATURE = "PK\x03\x04";
constexpr std::string_view ZIP_EMPTY_SIGNATURE = "PK\x05\x06";
constexpr std::string_view ODF_MIME_PREFIX = "application/vnd.oasis.opendocument";

bool contains_utf16le(std::string_view bytes, std::string_view ascii) {
    std::string pattern;
    for (const char c : ascii) {
        pattern.push_back(c);
        pattern.push_back('\0');
    }
    return bytes.find(pattern) != std::string_view::npos;
}

bool contains_ascii_folded(std::string_view bytes, std::string_view lower_needle) {
    const auto it =
        std::search(bytes.begin(), bytes.end(), lower_needle.begin(), lower_needle.end(),
                    [](char a, char b) { return ascii_lower(a) == b; });
    return it != bytes.end();
}

// Files that are not zip packages, told apart by their first bytes so the user learns what
// to do instead of reading "not a zip archive".
[[noreturn]] void refuse_non_zip(std::string_view bytes) {
    if (bytes.substr(0, OLE_SIGNATURE.size()) == OLE_SIGNATURE) {
        if (contains_utf16le(bytes, "EncryptedPackage") ||
            contains_utf16le(bytes, "EncryptionInfo")) {
            throw std::runtime_error(
                "The workbook is password-protected; remove the password in the spreadsheet "
                "application and save it as .xlsx first.");
        }
        throw std::runtime_error(
            "The file is a legacy .xls workbook (or another old Office format); save it as "
            ".xlsx first.");
    }
    const std::string_view head = bytes.substr(0, 4096);
    if (contains_ascii_folded(head, "urn:schemas-microsoft-com:office:spreadsheet")) {
        throw std::runtime_error(
            "The file is an Excel 2003 XML spreadsheet, not an .xlsx workbook; save it as .xlsx "
            "first.");
    }
    if (contains_ascii_folded(head, "<html") || contains_ascii_folded(head, "<!doctype html")) {
        throw std::runtime_error(
            "The file is a web page, not an .xlsx workbook; save it as .xlsx first.");
    }
    throw std::runtime_error(
        "The file is not an .xlsx/.xlsm workbook (it is not a zip package; a text or CSV file "
        "renamed to .xlsx, perhaps).");
}

[[noreturn]] void throw_unreadable(const std::filesystem::path& path,
                                   const std::system_error& error) {
    throw std::runtime_error("The file '" + utf8_text(path) + "' cannot be read (" +
                             error.code().message() + ").");
}

std::string read_file_bytes(FileSystem& files, const std::filesystem::path& path,
                            std::uintmax_t size) {
    std::string bytes;
    try {
        bytes = files.read_file(path, size);
    } catch (const std::system_error& error) {
        throw_unreadable(path, error);
    }
    if (bytes.size() != size) {
        throw std::runtime_error("The file '" + utf8_text(path) +
                                 "' changed while it was being read; try again.");
    }
    return bytes;
}

void index_entries(Package& package) {
    const std::uint64_t count = zip_entry_count(package.zip.get());
    if (count == 0) {
        throw std::runtime_error("The file is an empty zip archive, not a workbook.");
    }
    if (count > MAX_ZIP_ENTRIES) {
        throw std::runtime_error("The file holds too many zip entries (" + std::to_string(count) +
                                 ") to be a workbook.");
    }
    package.entries.reserve(static_cast<std::size_t>(count));
    for (zip_uint64_t index = 0; index < count; ++index) {
        const ZipEntryInfo info = zip_entry_info(package.zip.get(), index);
        if (info.encrypted) {
            throw std::runtime_error("The workbook's zip entries are encrypted (" + info.name +
                                     "), which workbooks never are.");
        }
        if (info.name.empty() || info.name.back() == '/' || info.name.back() == '\\') {
            continue;  // folder entries
        }
        if (!package.entries.emplace(normalize_part_name(info.name), index).second) {
            throw std::runtime_error("The file is damaged: it holds two parts named '" + info.name +
                                     "'.");
        }
    }
}

void refuse_open_document(const Package& package) {
    const auto mimetype = find_part(package, "mimetype");
    if (!mimetype) {
        return;
    }
    const std::string text = read_zip_entry_text(package.zip.get(), *mimetype, 4096);
    if (text.rfind(ODF_MIME_PREFIX, 0) == 0) {
        throw std::runtime_error(
            "The file is an OpenDocument file (.ods), not an .xlsx workbook; save it as .xlsx "
            "first.");
    }
}

}  // namespace

FileStamp stamp_file(FileSystem& files, const std::filesystem::path& path) {
    try {
        return files.stamp(path);
    } catch (const std::system_error& error) {
        throw_unreadable(path, error);
    }
}

bool file_holds(FileSystem& files, const std::filesystem::path& path, std::string_view bytes) {
    try {
        return file_holds_exactly(files, path, bytes);
    } catch (const std::system_error& error) {
        throw_unreadable(path, error);
    }
}

Package read_back_package(FileSystem& files, const std::filesystem::path& path,
                          std::uint64_t written_size) {
    Package package;
    package.path = path;
    try {
        package.bytes = std::make_shared<const std::string>(read_back(files, path, written_size));
        package.zip = open_zip_in_memory(*package.bytes, ZipChecks::consistent);
        index_entries(package);
    } catch (const std::system_error& error) {
        throw SaveNotReadBack("the saved file cannot be read (" + error.code().message() + ")");
    } catch (const std::exception& error) {
        std::string reason = workbook_message(error);
        if (reason.ends_with('.')) {
            reason.pop_back();
        }
        throw SaveNotReadBack("its zip structure does not read back (" + reason + ")");
    }
    return package;
}

Package open_package(FileSystem& files, const std::filesystem::path& path) {
    const FileKind kind = files.status(path).kind;
    if (kind == FileKind::missing) {
        throw std::runtime_error("The file '" + utf8_text(path) + "' does not exist.");
    }
    if (kind == FileKind::folder) {
        throw std::runtime_error("'" + utf8_text(path) + "' is a folder, not a workbook file.");
    }
    refuse_if_open_elsewhere(files, path);
    Package package;
    package.path = path;
    package.stamp = stamp_file(files, path);
    if (package.stamp.size > MAX_FILE_BYTES) {
        throw std::runtime_error("The file is too large to be handled (" +
                                 std::to_string(package.stamp.size) + " bytes).");
    }
    if (package.stamp.size == 0) {
        throw std::runtime_error("The file is empty, not a workbook.");
    }
    package.bytes =
        std::make_shared<const std::string>(read_file_bytes(files, path, package.stamp.size));
    const std::string_view bytes = *package.bytes;
    if (bytes.substr(0, 4) != ZIP_LOCAL_SIGNATURE && bytes.substr(0, 4) != ZIP_EMPTY_SIGNATURE) {
        refuse_non_zip(bytes);
    }
    package.zip = open_zip_in_memory(*package.bytes);
    index_entries(package);
    refuse_open_document(package);
    if (!find_part(package, "[Content_Types].xml")) {
        throw std::runtime_error(
            "The file is a zip archive but not an Office Open XML workbook (it has no "
            "[Content_Types].xml).");
    }
    return package;
}

std::string normalize_part_name(std::string_view name) {
    std::string normalized;
    normalized.reserve(name.size());
    for (const char c : name) {
        if (c == '\\') {
            normalized.push_back('/');
        } else {
            normalized.push_back(ascii_lower(c));
        }
    }
    const std::size_t first = normalized.find_first_not_of('/');
    normalized.erase(0, first == std::string::npos ? normalized.size() : first);
    return normalized;
}

std::optional<zip_uint64_t> find_part(const Package& package, std::string_view part_name) {
    const auto it = package.entries.find(normalize_part_name(part_name));
    if (it == package.entries.end()) {
        return std::nullopt;
    }
    return it->second;
}

zip_uint64_t require_part(const Package& package, std::string_view part_name) {
    const auto index = find_part(package, part_name);
    if (!index) {
        throw std::runtime_error("The workbook is damaged: its part /" + std::string(part_name) +
                                 " is missing.");
    }
    return *index;
}

}  // namespace dedupe::xlsx
