// Writes a realistic budgeting workbook: a "Transactions" sheet of bank transactions, newest
// first, of which about 3% are uncategorised second copies of an earlier row, and a small
// "Categories" sheet. The package is laid out as Excel lays it out (shared strings in order of
// first use, date and currency number formats, fixed part order). The same arguments always give
// the same bytes, so benchmark and test inputs can be regenerated instead of stored.
//
// Usage: generate_workbook ROWS OUTPUT.xlsx [SEED]

#include <zip.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

struct Account {
    std::string_view name;
    std::string_view number;
    std::string_view institution;
    std::string_view id;
};

struct Merchant {
    std::string_view description;
    std::string_view category;
    // Bank text with one %04d for the store number.
    std::string_view full_description;
    int lowest_cents;
    int highest_cents;
};

struct CategoryRow {
    std::string_view name;
    std::string_view group;
    std::string_view type;
    std::string_view hide_from_reports;
};

struct Transaction {
    int date = 0;
    int date_added = 0;
    std::size_t merchant = 0;
    std::size_t account = 0;
    long long cents = 0;
    int store = 0;
    int check_number = 0;
    bool uncategorised = false;
    std::uint64_t id_high = 0;
    std::uint64_t id_low = 0;
};

constexpr std::array ACCOUNTS{
    Account{"Sapphire Preferred", "xxxx1093", "Chase", "c7fde805ec99108ddb5b5fab"},
    Account{"Online Savings", "xxxx7712", "Ally Bank", "309d6b79965eda32dae44550"},
    Account{"Everyday Checking", "xxxx4821", "Chase", "8f4d3e27dda1494c73cf256d"},
    Account{"Blue Cash Everyday", "xxxx3007", "American Express", "a81c0e77f2d94b3c5e6a0b19"},
    Account{"Venture Rewards", "xxxx5540", "Capital One", "4be2d9a0c3f1e8b7d6a5c402"},
};

constexpr std::array MERCHANTS{
    Merchant{"Spotify", "Subscriptions", "Spotify USA #%04d CHICAGO IL", -1322, -1322},
    Merchant{"Netflix", "Subscriptions", "NETFLIX.COM #%04d LOS GATOS CA", -1549, -2299},
    Merchant{"Trader Joe's", "Groceries", "TRADER JOE S #%04d SEATTLE WA", -1200, -14000},
    Merchant{"Whole Foods", "Groceries", "WHOLEFDS #%04d NEW YORK NY", -900, -18000},
    Merchant{"Safeway", "Groceries", "SAFEWAY STORE #%04d OAKLAND CA", -700, -16000},
    Merchant{"CVS", "Pharmacy", "CVS/PHARMACY #%04d CHICAGO IL", -400, -9000},
    Merchant{"PG&E", "Utilities", "PGANDE WEB ONLINE #%04d OAKLAND CA", -6000, -31000},
    Merchant{"Comcast", "Internet", "COMCAST CABLE COMM #%04d PHILADELPHIA PA", -7999, -8999},
    Merchant{"Verizon", "Phone", "VZWRLSS*APOCC VISB #%04d NJ", -6500, -9500},
    Merchant{"Starbucks", "Coffee Shops", "STARBUCKS STORE #%04d SEATTLE WA", -350, -1400},
    Merchant{"Café Nero", "Coffee Shops", "CAFE NERO #%04d BOSTON MA", -300, -1200},
    Merchant{"Chipotle", "Restaurants", "CHIPOTLE #%04d DENVER CO", -900, -3200},
    Merchant{"Olive Garden", "Restaurants", "OLIVE GARDEN #%04d ORLANDO FL", -2500, -9800},
    Merchant{"Shell", "Gas", "SHELL OIL #%04d HOUSTON TX", -2500, -7500},
    Merchant{"Chevron", "Gas", "CHEVRON #%04d SAN RAMON CA", -2200, -7000},
    Merchant{"Uber", "Rideshare", "UBER *TRIP HELP.UBER.COM #%04d CA", -700, -6500},
    Merchant{"Lyft", "Rideshare", "LYFT *RIDE #%04d SAN FRANCISCO CA", -800, -5500},
    Merchant{"Amazon", "Shopping", "AMZN Mktp US*#%04d SEATTLE WA", -500, -25000},
    Merchant{"Target", "Shopping", "TARGET T-%04d MINNEAPOLIS MN", -800, -20000},
    Merchant{"Home Depot", "Home Improvement", "THE HOME DEPOT #%04d ATLANTA GA", -1500, -60000},
    Merchant{"Delta", "Travel", "DELTA AIR #%04d ATLANTA GA", -15000, -85000},
    Merchant{"Marriott", "Travel", "MARRIOTT #%04d BETHESDA MD", -12000, -65000},
    Merchant{"GEICO", "Insurance", "GEICO *AUTO #%04d WASHINGTON DC", -9800, -18000},
    Merchant{"Rent", "Rent", "ZELLE TO PARKVIEW APTS #%04d", -180000, -240000},
    Merchant{"Acme Corp", "Paycheck", "ACME CORP PAYROLL #%04d PPD", 250000, 420000},
    Merchant{"Interest", "Interest", "INTEREST PAYMENT #%04d", 1, 4500},
    Merchant{"Transfer", "Transfer", "ONLINE TRANSFER REF #%04d", -50000, 50000},
    Merchant{"Check", "Misc", "CHECK #%04d", -2000, -90000},
};

