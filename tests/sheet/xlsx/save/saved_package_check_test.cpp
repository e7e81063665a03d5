/*
 * Checks that a saved file is compared with the loaded workbook and the save's plan, and that each
 * kind of difference gets its own message. A ReadBack loads a small workbook, writes a possibly
 * altered file next to it and returns the text of the SaveNotReadBack error, or an empty string
 * when the check passes. Parts the plan does not mention must match the loaded package; parts it
 * does mention must match the planned content.
 */
#include "sheet/xlsx/save/saved_package_check.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sheet/spreadsheet.hpp"
#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/file_bytes.hpp"
#include "support/package_edits.hpp"
#include "support/real_file_system.hpp"

namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;

constexpr const char* STYLES = "xl/styles.xml";

// Used both for the loaded workbook and as the starting point of the altered ones, so a difference
// between the two comes from the test's edit alone. The cell of type s refers to shared string 0,
// "Amount".
test::Parts loaded_parts() {
    test::WorkbookLayout layout;
    layout.shared_strings = {"Amount"};
    layout.sheets = {{"Transactions", test::sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v>"
                                                      "</c></row>")}};
    return test::workbook_parts(layout);
}

// The bytes of a zip with one byte of an entry's stored data changed: its sizes and checksum
// in the directories stay as they were.
std::string with_stored_byte_changed(std::string bytes, const std::string& entry) {
    const std::size_t header = bytes.find(std::string("PK\x03\x04", 4));
    // The first match after the first local header is taken as the name in the entry's own header,
    // since the zip's central directory, which repeats the names, comes at the end.
    const std::size_t name = bytes.find(entry, header);
    // In a local header the last two bytes before the name are the length of the extra field, low
    // byte first: 0x1C 0x00 would mean 28. The casts keep bytes above 0x7F from turning negative.
    const auto extra =
        static_cast<std::size_t>(static_cast<unsigned char>(bytes.at(name - 2)) |
                                 static_cast<unsigned char>(bytes.at(name - 1)) << 8);
    // The entry's data begins after the name and the extra field, so this flips a bit in its first
    // stored byte.
    bytes.at(name + entry.size() + extra) ^= 0x01;
    return bytes;
}

// A saved file checked against a save that meant to change nothing (or what a test plans).
struct ReadBack {
    test::TemporaryFolder folder;
    fs::path loaded_path = folder.path() / "book.xlsx";
    fs::path saved_path = folder.path() / "saved.xlsx";
    WorkbookState state;
    WorkbookEdits edits;
    SavePlan plan;

    ReadBack() : state(loaded(loaded_path)) {}

    static WorkbookState loaded(const fs::path& path) {
        test::write_zip(path, loaded_parts());
        return load_workbook(real_files(), path);
    }

    std::string failure(const std::string& saved_bytes) {
        write_file_bytes(saved_path, saved_bytes);
        try {
            // The size handed over is that of the bytes just written, so even a file cut short has
            // the expected size and must be caught by what it contains.
            check_saved_package(real_files(), saved_path, saved_bytes.size(), {state, edits, plan});
        } catch (const SaveNotReadBack& error) {
            return error.what();
        }
        return "";
    }

    // Applies the edit to a fresh set of parts and builds a proper zip from them, so sizes and
    // checksums agree with the altered content. The other overload then writes those bytes and
    // checks them.
    std::string failure(const dedupe::test::PackageEdit& edit) {
        test::Parts parts = loaded_parts();
        edit(parts);
        test::write_zip(saved_path, parts);
        return failure(read_file_bytes(saved_path));
    }
};

std::string did_not_read_back(const std::string& why) {
    return "The saved workbook did not read back from the disk as it was written (" + why +
           "), so it was removed; the workbook file was not changed.";
}

