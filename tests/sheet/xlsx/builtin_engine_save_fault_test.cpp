// Saves on the in-memory file system, failing or changing the workbook at every step: whatever
// happens, the workbook is the original byte for byte (or what another program wrote there) and
// no save file stays beside it.

#include <gtest/gtest.h>

#include "platform/file_checks.hpp"
#include "sheet/xlsx/builtin_engine.hpp"
#include "support/error_text.hpp"
#include "support/fake_file_system.hpp"
#include "support/file_bytes.hpp"
#include "xlsx_test_package.hpp"

namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;
using test::error_text;

constexpr const char* WORKBOOK = "/books/budget.xlsx";
constexpr const char* CHANGED_ON_DISK =
    "The workbook file was changed on disk after it was opened (by another program?); nothing "
    "was saved, so those changes are not overwritten.";

// Expected messages take the error text from the standard library in use, since its wording
// differs between platforms.
std::string reason(std::errc code) {
    return std::make_error_code(code).message();
}

// Built once through a real temporary folder and then kept for the whole run, so each test starts
// from, and compares against, the same bytes.
const std::string& small_book() {
    static const std::string bytes = [] {
        const test::TemporaryFolder folder;
        test::write_small_book(folder.path() / "book.xlsx");
        return read_file_bytes(folder.path() / "book.xlsx");
    }();
    return bytes;
}

// Each instance has its own file system, so call counts and planned faults do not carry over
// between cases. files must come first: the engine is started on it, and members are destroyed in
// reverse order, workbook before engine before files.
struct FakeBook {
    FakeFileSystem files;
    std::unique_ptr<SpreadsheetApplication> engine = start_builtin_engine(files);
    std::unique_ptr<Workbook> workbook;

    // Leaves the workbook open with an unsaved change. The calls made by opening it are already
    // counted, which is why faults aimed at the save may use an occurrence above 1.
    FakeBook() {
        files.put(WORKBOOK, small_book());
        workbook = engine->open(WORKBOOK);
        workbook->sheet("Transactions").clear_contents({2, 1, 3, 1});
    }

    // The save's failure message, or "" when it saved.
    std::string save() {
        return error_text([&] { workbook->save(); });
    }
};

TEST(XlsxSaveFault, ASaveThatSucceedsLeavesOnlyTheNewWorkbook) {
    FakeBook book;
    EXPECT_EQ(book.save(), "");
    // The content must differ, or a save that did nothing would pass the checks on the message and
    // the file list.
    EXPECT_NE(book.files.file(WORKBOOK).bytes, small_book());
    EXPECT_EQ(book.files.file_paths(), std::vector<fs::path>{WORKBOOK});
    EXPECT_EQ(book.files.calls(FileOperation::sync), 1);
    EXPECT_EQ(book.files.calls(FileOperation::replace), 1);
}

TEST(XlsxSaveFault, AFailedWriteAtEveryPositionLeavesTheWorkbookAsItWas) {
    // A trial save counts the writes, so the loop below follows the engine if the number of writes
    // changes.
    int writes = 0;
    {
        FakeBook book;
        ASSERT_EQ(book.save(), "");
        writes = book.files.calls(FileOperation::write);
    }
    // Stops the test if the count is too low, as the loop would then try next to nothing and still
    // pass.
    ASSERT_GT(writes, 3);
    // Occurrences count from 1, and both the first and the last write are included. Each one must
    // give the same message and end before the replace step.
    for (int failing = 1; failing <= writes; ++failing) {
        SCOPED_TRACE("write " + std::to_string(failing) + " of " + std::to_string(writes));
        FakeBook book;
        book.files.fail(FileOperation::write, failing, std::errc::no_space_on_device);
        EXPECT_EQ(book.save(), "The workbook could not be written (" +
                                   reason(std::errc::no_space_on_device) + ").");
        EXPECT_EQ(book.files.file(WORKBOOK).bytes, small_book());
        EXPECT_EQ(book.files.file_paths(), std::vector<fs::path>{WORKBOOK});
        EXPECT_EQ(book.files.calls(FileOperation::replace), 0);
    }
}

