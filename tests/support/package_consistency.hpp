#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Reads a saved .xlsx/.xlsm package back and lists what a spreadsheet application would have to
// repair: rows and cells out of order, a dimension that misses cells, shared formulas without
// their master, calculation-chain entries naming no formula, style and shared-string indices
// past their tables, parts without a content type, relationships to missing parts and table
// headers that differ from their column names, notes, threaded comments and links anchored to
// cells the sheet lacks, note shapes of the legacy drawing away from their notes, and links or
// drawings naming relationships the sheet lacks. Sheets are found through the workbook's
// relationships; Strict and transitional namespaces are both read.
namespace dedupe::test {

// One line per fault, "part: what is wrong"; empty when the package is consistent. Never throws
// for a damaged file: malformed XML or an unreadable entry is itself a fault line.
std::vector<std::string> package_faults(const std::filesystem::path& workbook);

// The faults of the saved workbook that it did not have before the rewrite (original holds its
// bytes then): what the rewrite broke. A fault keeps its identity when only its detail changes,
// so a cell that was outside an understated dimension is not new when the dimension grows.
std::vector<std::string> faults_added(std::string_view original,
                                      const std::filesystem::path& saved);

// The faults one per line, "" when there are none: readable in a test's failure message.
std::string fault_lines(const std::vector<std::string>& faults);

}  // namespace dedupe::test

// In a gtest: the workbook at path is consistent (expands where gtest is included).
#define EXPECT_CONSISTENT(path) \
    EXPECT_EQ(::dedupe::test::fault_lines(::dedupe::test::package_faults(path)), "") << (path)
