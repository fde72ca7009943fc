// The 5-second fallback of the backup screen's lists, on a hand-moved clock.

#include "backup/list_refresh.h"

#include "support/manual_timer_clock.h"

#include <gtest/gtest.h>

using namespace torvel;
using namespace std::chrono_literals;

namespace {

struct Screen {
    test::ManualTimerClock clock;
    bool shown = false;
    int emptyShown = 0;
    ListRefreshFallback refresh{clock, [this] { return shown; },
                                [this] {
                                    ++emptyShown;
                                    shown = true;
                                }};
};

TEST(ListRefresh, NoLoadingStateOutlastsFiveSeconds)
{
    Screen s;
    s.refresh.refreshStarted();
    s.clock.advance(4999ms);
    EXPECT_EQ(s.emptyShown, 0);
    s.clock.advance(1ms);
    EXPECT_EQ(s.emptyShown, 1);
    EXPECT_FALSE(s.refresh.pending());
}

TEST(ListRefresh, AnAnswerInTimeStopsTheFallback)
{
    Screen s;
    s.refresh.refreshStarted();
    s.clock.advance(3s);
    s.refresh.answered();
    s.shown = true;
    s.clock.advance(10s);
    EXPECT_EQ(s.emptyShown, 0);
}

TEST(ListRefresh, ARefreshRestartsTheTimerAndAShownListStays)
{
    Screen s;
    s.refresh.refreshStarted();
    s.clock.advance(4s);
    s.refresh.refreshStarted(); // cancels the pending one
    s.clock.advance(4s);
    EXPECT_EQ(s.emptyShown, 0);
    s.clock.advance(1s);
    EXPECT_EQ(s.emptyShown, 1);
    // With a list on screen, a late answer's fallback leaves it.
    s.refresh.refreshStarted();
    s.clock.advance(6s);
    EXPECT_EQ(s.emptyShown, 1);
}

} // namespace
