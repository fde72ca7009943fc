// The player page's centred overlay, notice cards and their lifetimes, and
// the options panel's model, over a scripted playback and a hand-moved clock.

#include "ui/player/player_options_model.h"
#include "ui/player/player_screen.h"

#include "support/manual_timer_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using namespace std::chrono_literals;

// Steps a PlayerPage and a PlayerOptionsModel by hand against a playback whose answers are plain
// fields and whose logged commands land in `calls`. A test writes a field, emits the matching
// signal so that the page reads it, then checks the overlay, the notice card, the focus requests
// or the log. Time moves through `clock->advance`, and work the page puts off until after a frame
// waits in `frames` until `frame()` runs it. The order of these steps is part of what is tested: a
// focus request checked before `frame()` must still be missing, and a timer is checked just before
// and just after its end.
class ScriptedPlayback : public PlayerScreenPlayback {
public:
    PlayerSnapshot snap;
    PlayRequestPtr request;
    std::optional<ResumePrompt> resume;
    bool sleep = false;
    std::optional<PlayerExtraNotice> extra;
    std::optional<EngineNotice> decoder;
    PlayerEngineSnapshot engine;
    PlayerTracks trackList;
    double speedValue = 1.0;
    SleepTimerState sleepTimer;
    // The overrides with empty bodies, such as play, pause and the seeks, add nothing here, so
    // comparing the whole list says nothing about them.
    QStringList calls;
    int statReads = 0;
    // While this is set, a stats read waits on the completer; when it is empty the read runs
    // through without waiting.
    std::optional<CompleterPtr> statGate;

    PlayerSnapshot snapshot() const override { return snap; }
    PlayRequestPtr currentRequest() const override { return request; }
    std::optional<bool> hasVideo() const override { return true; }
    int volume() const override { return 50; }
    bool muted() const override { return false; }
    bool resumePromptStands() const override { return resume.has_value(); }
    bool sleepPaused() const override { return sleep; }
    PlayerTracks tracks() const override { return trackList; }
    PlayRequestPtr endedRequest() const override { return nullptr; }
    void togglePlayPause() override {}
    void play() override {}
    void pause() override {}
    void stopAndLeave() override { calls << "stopAndLeave"; }
    void seekBy(Duration) override {}
    void seekTo(Duration) override {}
    void setVolume(int) override {}
    void toggleMute() override {}
    void selectAudioTrack(const QString &id) override { calls << "audio " + id; }
    void selectSubtitleTrack(const QString &id) override { calls << "sub " + id; }
    void keepWatchingAfterSleep() override { calls << "keepWatching"; }
    void leavePlayerPage() override { calls << "leave"; }
    std::optional<ResumePrompt> resumePrompt() const override { return resume; }
    std::optional<PlayerExtraNotice> extraNotice() const override { return extra; }
    std::optional<EngineNotice> decoderNotice() const override { return decoder; }
    PlayerEngineSnapshot engineSnapshot() const override { return engine; }
    double speed() const override { return speedValue; }
    SleepTimerState sleepState() const override { return sleepTimer; }
    void answerResume(bool yes) override { calls << (yes ? "resume" : "startOver"); }
    void stopAfterSleep() override { calls << "stopSleep"; }
    void retry() override { calls << "retry"; }
    // Goes through `setExtra` so that the page hears the notice leave by the same signal as it
    // hears one arrive. The page's timer ends up here, which is how a test sees a notice expire.
    void clearExtraNotice() override
    {
        calls << "clearExtra";
        setExtra(std::nullopt);
    }
    // Clears the notice just as a dismissal does and changes no decoder mode, so the log entry is
    // what tells the two answers apart.
    void applyDecoderModeChange() override
    {
        calls << "useMode";
        setDecoder(std::nullopt);
    }
    void dismissDecoderNotice() override
    {
        calls << "dismissDecoder";
        setDecoder(std::nullopt);
    }
    // Stores the value before signalling, so a listener that reads `speed()` during the signal
    // gets the new one. The log holds the number as text: 1.25 gives "speed 1.25".
    void setSpeed(double v) override
    {
        calls << QStringLiteral("speed %1").arg(v);
        speedValue = v;
        emit optionsChanged();
    }
    void setSleepTimer(int minutes) override { calls << QStringLiteral("sleep %1").arg(minutes); }
    // Counts before it may wait, so `statReads` is the number of reads begun, not finished. The
    // sample has the same content on each read, which the polling test needs to show that an
    // unchanged sample causes no redraw.
    QCoro::Task<StreamStats> readStreamStats() override
    {
        ++statReads;
        if (statGate)
            co_await awaitCompleter(*statGate);
        StreamStats s;
        s.videoCodec = QStringLiteral("H.264");
        co_return s;
    }

