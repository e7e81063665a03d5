#include "sheet/excel/excel_engine.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/ascii.hpp"
#include "platform/file_checks.hpp"
#include "platform/interrupt.hpp"
#include "sheet/excel/a1_address.hpp"
#include "sheet/excel/bstr_text.hpp"
#include "sheet/excel/busy_notice.hpp"
#include "sheet/excel/com_apartment.hpp"
#include "sheet/excel/com_failure.hpp"
#include "sheet/excel/dispatch.hpp"
#include "sheet/excel/grid_array.hpp"
#include "sheet/excel/row_blocks.hpp"
#include "sheet/excel/started_instance.hpp"
#include "sheet/excel/text_protection.hpp"

namespace dedupe {

namespace {

using excel::DispatchRef;
using excel::OwnedVariant;

// msoAutomationSecurityForceDisable: macros stay off, without asking.
constexpr long FORCE_DISABLE_MACROS = 3;
// Workbooks.Open's UpdateLinks: external references are not updated (and nobody is asked).
constexpr long NO_LINK_UPDATES = 0;
// Workbooks.Open's Password and WriteResPassword. Left out, a workbook protected by either
// makes Excel ask for the password in a window that nobody sees, and Open never returns. This
// one (control characters, longer than Excel accepts in its dialogs) nobody can have set, so
// Open fails at once on a protected workbook; an unprotected one ignores it.
constexpr std::wstring_view NO_ONES_PASSWORD =
    L"\x01dedupe-transactions opens no password-protected workbook\x02";

// Excel's own text says that "the password you supplied" is wrong, to a user who gave none.
// (Other languages' texts pass as they are: they say the same in the user's words.)
std::runtime_error open_failure(const std::runtime_error& error) {
    if (ascii_lowered(error.what()).find("password") == std::string::npos) {
        return error;
    }
    return std::runtime_error(
        "The workbook is password-protected; remove the password in Excel and save it first (" +
        std::string(error.what()) + ")");
}

// COM and the Application object, shared by the application and its workbooks so that COM
// stays set up until the last reference is released.
struct ExcelSession {
    ExcelSession(const std::function<bool()>& interrupted, FileSystem& file_system,
                 std::function<void(std::string_view)> say)
        : files(file_system),
          notice(std::move(say)),
          apartment(interrupted, notice),
          calls(interrupted, notice) {}

    FileSystem& files;
    excel::BusyNotice notice;
    excel::ComApartment apartment;
    excel::Caller calls;
    // Released after the Application object, so that an instance that did not quit is ended
    // only when nothing is left to call.
    excel::StartedInstance instance;
    DispatchRef application;
};

std::size_t position(long number, const char* what) {
    if (number < 1) {
        throw std::runtime_error(std::string("the spreadsheet application reported ") + what + " " +
                                 std::to_string(number));
    }
    return static_cast<std::size_t>(number);
}

class ExcelWorksheet final : public Worksheet {
  public:
    ExcelWorksheet(const excel::Caller& calls, DispatchRef sheet)
        : calls_(calls), sheet_(std::move(sheet)) {}

    // One read for a table of ordinary size; a used range that formatting has stretched is
    // read in blocks of rows, all before anything is written, by the only instance that has
    // the workbook open, so the blocks show one and the same state of the sheet.
    UsedRange read_used_range() override {
        const DispatchRef range = calls().get_object(sheet_.get(), L"Worksheet.UsedRange");
        refuse_rich_values(range.get());
        const DispatchRef rows = calls().get_object(range.get(), L"Range.Rows");
        const DispatchRef columns = calls().get_object(range.get(), L"Range.Columns");
        CellRectangle whole;
        whole.first_row = position(calls().get_long(range.get(), L"Range.Row"), "row");
        whole.first_column = position(calls().get_long(range.get(), L"Range.Column"), "column");
        whole.last_row = whole.first_row +
                         position(calls().get_long(rows.get(), L"Range.Count"), "row count") - 1;
        whole.last_column =
            whole.first_column +
            position(calls().get_long(columns.get(), L"Range.Count"), "column count") - 1;
        UsedRange used;
        used.first_row = whole.first_row;
        used.first_column = whole.first_column;
        used.width = whole.last_column - whole.first_column + 1;
        excel::RowCollector collector(used.width);
        for (const CellRectangle& block : excel::row_blocks(whole, excel::CELLS_PER_READ)) {
            collector.add(read_block(block));
        }
        used.cells = std::move(collector).take();
        return used;
    }

