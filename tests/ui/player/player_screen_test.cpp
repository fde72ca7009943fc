// The player page's state over a fake playback and a hand-moved clock.

#include "ui/player/player_screen.h"

#include "support/manual_timer_clock.h"
#include "support/run_task.h"
#include "support/window_host.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using namespace std::chrono_literals;

// Checks how PlayerPage answers keys, panel requests, timers and playback changes. The fixture
// gives it a playback made of plain fields, a clock that moves only when told, and a list that
// holds work due after a frame. A test changes the playback and emits a signal, or sends a key,
// then reads the page's state, the focus requests and the commands the playback recorded. Fields
// have to be written before their signal, because the page reads them while it is emitted. The
// last tests count the signals of the page's parts, to show that a change reaches only those whose
// values it touched.
class FakePlayback : public PlayerScreenPlayback {
public:
    PlayerSnapshot snap;
    PlayRequestPtr request;
    PlayRequestPtr ended;
    // Three answers: a picture, no picture, or empty for not known yet.
    std::optional<bool> video = true;
    int vol = 50;
    bool mute = false;
    bool resume = false;
    bool sleep = false;
    PlayerTracks trackList;
    // Holds the relative jumps only. A seek to a position goes to `calls`, so a test can seek by
    // key and still expect `calls` to be empty.
    std::vector<Duration> seeks;
    std::vector<QString> calls;

    PlayerSnapshot snapshot() const override { return snap; }
    PlayRequestPtr currentRequest() const override { return request; }
    std::optional<bool> hasVideo() const override { return video; }
    int volume() const override { return vol; }
    bool muted() const override { return mute; }
    bool resumePromptStands() const override { return resume; }
    bool sleepPaused() const override { return sleep; }
    PlayerTracks tracks() const override { return trackList; }
    PlayRequestPtr endedRequest() const override { return ended; }
    void togglePlayPause() override { calls.push_back(QStringLiteral("toggle")); }
    void play() override { calls.push_back(QStringLiteral("play")); }
    void pause() override { calls.push_back(QStringLiteral("pause")); }
    void stopAndLeave() override { calls.push_back(QStringLiteral("stopAndLeave")); }
    void seekBy(Duration amount) override { seeks.push_back(amount); }
    void seekTo(Duration target) override { calls.push_back(QStringLiteral("seekTo %1").arg(target.count())); }
    // Holds the level within 0 to 100, so a step down from 0 stays at 0. It is not logged; a test
    // reads `vol` instead.
    void setVolume(int value) override
    {
        vol = std::clamp(value, 0, 100);
        emit volumeChanged();
    }
    // Leaves `vol` alone, so the level from before is still there after unmuting.
    void toggleMute() override
    {
        calls.push_back(QStringLiteral("mute"));
        mute = !mute;
        emit volumeChanged();
    }
    // Like the controller, the choice is published at once.
    void selectAudioTrack(const QString &id) override
    {
        calls.push_back(QStringLiteral("audio ") + id);
        // The next press of the key starts from this value; without it the audio key would pick
        // track 2 again instead of going round to 1. No signal is sent.
        trackList.selectedAudio = id;
    }
    void selectSubtitleTrack(const QString &id) override
    {
        calls.push_back(QStringLiteral("sub ") + id);
        trackList.selectedSubtitle = id;
    }
    void keepWatchingAfterSleep() override { calls.push_back(QStringLiteral("keepWatching")); }
    void leavePlayerPage() override { calls.push_back(QStringLiteral("leave")); }

    void setState(PlayerState state)
    {
        snap.state = state;
        emit snapshotChanged();
    }
    // Changes the request, its media and the state before one signal, so the page does not meet
    // the new media with the old request. The request must not be null. Duration and position stay
    // as they were.
    void openRequest(PlayRequestPtr r, PlayerState state = PlayerState::playing)
    {
        request = std::move(r);
        snap.media = request->media;
        snap.state = state;
        emit snapshotChanged();
    }
};

// Items share one key and one title, so tests tell them apart by address, kind and flags.
PlayableMedia mediaOf(MediaKind kind, const QString &url, bool catchup = false, bool radio = false)
{
    std::optional<CatchupBase> base;
    // The catch-up base is what turns a live item into a replay: with it the page shows the
    // "Replay" badge and lets the keys seek.
    if (catchup)
        base = CatchupBase({.programmeStartUtc = utcFromMicros(0), .programmeDuration = 60min});
    return PlayableMedia({.url = url,
                          .kind = kind,
                          .playlistId = 1,
                          .itemKey = ItemKey::fromValidText(QStringLiteral("u:1")),
                          .title = QStringLiteral("Title"),
                          .isRadio = radio,
                          .catchupBase = base});
}

// Destruction runs from the last member up, so the page goes first, then the lists and channels
// that its callbacks use, and the window channel goes before the host it was made from.
struct ScreenFixture : ::testing::Test {
    std::shared_ptr<test::ManualTimerClock> clock = std::make_shared<test::ManualTimerClock>();
    std::shared_ptr<FakePlayback> playback = std::make_shared<FakePlayback>();
    // The host program's window channel switches the window.
    std::shared_ptr<test::TestWindowHost> windowHost = std::make_shared<test::TestWindowHost>();
    std::shared_ptr<WindowChannel> window = std::make_shared<WindowChannel>(HostMessenger(windowHost->interface()));
    std::shared_ptr<VideoSlotRegistry> videoSlots = std::make_shared<VideoSlotRegistry>();
    std::vector<std::function<void()>> frames;
    std::vector<QString> focus;
    int routeLeaves = 0;
    // The page asks for this through a callback, so a test can change it while the page is
    // running.
    bool autoplayNext = true;
    std::unique_ptr<PlayerPage> screen;