    void setExtra(std::optional<PlayerExtraNotice> n)
    {
        extra = n;
        emit extraNoticeChanged();
    }
    void setDecoder(std::optional<EngineNotice> n)
    {
        decoder = n;
        emit decoderNoticeChanged();
    }
    void setState(PlayerState s) { setState(s, std::nullopt); }
    // Drops the former failure first, so moving from an error to another state leaves none behind.
    // The signal comes last because listeners read the snapshot while it is being emitted.
    void setState(PlayerState s, std::optional<PlayerFailureKind> failure)
    {
        snap.state = s;
        snap.failure.reset();
        if (failure)
            snap.failure = PlayerFailure{.kind = *failure, .message = std::nullopt};
        emit snapshotChanged();
    }
};

PlayableMedia film()
{
    return PlayableMedia({.url = QStringLiteral("http://127.0.0.1/f.mp4"),
                          .kind = MediaKind::movie,
                          .playlistId = 1,
                          .itemKey = ItemKey::fromValidText(QStringLiteral("x:1")),
                          .title = QStringLiteral("Film")});
}

// The page is the last member and so is destroyed first, while the clock, the playback and the
// frame list that its callbacks use still exist.
struct NoticeFixture : ::testing::Test {
    std::shared_ptr<test::ManualTimerClock> clock = std::make_shared<test::ManualTimerClock>();
    std::shared_ptr<ScriptedPlayback> playback = std::make_shared<ScriptedPlayback>();
    std::vector<std::function<void()>> frames;
    QStringList focus;
    std::unique_ptr<PlayerPage> screen;

    // Fills the playback before the page starts, so the first read already finds the film. The
    // opening's own focus requests are thrown away at the end, and a test sees only those it
    // causes itself.
    void start(PlayerState state = PlayerState::playing)
    {
        playback->request = makePlayRequest(film());
        playback->snap.media = playback->request->media;
        playback->snap.state = state;
        screen = std::make_unique<PlayerPage>();
        QObject::connect(screen.get(), &PlayerPage::focusRequested, [this](const QString &l) { focus << l; });
        PlayerPage::Deps d;
        d.playback = playback;
        d.clock = clock;
        d.afterFrame = [this](std::function<void()> f) { frames.push_back(std::move(f)); };
        screen->start(std::move(d));
        frame();
        focus.clear();
    }
    // Takes the list over before running it: a callback that queues another one adds to the
    // emptied list, not to the one being walked, and the new one waits for the next call.
    void frame()
    {
        auto pending = std::move(frames);
        frames.clear();
        for (auto &f : pending)
            f();
    }
    QString overlayKey() const { return screen->overlay().key; }
    // The options panel open over a playing film, drawn, with `model` on it;
    // the rows `model` asks to focus after each build land in `built`.
    void openOptions(PlayerOptionsModel &model, QStringList &built)
    {
        start();
        model.setScreen(screen.get());
        screen->openPanelNamed(QStringLiteral("options"));
        frame();
        // Connected only after the opening frame, so the build of the panel's first page is not in
        // `built`.
        QObject::connect(&model, &PlayerOptionsModel::pageBuilt, [&built](const QString &row) { built << row; });
    }
};

