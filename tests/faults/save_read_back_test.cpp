// The whole run on a disk that stores one write of the save wrongly while reporting success:
// the save's read-back catches it, the run stops before "Done." with where the backup is, and
// the workbook and its backup are the original byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/backup_copy.hpp"
#include "app/run.hpp"
#include "faults/fault_workbook.hpp"
#include "sheet/xlsx/builtin_engine.hpp"
#include "support/fake_file_system.hpp"
#include "support/file_bytes.hpp"

namespace dedupe::faults {
namespace {

constexpr const char* WORKBOOK = "/books/budget.xlsx";
constexpr const char* BACKUP = "/books/budget.backup-20240102-030405.xlsx";

struct ToolRun {
    FakeFileSystem files;
    std::string transcript;
};

// The tool run on files as a user runs it: the path given, "y", Enter at the end.
void run_tool(ToolRun& run) {
    std::deque<std::string> input = {"y", ""};
    const RunPlatform platform{
        .read_line = [&]() -> std::optional<std::string> {
            if (input.empty()) {
                return std::nullopt;
            }
            std::string line = input.front();
            input.pop_front();
            return line;
        },
        .read_timestamp = [] { return std::string("20240102-030405"); },
        .start_application = [&] { return start_builtin_engine(run.files); },
        .copy_backup = [&](const fs::path& from,
                           const fs::path& to) { copy_backup(run.files, from, to); },
        .check_interrupt = [] {},
        .files = run.files,
    };
    std::ostringstream out;
    dedupe::run(out, platform, {.workbook_path = WORKBOOK});
    run.transcript = out.str();
}

TEST(FaultSaveReadBack, AWholeRunOnADiskThatGarblesAWriteKeepsTheWorkbook) {
    const std::string original = read_file_bytes(BUDGET_WORKBOOK);
    std::vector<std::string> writes;
    {
        ToolRun clean;
        clean.files.put(WORKBOOK, original);
        run_tool(clean);
        ASSERT_NE(clean.transcript.find("Done."), std::string::npos) << clean.transcript;
        writes = clean.files.written();
    }
    // The backup is copied first; the save's largest write is the sheet's data.
    ASSERT_GT(writes.size(), 2U);
    const auto sheet_data = std::max_element(
        writes.begin() + 1, writes.end(),
        [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    ToolRun run;
    run.files.put(WORKBOOK, original);
    run.files.corrupt_write(static_cast<int>(sheet_data - writes.begin()) + 1,
                            sheet_data->size() / 2);
    run_tool(run);
    EXPECT_NE(run.transcript.find("An error occurred: The saved workbook did not read back from "
                                  "the disk as it was written ("),
              std::string::npos)
        << run.transcript;
    EXPECT_NE(run.transcript.find("the workbook file was not changed. The backup of the "
                                  "original is at " +
                                  std::string(BACKUP) + "."),
              std::string::npos)
        << run.transcript;
    EXPECT_EQ(run.transcript.find("Done."), std::string::npos);
    EXPECT_TRUE(run.files.file(WORKBOOK).bytes == original);
    EXPECT_TRUE(run.files.file(BACKUP).bytes == original);
    EXPECT_EQ(run.files.file_paths(), (std::vector<fs::path>{BACKUP, WORKBOOK}));
}

}  // namespace
}  // namespace dedupe::faults