    // A null request gives a snapshot without media, which is the empty page. Calling it again
    // replaces the page but keeps the clock, the playback and the recorded lists.
    void start(FormFactor form, PlayRequestPtr request, PlayerState state = PlayerState::playing)
    {
        playback->request = request;
        playback->snap.media = request ? std::optional(request->media) : std::nullopt;
        playback->snap.state = state;
        // Durations count microseconds, so this is two minutes.
        playback->snap.duration = Duration(120'000'000);
        screen = std::make_unique<PlayerPage>();
        QObject::connect(screen.get(), &PlayerPage::focusRequested, [this](const QString &l) { focus.push_back(l); });
        screen->start({.playback = playback,
                       .clock = clock,
                       .window = window,
                       .videoSlots = videoSlots,
                       .autoplayNext = [this] { return autoplayNext; },
                       .seekStepSec = {},
                       .formFactor = form,
                       .leaveRoute = [this] { ++routeLeaves; },
                       .afterFrame = [this](std::function<void()> f) { frames.push_back(std::move(f)); }});
        // Runs the opening's queued work. The focus requests it makes are kept, so a test that
        // checks the whole list clears it first.
        frame();
    }
    // Empties the list before running what was in it. Work queued by one of these callbacks
    // therefore waits for the next frame, as it would on a real screen.
    void frame()
    {
        auto pending = std::move(frames);
        frames.clear();
        for (auto &f : pending)
            f();
    }
    // Runs one frame after the event, so a focus request the key caused can be checked straight
    // away. The result tells whether the page took the key or left it to the focused item. A
    // release is not sent by itself: a test that ends a hold has to send the up phase.
    bool key(int k, KeyPhase phase = KeyPhase::down)
    {
        const bool taken = screen->onKey({.key = k, .physical = 0, .phase = phase});
        frame();
        return taken;
    }
    // Moves in separate steps of one second, so the countdown can be followed tick by tick: nine
    // steps take it from 10 to 1.
    void seconds(int n)
    {
        for (int i = 0; i < n; ++i)
            clock->advance(1s);
    }
};

// The hooks keep references to both vectors, which must outlive any request that carries them.
// Their bodies never wait, so a step or digit is recorded during the call.
PlaybackHooks liveHooks(std::vector<int> &steps, std::vector<int> &digits)
{
    PlaybackHooks h;
    h.onChannelStep = [&steps](int step) -> QCoro::Task<void> {
        steps.push_back(step);
        co_return;
    };
    h.onDigit = [&digits](int d) -> QCoro::Task<void> {
        digits.push_back(d);
        co_return;
    };
    return h;
}

TEST_F(ScreenFixture, TelevisionUpAndDownZapWhileHiddenAndAMovieOnlyReveals)
{
    std::vector<int> steps, digits;
    start(FormFactor::tv, makePlayRequest(mediaOf(MediaKind::live, "http://a/1"), liveHooks(steps, digits)));
    EXPECT_TRUE(screen->controlsVisible());
    // Controls that nobody touches go away after 4 s; the channel keys below need them hidden.
    clock->advance(4s);
    EXPECT_FALSE(screen->controlsVisible());
    EXPECT_TRUE(key(Qt::Key_Up));
    EXPECT_TRUE(key(Qt::Key_Down));
    // Up is one channel forward, Down one back, and neither brings the controls up.
    EXPECT_EQ(steps, (std::vector<int>{1, -1}));
    EXPECT_FALSE(screen->controlsVisible());
    // A held digit enters once.
    key(Qt::Key_4);
    key(Qt::Key_4, KeyPhase::repeat);
    key(Qt::Key_4, KeyPhase::repeat);
    EXPECT_EQ(digits, std::vector<int>{4});

    // This request carries no hooks, so the same Up key has no channel to step to and reveals the
    // controls instead.
    playback->openRequest(makePlayRequest(mediaOf(MediaKind::movie, "http://a/m")));
    screen->hideControls();
    focus.clear();
    EXPECT_TRUE(key(Qt::Key_Up));
    EXPECT_TRUE(screen->controlsVisible());
    EXPECT_FALSE(screen->controlsPassive());
    EXPECT_EQ(focus, std::vector<QString>{QStringLiteral("player-play")});
    // With the controls engaged, Up is the focus's.
    EXPECT_FALSE(key(Qt::Key_Up));
    // Still the two steps from the live channel: the movie's Up presses added none.
    EXPECT_EQ(steps.size(), 2u);
}

TEST_F(ScreenFixture, DesktopVolumeFullScreenAndSeekingUntilTabEngagesTheControls)
{
    start(FormFactor::desktop, makePlayRequest(mediaOf(MediaKind::movie, "http://a/m")));
    // A key moves the volume by 5: 50 goes up to 55, then two presses down give 45.
    key(Qt::Key_Up);
    EXPECT_EQ(playback->vol, 55);
    EXPECT_TRUE(screen->toastsPart()->volumeVisible());
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(playback->vol, 45);
    // Counted from the last press, since each one shows the toast afresh.
    clock->advance(1500ms);
    EXPECT_FALSE(screen->toastsPart()->volumeVisible());

    // The play button has the focus, yet Right still seeks: until Tab is pressed the arrows belong
    // to the video.
    screen->setFocusArea(PlayerFocusArea::Area::Play);
    EXPECT_TRUE(key(Qt::Key_Right));
    EXPECT_EQ(playback->seeks, std::vector<Duration>{Duration(10'000'000)});
    // Ends the hold, so a later press does not count as its continuation.
    key(Qt::Key_Right, KeyPhase::up);
    key(Qt::Key_Tab);
    EXPECT_TRUE(screen->keyboardNavigation());
    EXPECT_FALSE(key(Qt::Key_Right)); // the focus moves now
    EXPECT_EQ(playback->seeks.size(), 1u);
    // The seek bar is the exception once Tab has been used: there Left and Right still seek, while
    // on the play button they move the focus.
    screen->setFocusArea(PlayerFocusArea::Area::Seek);
    EXPECT_TRUE(key(Qt::Key_Left));
    EXPECT_EQ(playback->seeks.back(), Duration(-10'000'000));
    key(Qt::Key_Left, KeyPhase::up);

    // Held Right: the deltas grow ×2 after 5 repeats, ×4 after 10, ×8 after 20.
    screen->setFocusArea(PlayerFocusArea::Area::Video);
    // Emptied so that the index equals the number of repeats: entry 0 is the press and entry 5 the
    // fifth repeat.
    playback->seeks.clear();
    key(Qt::Key_Right);
    for (int i = 0; i < 20; ++i)
        key(Qt::Key_Right, KeyPhase::repeat);
    // Four repeats still jump 10 s; the fifth jumps 20 s, the tenth 40 s and the twentieth 80 s.
    EXPECT_EQ(playback->seeks[4], Duration(10'000'000));
    EXPECT_EQ(playback->seeks[5], Duration(20'000'000));
    EXPECT_EQ(playback->seeks[10], Duration(40'000'000));
    EXPECT_EQ(playback->seeks[20], Duration(80'000'000));
    key(Qt::Key_Right, KeyPhase::up);
    // A repeat after the release starts a new count, so the step is 10 s again and not 80 s.
    key(Qt::Key_Right, KeyPhase::repeat);
    EXPECT_EQ(playback->seeks.back(), Duration(10'000'000));

    // F toggles the window's full screen on a desktop.
    key(Qt::Key_F);
    EXPECT_TRUE(window->fullScreen());
    key(Qt::Key_F);
    EXPECT_FALSE(window->fullScreen());
    // Volume keys, relative seeks and the window switch leave no entry here, so an empty list
    // shows that nothing else was asked of the playback.
    EXPECT_TRUE(playback->calls.empty());
}