TEST_F(NoticeFixture, TheOverlayFollowsTheStateAndItsButtonsReachThePlayback)
{
    start(PlayerState::opening);
    EXPECT_EQ(screen->overlay().kind, PlayerOverlayKind::Kind::Panel);
    EXPECT_EQ(screen->overlay().message, u"Loading…");
    playback->engine.reconnect = 2;
    emit playback->engineChanged();
    // The numbers stand between U+2066 and U+2069, the left-to-right isolate and its end mark,
    // which keep their order inside right-to-left text. The comparison has to include both marks.
    EXPECT_EQ(screen->overlay().message, u"Reconnecting (\u20662\u2069 of \u20663\u2069)");

    // Starts from an empty engine snapshot so that the reconnect count does not carry over. The
    // limit of 2 is the only number given, and the message uses it for both figures.
    playback->engine = {};
    playback->engine.maxConnections = 2;
    playback->setState(PlayerState::error, PlayerFailureKind::connectionLimit);
    EXPECT_EQ(overlayKey(), u"player-error");
    EXPECT_EQ(screen->overlay().message, u"Connection limit reached (\u20662\u2069 of \u20662\u2069 in use)");
    frame();
    EXPECT_EQ(focus.last(), u"player-state-action");
    // A resume prompt never shows while in error.
    playback->resume = ResumePrompt{3725s, QStringLiteral("Film")};
    // Writing `resume` alone tells the page nothing; this signal makes it look at the prompt
    // again.
    emit playback->pinSourcesChanged();
    EXPECT_EQ(overlayKey(), u"player-error");
    screen->runOverlayAction(QStringLiteral("retry"));
    screen->runOverlayAction(QStringLiteral("back"));
    EXPECT_EQ(playback->calls, (QStringList{"retry", "leave"}));

    // The prompt set during the error still stands, so leaving the error state is enough to bring
    // it up.
    playback->setState(PlayerState::playing);
    EXPECT_EQ(overlayKey(), u"player-resume");
    const auto actions = screen->overlayActions();
    // 3725 s is 3600 + 120 + 5, hence 1:02:05.
    EXPECT_EQ(actions[0].value<PlayerActionView>().label, QStringLiteral("Resume from \u20661:02:05\u2069"));
    screen->runOverlayAction(QStringLiteral("startOver"));
    // Answering the prompt only writes to the log in this playback, so the test takes the prompt
    // away itself before it raises the sleep pause.
    playback->resume.reset();
    playback->sleep = true;
    emit playback->pinSourcesChanged();
    EXPECT_EQ(overlayKey(), u"player-sleep");
    screen->runOverlayAction(QStringLiteral("stopSleep"));
    // Skips the first two entries, "retry" and "leave", which were checked above.
    EXPECT_EQ(playback->calls.mid(2), (QStringList{"startOver", "stopSleep"}));
}

