/*
 * Checks the exact sentences that failures of the zip and XML layers are turned into. Two tables
 * pair a failure with its expected text and pass it to workbook_message. The last test throws
 * failures through in_workbook_words, which calls the given function and rewords what it throws,
 * and compares the text that comes out.
 */
#include "sheet/xlsx/workbook_failure.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/file_checks.hpp"

namespace dedupe::xlsx {
namespace {

// Messages about one part must quote this name. Cases built without it expect wording that speaks
// of the file, the workbook, the worksheet or a zip entry in general.
constexpr const char* PART = "xl/worksheets/sheet1.xml";

struct Worded {
    ZipFailure failure;
    std::string message;
};

TEST(WorkbookFailure, WordsEveryZipFaultForTheUser) {
    // The text of a system error differs between platforms and libraries, so the expected
    // sentences are built from full.message() instead of being spelled out.
    const std::error_code full = std::make_error_code(std::errc::no_space_on_device);
    // The two numbers given with too_large are the part's size and then the limit, 300 and 200.
    // The two stored_ faults yield fragments, with a small first letter and no full stop, unlike
    // the full sentences around them. For output_not_created the expected text comes from
    // unwritable_folder_message, which ties both to the same wording.
    const Worded cases[] = {
        {ZipFailure(ZipFault::not_a_zip),
         "The file is damaged or is not a workbook: it is not a readable zip package."},
        {ZipFailure(ZipFault::inconsistent),
         "The file is damaged: its zip structure is inconsistent."},
        {ZipFailure(ZipFault::duplicate_names),
         "The file is damaged: it holds two zip entries with the same name."},
        {ZipFailure(ZipFault::unopenable, "", "Read error"),
         "The file cannot be opened as a zip package (Read error)."},
        {ZipFailure(ZipFault::out_of_memory), "Out of memory while opening the workbook."},
        {ZipFailure(ZipFault::unlisted, "", "Invalid argument"),
         "The workbook is damaged: a zip entry cannot be listed (Invalid argument)."},
        {ZipFailure(ZipFault::encrypted, PART),
         "The workbook's zip entry xl/worksheets/sheet1.xml is encrypted, which workbooks never "
         "are."},
        {ZipFailure(ZipFault::too_large, PART, 300, 200),
         "The workbook part xl/worksheets/sheet1.xml is too large to read (300 bytes; at most "
         "200)."},
        {ZipFailure(ZipFault::longer_than_declared, PART),
         "The workbook is damaged: its part xl/worksheets/sheet1.xml holds more data than its zip "
         "entry declares."},
        {ZipFailure(ZipFault::shorter_than_declared, PART),
         "The workbook is damaged: its part xl/worksheets/sheet1.xml is shorter than its zip "
         "entry declares."},
        {ZipFailure(ZipFault::expands_too_far, PART),
         "The workbook part xl/worksheets/sheet1.xml expands far more than real workbooks do; it "
         "is refused as a possible decompression bomb."},
        {ZipFailure(ZipFault::unreadable, PART, "CRC error"),
         "The workbook is damaged: its part xl/worksheets/sheet1.xml cannot be read (CRC error)."},
        {ZipFailure(ZipFault::stored_unopenable, PART, "Read error"),
         "its zip entry xl/worksheets/sheet1.xml cannot be opened (Read error)"},
        {ZipFailure(ZipFault::stored_unreadable, "", "Read error"),
         "a zip entry cannot be read (Read error)"},
        {ZipFailure(ZipFault::output_out_of_memory), "Out of memory while saving the workbook."},
        {ZipFailure(ZipFault::output_not_created, full),
         unwritable_folder_message(std::system_error(full))},
        {ZipFailure(ZipFault::output_not_written, full),
         "The workbook could not be written (" + full.message() + ")."},
        {ZipFailure(ZipFault::output_not_flushed, full),
         "The workbook could not be written to the disk (" + full.message() + ")."},
        {ZipFailure(ZipFault::deflate_failed),
         "The worksheet cannot be compressed (out of memory?)."},
        {ZipFailure(ZipFault::piece_too_large),
         "The worksheet cannot be compressed (a piece is too large)."},
    };
    for (const Worded& worded : cases) {
        EXPECT_EQ(workbook_message(worded.failure), worded.message) << worded.failure.what();
    }
}

TEST(WorkbookFailure, WordsEveryXmlFaultForTheUser) {
    // The numbers given with malformed are the line and then the column, 2 and 7. The two encoding
    // sentences are the same ones the sheet walk test expects from the engine, so a change of
    // wording has to be made in both places.
    const std::pair<XmlFailure, std::string> cases[] = {
        {XmlFailure(XmlFault::malformed, PART, "mismatched tag", 2, 7),
         "The workbook is damaged: its part xl/worksheets/sheet1.xml is not well-formed XML "
         "(mismatched tag at line 2, column 7)."},
        {XmlFailure(XmlFault::doctype_refused, PART),
         "The workbook part xl/worksheets/sheet1.xml contains a document type declaration, which "
         "workbooks never use; it is refused as unsafe."},
        {XmlFailure(XmlFault::malformed_utf16, PART),
         "The workbook is damaged: its part xl/worksheets/sheet1.xml is not well-formed UTF-16."},
        {XmlFailure(XmlFault::utf16_unsupported),
         "The worksheet is stored as UTF-16, which this engine cannot read or rewrite; save the "
         "workbook once in the spreadsheet application first."},
        {XmlFailure(XmlFault::encoding_unsupported, "", "ISO-8859-1"),
         "The worksheet is stored in the ISO-8859-1 encoding, which this engine cannot read or "
         "rewrite; save the workbook once in the spreadsheet application first."},
    };
    for (const auto& [failure, message] : cases) {
        EXPECT_EQ(workbook_message(failure), message) << failure.what();
    }
}

// At the engine's edge a failure of those layers leaves in the user's words, as a plain
// runtime_error; any other exception leaves untouched.
TEST(WorkbookFailure, TheEnginesEdgeWordsLayerFailuresAndPassesOthersOn) {
    // The parameter is generic so that throw sees the concrete type. Taken as a std::exception
    // reference, the throw would copy just the base part and the failure's own data would be lost.
    const auto message_of = [](const auto& thrown) {
        try {
            in_workbook_words([&] { throw thrown; });
        } catch (const ZipFailure&) {
            // Reached when a layer failure comes through as it was. These handlers must stand
            // before the one for std::exception, which would otherwise catch a ZipFailure first
            // and hide that it was not reworded.
            return std::string("left unworded");
        } catch (const XmlFailure&) {
            return std::string("left unworded");
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        // Reached if the exception were swallowed, so that case gives a text no expectation
        // matches.
        return std::string("nothing thrown");
    };
    EXPECT_EQ(message_of(ZipFailure(ZipFault::inconsistent)),
              "The file is damaged: its zip structure is inconsistent.");
    EXPECT_EQ(message_of(XmlFailure(XmlFault::doctype_refused, PART)),
              workbook_message(XmlFailure(XmlFault::doctype_refused, PART)));
    EXPECT_EQ(message_of(std::logic_error("as raised")), "as raised");
    // An exception from outside the two layers has its own text returned unchanged.
    EXPECT_EQ(workbook_message(std::runtime_error("as raised")), "as raised");
    // The cast hides the concrete type, so the failure has to be recognised at run time. Callers
    // depend on this when they catch a base class and pass it on, as the sheet reader test does
    // with std::runtime_error.
    EXPECT_EQ(workbook_message(static_cast<const std::exception&>(
                  ZipFailure(ZipFault::unreadable, PART, "CRC error"))),
              "The workbook is damaged: its part xl/worksheets/sheet1.xml cannot be read (CRC "
              "error).");
    // When nothing is thrown, the function's return value comes back through the wrapper.
    EXPECT_EQ(in_workbook_words([] { return 7; }), 7);
}

}  // namespace
}  // namespace dedupe::xlsx