constexpr std::size_t CHECK_MERCHANT = MERCHANTS.size() - 1;

constexpr std::array CATEGORIES{
    CategoryRow{"Groceries", "Food", "Expense", ""},
    CategoryRow{"Restaurants", "Food", "Expense", ""},
    CategoryRow{"Coffee Shops", "Food", "Expense", ""},
    CategoryRow{"Subscriptions", "Bills", "Expense", ""},
    CategoryRow{"Utilities", "Bills", "Expense", ""},
    CategoryRow{"Internet", "Bills", "Expense", ""},
    CategoryRow{"Phone", "Bills", "Expense", ""},
    CategoryRow{"Rent", "Bills", "Expense", ""},
    CategoryRow{"Insurance", "Bills", "Expense", ""},
    CategoryRow{"Gas", "Auto", "Expense", ""},
    CategoryRow{"Rideshare", "Auto", "Expense", ""},
    CategoryRow{"Shopping", "Personal", "Expense", ""},
    CategoryRow{"Pharmacy", "Personal", "Expense", ""},
    CategoryRow{"Home Improvement", "Home", "Expense", ""},
    CategoryRow{"Travel", "Travel", "Expense", ""},
    CategoryRow{"Misc", "Other", "Expense", ""},
    CategoryRow{"Paycheck", "Income", "Income", ""},
    CategoryRow{"Interest", "Income", "Income", ""},
    CategoryRow{"Transfer", "Transfer", "Transfer", "Hide"},
};

constexpr std::array<std::string_view, 14> HEADER{"Date",
                                                  "Description",
                                                  "Category",
                                                  "Amount",
                                                  "Account",
                                                  "Account #",
                                                  "Institution",
                                                  "Month",
                                                  "Week",
                                                  "Transaction ID",
                                                  "Account ID",
                                                  "Check Number",
                                                  "Full Description",
                                                  "Date Added"};

constexpr std::array<std::string_view, 4> CATEGORY_HEADER{"Category", "Group", "Type",
                                                          "Hide From Reports"};

// Cell style indices into the cellXfs of STYLES_XML.
constexpr int HEADER_STYLE = 1;
constexpr int DATE_STYLE = 2;
constexpr int CURRENCY_STYLE = 3;
constexpr int SHORT_DATE_STYLE = 4;

constexpr int DUPLICATE_PERCENT = 3;
constexpr int UNCATEGORISED_PER_MILLE = 15;
constexpr int CHECK_PER_MILLE = 20;
// Keeps even the largest workbook within about five years of dates.
constexpr std::size_t DAYS_OF_HISTORY = 1825;
constexpr std::size_t LEAST_ROWS_PER_DAY = 5;
constexpr int ZIP_DEFLATE_LEVEL = 6;
// 1980-01-01 00:00, the earliest DOS time, as Excel stamps its entries.
constexpr zip_uint16_t DOS_TIME = 0;
constexpr zip_uint16_t DOS_DATE = (0 << 9) | (1 << 5) | 1;

