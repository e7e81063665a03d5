#include "platform/session_end.hpp"

#include <gtest/gtest.h>

namespace dedupe {
namespace {

// Wine without a display makes no top-level window, so the window's answers are checked
// here as its procedure gives them.
TEST(SessionEnd, TheSessionMayEndAndItsEndingInterruptsTheRunBeforeTheAnswer) {
    int endings = 0;
    const auto on_end = [&endings] { ++endings; };
    EXPECT_EQ(answer_session_message(WM_QUERYENDSESSION, 0, on_end), TRUE);
    EXPECT_EQ(endings, 0);
    // Another program refused the log-off: the session goes on.
    EXPECT_EQ(answer_session_message(WM_ENDSESSION, FALSE, on_end), 0);
    EXPECT_EQ(endings, 0);
    EXPECT_EQ(answer_session_message(WM_ENDSESSION, TRUE, on_end), 0);
    EXPECT_EQ(endings, 1);
    EXPECT_FALSE(answer_session_message(WM_CLOSE, 0, on_end).has_value());
    EXPECT_EQ(endings, 1);
}

TEST(SessionEnd, TheListenerComesAndGoesWithOrWithoutAWindow) {
    int endings = 0;
    {
        const SessionEndListener listener([&endings] { ++endings; });
    }
    EXPECT_EQ(endings, 0);
}

}  // namespace
}  // namespace dedupe
