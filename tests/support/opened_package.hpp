#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sheet/xlsx/package/package.hpp"
#include "support/real_file_system.hpp"
#include "support/temporary_folder.hpp"
#include "support/zip_writer.hpp"

// A package written from (name, text) parts and opened as the engine opens a workbook, for the
// readers that take an opened package. It holds its bytes, so the file is gone once it is open.
namespace dedupe::test {

inline xlsx::Package opened_package(const std::vector<std::pair<std::string, std::string>>& parts) {
    const TemporaryFolder folder("package");
    const auto path = folder.path() / "book.xlsx";
    write_zip(path, parts);
    return xlsx::open_package(real_files(), path);
}

}  // namespace dedupe::test