std::uint64_t next_random(std::uint64_t& state) {
    state += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Uniform in [0, bound); the tiny modulo bias does not matter for test data.
std::size_t random_below(std::uint64_t& state, std::size_t bound) {
    return static_cast<std::size_t>(next_random(state) % bound);
}

long long random_between(std::uint64_t& state, long long low, long long high) {
    if (low > high) {
        std::swap(low, high);
    }
    return low +
           static_cast<long long>(random_below(state, static_cast<std::size_t>(high - low + 1)));
}

// Days since 1899-12-30, the serial of the 1900 date system for dates after February 1900.
int serial_of(std::chrono::year_month_day date) {
    using std::chrono::sys_days;
    constexpr sys_days EPOCH{std::chrono::year{1899} / 12 / 30};
    return static_cast<int>((sys_days{date} - EPOCH).count());
}

std::chrono::year_month_day date_of(int serial) {
    using std::chrono::sys_days;
    constexpr sys_days EPOCH{std::chrono::year{1899} / 12 / 30};
    return std::chrono::year_month_day{EPOCH + std::chrono::days{serial}};
}

int first_of_month(int serial) {
    const auto date = date_of(serial);
    return serial_of(date.year() / date.month() / 1);
}

int week_start(int serial) {
    // Serial 1 (1899-12-31) was a Sunday.
    return serial - ((serial - 1) % 7 + 7) % 7;
}

Transaction random_transaction(std::uint64_t& state, int date) {
    Transaction transaction;
    transaction.date = date;
    const bool is_check = random_below(state, 1000) < CHECK_PER_MILLE;
    transaction.merchant = is_check ? CHECK_MERCHANT : random_below(state, CHECK_MERCHANT);
    transaction.account = random_below(state, ACCOUNTS.size());
    const Merchant& merchant = MERCHANTS[transaction.merchant];
    transaction.cents = random_between(state, merchant.lowest_cents, merchant.highest_cents);
    transaction.store = static_cast<int>(random_between(state, 1, 60));
    if (is_check) {
        transaction.check_number = static_cast<int>(random_between(state, 1001, 9999));
        transaction.store = transaction.check_number;
    }
    transaction.date_added = date + static_cast<int>(random_below(state, 4));
    transaction.uncategorised = random_below(state, 1000) < UNCATEGORISED_PER_MILLE;
    transaction.id_high = next_random(state);
    transaction.id_low = next_random(state);
    return transaction;
}

// A second copy of original, as a bank feed delivers it again weeks later.
Transaction duplicate_of(std::uint64_t& state, const Transaction& original) {
    Transaction copy = original;
    copy.date_added = original.date_added + static_cast<int>(random_between(state, 14, 70));
    copy.uncategorised = true;
    copy.id_high = next_random(state);
    copy.id_low = next_random(state);
    return copy;
}

std::vector<Transaction> generate_transactions(std::size_t rows, std::uint64_t seed) {
    std::uint64_t state = seed;
    const std::size_t per_day = std::max(LEAST_ROWS_PER_DAY, rows / DAYS_OF_HISTORY + 1);
    int date = serial_of(std::chrono::year{2024} / 6 / 30);
    std::vector<Transaction> transactions;
    transactions.reserve(rows);
    // Copies wait here until the sheet has reached the row they belong at.
    std::vector<std::pair<std::size_t, Transaction>> pending;
    while (transactions.size() < rows) {
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->first <= transactions.size() && transactions.size() < rows) {
                transactions.push_back(it->second);
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        if (transactions.size() >= rows) {
            break;
        }
        if (transactions.size() % per_day == per_day - 1) {
            --date;
        }
        transactions.push_back(random_transaction(state, date));
        if (random_below(state, 100) < DUPLICATE_PERCENT) {
            const std::size_t at =
                transactions.size() + static_cast<std::size_t>(random_between(state, 0, 120));
            pending.emplace_back(at, duplicate_of(state, transactions.back()));
        }
    }
    return transactions;
}

class XmlText {
  public:
    explicit XmlText(std::string& out) : out_(out) {}
    void raw(std::string_view text) { out_.append(text); }
    void escaped(std::string_view text) {
        for (const char c : text) {
            switch (c) {
                case '&':
                    out_.append("&amp;");
                    break;
                case '<':
                    out_.append("&lt;");
                    break;
                case '>':
                    out_.append("&gt;");
                    break;
                case '"':
                    out_.append("&quot;");
                    break;
                default:
                    out_.push_back(c);
            }
        }
    }
    template <typename Number>
    void number(Number value) {
        std::array<char, 32> buffer{};
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        out_.append(
            std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())));
    }

  private:
    std::string& out_;
};

// The shared-string table in order of first use, as Excel writes it.
struct SharedStrings {
    std::unordered_map<std::string, std::size_t> index;
    std::vector<const std::string*> order;
    std::size_t references = 0;

    std::size_t add(std::string_view text) {
        ++references;
        const auto [it, inserted] = index.try_emplace(std::string(text), order.size());
        if (inserted) {
            order.push_back(&it->first);
        }
        return it->second;
    }
};

