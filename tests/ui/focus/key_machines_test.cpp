// The key state machines on a hand-moved clock: activation on release, long
// press at 500 ms or the first repeat, focus leaving mid-press, right-click,
// the held-key swallowers and the back-key pop guard; the key layer of a
// window that is destroyed under it.

#include "ui/focus/key_dispatcher.h"
#include "ui/focus/key_machines.h"

#include "ui/support/manual_key_timers.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace torvel {
namespace {

using test::ManualKeyTimers;

// The two codes must differ: a press, its repeats and its release are tied together by this value,
// and a script checks that the release of one key does not end the press of another.
constexpr quint64 kSelectPhysical = 0x17;
constexpr quint64 kReturnPhysical = 0x24;

// Builds the event the state machines take. `code` is the logical key, `physical` the identity of
// the key on the device, which is what the swallowers and the guard below ask about.
KeyInput key(int code, KeyPhase phase, quint64 physical)
{
    KeyInput k;
    k.key = code;
    k.phase = phase;
    k.physical = physical;
    return k;
}

// One step of a script: a key event, time passing, focus leaving or a
// right-click.
struct Step {
    enum Kind { down, repeat, up, wait, leave, rightClick } kind;
    // The default lets a bare {Step::down} mean Select. A wait must give its milliseconds, while
    // leave and rightClick make no use of the value.
    int value = Qt::Key_Select; // the key, or milliseconds for wait
};

// The two flags decide whether a handler is installed at all, because a core without a long press
// behaves differently from one whose long press does nothing. The three numbers are totals over
// the whole script.
struct ActivatorCase {
    const char *name;
    bool withLongPress;
    bool withSecondary;
    std::vector<Step> steps;
    int activations;
    int longPresses;
    int secondaries;
};

TEST(RemoteActivatorCore, ScriptsOfPressesHoldsAndClicks)
{
    // Waits add up on the hand-moved clock: 499 and then 1 reach exactly 500 ms, and the 1000
    // after that would show a second long press. In the case without a long press 700 and 1300
    // make the 2 s hold, with repeats on the way that must not activate.
    const ActivatorCase cases[] = {
        {"short select activates once on release", true, false, {{Step::down}, {Step::wait, 100}, {Step::up}}, 1, 0, 0},
        {"return and keypad enter activate too",
         false,
         false,
         {{Step::down, Qt::Key_Return},
          {Step::up, Qt::Key_Return},
          {Step::down, Qt::Key_Enter},
          {Step::up, Qt::Key_Enter}},
         2,
         0,
         0},
        {"500 ms hold long-presses once and the release does nothing",
         true,
         false,
         {{Step::down}, {Step::wait, 499}, {Step::wait, 1}, {Step::wait, 1000}, {Step::up}},
         0,
         1,
         0},
        {"the first auto-repeat long-presses before 500 ms, once",
         true,
         false,
         {{Step::down}, {Step::wait, 300}, {Step::repeat}, {Step::repeat}, {Step::wait, 500}, {Step::up}},
         0,
         1,
         0},
        {"without a long-press action a 2 s hold activates once on release",
         false,
         false,
         {{Step::down}, {Step::wait, 700}, {Step::repeat}, {Step::wait, 1300}, {Step::repeat}, {Step::up}},
         1,
         0,
         0},
        {"focus leaving mid-press forgets it; the release is swallowed; the next press works",
         true,
         false,
         {{Step::down, Qt::Key_Return},
          {Step::wait, 200},
          {Step::leave},
          {Step::wait, 600},
          {Step::up, Qt::Key_Return},
          {Step::down, Qt::Key_Return},
          {Step::up, Qt::Key_Return}},
         1,
         0,
         0},
        {"a release of another activation key is swallowed without effect",
         false,
         false,
         {{Step::down}, {Step::up, Qt::Key_Return}, {Step::up}},
         1,
         0,
         0},
        {"a release without its press does nothing", true, false, {{Step::up}, {Step::repeat}}, 0, 0, 0},
        {"right-click runs the secondary action when there is one", true, true, {{Step::rightClick}}, 0, 0, 1},
        {"right-click runs the long press without a secondary action", true, false, {{Step::rightClick}}, 0, 1, 0},
        {"right-click does nothing with neither", false, false, {{Step::rightClick}}, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each script gets its own clock and core, so no held key or running timer passes to the
        // next. The timers are declared first and so outlive the core that was given their
        // factory.
        ManualKeyTimers timers;
        RemoteActivatorCore core(timers.factory());
        int activations = 0, longPresses = 0, secondaries = 0;
        core.setActivate([&] { ++activations; });
        if (c.withLongPress)
            core.setLongPress([&] { ++longPresses; });
        if (c.withSecondary)
            core.setSecondary([&] { ++secondaries; });
        for (const Step &s : c.steps) {
            // Enter shares Return's code here. That does no harm, as the script that uses both
            // lets go of Return before it presses Enter.
            const quint64 physical = s.value == Qt::Key_Select ? kSelectPhysical : kReturnPhysical;
            switch (s.kind) {
            // An activation key is taken in every phase, even where it has no effect, such as a
            // release without its press. Otherwise the event would travel on to other handlers.
            case Step::down: EXPECT_TRUE(core.handleKey(key(s.value, KeyPhase::down, physical))); break;
            case Step::repeat: EXPECT_TRUE(core.handleKey(key(s.value, KeyPhase::repeat, physical))); break;
            case Step::up: EXPECT_TRUE(core.handleKey(key(s.value, KeyPhase::up, physical))); break;
            case Step::wait: timers.advance(s.value); break;
            case Step::leave: {
                // focusLeft() forgets the press and returns the physical code of the key still
                // held, so the rest of that key can be swallowed elsewhere. The script that uses
                // this step holds Return. The assertion guards the dereference that follows.
                const auto held = core.focusLeft();
                ASSERT_TRUE(held);
                EXPECT_EQ(*held, kReturnPhysical);
                EXPECT_FALSE(core.holding());
                break;
            }
            // The answer tells whether an action ran. Either handler is enough, since the long
            // press stands in for a missing secondary action.
            case Step::rightClick: EXPECT_EQ(core.secondaryClick(), c.withLongPress || c.withSecondary); break;
            }
        }
        EXPECT_EQ(activations, c.activations);
        EXPECT_EQ(longPresses, c.longPresses);
        EXPECT_EQ(secondaries, c.secondaries);
        // However a script ends, no press may be left over to act later.
        EXPECT_FALSE(core.holding());
    }
}

TEST(RemoteActivatorCore, OtherKeysAreNotItsOwn)
{
    ManualKeyTimers timers;
    RemoteActivatorCore core(timers.factory());
    int activations = 0;
    core.setActivate([&] { ++activations; });
    // Space is among them although isStandardActivateKey() accepts it: the core takes the narrower
    // set of isActivationKey(). A false answer lets the event go on.
    for (int k : {int(Qt::Key_Space), int(Qt::Key_Escape), int(Qt::Key_Down), int(Qt::Key_A)}) {
        EXPECT_FALSE(core.handleKey(key(k, KeyPhase::down, 1)));
        EXPECT_FALSE(core.handleKey(key(k, KeyPhase::up, 1)));
    }
    EXPECT_EQ(activations, 0);
    EXPECT_FALSE(core.focusLeft()) << "nothing held, nothing to swallow";
}

TEST(HeldKeySwallowers, EatTheRestOfAHeldKeyOnly)
{
    // Stands for the keys that are physically down. The swallowers ask it through the callback, so
    // a test can let go of a key without sending its release.
    std::set<quint64> pressed{kReturnPhysical};
    HeldKeySwallowers swallowers([&](quint64 k) { return pressed.count(k) != 0; });

    swallowers.swallow(kSelectPhysical);
    EXPECT_FALSE(swallowers.swallowing(kSelectPhysical)) << "a key no longer down is not swallowed";

    // Asking twice for the same key must not call for two releases: the single release below ends
    // it.
    swallowers.swallow(kReturnPhysical);
    swallowers.swallow(kReturnPhysical);
    EXPECT_TRUE(swallowers.handleKey(key(Qt::Key_Return, KeyPhase::repeat, kReturnPhysical)));
    EXPECT_TRUE(swallowers.handleKey(key(Qt::Key_Return, KeyPhase::repeat, kReturnPhysical)));
    EXPECT_FALSE(swallowers.handleKey(key(Qt::Key_Down, KeyPhase::down, 0x74))) << "other keys pass";
    // The key is already up when its release arrives. The release must still be eaten, or it would
    // reach whatever has the focus by then.
    pressed.erase(kReturnPhysical);
    EXPECT_TRUE(swallowers.handleKey(key(Qt::Key_Return, KeyPhase::up, kReturnPhysical))) << "its release is eaten";
    EXPECT_FALSE(swallowers.swallowing(kReturnPhysical));
    EXPECT_FALSE(swallowers.handleKey(key(Qt::Key_Return, KeyPhase::down, kReturnPhysical))) << "a new press passes";

    // A down of the swallowed key (its release missed) passes and ends it.
    pressed.insert(kReturnPhysical);
    swallowers.swallow(kReturnPhysical);
    // A key that is still held sends repeats, so a down can only be a new press, and a new press
    // belongs to the controls.
    EXPECT_FALSE(swallowers.handleKey(key(Qt::Key_Return, KeyPhase::down, kReturnPhysical)));
    EXPECT_FALSE(swallowers.swallowing(kReturnPhysical));

    // A release missed altogether: the next event of another key ends it.
    swallowers.swallow(kReturnPhysical);
    // Now that Return is no longer in `pressed`, the event of another key ends the swallowing.
    // Key_Down above did not, because Return was still down then.
    pressed.erase(kReturnPhysical);
    EXPECT_FALSE(swallowers.handleKey(key(Qt::Key_Up, KeyPhase::down, 0x6f)));
    EXPECT_FALSE(swallowers.swallowing(kReturnPhysical));
}

constexpr quint64 kBackPhysical = 0x9e;

// Plays the part of the window for the guard: earlyKey() sees an event before the controls do,
// lateKey() sees a press that no control took. A scenario that leaves out unhandled() therefore
// stands for a press some control handled.
struct GuardFixture {
    ManualKeyTimers timers;
    std::set<quint64> pressed;
    // Must stay the last member: its initializer uses `timers`, and its callback reads `pressed`.
    BackKeyPopGuard guard{timers.factory(), [this](quint64 k) { return pressed.count(k) != 0; }};

    bool down(int code = Qt::Key_Back)
    {
        // The key state changes before the event is delivered, here and in up(), so the guard's
        // callback agrees with the event it is handling.
        pressed.insert(kBackPhysical);
        return guard.earlyKey(key(code, KeyPhase::down, kBackPhysical));
    }
    void unhandled(int code = Qt::Key_Back) { guard.lateKey(key(code, KeyPhase::down, kBackPhysical)); }
    bool up(int code = Qt::Key_Back)
    {
        pressed.erase(kBackPhysical);
        return guard.earlyKey(key(code, KeyPhase::up, kBackPhysical));
    }
};

TEST(BackKeyPopGuard, APressActsOnceInAControlOrAsOnePop)
{
    {
        SCOPED_TRACE("a press a control handled: its release is eaten and the pop is consumed");
        GuardFixture f;
        EXPECT_FALSE(f.down()) << "the press goes on to the controls";
        EXPECT_TRUE(f.up());
        // In these scenarios true from handlePopRoute() means the pop is consumed and the page
        // stays; false lets it proceed.
        EXPECT_TRUE(f.guard.handlePopRoute());
    }
    {
        SCOPED_TRACE("an unhandled press: one pop proceeds, a second within 500 ms is consumed");
        GuardFixture f;
        f.down();
        f.unhandled();
        EXPECT_FALSE(f.up()) << "the release of an unhandled press passes";
        // Released before any pop came, the press waits in the queue for the one pop it is
        // allowed.
        EXPECT_EQ(f.guard.queuedCount(), 1u);
        EXPECT_FALSE(f.guard.handlePopRoute());
        // Only 300 of the 500 ms have passed since the release, so this pop still counts as
        // belonging to the same press.
        f.timers.advance(300);
        EXPECT_TRUE(f.guard.handlePopRoute());
    }
    {
        SCOPED_TRACE("a pop more than 500 ms after the release, no key held, proceeds");
        GuardFixture f;
        f.down();
        f.unhandled();
        f.up();
        // One millisecond past the limit the queue has emptied itself. With no press left to
        // account for, both pops below proceed.
        f.timers.advance(501);
        EXPECT_EQ(f.guard.queuedCount(), 0u);
        EXPECT_FALSE(f.guard.hasPending());
        EXPECT_FALSE(f.guard.handlePopRoute());
        EXPECT_FALSE(f.guard.handlePopRoute());
    }
    {
        SCOPED_TRACE("the pop while the key is down (this platform's order): once, and the release is eaten");
        GuardFixture f;
        f.down();
        f.unhandled();
        // The pop comes before the release here and uses up the press. That is why the release is
        // eaten below, whereas it passes in the scenario where no pop had come yet.
        EXPECT_FALSE(f.guard.handlePopRoute());
        EXPECT_TRUE(f.guard.handlePopRoute()) << "a second pop of the same press";
        EXPECT_TRUE(f.up());
    }
    {
        SCOPED_TRACE("a pop without any press proceeds");
        GuardFixture f;
        EXPECT_FALSE(f.guard.handlePopRoute());
    }
    {
        SCOPED_TRACE("leaving the foreground while Back is held forgets every press");
        GuardFixture f;
        f.down();
        // The key stays in `pressed`: the reset drops what the guard remembers, whatever the
        // keyboard still reports.
        f.guard.resetAll();
        EXPECT_FALSE(f.guard.hasPending());
        EXPECT_FALSE(f.up()) << "nothing is tracked, the release passes";
        EXPECT_FALSE(f.guard.handlePopRoute());
    }
    {
        SCOPED_TRACE("queued presses are forgotten too");
        GuardFixture f;
        f.down();
        f.unhandled();
        f.up();
        f.guard.resetAll();
        EXPECT_EQ(f.guard.queuedCount(), 0u);
        EXPECT_FALSE(f.guard.handlePopRoute());
    }
    {
        SCOPED_TRACE("Escape is not tracked");
        GuardFixture f;
        // The physical code is still kBackPhysical, so it is the logical key that decides whether
        // a press is tracked.
        EXPECT_FALSE(f.down(Qt::Key_Escape));
        f.unhandled(Qt::Key_Escape);
        EXPECT_FALSE(f.guard.hasPending());
        EXPECT_FALSE(f.up(Qt::Key_Escape));
    }
}

TEST(KeyVocabulary, SetsMediaKeysAndPhysicalKeys)
{
    // These three belong to both sets. Space, checked below, is in the standard set alone.
    for (int k : {int(Qt::Key_Select), int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        EXPECT_TRUE(isActivationKey(k));
        EXPECT_TRUE(isStandardActivateKey(k));
    }
    EXPECT_FALSE(isActivationKey(Qt::Key_Space));
    EXPECT_TRUE(isStandardActivateKey(Qt::Key_Space));
    // Escape counts as a back key but not as the platform's back key, a difference the key layer's
    // handling of branch roots and televisions rests on.
    EXPECT_TRUE(isBackKey(Qt::Key_Escape));
    EXPECT_TRUE(isBackKey(Qt::Key_Back));
    EXPECT_FALSE(isPlatformBackKey(Qt::Key_Escape));
    const std::pair<int, TransportAction> media[] = {
        {Qt::Key_MediaTogglePlayPause, TransportAction::playPause},
        {Qt::Key_MediaPlay, TransportAction::play},
        {Qt::Key_MediaPause, TransportAction::pause},
        {Qt::Key_MediaStop, TransportAction::stop},
        {Qt::Key_MediaNext, TransportAction::next},
        {Qt::Key_MediaPrevious, TransportAction::previous},
        {Qt::Key_AudioForward, TransportAction::fastForward},
        {Qt::Key_AudioRewind, TransportAction::rewind},
    };
    for (const auto &[k, action] : media)
        EXPECT_EQ(mediaKeyAction(k), action) << k;
    // The result is optional and empty for a key that is no media key.
    EXPECT_FALSE(mediaKeyAction(Qt::Key_Space));
    // A scan code that is not zero is used as it is. With zero the value is derived from the
    // logical key, so Return and Enter still differ.
    EXPECT_EQ(physicalKeyOf(Qt::Key_Return, 36), 36u);
    EXPECT_NE(physicalKeyOf(Qt::Key_Return, 0), physicalKeyOf(Qt::Key_Enter, 0));
    EXPECT_NE(physicalKeyOf(36, 0), 36u) << "a logical key never passes for a scan code";
}

TEST(TransportActionSink, RunsTheInstalledHandlerUntilItsOwnerClearsIt)
{
    TransportActionSink sink;
    EXPECT_FALSE(sink.dispatch(TransportAction::play)) << "no handler: the key passes on";
    std::vector<TransportAction> first, second;
    // setHandler() returns a token that names this owner. The second call below replaces the
    // handler, and from then on token `a` is stale and clears nothing.
    const int a = sink.setHandler([&](TransportAction t) { first.push_back(t); });
    EXPECT_TRUE(sink.dispatch(TransportAction::playPause));
    const int b = sink.setHandler([&](TransportAction t) { second.push_back(t); });
    sink.clearHandler(a);
    EXPECT_TRUE(sink.hasHandler()) << "an earlier owner does not clear a later owner's handler";
    EXPECT_TRUE(sink.dispatch(TransportAction::rewind));
    sink.clearHandler(b);
    EXPECT_FALSE(sink.dispatch(TransportAction::stop));
    // Each handler saw just the action sent while it was installed; `stop` came after the last one
    // was cleared and reached neither.
    EXPECT_EQ(first, std::vector{TransportAction::playPause});
    EXPECT_EQ(second, std::vector{TransportAction::rewind});
}

// A window sends events to its filters while it is destroyed (its surface's
// end, its hiding: from ~QWindow, its QQuickWindow part already gone). The
// key layer outlives the window here, as a layer owned elsewhere does; it
// must not read the window as a QQuickWindow then (the sanitizer build's
// type check fails the test where it does).
TEST(KeyDispatcherLifetime, AWindowDestroyedUnderItsKeyLayerIsNotReadAsAQuickWindow)
{
    // Held by pointer so that it can be destroyed before `keys`, the reverse of what two locals
    // would do.
    auto window = std::make_unique<QQuickWindow>();
    window->resize(320, 240);
    KeyDispatcher keys(window.get(), {});
    ASSERT_EQ(KeyDispatcher::of(window.get()), &keys);
    // Shown first, so that its destruction has a surface to end and a window to hide.
    window->show();
    window.reset();
    // With the window gone the layer must answer as if there were nothing to find.
    EXPECT_EQ(keys.topmostPopupItem(), nullptr);
    EXPECT_FALSE(keys.isTypingInTextField());
}

} // namespace
} // namespace torvel