    std::size_t last_used_row() override {
        const DispatchRef range = calls().get_object(sheet_.get(), L"Worksheet.UsedRange");
        const DispatchRef rows = calls().get_object(range.get(), L"Range.Rows");
        const std::size_t first = position(calls().get_long(range.get(), L"Range.Row"), "row");
        return first + position(calls().get_long(rows.get(), L"Range.Count"), "row count") - 1;
    }

    void clear_contents(const CellRectangle& rectangle) override {
        const DispatchRef range = range_of(rectangle);
        calls().call_method(range.get(), L"Range.ClearContents");
    }

    // In blocks of rows that one read can hand back: each is written, read back, and the rows
    // whose texts did not come back as themselves written again, those texts with the
    // apostrophe turned around: given where the application took a text for something else,
    // left out where it kept the apostrophe as a character (a cell formatted as Text may).
    void write_block(std::size_t top_row, std::size_t left_column, std::span<const CellValue> cells,
                     std::size_t width) override {
        if (width == 0 || cells.empty()) {
            return;
        }
        const std::size_t rows = cells.size() / width;
        // The target has exactly the array's shape: a larger one would be filled with #N/A.
        const CellRectangle whole{top_row, left_column, top_row + rows - 1,
                                  left_column + width - 1};
        for (const CellRectangle& block : excel::row_blocks(whole, excel::CELLS_PER_READ)) {
            const std::size_t first = (block.first_row - top_row) * width;
            const std::size_t count = (block.last_row - block.first_row + 1) * width;
            write_checked(block, cells.subspan(first, count));
        }
    }

  private:
    void write_checked(const CellRectangle& target, std::span<const CellValue> cells) {
        const std::size_t width = target.last_column - target.first_column + 1;
        std::vector<bool> quoted = excel::always_quoted_texts(cells);
        const OwnedVariant block = excel::array_from_cells(cells, width, quoted);
        const DispatchRef range = range_of(target);
        calls().put_property(range.get(), L"Range.Value", block.get());
        const OwnedVariant stored = calls().get_property(range.get(), L"Range.Value2");
        const std::vector<bool> retyped =
            excel::texts_read_otherwise(block.get(), stored.get(), quoted);
        std::size_t first_row = SIZE_MAX;
        std::size_t last_row = 0;
        for (std::size_t index = 0; index < retyped.size(); ++index) {
            if (retyped[index]) {
                quoted[index] = !quoted[index];
                first_row = std::min(first_row, index / width);
                last_row = index / width;
            }
        }
        if (first_row == SIZE_MAX) {
            return;
        }
        const CellRectangle again{target.first_row + first_row, target.first_column,
                                  target.first_row + last_row, target.last_column};
        const std::size_t first = first_row * width;
        const std::size_t count = (last_row - first_row + 1) * width;
        const std::vector<bool> quoted_again(
            quoted.begin() + static_cast<std::ptrdiff_t>(first),
            quoted.begin() + static_cast<std::ptrdiff_t>(first + count));
        const OwnedVariant rewritten =
            excel::array_from_cells(cells.subspan(first, count), width, quoted_again);
        calls().put_property(range_of(again).get(), L"Range.Value", rewritten.get());
    }

    // Linked data types (stocks, geography) and pictures in cells read as their text or an
    // error value, and the rewrite would leave only that. HasRichDataType answers for the
    // whole range: true when every cell holds one, Null when some do. An Excel without the
    // member has none.
    void refuse_rich_values(IDispatch* range) {
        OwnedVariant rich;
        try {
            rich = calls().get_property(range, L"Range.HasRichDataType");
        } catch (const std::runtime_error&) {
            return;
        }
        const VARIANT& answer = rich.get();
        if (answer.vt == VT_NULL || (answer.vt == VT_BOOL && answer.boolVal != VARIANT_FALSE)) {
            throw std::runtime_error(
                "The Transactions sheet holds linked data types (stocks, geography and the like) "
                "or pictures in cells, which would be rewritten as plain text; convert them to "
                "values first (select them, then Data Type > Convert to Text, or copy them and "
                "Paste Special > Values) and run the tool again");
        }
    }

