#include "app/backup_path.hpp"

namespace dedupe {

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
    path += '.';
    path += kind;
    path += '-';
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
    return timestamped_path_beside(workbook_path, "backup", timestamp, attempt,
                                   extension.size() > 1 ? extension : std::string_view(".xlsx"));
}

}  // namespace dedupe
