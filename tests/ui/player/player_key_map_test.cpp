/*
 * Checks how a key, its phase and the player's situation become one command with an amount, and
 * how a held seek key takes larger steps. The mapping is tested row by row from a table, each row
 * joining a key with a form factor and a named situation. The seek tracker keeps state between
 * calls, so its test is one sequence in which each result depends on the keys before it.
 */
#include "ui/player/player_key_map.h"

#include "support/enum_table_checks.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using C = PlayerKeyCommand;
constexpr FormFactor desktop = FormFactor::desktop;
constexpr FormFactor tv = FormFactor::tv;
constexpr FormFactor phone = FormFactor::phone;

// The physical code stays 0, so these cases are decided by the logical key. The phase defaults to
// a first press; repeats and releases must be asked for.
KeyInput press(int key, KeyPhase phase = KeyPhase::down) { return {.key = key, .physical = 0, .phase = phase}; }

TEST(PlayerKeyMapTest, TheTableOfKeysSituationsAndActions)
{
    // Situations by name: hidden controls, engaged controls (no Tab), Tab on
    // the controls, the seek bar focused, a panel open.
    const PlayerKeySituation hidden{};
    // Engaged without focus is the case that splits the form factors: right on a desktop still
    // seeks, while left on a television moves between the controls.
    const PlayerKeySituation engaged{.controlsEngaged = true};
    const PlayerKeySituation tabbed{.controlsFocused = true, .controlsEngaged = true};
    // The seek bar counts as a focused control, so all three flags are set. It turns left and
    // right back into seeking where the tabbed situation would move the focus.
    const PlayerKeySituation onSeek{.controlsFocused = true, .controlsEngaged = true, .seekFocused = true};
    const PlayerKeySituation panel{.panelOpen = true, .controlsEngaged = true};
    struct Case {
        const char *what;
        int key;
        KeyPhase phase;
        FormFactor form;
        PlayerKeySituation situation;
        // Rows that give no amount expect the default one of PlayerKeyAction, so a stray amount on
        // a plain command fails as well.
        PlayerKeyAction expected;
    };
    const KeyPhase down = KeyPhase::down, repeat = KeyPhase::repeat, up = KeyPhase::up;
    // The first rows fix the precedence. A release does nothing, and an open panel takes the other
    // keys before their usual meaning: space gives panel there and not togglePlayPause, while
    // escape and back still go back.
    const Case cases[] = {
        {"release", Qt::Key_Right, up, desktop, hidden, {C::none}},
        {"escape with a panel", Qt::Key_Escape, down, desktop, panel, {C::back}},
        {"remote back with a panel", Qt::Key_Back, down, tv, panel, {C::back}},
        {"held back", Qt::Key_Back, repeat, tv, hidden, {C::back}},
        {"other keys with a panel", Qt::Key_Right, down, desktop, panel, {C::panel}},
        {"space with a panel", Qt::Key_Space, down, tv, panel, {C::panel}},
        // Left and right on a desktop seek until Tab engages the controls.
        {"desktop right, hidden", Qt::Key_Right, down, desktop, hidden, {C::seek, 1}},
        {"desktop right, play focused", Qt::Key_Right, down, desktop, engaged, {C::seek, 1}},
        {"desktop left after tab", Qt::Key_Left, down, desktop, tabbed, {C::left}},
        {"desktop right after tab", Qt::Key_Right, down, desktop, tabbed, {C::right}},
        {"desktop right on the seek bar", Qt::Key_Right, down, desktop, onSeek, {C::seek, 1}},
        {"tv left, hidden", Qt::Key_Left, down, tv, hidden, {C::seek, -1}},
        {"tv left, engaged", Qt::Key_Left, down, tv, engaged, {C::left}},
        {"tv right on the seek bar", Qt::Key_Right, repeat, tv, onSeek, {C::seek, 1}},
        // Up and down: volume on a desktop, channels on a television at rest.
        {"desktop up", Qt::Key_Up, down, desktop, engaged, {C::volume, 1}},
        {"desktop down", Qt::Key_Down, repeat, desktop, hidden, {C::volume, -1}},
        {"tv up, hidden", Qt::Key_Up, down, tv, hidden, {C::channelStep, 1}},
        {"tv down, hidden", Qt::Key_Down, down, tv, hidden, {C::channelStep, -1}},
        {"tv up, engaged", Qt::Key_Up, down, tv, engaged, {C::up}},
        {"phone down, hidden", Qt::Key_Down, down, phone, hidden, {C::down}},
        {"channel up", Qt::Key_ChannelUp, repeat, desktop, engaged, {C::channelStep, 1}},
        {"page down", Qt::Key_PageDown, down, tv, engaged, {C::channelStep, -1}},
        // Later keys act on the first press only.
        {"held digit", Qt::Key_7, repeat, tv, hidden, {C::none}},
        {"digit", Qt::Key_7, down, tv, hidden, {C::digit, 7}},
        {"digit zero", Qt::Key_0, down, desktop, engaged, {C::digit, 0}},
        {"held space", Qt::Key_Space, repeat, desktop, hidden, {C::none}},
        {"space", Qt::Key_Space, down, desktop, engaged, {C::togglePlayPause}},
        {"k", Qt::Key_K, down, tv, hidden, {C::togglePlayPause}},
        {"media play pause", Qt::Key_MediaTogglePlayPause, down, tv, hidden, {C::togglePlayPause}},
        {"media play", Qt::Key_MediaPlay, down, tv, hidden, {C::play}},
        {"media pause", Qt::Key_MediaPause, down, tv, hidden, {C::pause}},
        {"media stop", Qt::Key_MediaStop, down, tv, hidden, {C::stop}},
        {"fast forward", Qt::Key_AudioForward, down, tv, hidden, {C::seek, 1}},
        {"rewind", Qt::Key_AudioRewind, down, desktop, hidden, {C::seek, -1}},
        {"track next", Qt::Key_MediaNext, down, tv, hidden, {C::next}},
        {"track previous", Qt::Key_MediaPrevious, down, tv, hidden, {C::previous}},
        {"media last", Qt::Key_MediaLast, down, tv, hidden, {C::lastChannel}},
        {"l on a desktop", Qt::Key_L, down, desktop, hidden, {C::lastChannel}},
        {"l on a television", Qt::Key_L, down, tv, hidden, {C::none}},
        {"context menu", Qt::Key_Menu, down, tv, hidden, {C::options}},
        {"f", Qt::Key_F, down, desktop, hidden, {C::toggleFullScreen}},
        {"f on a television", Qt::Key_F, down, tv, hidden, {C::toggleFullScreen}},
        {"f11", Qt::Key_F11, down, desktop, hidden, {C::toggleFullScreen}},
        {"m", Qt::Key_M, down, phone, hidden, {C::toggleMute}},
        {"s on a desktop", Qt::Key_S, down, desktop, hidden, {C::cycleSubtitles}},
        {"a on a desktop", Qt::Key_A, down, desktop, hidden, {C::cycleAudio}},
        {"o on a desktop", Qt::Key_O, down, desktop, hidden, {C::options}},
        {"s on a television", Qt::Key_S, down, tv, hidden, {C::none}},
        {"a on a phone", Qt::Key_A, down, phone, hidden, {C::none}},
        {"o on a television", Qt::Key_O, down, tv, hidden, {C::none}},
        {"enter is left to the controls", Qt::Key_Return, down, desktop, engaged, {C::none}},
        {"anything else", Qt::Key_Z, down, desktop, hidden, {C::none}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The form factor is a column of its own, so it is set on a copy. That lets the constant
        // situations above be shared between desktop, television and phone rows.
        PlayerKeySituation s = c.situation;
        s.formFactor = c.form;
        const PlayerKeyAction got = mapKeyToPlayerAction(press(c.key, c.phase), s);
        // Comparing the texts makes a failure print the names of the commands, and the trace adds
        // the name of the row.
        EXPECT_EQ(enumText(got.command), enumText(c.expected.command));
        EXPECT_EQ(got.amount, c.expected.amount);
    }
}

TEST(PlayerKeyMapTest, AHeldSeekKeyAcceleratesAndAReleaseOrAnotherKeyStartsAgain)
{
    // One tracker serves the whole test. The calls below must keep their order, as each repeat
    // counts on from the one before.
    SeekRepeatTracker tracker;
    const std::chrono::seconds step(10);
    std::vector<int> seconds;
    // The first press gives the plain step. With the 21 repeats of the loop that makes 22 values,
    // enough to reach the fourth stage twice, at repeats 20 and 21.
    seconds.push_back(int(tracker.stepFor(press(Qt::Key_Right), step).count()));
    for (int i = 1; i <= 21; ++i)
        seconds.push_back(int(tracker.stepFor(press(Qt::Key_Right, KeyPhase::repeat), step).count()));
    // The press and repeats 1..4 at 10 s, 5..9 at 20 s, 10..19 at 40 s, 20 on at 80 s.
    const std::vector<int> expected = {10, 10, 10, 10, 10, 20, 20, 20, 20, 20, 40,
                                       40, 40, 40, 40, 40, 40, 40, 40, 40, 80, 80};
    EXPECT_EQ(seconds, expected);
    // A release seeks by nothing and clears the count, so the repeat after it is back at 10 s
    // although no new press came before it.
    EXPECT_EQ(tracker.stepFor(press(Qt::Key_Right, KeyPhase::up), step).count(), 0);
    EXPECT_EQ(tracker.stepFor(press(Qt::Key_Right, KeyPhase::repeat), step).count(), 10);
    // These repeats bring the right key into the 20 s stage. A count shared between keys would
    // then give 20 for the left key below, not 10.
    for (int i = 0; i < 6; ++i)
        tracker.stepFor(press(Qt::Key_Right, KeyPhase::repeat), step);
    EXPECT_EQ(tracker.stepFor(press(Qt::Key_Left, KeyPhase::repeat), step).count(), 10); // another key
}

TEST(PlayerKeyMapTest, TheCommandTableIsComplete)
{
    // The key table above compares commands by their text, so two commands with the same text, or
    // with none, would pass for each other there.
    test::expectCompleteEnumTable(PlayerKeyCommand::cycleAudio, "PlayerKeyCommand");
}

} // namespace
} // namespace torvel