    // The cells of block, row after row.
    std::vector<CellValue> read_block(const CellRectangle& block) {
        const DispatchRef range = range_of(block);
        const OwnedVariant values = calls().get_property(range.get(), L"Range.Value");
        if (!excel::holds_currency(values.get())) {
            return excel::range_from_values(values.get(), nullptr).cells;
        }
        const OwnedVariant plain_values = calls().get_property(range.get(), L"Range.Value2");
        return excel::range_from_values(values.get(), &plain_values.get()).cells;
    }

    DispatchRef range_of(const CellRectangle& rectangle) {
        const OwnedVariant address = excel::text_argument(excel::a1_range(rectangle));
        return calls().get_object(sheet_.get(), L"Worksheet.Range", {address.get()});
    }

    const excel::Caller& calls() const { return calls_; }

    const excel::Caller& calls_;
    DispatchRef sheet_;
};

class ExcelWorkbook final : public Workbook {
  public:
    ExcelWorkbook(std::shared_ptr<ExcelSession> session, DispatchRef workbook)
        : session_(std::move(session)), workbook_(std::move(workbook)) {}
    ExcelWorkbook(const ExcelWorkbook&) = delete;
    ExcelWorkbook& operator=(const ExcelWorkbook&) = delete;
    ~ExcelWorkbook() override {
        try {
            close();
        } catch (...) {
            // Nobody to tell in a destructor; the references are released all the same.
        }
    }

    // Worksheets holds worksheets only, not chart sheets, which have no cells.
    Worksheet& sheet(std::string_view name) override {
        const DispatchRef sheets = calls().get_object(open_workbook(), L"Workbook.Worksheets");
        const OwnedVariant sheet_name = excel::text_argument(name);
        DispatchRef sheet =
            calls().get_object(sheets.get(), L"Worksheets.Item", {sheet_name.get()});
        sheets_.push_back(std::make_unique<ExcelWorksheet>(calls(), std::move(sheet)));
        return *sheets_.back();
    }

    void save() override { calls().call_method(open_workbook(), L"Workbook.Save"); }

    void close() override {
        if (!workbook_) {
            return;
        }
        sheets_.clear();
        // Released however Close ends.
        const DispatchRef workbook = std::move(workbook_);
        calls().call_method(workbook.get(), L"Workbook.Close", {excel::bool_argument(false)});
    }

  private:
    const excel::Caller& calls() const { return session_->calls; }

    IDispatch* open_workbook() const {
        if (!workbook_) {
            throw std::runtime_error("the workbook is closed");
        }
        return workbook_.get();
    }

    std::shared_ptr<ExcelSession> session_;
    DispatchRef workbook_;
    std::vector<std::unique_ptr<ExcelWorksheet>> sheets_;
};

std::wstring absolute_path(const std::filesystem::path& path) {
    std::error_code error;
    // Excel would resolve a relative path against its own current folder, not ours.
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error) {
        throw std::runtime_error("the path cannot be made absolute: " + error.message());
    }
    return full.wstring();
}

class ExcelApplication final : public SpreadsheetApplication {
  public:
    explicit ExcelApplication(std::shared_ptr<ExcelSession> session)
        : session_(std::move(session)) {}
    ExcelApplication(const ExcelApplication&) = delete;
    ExcelApplication& operator=(const ExcelApplication&) = delete;
    ~ExcelApplication() override {
        try {
            quit();
        } catch (...) {
            // As for a workbook: the reference is released all the same.
        }
    }

    std::unique_ptr<Workbook> open(const std::filesystem::path& path) override {
        const std::wstring full_path = absolute_path(path);
        // Opened in the user's own Excel, the workbook would come up read-only here, or (on a
        // shared folder) be saved over the other copy's changes.
        refuse_if_open_elsewhere(session_->files, full_path);
        const OwnedVariant file = excel::wide_text_argument(full_path);
        const OwnedVariant password = excel::wide_text_argument(NO_ONES_PASSWORD);
        const DispatchRef workbooks =
            calls().get_object(running_application(), L"Application.Workbooks");
        DispatchRef opened;
        try {
            // FileName, UpdateLinks, ReadOnly, Format, Password, WriteResPassword,
            // IgnoreReadOnlyRecommended.
            opened = calls().call_object_method(
                workbooks.get(), L"Workbooks.Open",
                {file.get(), excel::long_argument(NO_LINK_UPDATES), excel::bool_argument(false),
                 excel::missing_argument(), password.get(), password.get(),
                 excel::bool_argument(true)});
        } catch (const std::runtime_error& error) {
            throw open_failure(error);
        }
        IDispatch* raw = opened.get();
        auto workbook = std::make_unique<ExcelWorkbook>(session_, std::move(opened));
        // A workbook that another program holds open comes up read-only; saving would fail
        // only after the backup and the rewrite, so refuse it now.
        if (calls().get_bool(raw, L"Workbook.ReadOnly")) {
            throw std::runtime_error(
                "Excel could open the workbook only read-only (is it open in another program, "
                "or is the file read-only?), so it could not be saved");
        }
        return workbook;
    }

