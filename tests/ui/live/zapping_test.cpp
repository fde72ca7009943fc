/*
 * Drives the channel number entry with a clock that the test moves by hand, and checks two
 * lookups, nextPlayableIndex and zapKeyOf, against tables of cases. Digits go into the entry,
 * clock.advance lets its timer run out, and a finished number arrives in the fixture's commits
 * list. The lookups need no fixture: each row of a table gives the input and the expected result.
 */
#include "ui/live/channel_number_entry.h"
#include "ui/live/zapping.h"
#include "ui/support/manual_key_timers.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

// googletest builds a new fixture for each TEST_F, so the clock, the commits and the entry start
// fresh.
struct NumberEntryFixture : ::testing::Test {
    // The order of the members matters: entry takes its timers from clock and its callback writes
    // to commits, so both must be built before it and outlive it.
    test::ManualKeyTimers clock;
    QList<int> commits;
    ChannelNumberEntry entry{clock.factory(), [this](int n) { commits.append(n); }};

    // The gap also passes after the last digit, so with 1900 a commit is 100 ms away when this
    // returns.
    void type(std::initializer_list<int> digits, int gapMs = 500)
    {
        for (int d : digits) {
            entry.addDigit(d);
            clock.advance(gapMs);
        }
    }
};

TEST_F(NumberEntryFixture, CommitsTwoSecondsAfterTheLastAcceptedDigit)
{
    int published = 0;
    QObject::connect(&entry, &ChannelNumberEntry::typedChanged, [&] { ++published; });
    type({1, 2, 3, 4, 5}, 0);
    clock.advance(1000);
    entry.addDigit(6); // a sixth digit neither grows the number nor restarts the timer
    EXPECT_EQ(entry.typed(), (QList<int>{1, 2, 3, 4, 5}));
    // 1000 + 999 is one millisecond short of two seconds after the 5. Had the 6 restarted the
    // timer, the single step below would commit nothing.
    clock.advance(999);
    EXPECT_TRUE(commits.isEmpty());
    clock.advance(1);
    EXPECT_EQ(commits, QList<int>{12345});
    EXPECT_TRUE(entry.typed().isEmpty());
    EXPECT_EQ(published, 6); // five digits, then the cleared copy
}

TEST_F(NumberEntryFixture, LeadingZerosDropAndEveryDigitRestartsTheTimer)
{
    // The digits fall at 0, 1900 and 3800 ms. Without a restart by the second zero, a commit would
    // come at 2000 ms.
    type({0, 0, 7}, 1900);
    EXPECT_TRUE(commits.isEmpty()); // 1.9 s after the 7
    clock.advance(100);
    EXPECT_EQ(commits, QList<int>{7});
    // A zero on its own is kept as a number and commits 0.
    type({0}, 0);
    clock.advance(2000);
    EXPECT_EQ(commits, (QList<int>{7, 0}));
}

TEST_F(NumberEntryFixture, InvalidDigitsAndDisposeDeliverNothing)
{
    entry.addDigit(-1);
    entry.addDigit(10);
    EXPECT_TRUE(entry.typed().isEmpty());
    // Refused digits must not start the timer either, or an empty number could be committed here.
    clock.advance(5000);
    EXPECT_TRUE(commits.isEmpty());
    entry.addDigit(4);
    entry.dispose();
    clock.advance(5000);
    // After dispose the pending 4 is dropped and a new digit starts nothing.
    entry.addDigit(2);
    clock.advance(5000);
    EXPECT_TRUE(commits.isEmpty());
}

Channel channel(const QString &key, bool drm = false) { return Channel({.key = parseItemKey(key), .drm = drm}); }

TEST(NextPlayableIndex, WrapsAndPassesOverDrm)
{
    // The playable rows are 0 and 2, so a step from one lands on the other in either direction.
    const LiveChannels list = {channel("x:0"), channel("x:1", true), channel("x:2"), channel("x:3", true)};
    const LiveChannels onlyDrm = {channel("x:0", true), channel("x:1", true)};
    const LiveChannels single = {channel("x:0"), channel("x:1", true)};
    struct Case {
        const LiveChannels *list;
        int start;
        int step;
        std::optional<int> expected;
    } cases[] = {
        {&list, 0, +1, 2},           {&list, 2, +1, 0}, // the DRM row at the end is passed over, wrapping
        {&list, 0, -1, 2},           {&list, 2, -5, 0}, // only the sign counts
        {&list, -1, +1, 0},          {&list, -1, -1, 2},
        {&list, 9, +1, 0}, // outside: first or last row
        {&list, 0, 0, std::nullopt}, {&onlyDrm, 0, +1, std::nullopt},
        {&single, 0, +1, 0}, // the only playable row is the current one
    };
    for (const Case &c : cases)
        EXPECT_EQ(nextPlayableIndex(*c.list, c.start, c.step), c.expected) << c.start << " step " << c.step;
    EXPECT_EQ(nextPlayableIndex({}, 0, 1), std::nullopt);
}

TEST(ZappingKeys, DigitsOnKeyDownStepsOnDownAndRepeatNothingWhileTyping)
{
    struct Case {
        int key;
        KeyPhase phase;
        bool typing;
        ZapKey::Kind kind;
        int value;
    } cases[] = {
        {Qt::Key_4, KeyPhase::down, false, ZapKey::digit, 4},
        {Qt::Key_0, KeyPhase::down, false, ZapKey::digit, 0},
        {Qt::Key_4, KeyPhase::repeat, false, ZapKey::ignored, 0},
        {Qt::Key_4, KeyPhase::down, true, ZapKey::ignored, 0},
        {Qt::Key_ChannelUp, KeyPhase::down, false, ZapKey::step, +1},
        {Qt::Key_PageUp, KeyPhase::repeat, false, ZapKey::step, +1},
        {Qt::Key_ChannelDown, KeyPhase::repeat, false, ZapKey::step, -1},
        {Qt::Key_PageDown, KeyPhase::down, false, ZapKey::step, -1},
        {Qt::Key_PageDown, KeyPhase::down, true, ZapKey::ignored, 0},
        {Qt::Key_PageDown, KeyPhase::up, false, ZapKey::ignored, 0},
        {Qt::Key_A, KeyPhase::down, false, ZapKey::ignored, 0},
    };
    for (const Case &c : cases) {
        const ZapKey got = zapKeyOf(KeyInput{.key = c.key, .phase = c.phase}, c.typing);
        EXPECT_EQ(got.kind, c.kind) << c.key;
        // The value is compared for ignored keys too: it must be 0, not a digit or step left over.
        EXPECT_EQ(got.value, c.value) << c.key;
    }
    EXPECT_FALSE(isTextInputFocused(nullptr));
}

} // namespace
} // namespace torvel
