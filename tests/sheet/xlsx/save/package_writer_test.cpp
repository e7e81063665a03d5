/*
 * Runs whole saves on a small real workbook in a temporary folder and checks what is left on disk.
 * Two hooks step into save_workbook: before_write may alter the plan, and before_replace gets the
 * path of the temporary file before it takes the workbook's place. The failure tests note the
 * workbook's bytes, run the save inside error_text to get its message, then compare the bytes and
 * the folder listing. The later tests go through the engine, where an open workbook collects edits
 * until it is saved or closed.
 */
#include <gtest/gtest.h>

#include "platform/temporary_files.hpp"
#include "sheet/xlsx/builtin_engine.hpp"
#include "sheet/xlsx/save/package_writer.hpp"
#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/error_text.hpp"
#include "support/real_file_system.hpp"

namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;
using test::describe;
using test::rows_of;

// The folder must be declared before the path: members are initialized in declaration order, and
// the path is built from the folder.
struct SavedBook {
    test::TemporaryFolder folder;
    fs::path path;

    SavedBook() : path(folder.path() / "budget.xlsx") { test::write_small_book(path); }

    // Lists bare file names in whatever order the directory gives them. The tests expect a single
    // name, so the order does not matter to them; a test with two files would have to sort first.
    std::vector<fs::path> files() const {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            names.push_back(entry.path().filename());
        }
        return names;
    }
};

// Saves a clear of A2:A3 through the seam.
void save_with(const fs::path& path, const SaveHooks& hooks) {
    const WorkbookState state = load_workbook(real_files(), path);
    PendingEdits edits;
    // The rectangle reads first row, first column, last row, last column, counted from 1, so {2,
    // 1, 3, 1} is A2:A3.
    record_clear(edits, {2, 1, 3, 1});
    // The edits are passed by address, so they must live until the save returns; 0 picks the first
    // sheet.
    save_workbook(real_files(), state, {{0, &edits, {}}}, hooks);
}

using test::error_text;

// A save whose plan is made wrong on purpose is caught by the check after writing, and the
// workbook stays as it was.
TEST(XlsxSave, APlanMadeWrongOnPurposeIsCaughtBeforeTheReplace) {
    const CellValue date = CellValue::date(std::chrono::year_month_day{
        std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{17}});
    // Returns a reference into the plan, so that assigning to its content changes what gets
    // written. If the plan had no styles part, the throw would surface as the caught message and
    // fail the test, rather than let a case pass without having broken anything.
    const auto styles_part = [](SavePlan& plan) -> NewPart& {
        for (NewPart& part : plan.parts) {
            if (part.name == "xl/styles.xml") {
                return part;
            }
        }
        throw std::logic_error("the plan edits no styles part");
    };
    // The two cases reach two different checks. In the first the plan still counts an added date
    // style, so the styles part itself is found lacking. In the second the count is 0 as well, so
    // the styles part raises no complaint and the error shows only when the cell is read: without
    // a date format, 2026-12-17 is just its day number, 46373.
    const struct {
        std::string wrong;
        std::function<void(SavePlan&, const std::string&)> make_wrong;
        std::string found;
    } cases[] = {
        {"the date format dropped, the plan still counting it",
         [&](SavePlan& plan, const std::string& styles) { styles_part(plan).content = styles; },
         "its part xl/styles.xml lacks the date format"},
        {"the date format dropped and forgotten",
         [&](SavePlan& plan, const std::string& styles) {
             styles_part(plan).content = styles;
             plan.date_styles_added = 0;
         },
         "in its sheet 'Transactions', cell A2 reads back as the number 46373.0 where the date "
         "2026-12-17 00:00:00 was meant"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.wrong);
        // A fresh book for each case, so that one case cannot spoil the next.
        SavedBook book;
        const std::string before = read_file_bytes(book.path);
        const WorkbookState state = load_workbook(real_files(), book.path);
        // The styles as they were before the save. Putting this text back into the plan is what
        // drops the date format.
        const std::string styles = read_zip_entry_text(
            state.package.zip.get(), *find_part(state.package, "xl/styles.xml"), 1 << 20);
        PendingEdits edits;
        SharedStringIndex index;
        // The index points at the strings inside the loaded state, so the state has to outlive it.
        index.strings = &state.strings;
        record_write(edits, index, 2, 1, {date}, 1);
        const std::string message = error_text([&] {
            save_workbook(real_files(), state, {{0, &edits, {}}},
                          {.before_replace = {}, .before_write = [&](SavePlan& plan) {
                               test_case.make_wrong(plan, styles);
                           }});
        });
        // Looks for a part of the message, since the reason stands inside a longer sentence whose
        // ending is checked next.
        EXPECT_NE(message.find(test_case.found), std::string::npos) << message;
        EXPECT_TRUE(message.ends_with("so it was removed; the workbook file was not changed."))
            << message;
        EXPECT_EQ(read_file_bytes(book.path), before);
        // A single name left in the folder shows that the rejected temporary file was removed.
        EXPECT_EQ(book.files(), std::vector<fs::path>{"budget.xlsx"});
    }
}