TEST(SavedPackageCheck, EveryEntryLeftAloneMustBeAsItWas) {
    const dedupe::test::PackageEdit unchanged = [](test::Parts&) {};
    // Each fault is made so that the simpler checks miss it. Renaming keeps the count at 7, so the
    // name must be compared. Changing 11 to 12 keeps the length of the text, so the checksum must
    // differ. A changed stored byte leaves the directory as it was, so the data itself has to be
    // read.
    const struct {
        const char* name;
        std::function<std::string(ReadBack&)> saved;
        std::string failure;
    } cases[] = {
        {"the same entries", [&](ReadBack& back) { return back.failure(unchanged); }, ""},
        {"an entry more",
         [](ReadBack& back) {
             return back.failure(dedupe::test::add_part("xl/extra.xml", "<x/>"));
         },
         did_not_read_back("its zip directory lists 8 entries where 7 were written")},
        {"an entry renamed",
         [](ReadBack& back) {
             return back.failure(dedupe::test::rename_part(STYLES, "xl/other.xml"));
         },
         did_not_read_back("its zip directory names an entry 'xl/other.xml' that was not written")},
        {"an entry's text changed",
         [](ReadBack& back) {
             return back.failure(
                 dedupe::test::replace(STYLES, "<sz val=\"11\"/>", "<sz val=\"12\"/>"));
         },
         did_not_read_back("its part xl/styles.xml is listed with another size or checksum than "
                           "it was written with")},
        {"a stored byte changed",
         [](ReadBack& back) {
             return back.failure(with_stored_byte_changed(read_file_bytes(back.loaded_path),
                                                          "[Content_Types].xml"));
         },
         did_not_read_back("its part [Content_Types].xml does not hold the bytes it held")},
        {"the file cut short",
         [](ReadBack& back) {
             const std::string bytes = read_file_bytes(back.loaded_path);
             // A zip ends with a record of at least 22 bytes; without its last 10 it is
             // incomplete, and the archive cannot be opened.
             return back.failure(bytes.substr(0, bytes.size() - 10));
         },
         "The saved workbook did not read back from the disk as it was written (its zip "
         "structure does not read back ("},
    };
    for (const auto& c : cases) {
        ReadBack back;
        const std::string failure = c.saved(back);
        // Compares the beginning only, because the cut-short case goes on with a reason that is
        // not spelled out here.
        EXPECT_TRUE(failure.starts_with(c.failure)) << c.name << ": " << failure;
        // Needed beside the line above: every string starts with an empty one, so an unexpected
        // failure in the first case would otherwise pass.
        EXPECT_EQ(failure.empty(), c.failure.empty()) << c.name;
    }
}

// An edited part is read back exactly as written, and the directory it is part of must still
// read as a workbook's.
TEST(SavedPackageCheck, AnEditedPartMustHoldWhatWasWritten) {
    // Gives each xml part the plain type application/xml, so nothing marks the main part as a
    // workbook any more.
    const std::string xml_only_types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
        "Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    // Written is what the plan says and saved is what the file holds. One extra space is enough to
    // fail the second case, though the XML means the same. In the third the two agree, so the
    // bytes pass and the failure comes from reading the package directory again.
    const struct {
        const char* part;
        std::string written;
        std::string saved;
        std::string failure;
    } cases[] = {
        {STYLES, "<styleSheet/>", "<styleSheet/>", ""},
        {STYLES, "<styleSheet/>", "<styleSheet />",
         did_not_read_back("its part xl/styles.xml does not hold what was written")},
        {"[Content_Types].xml", xml_only_types, xml_only_types,
         did_not_read_back("its directory does not read back (The file is not a workbook (its "
                           "main part is of type application/xml).)")},
    };
    for (const auto& c : cases) {
        ReadBack back;
        // Marks the part as a replacement for an entry of the loaded package, found by its index,
        // so it is compared with the content given here instead of the loaded bytes.
        back.plan.parts = {{.name = c.part,
                            .content = c.written,
                            .existing = true,
                            .index = require_part(back.state.package, c.part)}};
        const std::string saved = c.saved;
        EXPECT_EQ(
            back.failure([&](test::Parts& parts) { dedupe::test::part(parts, c.part) = saved; }),
            c.failure)
            << c.part << ": " << c.saved;
    }
}

}  // namespace
}  // namespace dedupe::xlsx