TEST(XlsxSaveFault, EveryOtherFailedStepLeavesTheWorkbookAsItWas) {
    // The occurrence counts from the creation of the file system, not from the start of the save.
    // For stamps, the first belongs to the open and the second to the check at the start of the
    // save, so the third is the check made before the replacement. Reads are counted the same way:
    // the save file is read back on the second, the workbook checked on the third.
    const struct {
        std::string step;
        FileOperation operation;
        int occurrence;
        std::errc code;
        std::string message;
    } cases[] = {
        {"creating the save file", FileOperation::create, 1, std::errc::permission_denied,
         "no new file can be made in its folder (" + reason(std::errc::permission_denied) +
             "), and the save writes the new version there before it replaces the workbook. The "
             "workbook is unchanged; copy it to a folder you can write to and run the tool on the "
             "copy."},
        {"syncing", FileOperation::sync, 1, std::errc::io_error,
         "The workbook could not be written to the disk (" + reason(std::errc::io_error) + ")."},
        {"the change check's stamp", FileOperation::stamp, 3, std::errc::io_error,
         "The file '" + std::string(WORKBOOK) + "' cannot be read (" + reason(std::errc::io_error) +
             ")."},
        {"reading the save file back", FileOperation::read, 2, std::errc::io_error,
         "(the saved file cannot be read (" + reason(std::errc::io_error) +
             ")), so it was removed; the workbook file was not changed."},
        {"the change check's read", FileOperation::read, 3, std::errc::io_error,
         "The file '" + std::string(WORKBOOK) + "' cannot be read (" + reason(std::errc::io_error) +
             ")."},
        {"replacing the workbook", FileOperation::replace, 1, std::errc::permission_denied,
         "The saved copy could not replace the workbook (" + reason(std::errc::permission_denied) +
             "); the workbook is unchanged."},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.step);
        FakeBook book;
        book.files.fail(test_case.operation, test_case.occurrence, test_case.code);
        const std::string message = book.save();
        // Only the end of the message is compared, because some messages have text in front of the
        // part given in the table.
        EXPECT_TRUE(message.ends_with(test_case.message)) << message;
        EXPECT_EQ(book.files.file(WORKBOOK).bytes, small_book());
        EXPECT_EQ(book.files.file_paths(), std::vector<fs::path>{WORKBOOK});
    }
}

// The writes of a save that succeeds, in order: where a disk that garbles one can garble it.
std::vector<std::string> writes_of_a_save() {
    FakeBook book;
    EXPECT_EQ(book.save(), "");
    return book.files.written();
}

// The index of the first write from from on that starts with start, or writes.size().
std::size_t write_starting(const std::vector<std::string>& writes, std::string_view start,
                           std::size_t from = 0) {
    // When nothing matches, the check below records a failure but does not stop the caller, which
    // gets writes.size(). Reading that position with at() then throws instead of running past the
    // end.
    while (from < writes.size() && !writes[from].starts_with(start)) {
        ++from;
    }
    EXPECT_LT(from, writes.size()) << "no such write";
    return from;
}

TEST(XlsxSaveFault, AWriteTheDiskStoresWronglyIsCaughtAndTheWorkbookKept) {
    // libzip writes an entry's local header, its name, its data, then its header and name
    // again once the sizes are known; later the central directory, an entry's header then name.
    const std::vector<std::string> writes = writes_of_a_save();
    const std::string sheet = "xl/worksheets/sheet1.xml";
    // This is the first write of the sheet's name, in its local entry. The data follows at +1 and
    // the repeated local header at +2.
    const std::size_t sheet_name = write_starting(writes, sheet);
    const std::size_t central = write_starting(writes, "PK\x01\x02");
    // The search starts at the central directory because the same name was already written twice
    // in the local entry, and those writes would match first.
    const std::size_t last_central_name = write_starting(writes, sheet, central);
    // Turns an index into a count from 1: writes[0] is occurrence 1. This holds because opening
    // the book writes nothing and each save repeats the same sequence.
    const auto occurrence = [](std::size_t index) { return static_cast<int>(index) + 1; };
    const struct {
        std::string place;
        int occurrence;
        std::size_t byte;
    } cases[] = {
        {"the sheet's local header (its CRC)", occurrence(sheet_name + 2), 14},
        {"inside the sheet", occurrence(sheet_name + 1), writes.at(sheet_name + 1).size() / 2},
        {"the central directory (an entry's CRC)", occurrence(central), 16},
        {"the central directory (a name)", occurrence(last_central_name), 5},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.place);
        FakeBook book;
        book.files.corrupt_write(test_case.occurrence, test_case.byte);
        const std::string message = book.save();
        EXPECT_TRUE(message.starts_with(
            "The saved workbook did not read back from the disk as it was written ("))
            << message;
        EXPECT_TRUE(message.ends_with("so it was removed; the workbook file was not changed."))
            << message;
        EXPECT_TRUE(book.files.file(WORKBOOK).bytes == small_book());
        EXPECT_EQ(book.files.file_paths(), std::vector<fs::path>{WORKBOOK});
        EXPECT_EQ(book.files.calls(FileOperation::replace), 0);
    }
}