// The hook throws at the last moment before the replace, when the temporary file already exists.
// The exception must reach the caller with its own text, after the temporary file has been cleaned
// up.
TEST(XlsxSave, AFailureBeforeTheReplaceLeavesTheOriginalAndNoTemporaryFile) {
    SavedBook book;
    const std::string before = read_file_bytes(book.path);
    fs::path temporary;
    const std::string message = error_text([&] {
        save_with(book.path, {.before_replace =
                                  [&](const fs::path& path) {
                                      // Copied out because the path is checked after the save has
                                      // failed, when the file itself is gone.
                                      temporary = path;
                                      EXPECT_TRUE(fs::exists(path));
                                      throw std::runtime_error("The disk is full.");
                                  },
                              .before_write = {}});
    });
    EXPECT_EQ(message, "The disk is full.");
    EXPECT_EQ(temporary.parent_path(), book.path.parent_path()) << "written beside the workbook";
    // The trailing dot matters: the temporary name holds the workbook's full name and then
    // something more, so it cannot be the workbook itself.
    EXPECT_NE(temporary.filename().string().find("budget.xlsx."), std::string::npos);
    EXPECT_EQ(read_file_bytes(book.path), before);
    EXPECT_EQ(book.files(), std::vector<fs::path>{"budget.xlsx"});
}

// Unlike the test before, the hook returns normally. The save then goes on to replace the workbook
// with a file that no longer exists, and it must report an error, whatever its wording, and leave
// the workbook as it was.
TEST(XlsxSave, AnInterruptRemovesTheHalfWrittenFile) {
    SavedBook book;
    const std::string before = read_file_bytes(book.path);
    const std::string message = error_text([&] {
        save_with(book.path,
                  {.before_replace =
                       [](const fs::path& path) {
                           remove_pending_temporary_files();  // what the Ctrl+C handler calls
                           EXPECT_FALSE(fs::exists(path));
                       },
                   .before_write = {}});
    });
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(read_file_bytes(book.path), before);
    EXPECT_EQ(book.files(), std::vector<fs::path>{"budget.xlsx"});
    remove_pending_temporary_files();  // nothing pending: does nothing
}

TEST(XlsxSave, RefusesWhenTheFileChangedOnDisk) {
    auto engine = start_builtin_engine(real_files());
    // The second round puts the old modification time back, so neither size nor time can give the
    // change away.
    for (const bool keep_time : {false, true}) {
        SavedBook book;
        auto workbook = engine->open(book.path);
        workbook->sheet("Transactions").clear_contents({2, 1, 3, 1});
        // Another program saves the workbook: same size, and maybe even the same time.
        std::string other = read_file_bytes(book.path);
        const auto time = fs::last_write_time(book.path);
        // Flipping one bit changes the content but not the length.
        other[other.size() - 30] ^= 1;
        write_file_bytes(book.path, other);
        if (keep_time) {
            fs::last_write_time(book.path, time);
        }
        const std::string message = error_text([&] { workbook->save(); });
        EXPECT_NE(message.find("changed on disk"), std::string::npos) << message;
        // The other program's version must survive, not the one that was opened.
        EXPECT_EQ(read_file_bytes(book.path), other);
        EXPECT_EQ(book.files(), std::vector<fs::path>{"budget.xlsx"});
    }
}

