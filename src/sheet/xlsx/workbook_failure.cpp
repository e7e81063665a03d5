#include "sheet/xlsx/workbook_failure.hpp"

#include <system_error>

#include "platform/file_checks.hpp"

namespace dedupe::xlsx {

namespace {

std::string damaged_part(const std::string& part, const std::string& what) {
    return "The workbook is damaged: its part " + part + " " + what + ".";
}

std::string in_brackets(const std::string& reason) {
    return "(" + reason + ")";
}

const char* const OTHER_ENCODING_WAY_OUT =
    ", which this engine cannot read or rewrite; save the workbook once in the spreadsheet "
    "application first.";

}  // namespace

std::string workbook_message(const ZipFailure& failure) {
    const ZipFailure& about = failure;
    switch (failure.fault) {
        case ZipFault::not_a_zip:
            return "The file is damaged or is not a workbook: it is not a readable zip package.";
        case ZipFault::inconsistent:
            return "The file is damaged: its zip structure is inconsistent.";
        case ZipFault::duplicate_names:
            return "The file is damaged: it holds two zip entries with the same name.";
        case ZipFault::unopenable:
            return "The file cannot be opened as a zip package " + in_brackets(about.detail) + ".";
        case ZipFault::out_of_memory:
            return "Out of memory while opening the workbook.";
        case ZipFault::unlisted:
            return "The workbook is damaged: a zip entry cannot be listed " +
                   in_brackets(about.detail) + ".";
        case ZipFault::encrypted:
            return "The workbook's zip entry " + about.entry +
                   " is encrypted, which workbooks never are.";
        case ZipFault::too_large:
            return "The workbook part " + about.entry + " is too large to read (" +
                   std::to_string(about.size) + " bytes; at most " + std::to_string(about.limit) +
                   ").";
        case ZipFault::longer_than_declared:
            return damaged_part(about.entry, "holds more data than its zip entry declares");
        case ZipFault::shorter_than_declared:
            return damaged_part(about.entry, "is shorter than its zip entry declares");
        case ZipFault::expands_too_far:
            return "The workbook part " + about.entry +
                   " expands far more than real workbooks do; it is refused as a possible "
                   "decompression bomb.";
        case ZipFault::unreadable:
            return damaged_part(about.entry, "cannot be read " + in_brackets(about.detail));
        case ZipFault::stored_unopenable:
            return "its zip entry " + about.entry + " cannot be opened " +
                   in_brackets(about.detail);
        case ZipFault::stored_unreadable:
            return "a zip entry cannot be read " + in_brackets(about.detail);
        case ZipFault::output_out_of_memory:
            return "Out of memory while saving the workbook.";
        case ZipFault::output_not_created:
            return unwritable_folder_message(std::system_error(about.code));
        case ZipFault::output_not_written:
            return "The workbook could not be written " + in_brackets(about.code.message()) + ".";
        case ZipFault::output_not_flushed:
            return "The workbook could not be written to the disk " +
                   in_brackets(about.code.message()) + ".";
        case ZipFault::deflate_failed:
            return "The worksheet cannot be compressed (out of memory?).";
        case ZipFault::piece_too_large:
            return "The worksheet cannot be compressed (a piece is too large).";
    }
    return failure.what();
}

std::string workbook_message(const XmlFailure& failure) {
    const XmlFailure& about = failure;
    switch (failure.fault) {
        case XmlFault::malformed:
            return damaged_part(about.part, "is not well-formed XML (" + about.reason +
                                                " at line " + std::to_string(about.line) +
                                                ", column " + std::to_string(about.column) + ")");
        case XmlFault::doctype_refused:
            return "The workbook part " + about.part +
                   " contains a document type declaration, which workbooks never use; it is "
                   "refused as unsafe.";
        case XmlFault::malformed_utf16:
            return damaged_part(about.part, "is not well-formed UTF-16");
        case XmlFault::utf16_unsupported:
            return std::string("The worksheet is stored as UTF-16") + OTHER_ENCODING_WAY_OUT;
        case XmlFault::encoding_unsupported:
            return "The worksheet is stored in the " + about.reason + " encoding" +
                   OTHER_ENCODING_WAY_OUT;
    }
    return failure.what();
}

std::string workbook_message(const std::exception& error) {
    if (const auto* zip = dynamic_cast<const ZipFailure*>(&error)) {
        return workbook_message(*zip);
    }
    if (const auto* xml = dynamic_cast<const XmlFailure*>(&error)) {
        return workbook_message(*xml);
    }
    return error.what();
}

}  // namespace dedupe::xlsx