TEST_F(NoticeFixture, NoticesLeaveAfterEightSecondsButAnOfferStaysAndTakesTheFocus)
{
    start();
    playback->setExtra(PlayerExtraNotice::seekFailed);
    EXPECT_EQ(screen->extraNoticeCard().message, u"Could not jump there. Try again.");
    clock->advance(4s);
    playback->setExtra(PlayerExtraNotice::seekFailed); // the same again: the 8 s start over
    playback->setExtra(PlayerExtraNotice::bitmapSubsInPerformance);
    // The last notice came 4 s after the first. At 7.9 s more, 11.9 s have passed since the first
    // one, so a timer that had not started over would have cleared the card long before; the last
    // 100 ms complete its own 8 s.
    clock->advance(7900ms);
    EXPECT_TRUE(playback->extra);
    clock->advance(100ms);
    EXPECT_FALSE(playback->extra);
    EXPECT_EQ(screen->extraNoticeCard().kind, u"");

    using T = EngineNotice::Type;
    playback->setDecoder(EngineNotice{T::decoderSteppedDown, DecoderMode::automatic, DecoderMode::software});
    EXPECT_EQ(screen->decoderNoticeCard().key, u"player-notice");
    // While a decoder notice stands the extra notice has no card.
    playback->setExtra(PlayerExtraNotice::seekFailed);
    EXPECT_EQ(screen->extraNoticeCard().kind, u"");
    clock->advance(8s); // the controls hide meanwhile
    EXPECT_FALSE(playback->decoder);
    frame();
    // A notice that leaves by itself moves no focus.
    EXPECT_FALSE(focus.contains("player-play"));
    EXPECT_FALSE(focus.contains("player-state-action"));

    // The two modes are the same as in the notice above. Only the type differs, and with it the
    // notice stays and asks for the focus.
    const EngineNotice offer{T::stepDownOffered, DecoderMode::automatic, DecoderMode::software};
    focus.clear();
    playback->setDecoder(offer);
    const auto actions = screen->decoderNoticeCard().actions;
    EXPECT_EQ(actions[0].value<PlayerActionView>().label, u"Use Software");
    EXPECT_TRUE(focus.isEmpty()); // not before it is drawn
    frame();
    EXPECT_EQ(focus, QStringList{"player-notice-action"});
    // Far beyond the 8 s that end a plain notice.
    clock->advance(10min);
    EXPECT_EQ(playback->decoder, offer);
    // Use, with the focus on the notice: the mode steps down and the controls take the focus.
    screen->setFocusArea(PlayerFocusArea::Area::Notice);
    screen->runNoticeAction(QStringLiteral("player-notice"), QStringLiteral("useMode"));
    EXPECT_TRUE(playback->calls.contains("useMode"));
    frame();
    EXPECT_EQ(focus.last(), u"player-play");

    // Dismissed with the mouse while the focus is elsewhere: the focus stays.
    playback->setDecoder(offer);
    // Lets the offer's own focus request happen and be cleared on the next line; otherwise it
    // would be counted against the dismissal.
    frame();
    focus.clear();
    screen->setFocusArea(PlayerFocusArea::Area::Video);
    screen->runNoticeAction(QStringLiteral("player-notice"), QStringLiteral("dismiss"));
    frame();
    EXPECT_FALSE(playback->decoder);
    EXPECT_TRUE(focus.isEmpty());
}

TEST_F(NoticeFixture, TheOptionsModelRunsChoicesReturnsToItsRowAndReplaysQueuedKeys)
{
    PlayerOptionsModel model;
    QStringList built;
    openOptions(model, built);
    QList<int> replayed;
    // Plays the part of the view, which gets held keys back and acts on them. Return chooses at
    // once, so the page closes in the middle of the replay, and the third key must not reach the
    // page that is going away.
    QObject::connect(&model, &PlayerOptionsModel::replayKey, [&](int key) {
        replayed << key;
        if (key == Qt::Key_Return)
            model.choose(3); // the focused row: 1.25
    });

    // Enter then Down before the speed page is built: opened, then one row down.
    model.openPage(QStringLiteral("speed"));
    EXPECT_EQ(model.page(), u"speed");
    EXPECT_EQ(model.initialChoiceIndex(), 2); // "Normal"
    // True means the model has taken the key and holds it while the page changes. Down moves from
    // row 2 to row 3, Return picks it, and the second Down is meant for whatever page comes next.
    EXPECT_TRUE(model.filterKey(Qt::Key_Down, true, false));
    EXPECT_TRUE(model.filterKey(Qt::Key_Return, true, false));
    EXPECT_TRUE(model.filterKey(Qt::Key_Down, true, false));
    EXPECT_TRUE(replayed.isEmpty());
    frame();
    EXPECT_EQ(built, QStringList{""});
    // Down, then Return chose and closed the page: the last Down waits for the main page.
    EXPECT_EQ(replayed, (QList<int>{Qt::Key_Down, Qt::Key_Return}));
    EXPECT_EQ(model.page(), u"main");
    EXPECT_TRUE(playback->calls.contains("speed 1.25"));
    // The choice led back to the main page, which needs a frame of its own. Only then is the row
    // that opened the speed page named for the focus and the remaining Down given back.
    frame();
    EXPECT_EQ(built.last(), u"player-option-speed");
    EXPECT_EQ(replayed.last(), Qt::Key_Down);
    EXPECT_FALSE(model.filterKey(Qt::Key_Down, true, false)); // the change is over
    const auto rows = model.rows();
    for (const auto &row : rows) {
        if (row.value<PlayerOptionRowView>().page == u"speed") {
            EXPECT_EQ(row.value<PlayerOptionRowView>().value, QStringLiteral("\u20661.25×\u2069"));
        }
    }

    // Closing the panel starts the next opening on the main page.
    model.openPage(QStringLiteral("sleep"));
    screen->closePanel();
    EXPECT_EQ(model.page(), u"main");
}