class SheetWriter {
  public:
    SheetWriter(std::string& out, SharedStrings& strings) : xml_(out), strings_(strings) {}

    void begin_row(std::size_t row, std::size_t width) {
        row_ = row;
        xml_.raw("<row r=\"");
        xml_.number(row);
        xml_.raw("\" spans=\"1:");
        xml_.number(width);
        xml_.raw("\">");
    }
    void end_row() { xml_.raw("</row>"); }

    void text(char column, std::string_view value, int style = 0) {
        if (value.empty()) {
            return;
        }
        begin_cell(column, style);
        xml_.raw(" t=\"s\"><v>");
        xml_.number(strings_.add(value));
        xml_.raw("</v></c>");
    }
    template <typename Number>
    void number(char column, Number value, int style = 0) {
        begin_cell(column, style);
        xml_.raw("><v>");
        xml_.number(value);
        xml_.raw("</v></c>");
    }

  private:
    void begin_cell(char column, int style) {
        xml_.raw("<c r=\"");
        xml_.raw(std::string_view(&column, 1));
        xml_.number(row_);
        xml_.raw("\"");
        if (style != 0) {
            xml_.raw(" s=\"");
            xml_.number(style);
            xml_.raw("\"");
        }
    }

    XmlText xml_;
    SharedStrings& strings_;
    std::size_t row_ = 0;
};

std::string hex_id(std::uint64_t high, std::uint64_t low) {
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%08llx%016llx",
                  static_cast<unsigned long long>(high >> 32),
                  static_cast<unsigned long long>(low));
    return std::string(buffer.data(), 24);
}

std::string full_description(const Transaction& transaction) {
    const std::string_view pattern = MERCHANTS[transaction.merchant].full_description;
    const std::size_t at = pattern.find("%04d");
    std::array<char, 16> digits{};
    std::snprintf(digits.data(), digits.size(), "%04d", transaction.store);
    std::string text(pattern.substr(0, at));
    text.append(digits.data());
    text.append(pattern.substr(at + 4));
    return text;
}

void write_transaction(SheetWriter& sheet, const Transaction& transaction) {
    const Merchant& merchant = MERCHANTS[transaction.merchant];
    const Account& account = ACCOUNTS[transaction.account];
    sheet.number('A', transaction.date, DATE_STYLE);
    sheet.text('B', merchant.description);
    if (!transaction.uncategorised) {
        sheet.text('C', merchant.category);
    }
    sheet.number('D', static_cast<double>(transaction.cents) / 100.0, CURRENCY_STYLE);
    sheet.text('E', account.name);
    sheet.text('F', account.number);
    sheet.text('G', account.institution);
    sheet.number('H', first_of_month(transaction.date), SHORT_DATE_STYLE);
    sheet.number('I', week_start(transaction.date), SHORT_DATE_STYLE);
    sheet.text('J', hex_id(transaction.id_high, transaction.id_low));
    sheet.text('K', account.id);
    if (transaction.check_number != 0) {
        sheet.number('L', transaction.check_number);
    }
    sheet.text('M', full_description(transaction));
    sheet.number('N', transaction.date_added, DATE_STYLE);
}

constexpr std::string_view WORKSHEET_START =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)";

constexpr std::string_view TRANSACTIONS_VIEW =
    R"(<sheetViews><sheetView tabSelected="1" workbookViewId="0"><pane ySplit="1" )"
    R"(topLeftCell="A2" activePane="bottomLeft" state="frozen"/><selection pane="bottomLeft"/>)"
    R"(</sheetView></sheetViews><sheetFormatPr defaultRowHeight="15"/><cols>)"
    R"(<col min="1" max="1" width="10.7109375" customWidth="1"/>)"
    R"(<col min="2" max="2" width="22.7109375" customWidth="1"/>)"
    R"(<col min="3" max="3" width="16.7109375" customWidth="1"/>)"
    R"(<col min="4" max="4" width="11.7109375" customWidth="1"/>)"
    R"(<col min="5" max="5" width="20.7109375" customWidth="1"/>)"
    R"(<col min="6" max="9" width="10.7109375" customWidth="1"/>)"
    R"(<col min="10" max="11" width="26.7109375" customWidth="1"/>)"
    R"(<col min="12" max="12" width="8.7109375" customWidth="1"/>)"
    R"(<col min="13" max="13" width="44.7109375" customWidth="1"/>)"
    R"(<col min="14" max="14" width="10.7109375" customWidth="1"/></cols>)";

