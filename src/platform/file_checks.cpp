#include "platform/file_checks.hpp"

#include <stdexcept>
#include <system_error>

namespace dedupe {

void refuse_read_only_workbook(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!error && std::filesystem::is_regular_file(status) &&
        (status.permissions() & std::filesystem::perms::owner_write) ==
            std::filesystem::perms::none) {
        throw std::runtime_error(
            "The workbook file is read-only, so it cannot be saved; clear its read-only setting "
            "(file properties, or chmod u+w) and run the tool again.");
    }
}

}  // namespace dedupe
