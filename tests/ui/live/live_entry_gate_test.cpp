// The first-sync gate's controller over fake services: where it goes, once,
// which failure it shows and what its buttons do.

#include "ui/live/live_entry_gate.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace torvel {
namespace {

// Drives a LiveEntryGatePage with no window or real service behind it. Most tests build a Gate,
// feed it the active playlist, the section generations and the sync progress, then compare the
// view, the buttons and the recorded navigation with the expected values. Opening Live by itself
// goes through after-frame callbacks, which the fakes hold back until drawFrame() runs them, so a
// test draws a frame before it can say whether the gate left. Button presses act at once, through
// activate().
constexpr qint64 kId = 7;

// The fake services capture this, so a Gate has to stay where it was built: a moved one would
// still record into the old object. The page is the last field and is therefore destroyed first,
// while the lists its services write to still exist.
struct Gate {
    QStringList went;
    QStringList pushed;
    QList<qint64> syncs;
    QList<qint64> activated;
    bool failActivate = false;
    bool covered = false;
    std::vector<std::function<void()>> frames;
    std::unique_ptr<LiveEntryGatePage> gate;

    Gate()
    {
        gate = std::make_unique<LiveEntryGatePage>(
            kId, LiveEntryGateServices{
                     .go = [this](const QString &l) { went << l; },
                     .push = [this](const QString &l) { pushed << l; },
                     .requestSync = [this](qint64 id) { syncs << id; },
                     .setActivePlaylist = [this](qint64 id) -> QCoro::Task<void> {
                         // Throwing before the append keeps activated empty on failure. As this is
                         // a coroutine, the exception is stored in the task and reaches the code
                         // that awaits it, not the plain call.
                         if (failActivate)
                             throw std::runtime_error("disk full");
                         activated << id;
                         co_return;
                     },
                     .startLocation = [] { return QStringLiteral("/movies"); },
                     .onScreen = [this] { return !covered; },
                     .afterFrame = [this](std::function<void()> f) { frames.push_back(std::move(f)); },
                 });
        // The gate starts with a known playlist, so the Gone view appears only after a test passes
        // std::nullopt here.
        gate->setPlaylist(QStringLiteral("Home TV"));
    }
    // The frame has been drawn: the callbacks scheduled before it run.
    void drawFrame()
    {
        // Taking the callbacks out first lets one of them schedule another without changing the
        // vector being walked; the new one waits for the next drawFrame().
        auto due = std::move(frames);
        // A moved-from vector has an unspecified content, so it is emptied explicitly.
        frames.clear();
        for (auto &f : due)
            f();
    }
};

SyncProgress failedWith(std::optional<QString> error)
{
    return {.playlistId = kId, .phase = SyncPhase::failed, .error = std::move(error)};
}

TEST(LiveEntryGatePage, AFailedSyncShowsTheLoginOrTheProviderCardWithItsActions)
{
    const struct {
        // std::nullopt is a failure that carries no code; it must end on the same card as
        // "network".
        std::optional<QString> error;
        const char *title;
        const char *icon;
        QStringList actions;
    } rows[] = {
        {QStringLiteral("authBlocked"), "Login refused", "keyOff", {"changeLogin", "playlists"}},
        {QStringLiteral("authRejected"), "Login refused", "keyOff", {"changeLogin", "playlists"}},
        {QStringLiteral("credentialsMissing"), "Login refused", "keyOff", {"changeLogin", "playlists"}},
        {QStringLiteral("network"), "The provider did not answer", "cloudOff", {"retry", "editPlaylist", "playlists"}},
        {std::nullopt, "The provider did not answer", "cloudOff", {"retry", "editPlaylist", "playlists"}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.error.value_or(QStringLiteral("none")).toStdString());
        Gate g;
        g.gate->setActivePlaylistId(kId);
        g.gate->setProgress(failedWith(r.error));
        EXPECT_EQ(g.gate->view(), LiveEntryGatePage::View::Failed);
        EXPECT_EQ(g.gate->title(), QString::fromUtf8(r.title));
        EXPECT_EQ(g.gate->headerIcon(), QString::fromLatin1(r.icon));
        EXPECT_EQ(g.gate->failureActions(), r.actions);
        // Only the first button's label is compared. With a null texts object the label is
        // expected in English.
        EXPECT_EQ(LiveEntryGatePage::actionLabel(r.actions.front(), nullptr),
                  r.actions.front() == u"changeLogin" ? QStringLiteral("Change login") : QStringLiteral("Retry"));
        // The failed playlist is the active one, so a wrongly scheduled departure would run here.
        g.drawFrame();
        EXPECT_TRUE(g.went.isEmpty());
    }
}

TEST(LiveEntryGatePage, AFailureAfterTheLiveSectionIsReadyKeepsTheProgressView)
{
    Gate g;
    // Playlist 3 is active, not 7, so a ready live section makes the gate offer the switch instead
    // of leaving.
    g.gate->setActivePlaylistId(3);
    // The first number belongs to the live section; above zero it counts as ready, even with no
    // flipped section in the progress.
    g.gate->setGenerations({1, 0, 0});
    g.gate->setProgress(failedWith(QStringLiteral("authBlocked")));
    EXPECT_EQ(g.gate->view(), LiveEntryGatePage::View::Progress);
    EXPECT_TRUE(g.gate->offerSwitch());
}

TEST(LiveEntryGatePage, AnAlreadySyncedActivePlaylistOpensLiveAfterTheFirstFrameOnce)
{
    Gate g;
    g.gate->setGenerations({1, 0, 0});
    g.gate->setActivePlaylistId(kId);
    // Further rebuilds before the frame schedule further callbacks.
    g.gate->setProgress({.playlistId = kId, .phase = SyncPhase::queued});
    EXPECT_TRUE(g.went.isEmpty()) << "nothing before the frame";
    // Rebuilds do not merge their callbacks: at least two are waiting and run in the same
    // drawFrame(), yet just one "/live" may come out.
    EXPECT_GE(g.frames.size(), 2u);
    g.drawFrame();
    EXPECT_EQ(g.went, QStringList{QStringLiteral("/live")});
    EXPECT_TRUE(g.gate->navigated());

    // Nothing more: later rebuilds, the switch button, the other ways out.
    g.gate->setProgress({.playlistId = kId, .phase = SyncPhase::running, .flipped = {Section::live}});
    g.drawFrame();
    // Once the gate has navigated, this press must stop before setActivePlaylist, not merely
    // before go.
    g.gate->activate(QStringLiteral("switchOpen"));
    g.gate->activate(QStringLiteral("background"));
    g.gate->activate(QStringLiteral("playlists"));
    EXPECT_EQ(g.went, QStringList{QStringLiteral("/live")});
    EXPECT_TRUE(g.activated.isEmpty()) << "the switch did not change the active playlist";
}

TEST(LiveEntryGatePage, ACoveredGateDoesNotLeaveAndCanLeaveOnceShownAgain)
{
    Gate g;
    g.gate->setActivePlaylistId(kId);
    // Pushing the edit page does not count as leaving, so navigated() is still false further down.
    g.gate->activate(QStringLiteral("changeLogin"));
    g.covered = true;
    g.gate->setGenerations({1, 0, 0});
    g.drawFrame();
    g.gate->activate(QStringLiteral("playlists"));
    EXPECT_TRUE(g.went.isEmpty());
    EXPECT_FALSE(g.gate->navigated());

    // Uncovering alone tells the gate nothing. The earlier callback was used up while covered, so
    // the next setProgress() has to schedule a new one.
    g.covered = false;
    g.gate->setProgress({.playlistId = kId, .phase = SyncPhase::done, .flipped = {Section::live}});
    g.drawFrame();
    EXPECT_EQ(g.went, QStringList{QStringLiteral("/live")});
}

TEST(LiveEntryGatePage, LiveReadyOpensNothingWhileAnotherOrNoPlaylistIsActive)
{
    const struct {
        const char *name;
        std::optional<qint64> active;
        bool offer;
    } rows[] = {{"another active", 3, true}, {"none active", std::nullopt, false}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        Gate g;
        g.gate->setActivePlaylistId(r.active);
        g.gate->setProgress({.playlistId = kId, .phase = SyncPhase::running, .flipped = {Section::live}});
        g.drawFrame();
        EXPECT_TRUE(g.went.isEmpty());
        EXPECT_EQ(g.gate->offerSwitch(), r.offer);
        // A section listed in flipped is ready while the sync still runs; the other two stay
        // loading.
        EXPECT_EQ(g.gate->sectionStates(), (QStringList{"ready", "loading", "loading"}));
    }
}

TEST(LiveEntryGatePage, SwitchAndOpenMakesThePlaylistActiveThenOpensLiveUnlessTheSwitchFails)
{
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "switch fails" : "switch works");
        Gate g;
        g.failActivate = fail;
        g.gate->setActivePlaylistId(3);
        g.gate->setGenerations({2, 1, 0});
        ASSERT_TRUE(g.gate->offerSwitch());
        // The fake switch never suspends, so its outcome can be checked straight after the press,
        // without an event loop.
        g.gate->activate(QStringLiteral("switchOpen"));
        EXPECT_EQ(g.activated, fail ? QList<qint64>{} : QList<qint64>{kId});
        EXPECT_EQ(g.went, fail ? QStringList{} : QStringList{QStringLiteral("/live")});
        EXPECT_EQ(g.gate->navigated(), !fail);
    }
}