    void quit() override {
        if (!session_->application) {
            return;
        }
        const DispatchRef application = std::move(session_->application);
        calls().call_method(application.get(), L"Application.Quit");
        session_->instance.quit_returned();
    }

  private:
    const excel::Caller& calls() const { return session_->calls; }

    IDispatch* running_application() const {
        if (!session_->application) {
            throw std::runtime_error("the spreadsheet application has quit");
        }
        return session_->application.get();
    }

    std::shared_ptr<ExcelSession> session_;
};

// The instance's main window, or none when it cannot tell.
HWND main_window(const excel::Caller& calls, IDispatch* application) {
    try {
        const OwnedVariant window = calls.get_property(application, L"Application.Hwnd");
        OwnedVariant number;
        if (FAILED(
                VariantChangeType(number.out(), const_cast<VARIANT*>(&window.get()), 0, VT_I4))) {
            return nullptr;
        }
        // A 32-bit number even from a 64-bit Excel: window handles fit in 32 bits.
        const auto handle = static_cast<ULONG_PTR>(static_cast<ULONG>(number.get().lVal));
        return reinterpret_cast<HWND>(handle);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

bool means_not_installed(HRESULT result) {
    return result == CO_E_CLASSSTRING || result == REGDB_E_CLASSNOTREG;
}

std::string not_installed_message(HRESULT result) {
    return "Microsoft Excel is not installed on this computer (Excel.Application is not "
           "registered, " +
           excel::hresult_text(result) + ")";
}

IDispatch* create_excel_instance() {
    CLSID excel_class{};
    HRESULT result = CLSIDFromProgID(L"Excel.Application", &excel_class);
    if (means_not_installed(result)) {
        throw std::runtime_error(not_installed_message(result));
    }
    if (FAILED(result)) {
        throw std::runtime_error(excel::failure_message("Looking up Microsoft Excel",
                                                        excel::system_text(result), result));
    }
    // Excel is registered for single use: this starts a new, hidden EXCEL.EXE and never
    // attaches to one that the user has open.
    IDispatch* application = nullptr;
    result = CoCreateInstance(excel_class, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&application));
    if (means_not_installed(result)) {
        throw std::runtime_error(not_installed_message(result));
    }
    if (FAILED(result) || application == nullptr) {
        throw std::runtime_error(
            excel::failure_message("Starting Microsoft Excel", excel::system_text(result), result));
    }
    return application;
}

}  // namespace

std::unique_ptr<SpreadsheetApplication> start_excel_engine(
    FileSystem& files, std::function<void(std::string_view)> say) {
    return start_excel_engine(create_excel_instance, interrupt_requested, files, std::move(say));
}

std::unique_ptr<SpreadsheetApplication> start_excel_engine(
    const std::function<IDispatch*()>& create_application, const std::function<bool()>& interrupted,
    FileSystem& files, std::function<void(std::string_view)> say) {
    auto session = std::make_shared<ExcelSession>(interrupted, files, std::move(say));
    session->application = DispatchRef(create_application());
    if (!session->application) {
        throw std::runtime_error("the spreadsheet application could not be started");
    }
    // From here on a failure quits the instance, through the application's destructor.
    auto application = std::make_unique<ExcelApplication>(session);
    IDispatch* object = session->application.get();
    session->instance = excel::StartedInstance(main_window(session->calls, object));
    session->calls.put_property(object, L"Application.Visible", excel::bool_argument(false));
    // No prompt can reach anyone in an invisible instance: each takes its default answer.
    session->calls.put_property(object, L"Application.DisplayAlerts", excel::bool_argument(false));
    // Opening by automation would run the workbook's macros; set before any Open.
    session->calls.put_property(object, L"Application.AutomationSecurity",
                                excel::long_argument(FORCE_DISABLE_MACROS));
    return application;
}

}  // namespace dedupe
