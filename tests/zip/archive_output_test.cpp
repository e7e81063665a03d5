#include "zip/archive_output.hpp"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "support/zip_archives.hpp"
#include "zip/archive_writer.hpp"
#include "zip/zip_failure.hpp"

namespace dedupe {
namespace {

// The new archive goes into the save file alone, flushed when libzip commits; the original
// stays untouched.
TEST(ArchiveOutput, WritesTheNewArchiveIntoTheSaveFileOnly) {
    test::ArchiveRewrite rewrite(test::zip_bytes({{"a.xml", "<a/>"}}));
    ArchiveWriter writer(rewrite.output, "The archive cannot be saved");
    writer.add("b.xml", "<b/>", 6);
    writer.close();
    EXPECT_EQ(rewrite.files.file_paths(),
              std::vector<std::filesystem::path>{rewrite.file.temporary()});
    EXPECT_EQ(rewrite.files.calls(FileOperation::sync), 1);
    const std::string bytes = rewrite.written();
    EXPECT_EQ(test::entry_texts(open_zip_in_memory(bytes).get()).size(), 2U);
}

// Each failed step of the file leaves as the ZipFailure of its step, with the system's reason,
// rethrown by the writer as it was raised.
TEST(ArchiveOutput, AFailedStepIsNamedWithTheSystemsReason) {
    const std::pair<FileOperation, ZipFault> steps[] = {
        {FileOperation::create, ZipFault::output_not_created},
        {FileOperation::write, ZipFault::output_not_written},
        {FileOperation::sync, ZipFault::output_not_flushed},
    };
    for (const auto& [operation, fault] : steps) {
        test::ArchiveRewrite rewrite(test::zip_bytes({{"a.xml", "<a/>"}}));
        rewrite.files.fail(operation, 1, std::errc::no_space_on_device);
        ArchiveWriter writer(rewrite.output, "The archive cannot be saved");
        writer.add("b.xml", "<b/>", 6);
        try {
            writer.close();
            ADD_FAILURE() << "saved";
        } catch (const ZipFailure& failure) {
            EXPECT_EQ(failure.fault, fault);
            EXPECT_EQ(failure.code, std::make_error_code(std::errc::no_space_on_device));
        }
    }
}

}  // namespace
}  // namespace dedupe
