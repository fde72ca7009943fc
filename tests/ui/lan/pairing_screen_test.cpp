// The pairing page's focus wishes without a window: a wish whose control is
// not on screen yet stays and is tried again after the next frames the
// window draws on its own (it asks for a frame only the first time), until
// the control takes the focus; a newer wish replaces the older one.

#include "ui/lan/pairing_screen.h"

#include "support/manual_timer_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace pairing_screen_focus_tests {

using namespace torvel;

struct FocusWishes {
    QList<QStringList> asked;
    QList<bool> frames;
    // How many of the next attempts find none of the keys on screen.
    int missing = 0;
};

TEST(PairingScreenFocus, AWishStaysUntilItsControlShowsAndANewerOneReplacesIt)
{
    PairingPage state;
    FocusWishes wishes;
    QObject::connect(&state, &PairingPage::frameWanted, &state, [&](bool ask) { wishes.frames << ask; });
    QObject::connect(&state, &PairingPage::focusRequested, &state, [&](const QStringList &keys) {
        wishes.asked << keys;
        const bool shown = wishes.missing == 0;
        if (!shown)
            --wishes.missing;
        state.focusAnswered(shown);
    });
    std::vector<std::function<void()>> firstFrame;
    PairingScreenServices services;
    services.clock = std::make_shared<test::ManualTimerClock>();
    services.formFactor = FormFactor::tv;
    services.onCurrentRoute = [] { return true; };
    // The firewall explanation is declined: the "not running" panel, whose
    // first button a television focuses.
    services.firewallGate = []() -> QCoro::Task<bool> { co_return false; };
    services.afterFrame = [&](std::function<void()> call) { firstFrame.push_back(std::move(call)); };
    state.open(std::move(services), LanMode::addPlaylist);
    ASSERT_EQ(firstFrame.size(), 1u);
    firstFrame.front()();
    ASSERT_TRUE(test::waitUntil([&] { return state.session()->startDeclined(); }));
    ASSERT_EQ(wishes.frames, QList<bool>{true}) << "the first attempt asks for a frame";
    ASSERT_TRUE(state.focusPending());

    // Two frames before the panel's button shows; the third places it.
    wishes.missing = 2;
    state.frameDrawn();
    state.frameDrawn();
    EXPECT_TRUE(state.focusPending());
    EXPECT_EQ(wishes.frames, (QList<bool>{true, false, false})) << "later attempts wait for the window's own frames";
    state.frameDrawn();
    EXPECT_FALSE(state.focusPending());
    const QStringList primary{QStringLiteral("pairing-panel-primary")};
    EXPECT_EQ(wishes.asked, (QList<QStringList>{primary, primary, primary}));
    state.frameDrawn();
    EXPECT_EQ(wishes.asked.size(), 3) << "a placed wish is not tried again";
    EXPECT_EQ(wishes.frames.size(), 3);

    // A wish still waiting for its control gives way to a newer one.
    wishes.missing = 1;
    state.help()->open();
    ASSERT_EQ(wishes.frames.size(), 4);
    state.frameDrawn();
    state.help()->close();
    EXPECT_EQ(wishes.frames.size(), 5) << "one frame at a time";
    state.frameDrawn();
    EXPECT_FALSE(state.focusPending());
    EXPECT_EQ(wishes.asked.mid(3),
              (QList<QStringList>{{QStringLiteral("pairing-help-type-on-tv"), QStringLiteral("pairing-help-back")},
                                  {QStringLiteral("pairing-type-on-tv"), QStringLiteral("pairing-help-open")}}));
}

} // namespace pairing_screen_focus_tests