TEST(LiveEntryGatePage, EachActionGoesWhereItSaysAndOnlyTheEditPagesLeaveTheGateUnderneath)
{
    const struct {
        const char *action;
        QStringList went;
        QStringList pushed;
        QList<qint64> syncs;
    } rows[] = {
        {"background", {"/movies"}, {}, {}},
        {"keepCurrent", {"/playlists"}, {}, {}},
        {"playlists", {"/playlists"}, {}, {}},
        {"retry", {}, {}, {kId}},
        {"changeLogin", {}, {"/playlists/7/edit"}, {}},
        {"editPlaylist", {}, {"/playlists/7/edit"}, {}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.action);
        Gate g;
        g.gate->setActivePlaylistId(kId);
        g.gate->activate(QString::fromLatin1(r.action));
        g.gate->activate(QString::fromLatin1(r.action));
        // A second press repeats only what leaves the gate underneath.
        QStringList pushedTwice = r.pushed + r.pushed;
        QList<qint64> syncsTwice = r.syncs + r.syncs;
        // Two presses of "background" give one "/movies", since the first already left the gate;
        // "retry" gives two syncs of 7.
        EXPECT_EQ(g.went, r.went);
        EXPECT_EQ(g.pushed, pushedTwice);
        EXPECT_EQ(g.syncs, syncsTwice);
    }
}