constexpr std::string_view WORKSHEET_END =
    R"(</sheetData><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" )"
    R"(header="0.3" footer="0.3"/></worksheet>)";

void write_header(SheetWriter& sheet, std::span<const std::string_view> names) {
    sheet.begin_row(1, names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        sheet.text(static_cast<char>('A' + i), names[i], HEADER_STYLE);
    }
    sheet.end_row();
}

std::string transactions_sheet(const std::vector<Transaction>& transactions,
                               SharedStrings& strings) {
    std::string out;
    out.reserve(transactions.size() * 520 + 4096);
    XmlText xml(out);
    xml.raw(WORKSHEET_START);
    xml.raw("<dimension ref=\"A1:N");
    xml.number(transactions.size() + 1);
    xml.raw("\"/>");
    xml.raw(TRANSACTIONS_VIEW);
    xml.raw("<sheetData>");
    SheetWriter sheet(out, strings);
    write_header(sheet, HEADER);
    for (std::size_t i = 0; i < transactions.size(); ++i) {
        sheet.begin_row(i + 2, HEADER.size());
        write_transaction(sheet, transactions[i]);
        sheet.end_row();
    }
    xml.raw(WORKSHEET_END);
    return out;
}

std::string categories_sheet(SharedStrings& strings) {
    std::string out;
    XmlText xml(out);
    xml.raw(WORKSHEET_START);
    xml.raw("<dimension ref=\"A1:D");
    xml.number(CATEGORIES.size() + 1);
    xml.raw("\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>");
    xml.raw("<sheetFormatPr defaultRowHeight=\"15\"/><sheetData>");
    SheetWriter sheet(out, strings);
    write_header(sheet, CATEGORY_HEADER);
    for (std::size_t i = 0; i < CATEGORIES.size(); ++i) {
        sheet.begin_row(i + 2, CATEGORY_HEADER.size());
        sheet.text('A', CATEGORIES[i].name);
        sheet.text('B', CATEGORIES[i].group);
        sheet.text('C', CATEGORIES[i].type);
        sheet.text('D', CATEGORIES[i].hide_from_reports);
        sheet.end_row();
    }
    xml.raw(WORKSHEET_END);
    return out;
}

std::string shared_strings_part(const SharedStrings& strings) {
    std::string out;
    XmlText xml(out);
    xml.raw(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
            "\r\n"
            R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count=")");
    xml.number(strings.references);
    xml.raw("\" uniqueCount=\"");
    xml.number(strings.order.size());
    xml.raw("\">");
    for (const std::string* text : strings.order) {
        xml.raw("<si><t>");
        xml.escaped(*text);
        xml.raw("</t></si>");
    }
    xml.raw("</sst>");
    return out;
}

constexpr std::string_view CONTENT_TYPES_XML =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
    R"(<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>)"
    R"(<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>)"
    R"(</Types>)";

constexpr std::string_view PACKAGE_RELS_XML =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

constexpr std::string_view WORKBOOK_XML =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<fileVersion appName="xl" lastEdited="7" lowestEdited="7" rupBuild="27328"/>)"
    R"(<workbookPr defaultThemeVersion="166925"/><bookViews><workbookView xWindow="240" )"
    R"(yWindow="15" windowWidth="16095" windowHeight="9660"/></bookViews><sheets>)"
    R"(<sheet name="Transactions" sheetId="1" r:id="rId1"/>)"
    R"(<sheet name="Categories" sheetId="2" r:id="rId2"/></sheets>)"
    R"(<calcPr calcId="191029"/></workbook>)";

constexpr std::string_view WORKBOOK_RELS_XML =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(</Relationships>)";

constexpr std::string_view STYLES_XML =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="3"><numFmt numFmtId="164" formatCode="m/d/yyyy"/>)"
    R"(<numFmt numFmtId="165" formatCode="&quot;$&quot;#,##0.00"/>)"
    R"(<numFmt numFmtId="166" formatCode="m/d/yy"/></numFmts>)"
    R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font>)"
    R"(<font><b/><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
    R"(<fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="5"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>)"
    R"(<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
    R"(<xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
    R"(<xf numFmtId="166" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
    R"(</cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/>)"
    R"(</cellStyles><dxfs count="0"/><tableStyles count="0" defaultTableStyle="TableStyleMedium2" )"
    R"(defaultPivotStyle="PivotStyleLight16"/></styleSheet>)";

