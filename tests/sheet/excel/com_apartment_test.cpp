#include "sheet/excel/com_apartment.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace dedupe::excel {
namespace {

constexpr DWORD GIVE_UP = static_cast<DWORD>(-1);

// Runs check on a thread of its own, so that no other test's COM set-up is in the way.
template <typename Check>
void on_new_thread(Check check) {
    std::thread(check).join();
}

TEST(ExcelComApartment, ItsFilterRetriesABusyServerForAMinuteUnlessInterrupted) {
    on_new_thread([] {
        bool interrupted = false;
        std::vector<std::string> said;
        BusyNotice notice([&said](std::string_view line) { said.emplace_back(line); });
        const ComApartment apartment([&interrupted] { return interrupted; }, notice);
        // The filter that the apartment registered, taken out to be asked, then put back.
        IMessageFilter* filter = nullptr;
        ASSERT_EQ(CoRegisterMessageFilter(nullptr, &filter), S_OK);
        ASSERT_NE(filter, nullptr);
        struct Case {
            DWORD elapsed_ms;
            DWORD rejection;
            bool interrupted;
            DWORD answer;
        };
        const std::vector<Case> cases = {
            {0, SERVERCALL_RETRYLATER, false, 250},
            {0, SERVERCALL_REJECTED, false, 250},
            {59'999, SERVERCALL_RETRYLATER, false, 250},
            {60'000, SERVERCALL_RETRYLATER, false, GIVE_UP},
            {0, SERVERCALL_ISHANDLED, false, GIVE_UP},
            {0, SERVERCALL_RETRYLATER, true, GIVE_UP},
        };
        for (const Case& c : cases) {
            interrupted = c.interrupted;
            EXPECT_EQ(filter->RetryRejectedCall(nullptr, c.elapsed_ms, c.rejection), c.answer)
                << c.elapsed_ms << " " << c.rejection << " " << c.interrupted;
        }
        // Only the retries of a long wait are told, once.
        EXPECT_EQ(said, std::vector<std::string>{std::string(BUSY_MESSAGE)});
        IMessageFilter* none = nullptr;
        CoRegisterMessageFilter(filter, &none);
        filter->Release();
    });
}

TEST(ExcelComApartment, AThreadWhoseComWasSetUpOtherwiseKeepsIt) {
    on_new_thread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        BusyNotice notice({});
        {
            const ComApartment apartment([] { return false; }, notice);
        }
        // Still the multi-threaded apartment, set up once more.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        CoUninitialize();
        CoUninitialize();
    });
}

}  // namespace
}  // namespace dedupe::excel
