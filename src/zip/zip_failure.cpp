/*
 * Builds the failures of the zip layer: each public constructor passes its arguments to the
 * private one, which fills the fields and composes the text of what(). A part that does not apply
 * is passed on empty or zero, and the text leaves out empty parts.
 */
#include "zip/zip_failure.hpp"

#include <utility>

namespace dedupe {

namespace {

std::string fault_text(ZipFault fault) {
    // With no default label, a compiler that checks switches over enums can point out a fault
    // added without a text. The return after the switch serves only a value outside the
    // enumerators.
    switch (fault) {
        case ZipFault::not_a_zip:
            return "not a zip archive";
        case ZipFault::inconsistent:
            return "inconsistent zip structure";
        case ZipFault::duplicate_names:
            return "two zip entries of one name";
        case ZipFault::unopenable:
            return "zip archive cannot be opened";
        case ZipFault::out_of_memory:
            return "out of memory";
        case ZipFault::unlisted:
            return "zip entry cannot be listed";
        case ZipFault::encrypted:
            return "zip entry is encrypted";
        case ZipFault::too_large:
            return "zip entry is larger than allowed";
        case ZipFault::longer_than_declared:
            return "zip entry holds more data than it declares";
        case ZipFault::shorter_than_declared:
            return "zip entry is shorter than it declares";
        case ZipFault::expands_too_far:
            return "zip entry expands too far";
        case ZipFault::unreadable:
            return "zip entry cannot be read";
        case ZipFault::stored_unopenable:
            return "stored zip entry cannot be opened";
        case ZipFault::stored_unreadable:
            return "stored zip entry cannot be read";
        case ZipFault::output_out_of_memory:
            return "out of memory for the zip output";
        case ZipFault::output_not_created:
            return "zip output cannot be created";
        case ZipFault::output_not_written:
            return "zip output cannot be written";
        case ZipFault::output_not_flushed:
            return "zip output cannot be flushed";
        case ZipFault::deflate_failed:
            return "deflate failed";
        case ZipFault::piece_too_large:
            return "piece too large to deflate";
    }
    return "zip failure";
}

// Joins the fault's text with whichever parts are present: unreadable with entry "a.xml" and
// detail "CRC error" gives "zip entry cannot be read (a.xml): CRC error".
std::string account(ZipFault fault, const std::string& entry, const std::string& detail,
                    const std::error_code& code) {
    std::string text = fault_text(fault);
    if (!entry.empty()) {
        text += " (" + entry + ")";
    }
    if (!detail.empty()) {
        text += ": " + detail;
    }
    // An error_code tests false when its value is 0, so a default one adds nothing.
    if (code) {
        text += ": " + code.message();
    }
    return text;
}

}  // namespace

ZipFailure::ZipFailure(ZipFault of, std::string entry_name, std::string reason)
    : ZipFailure(of, std::move(entry_name), std::move(reason), 0, 0, {}) {}

ZipFailure::ZipFailure(ZipFault of, std::error_code system_reason)
    : ZipFailure(of, {}, {}, 0, 0, system_reason) {}

// The two numbers are kept in size and limit only; what() does not show them.
ZipFailure::ZipFailure(ZipFault of, std::string entry_name, std::uint64_t declared,
                       std::uint64_t cap)
    : ZipFailure(of, std::move(entry_name), {}, declared, cap, {}) {}

// The base class is initialized before the members, so account reads entry_name and reason while
// they are still whole; the moves into entry and detail come after.
ZipFailure::ZipFailure(ZipFault of, std::string entry_name, std::string reason,
                       std::uint64_t declared, std::uint64_t cap, std::error_code system_reason)
    : std::runtime_error(account(of, entry_name, reason, system_reason)),
      fault(of),
      entry(std::move(entry_name)),
      detail(std::move(reason)),
      size(declared),
      limit(cap),
      code(system_reason) {}

}  // namespace dedupe