TEST_F(ScreenFixture, SelectOpensTheChannelsPanelOnlyWithTheOpenersPanelAndTheLayerComesWithItsBuilder)
{
    // Without a panel builder, select on the video reveals the controls.
    start(FormFactor::tv, makePlayRequest(mediaOf(MediaKind::live, "http://h/a")));
    EXPECT_FALSE(screen->canOpenPanel(QStringLiteral("channels")));
    screen->hideControls();
    screen->onSelect(false);
    frame();
    EXPECT_EQ(screen->openPanelName(), QStringLiteral("none"));
    EXPECT_TRUE(screen->controlsVisible());
    // Without an overlay builder there is no layer at all, not an empty one.
    EXPECT_FALSE(screen->overlayModel());

    PlaybackHooks hooks;
    // A builder returns the address of the view and hands over its model, which the page owns from
    // then on.
    hooks.channelsPanelBuilder = [](const PlayerScreenHandle &) {
        return HookView{QUrl(QStringLiteral("qrc:/Panel.qml")), std::make_unique<QObject>()};
    };
    hooks.overlayBuilder = [](const PlayerScreenHandle &) {
        return HookView{QUrl(QStringLiteral("qrc:/Layer.qml")), std::make_unique<QObject>()};
    };
    // A new request is enough to make the panel available: the page takes the builders from the
    // request being played.
    playback->openRequest(makePlayRequest(mediaOf(MediaKind::live, "http://h/b"), hooks));
    EXPECT_TRUE(screen->canOpenPanel(QStringLiteral("channels")));
    EXPECT_EQ(screen->channelsPanelSource(), QUrl(QStringLiteral("qrc:/Panel.qml")));
    EXPECT_EQ(screen->overlaySource(), QUrl(QStringLiteral("qrc:/Layer.qml")));
    screen->hideControls();
    screen->onSelect(false);
    frame();
    EXPECT_EQ(screen->openPanelName(), QStringLiteral("channels"));
    EXPECT_FALSE(screen->controlsVisible());
    EXPECT_EQ(focus.back(), QStringLiteral("player-panel"));
    // The open panel takes Back for itself and closes; the page is not left.
    EXPECT_TRUE(key(Qt::Key_Back));
    EXPECT_EQ(screen->openPanelName(), QStringLiteral("none"));
}

TEST_F(ScreenFixture, TheEpisodesPanelIsMadeAtEachOpeningAndLetGoAtClosing)
{
    start(FormFactor::desktop, makePlayRequest(mediaOf(MediaKind::episode, "http://h/e1")));
    EXPECT_FALSE(screen->canOpenPanel(QStringLiteral("episodes")));
    // Asking for a panel that has no builder does nothing, not even an empty panel.
    screen->openPanelNamed(QStringLiteral("episodes"));
    EXPECT_EQ(screen->openPanelName(), QStringLiteral("none"));

    int built = 0;
    std::optional<PlayerScreenHandle> given;
    PlaybackHooks hooks;
    hooks.episodesPanelBuilder = [&](const PlayerScreenHandle &handle) {
        ++built;
        // Keeps a copy of the handle, so the test can call back into the page after the builder
        // has returned.
        given = handle;
        return HookView{QUrl(QStringLiteral("qrc:/Episodes.qml")), std::make_unique<QObject>()};
    };
    playback->openRequest(makePlayRequest(mediaOf(MediaKind::episode, "http://h/e2"), hooks));
    EXPECT_TRUE(screen->canOpenPanel(QStringLiteral("episodes")));
    EXPECT_TRUE(screen->shownItemPart()->hasEpisodes());
    EXPECT_FALSE(screen->canOpenPanel(QStringLiteral("channels")));
    // Unlike the channels panel, whose view is there as soon as the request opens, this one waits
    // for the opening.
    EXPECT_EQ(built, 0) << "nothing is made before the panel opens";
    EXPECT_FALSE(screen->episodesPanelModel());

    // Select on the bare video still reveals the controls.
    screen->hideControls();
    screen->onSelect(false);
    frame();
    EXPECT_EQ(screen->openPanelName(), QStringLiteral("none"));
    EXPECT_TRUE(screen->controlsVisible());

    // The second round shows that the model is made anew: the build count equals the number of
    // openings, and in between the model is gone.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        screen->openPanelNamed(QStringLiteral("episodes"));
        frame();
        EXPECT_EQ(screen->openPanelName(), QStringLiteral("episodes"));
        EXPECT_EQ(built, opening);
        EXPECT_EQ(screen->piecesPart()->episodesSource(), QUrl(QStringLiteral("qrc:/Episodes.qml")));
        EXPECT_TRUE(screen->piecesPart()->episodesModel());
        EXPECT_EQ(focus.back(), QStringLiteral("player-panel"));
        // The piece keeps the controls and closes the panel through its handle.
        ASSERT_TRUE(given && given->closePanel && given->restartHideTimer);
        given->restartHideTimer();
        // Closing through the handle has the same effect as closing from the page: the model is
        // released and the focus goes back to the button of the panel.
        given->closePanel();
        frame();
        EXPECT_EQ(screen->openPanelName(), QStringLiteral("none"));
        EXPECT_FALSE(screen->episodesPanelModel());
        EXPECT_FALSE(screen->piecesPart()->episodesModel());
        EXPECT_EQ(focus.back(), QStringLiteral("player-episodes"));
    }

    // Back closes it too; hooks without the builder close it and take its button away.
    screen->openPanelNamed(QStringLiteral("episodes"));
    // Draws the panel before the key arrives, so Escape meets a panel that is fully open.
    frame();
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_EQ(screen->openPanelName(), QStringLiteral("none"));
    screen->openPanelNamed(QStringLiteral("episodes"));
    frame();
    // The panel is open when the new item arrives. Its hooks have no episodes builder, so the page
    // must close the panel and let go of the model by itself.
    playback->openRequest(makePlayRequest(mediaOf(MediaKind::movie, "http://h/m")));
    frame();
    EXPECT_EQ(screen->openPanelName(), QStringLiteral("none"));
    EXPECT_FALSE(screen->piecesPart()->episodesModel());
    EXPECT_FALSE(screen->shownItemPart()->hasEpisodes());
}

