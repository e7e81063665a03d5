/*
 * Checks the messages built for failed COM calls: the member's name, a description where there is
 * one, and the HRESULT in hexadecimal. For DISP_E_EXCEPTION the description and code come from the
 * EXCEPINFO; for another failure its contents stay out of the message. Either way its description
 * is null after the call.
 */
#include "sheet/excel/com_failure.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dedupe::excel {
namespace {

constexpr HRESULT EXCEL_FAILURE = static_cast<HRESULT>(0x800A03ECUL);

TEST(ExcelComFailure, NamesTheMemberTheDescriptionAndTheCode) {
    EXPECT_EQ(hresult_text(EXCEL_FAILURE), "0x800A03EC");
    EXPECT_EQ(hresult_text(S_FALSE), "0x00000001");
    EXPECT_EQ(failure_message("Open", "Sorry, we couldn't find it.", EXCEL_FAILURE),
              "Open failed: Sorry, we couldn't find it. (0x800A03EC)");
    EXPECT_EQ(failure_message("Quit", "", E_FAIL), "Quit failed (0x80004005)");
}

// Plays a server that holds its details back: the receiver has to call pfnDeferredFillIn before it
// reads the description or scode.
HRESULT STDAPICALLTYPE fill_in_later(EXCEPINFO* info) {
    info->bstrDescription = SysAllocString(L"Filled in later.");
    info->scode = EXCEL_FAILURE;
    return S_OK;
}

TEST(ExcelComFailure, AnExceptionGivesTheApplicationsOwnTextAndCode) {
    struct Case {
        const wchar_t* description;
        SCODE scode;
        WORD wcode;
        std::string expected;
    };
    // The code shown is scode if set. Otherwise a nonzero wCode is added to 0x800A0000, so 1004,
    // which is 0x3EC, gives 0x800A03EC. With neither, DISP_E_EXCEPTION itself is shown. The first
    // case also loses its trailing line break.
    const std::vector<Case> cases = {
        {L"Document not saved.\r\n", EXCEL_FAILURE, 0,
         "Save failed: Document not saved. (0x800A03EC)"},
        // Older servers give their own code in wCode.
        {L"Document not saved.", 0, 1004, "Save failed: Document not saved. (0x800A03EC)"},
        {L"Document not saved.", 0, 0, "Save failed: Document not saved. (0x80020009)"},
        // Windows has no text for the application's codes.
        {nullptr, EXCEL_FAILURE, 0, "Save failed (0x800A03EC)"},
    };
    for (const Case& c : cases) {
        EXCEPINFO info{};
        info.bstrSource = SysAllocString(L"Microsoft Excel");
        info.bstrDescription = c.description == nullptr ? nullptr : SysAllocString(c.description);
        info.scode = c.scode;
        info.wCode = c.wcode;
        EXPECT_EQ(invoke_failure_message("Save", DISP_E_EXCEPTION, info), c.expected);
        // Null pointers tell the caller that no string is left for it to free.
        EXPECT_EQ(info.bstrSource, nullptr);
        EXPECT_EQ(info.bstrDescription, nullptr);
    }
}

TEST(ExcelComFailure, DeferredDetailsAreFilledInAndOtherFailuresTakeWindowsText) {
    EXCEPINFO deferred{};
    deferred.pfnDeferredFillIn = fill_in_later;
    EXPECT_EQ(invoke_failure_message("Open", DISP_E_EXCEPTION, deferred),
              "Open failed: Filled in later. (0x800A03EC)");
    EXPECT_EQ(deferred.bstrDescription, nullptr);

    EXCEPINFO unused{};
    unused.bstrDescription = SysAllocString(L"not an exception");
    // What the details say belongs to some other failure.
    const std::string message = invoke_failure_message("Open", E_FAIL, unused);
    // Only both ends are compared, because the wording Windows has for E_FAIL depends on its
    // display language.
    EXPECT_TRUE(message.starts_with("Open failed")) << message;
    EXPECT_TRUE(message.ends_with(" (0x80004005)")) << message;
    EXPECT_EQ(message.find("not an exception"), std::string::npos) << message;
    EXPECT_EQ(unused.bstrDescription, nullptr);
}

}  // namespace
}  // namespace dedupe::excel
