#include "app/backup_path.hpp"

namespace dedupe {

namespace {

constexpr std::string_view BACKUP_KIND = "backup";

// What stands between the base path and the timestamp of a file of this kind.
std::string kind_marker(std::string_view kind) {
    std::string marker = ".";
    marker += kind;
    marker += '-';
    return marker;
}

}  // namespace

std::string_view base_path(std::string_view workbook_path) {
    const std::size_t separator = workbook_path.find_last_of("\\/");
    const std::size_t component = separator == std::string_view::npos ? 0 : separator + 1;
    const std::size_t dot = workbook_path.rfind('.');
    if (dot == std::string_view::npos || dot < component) {
        return workbook_path;
    }
    const std::size_t first_other = workbook_path.find_first_not_of('.', component);
    // Only a dot after some character other than a dot starts an extension.
    if (first_other == std::string_view::npos || first_other > dot) {
        return workbook_path;
    }
    return workbook_path.substr(0, dot);
}

std::string timestamped_path_beside(std::string_view workbook_path, std::string_view kind,
                                    std::string_view timestamp, unsigned attempt,
                                    std::string_view extension) {
    std::string path(base_path(workbook_path));
    path += kind_marker(kind);
    path += timestamp;
    if (attempt > 1) {
        path += '-';
        path += std::to_string(attempt);
    }
    path += extension;
    return path;
}

std::string backup_path(std::string_view workbook_path, std::string_view timestamp,
                        unsigned attempt) {
    const std::string_view extension = workbook_path.substr(base_path(workbook_path).size());
    return timestamped_path_beside(workbook_path, BACKUP_KIND, timestamp, attempt,
                                   extension.size() > 1 ? extension : std::string_view(".xlsx"));
}

std::filesystem::path backup_name_prefix(const std::filesystem::path& backup) {
    using Name = std::filesystem::path::string_type;
    const Name name = backup.filename().native();
    const Name marker = std::filesystem::path(kind_marker(BACKUP_KIND)).native();
    const std::size_t at = name.rfind(marker);
    return at == Name::npos ? name : name.substr(0, at + marker.size());
}

}  // namespace dedupe