TEST_F(ScreenFixture, OnATelevisionFLeavesAndBackReachesThePanelFirst)
{
    start(FormFactor::tv, makePlayRequest(mediaOf(MediaKind::movie, "http://a/m")));
    key(Qt::Key_Menu);
    EXPECT_EQ(screen->openPanelName(), QStringLiteral("options"));
    EXPECT_FALSE(screen->controlsVisible());
    // False means the page did not take the key, so the list inside the panel can move its own
    // focus.
    EXPECT_FALSE(key(Qt::Key_Up)); // left to the panel
    EXPECT_TRUE(key(Qt::Key_Back));
    EXPECT_EQ(screen->openPanelName(), QStringLiteral("none"));
    EXPECT_TRUE(screen->controlsVisible());
    EXPECT_EQ(focus.back(), QStringLiteral("player-options"));
    // On a desktop this key switches full screen. Here the fixture has a window channel too, but
    // the form factor decides and the page is left.
    key(Qt::Key_F);
    EXPECT_EQ(playback->calls, std::vector<QString>{QStringLiteral("leave")});
    EXPECT_FALSE(window->fullScreen());
}

TEST_F(ScreenFixture, PausedControlsStayAndALiveChangeShowsThemPassiveForFourSeconds)
{
    std::vector<int> steps, digits;
    start(FormFactor::tv, makePlayRequest(mediaOf(MediaKind::movie, "http://a/m")));
    EXPECT_TRUE(screen->hideTimerActive());
    // Pausing stops the timer itself, so a minute makes no difference to the controls.
    playback->setState(PlayerState::paused);
    EXPECT_TRUE(screen->controlsVisible());
    EXPECT_FALSE(screen->hideTimerActive());
    clock->advance(60s);
    EXPECT_TRUE(screen->controlsVisible());

    // The new channel plays, so the timer runs again and the controls that the pause had held go
    // after 4 s.
    playback->openRequest(makePlayRequest(mediaOf(MediaKind::live, "http://a/1"), liveHooks(steps, digits)));
    clock->advance(4s);
    EXPECT_FALSE(screen->controlsVisible());
    // Paused with the controls put away, the next channel comes paused too:
    // its controls show passive and hide after 4 s all the same.
    playback->setState(PlayerState::paused);
    screen->hideControls();
    playback->openRequest(makePlayRequest(mediaOf(MediaKind::live, "http://a/2"), liveHooks(steps, digits)),
                          PlayerState::paused);
    EXPECT_TRUE(screen->controlsVisible());
    EXPECT_TRUE(screen->controlsPassive());
    // One millisecond short of the 4 s, then the missing one, which pins the limit exactly.
    clock->advance(3999ms);
    EXPECT_TRUE(screen->controlsVisible());
    clock->advance(1ms);
    EXPECT_FALSE(screen->controlsVisible());
    // A live change never takes the focus.
    EXPECT_NE(focus.back(), QStringLiteral("player-play"));
    // Back while passive leaves.
    playback->openRequest(makePlayRequest(mediaOf(MediaKind::live, "http://a/3"), liveHooks(steps, digits)),
                          PlayerState::paused);
    // Makes sure the controls are up but passive before Back. Controls in use would be hidden by
    // the first Back; passive ones do not count, and the page is left at once.
    ASSERT_TRUE(screen->controlsPassive());
    screen->onBack();
    EXPECT_EQ(playback->calls, std::vector<QString>{QStringLiteral("leave")});
}

TEST_F(ScreenFixture, BackHidesThenLeavesAndLeavesWindowFullScreenFirst)
{
    start(FormFactor::desktop, makePlayRequest(mediaOf(MediaKind::movie, "http://a/m")));
    // Gives Back three things to undo, one per press: full screen, then the controls, then the
    // page.
    window->setFullScreen(true);
    screen->onBack();
    EXPECT_FALSE(window->fullScreen());
    EXPECT_TRUE(screen->controlsVisible());
    EXPECT_TRUE(playback->calls.empty());
    screen->onBack();
    EXPECT_FALSE(screen->controlsVisible());
    EXPECT_TRUE(playback->calls.empty());
    screen->onBack();
    EXPECT_EQ(playback->calls, std::vector<QString>{QStringLiteral("leave")});

    // A resume prompt stands: back stops and leaves.
    playback->calls.clear();
    // The flag takes effect with the signal that follows. A standing prompt pins the controls, so
    // there is nothing to hide first, and Back ends the pending playback as well as the page.
    playback->resume = true;
    emit playback->pinSourcesChanged();
    EXPECT_TRUE(screen->controlsPinned());
    screen->onBack();
    EXPECT_EQ(playback->calls, std::vector<QString>{QStringLiteral("stopAndLeave")});
}

// The resume question of an open from an empty page: the controller first
// raises the prompt, then publishes the item as opening. The focus ends on
// the prompt's action, not on the hidden play button.
TEST_F(ScreenFixture, AResumePromptRaisedFromAnEmptyPageTakesTheFocus)
{
    // No request and an idle state make the empty page on which nothing is loaded.
    start(FormFactor::desktop, nullptr, PlayerState::idle);
    ASSERT_TRUE(screen->isPlaybackDown());
    focus.clear();
    playback->resume = true;
    emit playback->pinSourcesChanged();
    // Comes after the prompt on purpose. The change to opening must not send the focus elsewhere
    // once the prompt has claimed it.
    playback->openRequest(makePlayRequest(mediaOf(MediaKind::movie, "http://a/m")), PlayerState::opening);
    frame();
    // Stops the test here if nothing asked for the focus, because reading the last entry of an
    // empty vector is undefined.
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back(), u"player-state-action");
    EXPECT_TRUE(screen->controlsPinned());
}

