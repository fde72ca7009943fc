// The keypad's focus state over a stand-in for the window: a focus request
// moves the focus at once, a key that can no longer be used loses it, and
// frames are run by the test.

#include "ui/kit/keypad_focus.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace torvel {
namespace {

// The pad's twelve keys as a window would treat them.
struct PadWindow {
    KeypadFocus state;
    // Calls that the state wants to run on a later frame. They wait here until a script says
    // "frame", so a test can look at the moment before.
    std::vector<std::function<void()>> frames;
    // The keys that the state asked to focus, in order. A tap does not appear here, which lets the
    // table tell the user's moves from the state's.
    std::vector<int> requests;
    // The key that has the focus in this window, or -1 for none.
    int focused = -1;

    PadWindow()
    {
        state.setFrameScheduler([this](std::function<void()> call) { frames.push_back(std::move(call)); });
        // The request is noted and then obeyed at once, so keyFocusChanged() reaches the state
        // while it is still sending its signal. The lambdas hold this pad's address, so a
        // PadWindow must stay where it was built.
        QObject::connect(&state, &KeypadFocus::focusRequested, [this](int index) {
            requests.push_back(index);
            moveFocus(index);
        });
        // When the digits are switched off, the window takes the focus away by itself and reports
        // the loss. The state has to cope with that, as it does not clear the focus here.
        QObject::connect(&state, &KeypadFocus::changed, [this] {
            // A key that cannot be used any more drops the focus.
            if (focused >= 0 && !state.usable(focused))
                moveFocus(-1);
        });
    }
    // The new index is stored before the state is told, because the state may signal back and read
    // it. The loss is reported before the gain: from 4 to 11 the state hears that 4 lost the
    // focus, then that 11 has it. Moving to the key already focused reports nothing.
    void moveFocus(int index)
    {
        const int previous = focused;
        focused = index;
        if (previous >= 0 && previous != index)
            state.keyFocusChanged(previous, false);
        if (index >= 0 && index != previous)
            state.keyFocusChanged(index, true);
    }
    // One step of a script: "appear", "disable", "enable", "busy", "idle",
    // "frame", "focusKey N" (the page asks), "tap N" (the user focuses a key).
    void step(const QString &s)
    {
        // A step is a word with an optional key index, counted from 0: "tap 7" gives 7, the key
        // that shows 8. Without a number the index is -1.
        const QStringList words = s.split(u' ');
        const QString &op = words.first();
        const int n = words.size() > 1 ? words.at(1).toInt() : -1;
        if (op == u"appear")
            state.appeared();
        else if (op == u"disable")
            state.setEnabled(false);
        else if (op == u"enable")
            state.setEnabled(true);
        else if (op == u"busy")
            state.setBusy(true);
        else if (op == u"idle")
            state.setBusy(false);
        else if (op == u"focusKey")
            state.focusKey(n);
        else if (op == u"tap") {
            // A key that cannot be used does not take the user's focus, so such a tap is ignored
            // here and the state does not hear of it.
            if (state.usable(n))
                moveFocus(n);
        } else if (op == u"frame") {
            // The waiting calls are moved out before they run. A call scheduled by one of them
            // goes into the emptied list and waits for the next "frame", and the loop does not
            // walk a list that is growing.
            auto due = std::move(frames);
            frames.clear();
            for (auto &f : due)
                f();
        } else
            ADD_FAILURE() << "unknown step " << s.toStdString();
    }
};

TEST(KeypadFocus, FocusFollowsTheUsableKeysPendingRequestsAndRepairs)
{
    // Index 4 is the key that shows 5, and 11 is Cancel. Take "busy ends without focus: the last
    // key": appear asks for 4, the tap moves to 1, busy makes 1 unusable and the window drops the
    // focus, and after idle the frame asks for 1 again. The requests are therefore 4 and 1; the
    // tap is not among them.
    const struct {
        const char *name;
        std::vector<const char *> steps;
        int focused;
        std::vector<int> requests;
        int pending;
        int last;
    } rows[] = {
        {"5 first", {"appear"}, 4, {4}, -1, 4},
        {"disabled: the first focus waits, Cancel takes it", {"disable", "appear", "focusKey 11"}, 11, {11}, -1, 4},
        {"disabled: a digit cannot be tapped", {"disable", "tap 2"}, -1, {}, -1, 4},
        {"a lockout moves to Cancel, its end back to 5",
         {"appear", "tap 7", "disable", "focusKey 11", "enable", "focusKey 4"},
         4,
         {4, 11, 4},
         -1,
         4},
        {"busy ends without focus: the last key", {"appear", "tap 1", "busy", "idle", "frame"}, 1, {4, 1}, -1, 1},
        {"busy ends without focus, none used yet: 5", {"busy", "idle", "frame"}, 4, {4}, -1, 4},
        {"busy ends with Cancel focused: it keeps the focus",
         {"appear", "busy", "tap 11", "idle", "frame"},
         11,
         {4},
         -1,
         4},
        {"no repair before the frame", {"appear", "tap 1", "busy", "idle"}, -1, {4}, -1, 1},
        {"a pending key waits for its node", {"disable", "focusKey 7", "enable", "frame"}, 7, {7}, -1, 7},
        {"a pending key that lost its node again keeps waiting",
         {"disable", "focusKey 3", "enable", "disable", "frame"},
         -1,
         {},
         3,
         4},
        {"a usable key is focused at once and clears what was pending",
         {"busy", "focusKey 2", "focusKey 11"},
         11,
         {11},
         -1,
         4},
        {"Cancel is never the last key", {"appear", "tap 9", "tap 11"}, 11, {4}, -1, 9},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new pad for each row, so no focus, pending key or waiting frame carries over from one
        // script to the next.
        PadWindow pad;
        for (const char *s : row.steps)
            pad.step(QString::fromLatin1(s));
        EXPECT_EQ(pad.focused, row.focused);
        // The state's own idea of the focus must agree with the window's, the loss of a disabled
        // key included.
        EXPECT_EQ(pad.state.focusedIndex(), row.focused);
        EXPECT_EQ(pad.requests, row.requests);
        // A key stays pending while it cannot be used. With "disable, focusKey 3, enable, disable,
        // frame" the frame finds 3 unusable again, so nothing is requested and 3 goes on waiting.
        EXPECT_EQ(pad.state.pendingIndex(), row.pending);
        // Without a digit used yet this is 4, the place where the focus begins. Cancel does not
        // replace it: after taps on 9 and 11 it is still 9, so a repair leads back to a key for
        // typing.
        EXPECT_EQ(pad.state.lastFocused(), row.last);
    }
}

TEST(KeypadFocus, OnlyCancelCanBeUsedWhileDisabledOrBusy)
{
    // The digits need both conditions, enabled and not busy; three of the four combinations switch
    // them off.
    const struct {
        bool enabled;
        bool busy;
        bool digits;
    } rows[] = {{true, false, true}, {false, false, false}, {true, true, false}, {false, true, false}};
    for (const auto &row : rows) {
        KeypadFocus state;
        state.setEnabled(row.enabled);
        state.setBusy(row.busy);
        // Cancel must stay usable in all four combinations, or a user could not leave a pad that
        // is locked or working.
        for (int i = 0; i < KeypadFocus::kKeys; ++i)
            EXPECT_EQ(state.usable(i), i == KeypadFocus::kCancel || row.digits)
                << i << " enabled " << row.enabled << " busy " << row.busy;
        // An index outside 0 to 11 is refused instead of being read as a key, so -1, the mark for
        // no focus, can be passed in as well.
        EXPECT_FALSE(state.usable(-1));
        EXPECT_FALSE(state.usable(12));
    }
}

TEST(KeypadFocus, KeysShowTheirDigitsInRows)
{
    // Twelve keys in reading order, so the digit 5 sits at index 4 and 0 at index 10. Indexes 9
    // and 11 give an empty string, as they stand for no digit.
    const QStringList shown{"1", "2", "3", "4", "5", "6", "7", "8", "9", "", "0", ""};
    for (int i = 0; i < KeypadFocus::kKeys; ++i)
        EXPECT_EQ(KeypadFocus::digitOf(i), shown.at(i)) << i;
}

} // namespace
} // namespace torvel