TEST(XlsxSaveFault, AWorkbookChangedOnDiskSinceItWasOpenedIsNotOverwritten) {
    std::string same_size = small_book();
    // Flipping one bit changes the content but not the length, so a comparison of sizes cannot
    // notice it. Where the time is kept as well, only the content gives the change away.
    same_size[same_size.size() / 2] ^= 1;
    const struct {
        std::string change;
        FileOperation before;  // the change is made when this step first comes
        bool keep_time;
        std::string other;
    } cases[] = {
        {"before the save, another size", FileOperation::stamp, false, small_book() + "more"},
        {"before the save, same size and time", FileOperation::stamp, true, same_size},
        {"while the save file is written", FileOperation::create, false, same_size},
        {"while the save file is written, same size and time", FileOperation::sync, true,
         same_size},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.change);
        FakeBook book;
        // The next stamp after the open is the save's own first check.
        const int occurrence = book.files.calls(test_case.before) + 1;
        // The change is made inside the save, just before the chosen step runs. A change at the
        // first stamp meets the check that opens the save; one at create or sync comes after that
        // check and must be caught by the later one. The time is read before put and restored
        // afterwards, so it also survives a put that sets a new one.
        book.files.before(test_case.before, occurrence, [&] {
            const auto time = book.files.file(WORKBOOK).modified;
            book.files.put(WORKBOOK, test_case.other);
            if (test_case.keep_time) {
                book.files.file(WORKBOOK).modified = time;
            }
        });
        EXPECT_EQ(book.save(), CHANGED_ON_DISK);
        // What the other program wrote must remain, not the bytes that were opened.
        EXPECT_EQ(book.files.file(WORKBOOK).bytes, test_case.other);
        EXPECT_EQ(book.files.file_paths(), std::vector<fs::path>{WORKBOOK});
        EXPECT_EQ(book.files.calls(FileOperation::replace), 0);
    }
}

TEST(XlsxSaveFault, AWorkbookInUseOrReadOnlyIsRefusedBeforeAnythingIsWritten) {
    const fs::path lock = fs::path("/books") / "~$budget.xlsx";
    const struct {
        std::string state;
        // Applied after the workbook has been opened, so it is the save that has to notice the
        // state, not the open.
        std::function<void(FakeFileSystem&)> make;
        std::string message;
    } cases[] = {
        {"removed", [](FakeFileSystem& files) { files.remove(WORKBOOK); }, CHANGED_ON_DISK},
        {"read-only", [](FakeFileSystem& files) { files.file(WORKBOOK).read_only = true; },
         "The workbook file is read-only, so it cannot be saved; clear its read-only setting "
         "(file properties, or chmod u+w) and run the tool again."},
        {"locked by Excel", [&](FakeFileSystem& files) { files.put(lock, "owner"); },
         open_elsewhere_message(lock)},
        {"held open", [](FakeFileSystem& files) { files.hold_open(WORKBOOK); },
         open_elsewhere_message(std::nullopt)},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.state);
        FakeBook book;
        test_case.make(book.files);
        // Listed after the state is made, since a state may add a lock file or remove the
        // workbook. In the removed case the list is empty, so a save that recreated the file would
        // fail.
        const std::vector<fs::path> before = book.files.file_paths();
        EXPECT_EQ(book.save(), test_case.message);
        EXPECT_EQ(book.files.calls(FileOperation::create), 0);
        EXPECT_EQ(book.files.file_paths(), before);
    }
}

TEST(XlsxSaveFault, ASaveThroughALinkReplacesItsTargetAndKeepsTheLink) {
    // Set up by hand because FakeBook puts a regular file at WORKBOOK, where this test needs a
    // link.
    FakeFileSystem files;
    const fs::path target = fs::path("/data") / "budget.xlsx";
    files.put(target, small_book());
    files.add_link(WORKBOOK, target);
    files.add_folder("/books");
    const auto engine = start_builtin_engine(files);
    const auto workbook = engine->open(WORKBOOK);
    workbook->sheet("Transactions").clear_contents({2, 1, 3, 1});
    workbook->save();
    EXPECT_NE(files.file(target).bytes, small_book());
    EXPECT_EQ(files.read_link(WORKBOOK), target);
    // The list holds the target alone, so no save file remains beside the target or beside the
    // link.
    EXPECT_EQ(files.file_paths(), std::vector<fs::path>{target});
}

}  // namespace
}  // namespace dedupe::xlsx