// A track list that arrives while the options show makes the main page's
// rows anew: the focus goes back to the row it was on once they are drawn,
// or to the first row when its row went; a value that changes keeps the
// rows, and a closed panel takes no focus.
TEST_F(NoticeFixture, RowsThatComeOrGoWhileTheOptionsShowGiveTheFocusBackToItsRow)
{
    PlayerOptionsModel model;
    QStringList built;
    openOptions(model, built);
    ASSERT_FALSE(model.rowPages().contains(u"subtitles"));
    // Sends the same signal as a change of speed does, so the model has to find out from its rows
    // whether any came or went.
    const auto tracksArrive = [&](bool subtitles) {
        playback->trackList.subtitles.clear();
        if (subtitles)
            playback->trackList.subtitles << PlayerTrack{.id = QStringLiteral("1"), .type = PlayerTrackType::subtitle};
        emit playback->optionsChanged();
    };

    model.noteFocusedRow(QStringLiteral("picture"));
    tracksArrive(true);
    ASSERT_TRUE(model.rowPages().contains(u"subtitles"));
    EXPECT_TRUE(built.isEmpty()) << "not before the rows are drawn";
    frame();
    EXPECT_EQ(built, QStringList{"player-option-picture"});

    model.noteFocusedRow(QStringLiteral("subtitles"));
    tracksArrive(false);
    frame();
    EXPECT_EQ(built, (QStringList{"player-option-picture", ""}));

    built.clear();
    playback->setSpeed(1.25);
    frame();
    EXPECT_TRUE(built.isEmpty()) << built.join(',').toStdString();

    screen->closePanel();
    // Runs whatever the closing left queued before `built` is emptied, so the last check covers
    // only the tracks that arrive afterwards.
    frame();
    built.clear();
    tracksArrive(true);
    frame();
    EXPECT_TRUE(built.isEmpty()) << built.join(',').toStdString();
}

TEST_F(NoticeFixture, StreamInformationPollsOnceASecondWithOneReadInFlight)
{
    start();
    PlayerOptionsModel model;
    model.setScreen(screen.get());
    screen->openPanelNamed(QStringLiteral("options"));
    EXPECT_EQ(playback->statReads, 0);
    auto gate = makeCompleter();
    // Set before the page opens, because opening it starts the first read at once.
    playback->statGate = gate;
    model.openPage(QStringLiteral("info"));
    EXPECT_EQ(playback->statReads, 1);
    clock->advance(3s); // ticks while the read runs are dropped
    EXPECT_EQ(playback->statReads, 1);
    gate->complete();
    // The result reaches the model through a coroutine, so the test waits for the revision instead
    // of reading it right after the completer.
    ASSERT_TRUE(test::waitUntil([&] { return model.streamInfoRevision() == 1; }));
    EXPECT_EQ(model.streamInfo().value(0).value<PlayerStreamInfoView>().value, QStringLiteral("\u2066H.264\u2069"));
    playback->statGate.reset();
    // With the gate gone a read no longer blocks the next tick: one gated read and two ticks make
    // three.
    clock->advance(1s);
    clock->advance(1s);
    ASSERT_TRUE(test::waitUntil([&] { return playback->statReads == 3; }));
    // Gives a late result the chance to arrive, so that an unchanged revision means the sample was
    // compared and not merely still under way.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.streamInfoRevision(), 1); // the same sample: no redraw
    // Leaving the page ends the polling, so five more seconds add no read.
    model.closePage();
    clock->advance(5s);
    EXPECT_EQ(playback->statReads, 3);
}

} // namespace
} // namespace torvel
