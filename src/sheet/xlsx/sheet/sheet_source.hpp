#pragma once

#include "sheet/xlsx/package/shared_strings.hpp"
#include "sheet/xlsx/package/styles.hpp"
#include "zip/zip_reader.hpp"

namespace dedupe::xlsx {

// A worksheet part in an open package, with what its cells need to be understood: the styles
// (for dates), the shared strings and the workbook's date system.
struct SheetSource {
    zip_t* archive = nullptr;
    zip_uint64_t entry = 0;
    const StyleTable* styles = nullptr;
    const SharedStrings* strings = nullptr;
    bool date1904 = false;
};

}  // namespace dedupe::xlsx
