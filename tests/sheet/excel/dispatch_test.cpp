/*
 * Checks Caller's property calls against a fake Excel: a member's id is looked up once and reused
 * for other objects of the type, and a call that lacks an object, or gets none back, fails with
 * the member's name. The references live in an inner scope so that the count of live objects, read
 * after it, must be zero.
 */
#include "sheet/excel/dispatch.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sheet/excel/fake_excel.hpp"
#include "support/error_text.hpp"

namespace dedupe::excel {
namespace {

using testing::FakeExcel;

TEST(ExcelDispatch, AMembersIdIsAskedForOnceForEveryObjectOfItsType) {
    FakeExcel excel;
    excel.window = 42;
    {
        BusyNotice notice({});
        const Caller calls([] { return false; }, notice);
        const DispatchRef first(testing::new_fake_excel(excel));
        const DispatchRef second(testing::new_fake_excel(excel));
        EXPECT_EQ(calls.get_long(first.get(), L"Application.Hwnd"), 42);
        EXPECT_EQ(calls.get_long(second.get(), L"Application.Hwnd"), 42);
        // Two calls on two separate objects, yet one lookup: the id does not belong to a single
        // object.
        EXPECT_EQ(excel.id_lookups, 1);
    }
    EXPECT_EQ(excel.live_objects, 0);
}

TEST(ExcelDispatch, ACallThatCannotGiveWhatIsAskedForFailsNamingTheMember) {
    FakeExcel excel;
    {
        BusyNotice notice({});
        const Caller calls([] { return false; }, notice);
        const DispatchRef application(testing::new_fake_excel(excel));
        struct Case {
            std::function<void()> call;
            std::string message;
        };
        // Messages carry only the part after the dot, so Range.Value is reported as Value. Hwnd
        // gives a number, which get_object must refuse.
        const std::vector<Case> cases = {
            {[&] { calls.get_property(nullptr, L"Range.Value"); },
             "Value failed: no object to call it on"},
            {[&] { calls.get_object(application.get(), L"Application.Hwnd"); },
             "Hwnd failed: no object came back"},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(test::error_text(c.call), c.message);
        }
    }
    EXPECT_EQ(excel.live_objects, 0);
}

}  // namespace
}  // namespace dedupe::excel