TEST_F(ScreenFixture, TheNextEpisodeOpensAfterTenTicksWithAutoplayAndWaitsWithout)
{
    int opened = 0;
    PlaybackHooks hooks;
    // The next item carries its own way to open. The counter shows that the page runs it once and
    // not again later.
    hooks.next = HookItem{QStringLiteral("Episode 2"), std::nullopt, [&opened]() -> QCoro::Task<void> {
                              ++opened;
                              co_return;
                          }};
    // Kept in a variable because the playback has to report this very request both as the current
    // one and as the ended one.
    const auto request = makePlayRequest(mediaOf(MediaKind::episode, "http://a/e1"), hooks);
    start(FormFactor::tv, request);
    playback->snap.state = PlayerState::ended;
    playback->ended = request;
    // Both fields are set before either signal, so the offer finds the ended state and the ended
    // request together, whichever signal it acts on.
    emit playback->snapshotChanged();
    emit playback->endedRequestChanged();
    ASSERT_TRUE(screen->autoplayOffered());
    EXPECT_TRUE(screen->controlsPinned());
    EXPECT_EQ(screen->autoplayRemaining(), 10);
    // Nine ticks leave 1 and open nothing; the tenth opens the episode and withdraws the offer.
    seconds(9);
    EXPECT_EQ(screen->autoplayRemaining(), 1);
    EXPECT_EQ(opened, 0);
    seconds(1);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(screen->autoplayOffered());

    // Without autoplay: the offer waits, and leaving the end state cancels it.
    autoplayNext = false;
    // Leaves the ended state and comes back to it, which makes a new offer. The ended request is
    // still set from the first round.
    playback->setState(PlayerState::playing);
    playback->snap.state = PlayerState::ended;
    emit playback->snapshotChanged();
    emit playback->endedRequestChanged();
    ASSERT_TRUE(screen->autoplayOffered());
    // With no countdown running the value is -1, which cannot be mistaken for a countdown that has
    // reached 0.
    EXPECT_EQ(screen->autoplayRemaining(), -1);
    // Three times the length of the countdown, and the count of opened episodes stays at 1.
    seconds(30);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(screen->autoplayOffered());
    playback->setState(PlayerState::playing);
    EXPECT_FALSE(screen->autoplayOffered());
    EXPECT_FALSE(screen->controlsPinned());
}