TEST(LiveEntryGatePage, AGonePlaylistShowsTheGoneViewAndNeverOpensLive)
{
    Gate g;
    g.gate->setActivePlaylistId(kId);
    g.gate->setPlaylist(std::nullopt);
    // Live becomes ready for the active playlist, which would open it if the playlist still
    // existed.
    g.gate->setGenerations({1, 0, 0});
    g.drawFrame();
    EXPECT_EQ(g.gate->view(), LiveEntryGatePage::View::Gone);
    EXPECT_TRUE(g.went.isEmpty());
    EXPECT_TRUE(g.gate->playlistName().isEmpty());
}

TEST(LiveEntryGatePage, PercentIsAnIsolatedNumberAndTheBarHasNoFillWithoutAFiniteFraction)
{
    Gate g;
    EXPECT_EQ(g.gate->progress()->percentText(), QString());
    // A fill of -1 means no known fraction, which differs from the 0 of a sync that has just
    // begun.
    EXPECT_EQ(g.gate->progress()->barFill(), -1.0);
    g.gate->setProgress({.playlistId = kId, .phase = SyncPhase::running, .fraction = 0.996});
    // 0.996 is 99.6 percent and rounds to 100. The characters U+2066 and U+2069 isolate the
    // number, so it keeps its left-to-right order inside right-to-left text.
    EXPECT_EQ(g.gate->progress()->percentText(), QStringLiteral("\u2066100%\u2069"));
    // A negative fraction is held at 0 for both the text and the bar.
    g.gate->setProgress({.playlistId = kId, .phase = SyncPhase::running, .fraction = -0.5});
    EXPECT_EQ(g.gate->progress()->percentText(), QStringLiteral("\u20660%\u2069"));
    EXPECT_EQ(g.gate->progress()->barFill(), 0.0);
}

} // namespace
} // namespace torvel

namespace torvel {
namespace {

TEST(LiveEntryGatePage, ThePlaylistIdComesFromThePageLocation)
{
    // The second row is the largest qint64; one more overflows and gives 0, as do another page's
    // path and an empty location.
    const std::pair<const char *, qint64> rows[] = {
        {"/playlists/12/first-sync", 12},
        {"/playlists/9223372036854775807/first-sync", 9223372036854775807LL},
        {"/playlists/9223372036854775808/first-sync", 0},
        {"/playlists/12/edit", 0},
        {"", 0},
    };
    for (const auto &[location, id] : rows) {
        SCOPED_TRACE(location);
        LiveEntryGatePage gate;
        gate.setPageLocation(QString::fromLatin1(location));
        EXPECT_EQ(gate.playlistId(), id);
    }
}

} // namespace
} // namespace torvel