constexpr std::string_view CORE_XML =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" )"
    R"(xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" )"
    R"(xmlns:dcmitype="http://purl.org/dc/dcmitype/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)"
    R"(<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy>)"
    R"(<dcterms:created xsi:type="dcterms:W3CDTF">2024-07-01T00:00:00Z</dcterms:created>)"
    R"(<dcterms:modified xsi:type="dcterms:W3CDTF">2024-07-01T00:00:00Z</dcterms:modified>)"
    R"(</cp:coreProperties>)";

constexpr std::string_view APP_XML =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" )"
    R"(xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">)"
    R"(<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>)"
    R"(<HeadingPairs><vt:vector size="2" baseType="variant"><vt:variant><vt:lpstr>Worksheets</vt:lpstr>)"
    R"(</vt:variant><vt:variant><vt:i4>2</vt:i4></vt:variant></vt:vector></HeadingPairs>)"
    R"(<TitlesOfParts><vt:vector size="2" baseType="lpstr"><vt:lpstr>Transactions</vt:lpstr>)"
    R"(<vt:lpstr>Categories</vt:lpstr></vt:vector></TitlesOfParts><Company></Company>)"
    R"(<LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc>)"
    R"(<HyperlinksChanged>false</HyperlinksChanged><AppVersion>16.0300</AppVersion></Properties>)";

struct Part {
    std::string_view name;
    std::string_view content;
};

[[noreturn]] void fail_zip(zip_t* archive, std::string_view what) {
    const std::string message = std::string(what) + ": " + zip_strerror(archive);
    zip_discard(archive);
    throw std::runtime_error(message);
}

void add_part(zip_t* archive, const Part& part) {
    zip_source_t* source = zip_source_buffer(archive, part.content.data(), part.content.size(), 0);
    if (source == nullptr) {
        fail_zip(archive, "cannot buffer " + std::string(part.name));
    }
    const zip_int64_t index =
        zip_file_add(archive, std::string(part.name).c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        fail_zip(archive, "cannot add " + std::string(part.name));
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, ZIP_DEFLATE_LEVEL) != 0 ||
        zip_file_set_dostime(archive, entry, DOS_TIME, DOS_DATE, 0) != 0) {
        fail_zip(archive, "cannot set up " + std::string(part.name));
    }
}

void write_package(const std::filesystem::path& path, const std::vector<Part>& parts) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        zip_error_t zip_error;
        zip_error_init_with_code(&zip_error, error);
        const std::string message = zip_error_strerror(&zip_error);
        zip_error_fini(&zip_error);
        throw std::runtime_error("cannot create " + path.string() + ": " + message);
    }
    for (const Part& part : parts) {
        add_part(archive, part);
    }
    if (zip_close(archive) != 0) {
        fail_zip(archive, "cannot write " + path.string());
    }
}

void generate_workbook(std::size_t rows, const std::filesystem::path& path, std::uint64_t seed) {
    const std::vector<Transaction> transactions = generate_transactions(rows, seed);
    SharedStrings strings;
    const std::string transactions_xml = transactions_sheet(transactions, strings);
    const std::string categories_xml = categories_sheet(strings);
    const std::string strings_xml = shared_strings_part(strings);
    write_package(path, {
                            {"[Content_Types].xml", CONTENT_TYPES_XML},
                            {"_rels/.rels", PACKAGE_RELS_XML},
                            {"xl/workbook.xml", WORKBOOK_XML},
                            {"xl/_rels/workbook.xml.rels", WORKBOOK_RELS_XML},
                            {"xl/worksheets/sheet1.xml", transactions_xml},
                            {"xl/worksheets/sheet2.xml", categories_xml},
                            {"xl/styles.xml", STYLES_XML},
                            {"xl/sharedStrings.xml", strings_xml},
                            {"docProps/core.xml", CORE_XML},
                            {"docProps/app.xml", APP_XML},
                        });
}

std::uint64_t parse_count(std::string_view text, std::string_view what) {
    std::uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
        throw std::runtime_error(std::string(what) + " must be a whole number, not \"" +
                                 std::string(text) + "\"");
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s ROWS OUTPUT.xlsx [SEED]\n", argv[0]);
        return 2;
    }
    try {
        const std::uint64_t rows = parse_count(argv[1], "ROWS");
        const std::uint64_t seed = argc == 4 ? parse_count(argv[3], "SEED") : 1;
        generate_workbook(static_cast<std::size_t>(rows), argv[2], seed);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "generate_workbook: %s\n", error.what());
        return 1;
    }
    return 0;
}