TEST_F(ScreenFixture, BadgesSeekBarsAndTheAudioOnlyScreenByKind)
{
    L10nTexts en(AppLanguage::en, nullptr);
    struct Case {
        const char *what;
        PlayableMedia media;
        std::optional<bool> video;
        QString badge;
        bool plainLive;
        bool audioOnly;
    };
    // The last two cases are the fine ones. A radio channel counts as audio-only while its picture
    // is still unknown, and a film whose picture is known to be missing gets the radio badge
    // although its kind is movie.
    const Case cases[] = {
        {"movie", mediaOf(MediaKind::movie, "http://a/m"), true, QStringLiteral("On demand"), false, false},
        {"live", mediaOf(MediaKind::live, "http://a/l"), true, QString(), true, false},
        {"replay", mediaOf(MediaKind::live, "http://a/r", true), true, QStringLiteral("Replay"), false, false},
        {"radio, picture unknown", mediaOf(MediaKind::live, "http://a/radio", false, true), std::nullopt, QString(),
         true, true},
        {"film without a picture", mediaOf(MediaKind::movie, "http://a/m"), false, QStringLiteral("Radio"), false,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the page is made, so its first reading already has the answer for this case.
        playback->video = c.video;
        start(FormFactor::desktop, makePlayRequest(c.media));
        screen->setTexts(&en);
        EXPECT_EQ(screen->shownItemPart()->kindBadge(), c.badge);
        EXPECT_EQ(screen->plainLive(), c.plainLive);
        EXPECT_EQ(screen->audioOnly(), c.audioOnly);
        // A seek key on a plain live stream seeks nothing and reveals the controls.
        screen->hideControls();
        playback->seeks.clear();
        key(Qt::Key_Right);
        key(Qt::Key_Right, KeyPhase::up);
        // One flag decides all three results. A plain live stream has no seek and no strip but
        // shows the controls; the other kinds seek, show the strip and leave the controls hidden.
        EXPECT_EQ(playback->seeks.empty(), c.plainLive);
        EXPECT_EQ(screen->toastsPart()->seekStripVisible(), !c.plainLive);
        EXPECT_EQ(screen->controlsVisible(), c.plainLive);
    }
    // Nothing loaded: no controls and no audio-only screen.
    playback->video = false;
    // The picture is missing here too, but with no item loaded that does not make an audio-only
    // screen.
    start(FormFactor::desktop, nullptr, PlayerState::idle);
    EXPECT_TRUE(screen->isPlaybackDown());
    EXPECT_FALSE(screen->controlsShown());
    EXPECT_FALSE(screen->audioOnly());
}

TEST_F(ScreenFixture, TheSeekBarSeeksByPointerOnlyWithADuration)
{
    start(FormFactor::desktop, makePlayRequest(mediaOf(MediaKind::movie, "http://a/m")));
    // A new position reaches the seek bar alone; the page is not rebuilt.
    int rebuilds = 0, moves = 0;
    // Connected after the start, so the signals of the opening are not counted.
    QObject::connect(screen.get(), &PlayerPage::changed, [&] { ++rebuilds; });
    QObject::connect(screen.get(), &PlayerPage::positionChanged, [&] { ++moves; });
    playback->snap.position = Duration(5'000'000);
    emit playback->snapshotChanged();
    EXPECT_EQ(screen->positionMs(), 5000);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(rebuilds, 0);
    playback->video = false; // the engine finds no picture: the page changes
    emit playback->snapshotChanged();
    EXPECT_EQ(rebuilds, 1);
    EXPECT_TRUE(screen->audioOnly());
    playback->video = true;
    // The position is the pointer's share of the width: 100 of 400 is a quarter, so 30 s of the
    // 120 s. A pointer left of the bar gives 0, and one beyond its right end gives the full
    // length.
    screen->seekToPointer(-10, 400);
    screen->seekToPointer(100, 400);
    screen->seekToPointer(900, 400);
    EXPECT_EQ(playback->calls, (std::vector<QString>{QStringLiteral("seekTo 0"), QStringLiteral("seekTo 30000000"),
                                                     QStringLiteral("seekTo 120000000")}));
    // Changed without a signal, so the page has to look at the duration when the seek is made. A
    // length of zero and an absent one are both refused, and the list stays at three entries.
    playback->snap.duration = Duration(0);
    screen->seekToPointer(100, 400);
    playback->snap.duration.reset();
    screen->seekToPointer(100, 400);
    EXPECT_EQ(playback->calls.size(), 3u);
}

TEST_F(ScreenFixture, TheFullScreenClaimIsMadeAfterTheFirstFrameAndItsLeaveLeavesTheRoute)
{
    // Sets the page up without the fixture's helper, which would already have run the first frame
    // and hidden the moment before the claim.
    playback->request = makePlayRequest(mediaOf(MediaKind::movie, "http://a/m"));
    screen = std::make_unique<PlayerPage>();
    screen->start({.playback = playback,
                   .clock = clock,
                   .window = window,
                   .videoSlots = videoSlots,
                   .formFactor = FormFactor::desktop,
                   .leaveRoute = [this] { ++routeLeaves; },
                   .afterFrame = [this](std::function<void()> f) { frames.push_back(std::move(f)); }});
    EXPECT_FALSE(videoSlots->hasFullScreenHost());
    frame();
    EXPECT_TRUE(videoSlots->hasFullScreenHost());
    // The registry asks its newest host to leave, and the page passes that on to the route
    // callback.
    videoSlots->leaveNewestFullScreenHost();
    EXPECT_EQ(routeLeaves, 1);
    window->setFullScreen(true);
    screen->dispose();
    EXPECT_FALSE(window->fullScreen());
    // The page may let go of its claim later through the event loop, so pending events are handled
    // before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(videoSlots->hasFullScreenHost());
}

// Takes out the direction marks U+2066 and U+2069, so that expected texts can be written as they
// look on screen.
QString bare(QString text)
{
    text.remove(QChar(0x2066));
    text.remove(QChar(0x2069));
    return text;
}

// Sets no title, so a toast has to build its text from the number, the language and the codec.
PlayerTrack trackOf(PlayerTrackType type, const char *id, const char *language, const char *codec)
{
    return {.id = QString::fromLatin1(id),
            .type = type,
            .language = QString::fromLatin1(language),
            .codec = QString::fromLatin1(codec)};
}

TEST_F(ScreenFixture, SubtitleAndAudioKeysCycleTheTracksAndTheToastSaysWhich)
{
    L10nTexts en(AppLanguage::en, nullptr);
    using T = PlayerTrackType;
    // "no" is the id that stands for subtitles switched off, so the first press of S goes to the
    // first track.
    playback->trackList = {
        .audio = {trackOf(T::audio, "1", "eng", "aac"), trackOf(T::audio, "2", "fra", "ac3")},
        .subtitles = {trackOf(T::subtitle, "3", "eng", "subrip"), trackOf(T::subtitle, "4", "fra", "mov_text")},
        .selectedAudio = QStringLiteral("1"),
        .selectedSubtitle = QStringLiteral("no")};
    start(FormFactor::desktop, makePlayRequest(mediaOf(MediaKind::movie, "http://a/m")));
    struct Step {
        int key;
        const char *call;
        const char *icon;
        const char *text;
    };
    // Subtitles walk off, 1, 2, off; audio wraps round its two tracks.
    const Step steps[] = {
        {Qt::Key_S, "sub 3", "subtitles", "1 · English · SRT"},
        {Qt::Key_S, "sub 4", "subtitles", "2 · Français · TX3G"},
        {Qt::Key_S, "sub no", "subtitlesOff", "Off"},
        {Qt::Key_S, "sub 3", "subtitles", "1 · English · SRT"},
        {Qt::Key_A, "audio 2", "audioTrack", "2 · Français · AC3"},
        {Qt::Key_A, "audio 1", "audioTrack", "1 · English · AAC"},
    };
    // The steps depend on each other: each press starts from the track the one before selected. S
    // goes from "4" to "no" and then back to "3", and A goes from "2" back to "1".
    for (const Step &step : steps) {
        SCOPED_TRACE(step.call);
        EXPECT_TRUE(key(step.key));
        EXPECT_EQ(playback->calls.back(), QString::fromLatin1(step.call));
        EXPECT_TRUE(screen->toastsPart()->trackShown());
        EXPECT_EQ(screen->toastsPart()->trackIcon(), QString::fromLatin1(step.icon));
        // The number is the place in the list and not the id: subtitle "4" reads as 2. The
        // language is named in its own words, and the codec gets a short label, so "mov_text"
        // becomes TX3G.
        EXPECT_EQ(bare(screen->toastsPart()->trackTextIn(&en)), QString::fromUtf8(step.text));
        // Shorter than the 1.5 s a toast lasts, so the next key replaces a toast that is still up.
        // After the last step 1 s has passed, and the 499 ms and 1 ms below complete its time.
        clock->advance(1s);
    }
    // Each toast stands 1.5 s from its key.
    clock->advance(499ms);
    EXPECT_TRUE(screen->toastsPart()->trackShown());
    clock->advance(1ms);
    EXPECT_FALSE(screen->toastsPart()->trackShown());

    // Without subtitle tracks the key switches them off; a single audio track
    // already chosen is not chosen again.
    playback->calls.clear();
    playback->trackList = {.audio = {trackOf(T::audio, "1", "eng", "aac")}, .selectedAudio = QStringLiteral("1")};
    key(Qt::Key_S);
    EXPECT_EQ(bare(screen->toastsPart()->trackTextIn(&en)), QStringLiteral("Off"));
    key(Qt::Key_A);
    EXPECT_EQ(bare(screen->toastsPart()->trackTextIn(&en)), QStringLiteral("1 · English · AAC"));
    // The audio key showed its toast without a command, so the one entry comes from the subtitle
    // key.
    EXPECT_EQ(playback->calls, std::vector<QString>{QStringLiteral("sub no")});
}

TEST_F(ScreenFixture, TheVolumeToastShowsItsLevelAndHidesTheTrackToastWhileItStands)
{
    L10nTexts en(AppLanguage::en, nullptr);
    L10nTexts ar(AppLanguage::ar, nullptr);
    playback->trackList = {.subtitles = {trackOf(PlayerTrackType::subtitle, "3", "eng", "subrip")}};
    start(FormFactor::desktop, makePlayRequest(mediaOf(MediaKind::movie, "http://a/m")));
    // The icon follows the level after the step: 50 and 55 show the loud one, 54 - 5 = 49 the
    // quieter one, and 0 the crossed one. The last row presses Down at 0, where the level cannot
    // fall, and the toast must still appear.
    const struct {
        int before;
        int key;
        const char *icon;
        const char *text;
    } levels[] = {{50, Qt::Key_Up, "volumeUp", "Volume 55%"},
                  {55, Qt::Key_Down, "volumeUp", "Volume 50%"},
                  {54, Qt::Key_Down, "volumeDown", "Volume 49%"},
                  {5, Qt::Key_Down, "volumeOff", "Volume 0%"},
                  {0, Qt::Key_Down, "volumeOff", "Volume 0%"}};
    for (const auto &level : levels) {
        SCOPED_TRACE(level.text);
        // Written without a signal; the key works from the level it reads at that moment.
        playback->vol = level.before;
        key(level.key);
        EXPECT_TRUE(screen->toastsPart()->volumeVisible());
        EXPECT_EQ(screen->toastsPart()->volumeIcon(), QString::fromLatin1(level.icon));
        EXPECT_EQ(bare(screen->toastsPart()->volumeTextIn(&en)), QString::fromLatin1(level.text));
    }
    // Checked with its direction marks, because in right-to-left text they hold the number and the
    // percent sign together.
    EXPECT_EQ(screen->toastsPart()->volumeTextIn(&ar), QStringLiteral("مستوى الصوت ⁦0%⁩"));
    key(Qt::Key_M);
    // A level of 80 would give the loud icon and a number, so this shows that muting outweighs the
    // level.
    playback->vol = 80;
    EXPECT_EQ(screen->toastsPart()->volumeIcon(), QStringLiteral("volumeOff"));
    EXPECT_EQ(screen->toastsPart()->volumeTextIn(&en), QStringLiteral("Muted"));

    // A track toast due while the volume toast stands is drawn once that ends.
    clock->advance(1s);
    // Pressed 1 s into the volume toast, so this toast is due but held back. The volume toast ends
    // at 1.5 s and the track toast appears; it goes at 2.5 s, which is 1.5 s after its own key and
    // not after its first appearance.
    key(Qt::Key_S);
    EXPECT_FALSE(screen->toastsPart()->trackShown());
    clock->advance(500ms);
    EXPECT_FALSE(screen->toastsPart()->volumeVisible());
    EXPECT_TRUE(screen->toastsPart()->trackShown());
    clock->advance(1s);
    EXPECT_FALSE(screen->toastsPart()->trackShown());
}

TEST_F(ScreenFixture, TheOpenersPiecesAreBuiltOncePerBuilderAndFollowTheAudioOnlyScreen)
{
    int built = 0;
    PlayerScreenHandle given;
    PlaybackHooks hooks;
    hooks.controlsInfoBuilder = [&](const PlayerScreenHandle &handle) {
        // The count goes into the model's name, so the test can tell which build the page is
        // holding.
        ++built;
        given = handle;
        auto model = std::make_unique<QObject>();
        model->setObjectName(QStringLiteral("info %1").arg(built));
        return HookView{QUrl(QStringLiteral("qrc:/Info.qml")), std::move(model)};
    };
    // The error must stay inside the page: the other piece is still built and the page still
    // starts.
    hooks.auxiliaryBuilder = [](const PlayerScreenHandle &) -> HookView { throw std::runtime_error("no piece"); };
    const PlayableMedia replay = mediaOf(MediaKind::live, QStringLiteral("http://h/a"), true);
    start(FormFactor::desktop, makePlayRequest(replay, hooks));
    int rebuilt = 0;
    // Connected after the first build, so it counts only later changes of the pieces.
    QObject::connect(screen.get(), &PlayerPage::hookViewsChanged, [&] { ++rebuilt; });
    ASSERT_TRUE(screen->controlsInfoModel());
    EXPECT_EQ(screen->controlsInfoModel()->objectName(), QStringLiteral("info 1"));
    EXPECT_EQ(screen->controlsInfoSource(), QUrl(QStringLiteral("qrc:/Info.qml")));
    EXPECT_TRUE(screen->controlsInfoInControls());
    // A failing builder gives no piece.
    EXPECT_FALSE(screen->auxiliaryModel());
    EXPECT_TRUE(screen->auxiliarySource().isEmpty());

    // A rebuilt stream of the same replay carries copies of the builders: the pieces stay.
    playback->openRequest(makePlayRequest(copyWith(replay, {.url = QStringLiteral("http://h/b")}), hooks));
    EXPECT_EQ(built, 1);
    EXPECT_EQ(rebuilt, 0);
    // The handle reaches the page: a restart gives the controls 4 s again.
    ASSERT_TRUE(screen->controlsVisible());
    clock->advance(3s);
    // Restarted 3 s in, so the controls last until 7 s. They are still there at 6 s, which is past
    // the first limit of 4 s, and are gone one second later.
    given.restartHideTimer();
    clock->advance(3s);
    EXPECT_TRUE(screen->controlsVisible());
    clock->advance(1s);
    EXPECT_FALSE(screen->controlsVisible());

    // Without a picture the audio-only screen shows the line instead of the controls.
    playback->video = false;
    // The missing picture has no signal of its own here; the change of state makes the page read
    // it.
    playback->setState(PlayerState::paused);
    EXPECT_TRUE(screen->audioOnly());
    EXPECT_FALSE(screen->controlsInfoInControls());
    // The piece is kept and only its place changes, so the audio-only screen can show the same
    // model.
    EXPECT_TRUE(screen->controlsInfoModel());

    // Other hooks: built again; none: no piece.
    PlaybackHooks other = hooks;
    other.controlsInfoBuilder = [&](const PlayerScreenHandle &) {
        ++built;
        return HookView{QUrl(QStringLiteral("qrc:/Other.qml")), std::make_unique<QObject>()};
    };
    // The item is the same replay as before, so it is the different builder that causes the new
    // build.
    playback->openRequest(makePlayRequest(replay, other));
    EXPECT_EQ(built, 2);
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(screen->controlsInfoSource(), QUrl(QStringLiteral("qrc:/Other.qml")));
    // No hooks at all: the piece is dropped and its absence is signalled once.
    playback->openRequest(makePlayRequest(replay));
    EXPECT_EQ(rebuilt, 2);
    EXPECT_FALSE(screen->controlsInfoModel());
    EXPECT_FALSE(screen->controlsInfoInControls());
}

TEST(PlayerScreenTextsTest, BadgesSeekBarTextsAndTheWindowSwitch)
{
    EXPECT_EQ(PlayerPage::percentText(30'000, 120'000), QStringLiteral("\u206625%\u2069"));
    EXPECT_DOUBLE_EQ(PlayerPage::seekFraction(30'000, 120'000), 0.25);
    // Without a duration there is no share to show, so the text stays empty and the bar stands at
    // 0 instead of dividing by zero.
    EXPECT_EQ(PlayerPage::percentText(30'000, 0), QString());
    EXPECT_DOUBLE_EQ(PlayerPage::seekFraction(30'000, 0), 0);
    // A position past the end is held at 1, so the bar does not run over its width.
    EXPECT_DOUBLE_EQ(PlayerPage::seekFraction(200'000, 120'000), 1);
    EXPECT_EQ(PlayerPage::positionText(65'000), QStringLiteral("1:05"));
    EXPECT_EQ(PlayerPage::positionText(3'725'000), QStringLiteral("1:02:05"));

    // A failed request gives the opposite of what was asked: without a host
    // the state flips, then flips back.
    WindowChannel failing{HostMessenger(nullptr)};
    failing.setFullScreen(true);
    EXPECT_TRUE(failing.fullScreen());
    // The failed answer arrives later, so the state reads as full screen first and the test waits
    // for it to turn back.
    EXPECT_TRUE(test::waitUntil([&] { return !failing.fullScreen(); }));
    WindowChannel off;
    // A channel that is switched off ignores the request outright, without the brief flip seen
    // above.
    off.setEnabled(false);
    off.setFullScreen(true);
    EXPECT_FALSE(off.fullScreen());
}

// Counts each part's signals: the bindings QML re-evaluates after a change.
struct PartSignals {
    // A part that sends nothing gets no entry, so comparing the whole map also shows that all the
    // other parts followed here stayed silent.
    std::map<std::string, int> counts;
    void follow(PlayerPage &screen)
    {
        count(screen.barsPart(), &PlayerBarsPart::changed, "controls");
        count(screen.barsPart(), &PlayerBarsPart::positionChanged, "position");
        count(screen.shownItemPart(), &PlayerShownItemPart::changed, "item");
        count(screen.controlsLayoutPart(), &PlayerControlsLayoutPart::changed, "layout");
        count(screen.toastsPart(), &PlayerToastsPart::changed, "toasts");
        count(screen.autoplayPart(), &PlayerAutoplayPart::changed, "autoplay");
        count(screen.noticesPart(), &PlayerNoticesPart::overlayChanged, "overlay");
        count(screen.noticesPart(), &PlayerNoticesPart::overlayActionsChanged, "overlayActions");
        count(screen.noticesPart(), &PlayerNoticesPart::changed, "notices");
        count(screen.panelsPart(), &PlayerPanelsPart::changed, "panels");
        count(screen.piecesPart(), &PlayerPiecesPart::changed, "pieces");
    }
    // A template because the parts are different classes with signals of their own types.
    template <typename Part, typename Signal>
    void count(Part *part, Signal signal, const char *name)
    {
        QObject::connect(part, signal, [this, name] { ++counts[name]; });
    }
    // Hands out the counts and starts from zero again, so a check covers only what happened since
    // the last one.
    std::map<std::string, int> take() { return std::exchange(counts, {}); }
};

TEST_F(ScreenFixture, EachPartNotifiesOnlyWhenItsOwnValuesChange)
{
    using Counts = std::map<std::string, int>;
    L10nTexts en(AppLanguage::en, nullptr);
    start(FormFactor::desktop, makePlayRequest(mediaOf(MediaKind::movie, "http://a/m")));
    // The texts are set before the counting starts, because a change of language may reach several
    // parts.
    screen->setTexts(&en);
    PartSignals parts;
    parts.follow(*screen);

    // A toast and its end reach the toasts alone.
    key(Qt::Key_Up);
    // The level, the icon and the visibility change together, yet the part signals once.
    EXPECT_EQ(parts.take(), (Counts{{"toasts", 1}}));
    EXPECT_TRUE(screen->toastsPart()->volumeVisible());
    EXPECT_EQ(bare(screen->toastsPart()->volumeText()), QStringLiteral("Volume 55%"));
    EXPECT_EQ(screen->toastsPart()->volumeIcon(), QStringLiteral("volumeUp"));
    clock->advance(1500ms);
    EXPECT_EQ(parts.take(), (Counts{{"toasts", 1}}));
    EXPECT_FALSE(screen->toastsPart()->volumeVisible());
    EXPECT_EQ(screen->toastsPart()->volumeText(), QString());

    // A new position reaches the seek bar's values alone; the same one again nothing.
    playback->snap.position = Duration(5'000'000);
    emit playback->snapshotChanged();
    // The same position a second time; the part compares it with what it holds and keeps quiet, so
    // the count is 1 and not 2.
    emit playback->snapshotChanged();
    EXPECT_EQ(parts.take(), (Counts{{"position", 1}}));
    EXPECT_EQ(screen->barsPart()->positionMs(), 5000);

    // Pausing changes the controls; opening the options the controls and the panels.
    playback->setState(PlayerState::paused);
    EXPECT_EQ(parts.take(), (Counts{{"controls", 1}}));
    EXPECT_FALSE(screen->barsPart()->playing());
    screen->openPanelNamed(QStringLiteral("options"));
    // The options replace the controls on screen, so both of these parts change, and the others do
    // not.
    EXPECT_EQ(parts.take(), (Counts{{"controls", 1}, {"panels", 1}}));
    EXPECT_EQ(screen->panelsPart()->open(), PlayerPanelsPart::Panel::Options);
}

TEST_F(ScreenFixture, TheCountdownTicksReachTheOfferAndTheCardButNotItsButtons)
{
    using Counts = std::map<std::string, int>;
    PlaybackHooks hooks;
    hooks.next = HookItem{QStringLiteral("Episode 2"), std::nullopt, []() -> QCoro::Task<void> { co_return; }};
    const auto request = makePlayRequest(mediaOf(MediaKind::episode, "http://a/e1"), hooks);
    start(FormFactor::tv, request);
    PartSignals parts;
    parts.follow(*screen);
    playback->snap.state = PlayerState::ended;
    playback->ended = request;
    emit playback->snapshotChanged();
    emit playback->endedRequestChanged();
    ASSERT_TRUE(screen->autoplayPart()->offered());
    EXPECT_EQ(screen->autoplayPart()->remaining(), 10);
    EXPECT_EQ(screen->noticesPart()->overlay().countdown, 10);
    // Kept to compare after a tick: the buttons must still be equal when the number on the card
    // has changed.
    const QVariantList buttons = screen->noticesPart()->overlayActions();
    EXPECT_FALSE(buttons.isEmpty());
    // Throws away the signals that the offer itself caused, so the next check holds a single tick.
    parts.take();
    seconds(1);
    // There is no entry for the buttons, so a view bound to them has no cause to build them again
    // each second.
    EXPECT_EQ(parts.take(), (Counts{{"autoplay", 1}, {"overlay", 1}}));
    EXPECT_EQ(screen->autoplayPart()->remaining(), 9);
    EXPECT_EQ(screen->noticesPart()->overlay().countdown, 9);
    EXPECT_EQ(screen->noticesPart()->overlayActions(), buttons);
}

} // namespace
} // namespace torvel