TEST(XlsxSave, RefusesWhenTheFolderIsGone) {
    auto engine = start_builtin_engine(real_files());
    SavedBook book;
    auto workbook = engine->open(book.path);
    workbook->sheet("Transactions").clear_contents({2, 1, 3, 1});
    const fs::path moved = book.folder.path().string() + "-moved";
    fs::rename(book.folder.path(), moved);
    const std::string message = error_text([&] { workbook->save(); });
    // Moved back before the checks, because listing a folder that does not exist would throw.
    fs::rename(moved, book.folder.path());
    EXPECT_NE(message.find("changed on disk"), std::string::npos) << message;
    EXPECT_EQ(book.files(), std::vector<fs::path>{"budget.xlsx"});
}

TEST(XlsxSave, KeepsPermissionsAndReadsTheSavedFileAfterwards) {
    auto engine = start_builtin_engine(real_files());
    SavedBook book;
    const auto permissions = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(book.path, permissions);
    // What the platform made of them: Windows keeps only a read-only attribute.
    const auto permissions_before = fs::status(book.path).permissions();
    auto workbook = engine->open(book.path);
    Worksheet& sheet = workbook->sheet("Transactions");
    const std::vector<CellValue> first = {CellValue::number(5)};
    // The clear comes first, so that A2 ends up with 5 while A3 stays empty.
    sheet.clear_contents({2, 1, 3, 1});
    sheet.write_block(2, 1, first, 1);
    workbook->save();
    EXPECT_EQ(fs::status(book.path).permissions(), permissions_before);
    EXPECT_EQ(book.files(), std::vector<fs::path>{"budget.xlsx"});
    // Reads through the same sheet object. Reading is refused while changes are unsaved, so this
    // also shows that the save settled them.
    EXPECT_EQ(describe(rows_of(sheet.read_used_range())),
              describe(std::vector<GridRow>{{CellValue::text(std::string("Amount"))},
                                            {CellValue::number(5)}}));
    EXPECT_EQ(sheet.last_used_row(), 2U) << "a cleared cell without formatting goes entirely";
    const std::vector<CellValue> second = {CellValue::number(6)};
    sheet.write_block(3, 1, second, 1);
    // A second save from the same open workbook. The first one changed the file on disk, so the
    // workbook must now compare against its own saved version, or this save would be refused as
    // changed on disk.
    workbook->save();
    // Opens the file anew, so the rows come from the disk and not from the workbook still in
    // memory.
    EXPECT_EQ(describe(rows_of(engine->open(book.path)->sheet("Transactions").read_used_range())),
              describe(std::vector<GridRow>{{CellValue::text(std::string("Amount"))},
                                            {CellValue::number(5)},
                                            {CellValue::number(6)}}));
}

TEST(XlsxSave, NothingToSaveLeavesTheFileAlone) {
    SavedBook book;
    const std::string before = read_file_bytes(book.path);
    const auto time = fs::last_write_time(book.path);
    auto workbook = start_builtin_engine(real_files())->open(book.path);
    workbook->sheet("Transactions").read_used_range();
    workbook->save();
    workbook->close();
    EXPECT_EQ(read_file_bytes(book.path), before);
    // Equal bytes alone would also result from rewriting the same content; the unchanged time
    // shows that no write took place.
    EXPECT_EQ(fs::last_write_time(book.path), time);
    EXPECT_THROW(workbook->sheet("Transactions"), std::runtime_error);
}

TEST(XlsxSave, ReadingAfterUnsavedChangesIsRefused) {
    SavedBook book;
    auto workbook = start_builtin_engine(real_files())->open(book.path);
    Worksheet& sheet = workbook->sheet("Transactions");
    sheet.clear_contents({2, 1, 2, 1});
    // The pending clear of A2 is not in the loaded file, so a read now would have to show old
    // data; it throws instead.
    EXPECT_THROW(sheet.read_used_range(), std::runtime_error);
    workbook->close();
    EXPECT_EQ(
        test::zip_text(book.path, "xl/worksheets/sheet1.xml").find("<v>1</v>") != std::string::npos,
        true)
        << "closing discards the change";
}

}  // namespace
}  // namespace dedupe::xlsx
