// The first-sync gate in a real window over a real catalog file: a playlist
// that appears after the page opened, its progress, the switch offer, the
// login and provider failures, the opening of Live TV, and the two layouts
// either side of 840 in English, French and Arabic.

#include "data/database_providers.h"
#include "data/sections_dao.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"
#include "ui/routes/app_router.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/focus_walk.h"
#include "ui/support/window_checks.h"

#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::runTask;
using test::UiHarness;
using test::UiProbe;
using test::waitUntil;

// The id that the first playlist inserted into a new database gets. The page's address and the
// progress feed are tied to it before the row exists.
constexpr qint64 kId = 1;

// The uid is passed in because some tests insert two playlists.
Playlist playlistNamed(const QString &name, const QString &uid)
{
    Playlist p;
    p.uid = uid;
    p.kind = PlaylistKind::m3uUrl;
    p.name = name;
    p.m3uUrl = QStringLiteral("http://lists.example/tv.m3u");
    return p;
}

// A page of the gate with its progress under the test's control: the feed replaces the one the
// page would read, while the playlists go through the application's own database. The order of the
// members matters, as the interface takes the feed when it is built and the DAO takes the database
// from the interface.
struct GatePage {
    std::shared_ptr<SyncProgressFeed> feed = std::make_shared<SyncProgressFeed>(kId);
    UiHarness ui;
    PlaylistsDao playlists;

    // The gate opens before its playlist exists, so a test sees the missing state until it calls
    // addPlaylist. The setting values are JSON text, hence the inner quotes. The start screen is
    // set to movies, so arriving at /live is not just the start screen.
    explicit GatePage(const char *language = "en", int width = 1280, FormFactor formFactor = FormFactor::desktop)
        : ui({.formFactor = formFactor,
              .settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(language)},
                           {QStringLiteral("startScreen"), QStringLiteral("\"movies\"")}},
              .location = QStringLiteral("/playlists/1/first-sync"),
              .overrides = {syncProgressProvider(kId).overrideWithValue(feed)}}),
          playlists(*ui.container().read(catalogDatabaseProvider()))
    {
        // The width decides the layout, so the page must settle after the resize before anything
        // is measured.
        ui.window()->resize(width, 800);
        ui.settle();
    }
    // The gate's playlist and, when `otherActive`, a second playlist that is the active one.
    void addPlaylist(bool otherActive)
    {
        // The gate's playlist goes in first, so that it gets id 1; the other one takes the next
        // id.
        const qint64 id = runTask(playlists.insertPlaylist(
            playlistNamed(QStringLiteral("Home TV"), QStringLiteral("6f1c2f5e-1d0b-4c55-9f0e-3a7d9b2c4e11"))));
        // A failed assertion returns from this helper only; the calling test carries on.
        ASSERT_EQ(id, kId);
        if (otherActive) {
            const qint64 other = runTask(playlists.insertPlaylist(
                playlistNamed(QStringLiteral("Other"), QStringLiteral("0a4f7a3e-5b2d-4e8c-9a61-2c9e7f1b3d55"))));
            runTask(playlists.setActivePlaylist(other));
        }
        settle();
    }
    // Puts the gate's playlist id on the progress, so callers leave it out, and waits until the
    // page has taken it in.
    void publish(SyncProgress p)
    {
        p.playlistId = kId;
        feed->publish(p);
        settle();
    }
    void settle() { ui.settleWatches(); }
    // Probes the window anew on each call. An item that is missing and one without text both give
    // an empty string.
    QString text(const char *key) const
    {
        UiProbe probe(ui.window());
        const auto *item = probe.find(QString::fromLatin1(key));
        return item && item->text ? *item->text : QString();
    }
};

enum class Shown { progress, offer, loginRefused, providerFailed };

// Brings a fresh page into one of the four states. It can run only once per page, since a second
// playlist inserted for the gate would not get id 1. The offer needs two things: another playlist
// that is active, and the live section already switched over while the sync is still running.
void show(GatePage &page, Shown shown)
{
    page.addPlaylist(shown == Shown::offer);
    switch (shown) {
    case Shown::progress: page.publish({.phase = SyncPhase::running, .fraction = 0.42}); break;
    case Shown::offer: page.publish({.phase = SyncPhase::running, .flipped = {Section::live}, .fraction = 0.6}); break;
    case Shown::loginRefused: page.publish({.phase = SyncPhase::failed, .error = QStringLiteral("authBlocked")}); break;
    case Shown::providerFailed: page.publish({.phase = SyncPhase::failed, .error = QStringLiteral("network")}); break;
    }
}

TEST(LiveEntryGateScreen, AMissingPlaylistTurnsIntoItsProgressWhenItIsAdded)
{
    GatePage page;
    UiProbe gone(page.ui.window());
    ASSERT_TRUE(gone.find(QStringLiteral("first-sync-gone"))) << test::dump(gone).toStdString();
    EXPECT_TRUE(gone.find(QStringLiteral("first-sync-gone"))->visible);

    page.addPlaylist(false);
    UiProbe waiting(page.ui.window());
    // The notice is hidden and not removed: find() must still return it here, or the dereference
    // would fail.
    EXPECT_FALSE(waiting.find(QStringLiteral("first-sync-gone"))->visible);
    EXPECT_EQ(page.text("first-sync-title"), QStringLiteral("Preparing your channels"));
    EXPECT_TRUE(waiting.find(QStringLiteral("first-sync-playlist-chip"))->visible);
    for (const char *key : {"first-sync-status-live", "first-sync-status-movie", "first-sync-status-series"})
        EXPECT_TRUE(waiting.find(QString::fromLatin1(key))) << key;
    // Without a fraction there is no number to show, so the skeleton bar stands in for the
    // percentage.
    EXPECT_FALSE(waiting.find(QStringLiteral("first-sync-percent"))->visible);
    EXPECT_TRUE(waiting.find(QStringLiteral("first-sync-bar-skeleton"))->visible);
    EXPECT_EQ(waiting.focusKey(), QStringLiteral("first-sync-background"));

    // A value that shows text and bar apart: 0.996 is rounded to 100% in the label, while the fill
    // keeps 99.6% of the bar's width.
    page.publish({.phase = SyncPhase::running, .fraction = 0.996});
    UiProbe running(page.ui.window());
    EXPECT_EQ(page.text("first-sync-percent"), QStringLiteral("\u2066100%\u2069"));
    const auto *bar = running.find(QStringLiteral("first-sync-bar"));
    const auto *fill = running.find(QStringLiteral("first-sync-bar-fill"));
    ASSERT_TRUE(bar && fill);
    EXPECT_NEAR(fill->rect.width(), bar->rect.width() * 0.996, 1);
    EXPECT_TRUE(running.allLints().isEmpty()) << running.allLints().join('\n').toStdString();
}

TEST(LiveEntryGateScreen, TheFailureCardsFocusTheirFirstAction)
{
    // Each failure offers its own remedy first and leaves out the other one's: retrying does not
    // help a refused login, and a new login does not help a silent provider.
    const struct {
        Shown shown;
        const char *title;
        const char *focused;
        const char *absent;
    } rows[] = {
        {Shown::loginRefused, "Login refused", "first-sync-changeLogin", "first-sync-retry"},
        {Shown::providerFailed, "The provider did not answer", "first-sync-retry", "first-sync-changeLogin"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.title);
        GatePage page;
        show(page, r.shown);
        UiProbe probe(page.ui.window());
        EXPECT_EQ(page.text("first-sync-error-title"), QString::fromUtf8(r.title)) << test::dump(probe).toStdString();
        EXPECT_EQ(page.text("first-sync-title"), QString::fromUtf8(r.title));
        EXPECT_EQ(probe.focusKey(), QString::fromLatin1(r.focused));
        // The other action must be missing from the page altogether, not merely hidden.
        EXPECT_FALSE(probe.find(QString::fromLatin1(r.absent)));
        EXPECT_TRUE(probe.find(QStringLiteral("first-sync-playlists")));
        if (r.shown == Shown::loginRefused) {
            // "Change login" puts the edit page over the gate, which stays beneath.
            test::KeyScript(page.ui.window()).send("Return");
            page.settle();
            EXPECT_EQ(page.ui.router().location(), QStringLiteral("/playlists/1/edit"));
            // The edit page was pushed, so going back returns to the gate.
            EXPECT_TRUE(page.ui.router().canPop());
        }
    }
}

TEST(LiveEntryGateScreen, TheSwitchOfferMakesThePlaylistActiveAndOpensLive)
{
    GatePage page;
    show(page, Shown::offer);
    UiProbe probe(page.ui.window());
    EXPECT_EQ(probe.focusKey(), QStringLiteral("first-sync-switch-open")) << test::dump(probe).toStdString();
    // The offer takes the place of the background action, which stays in the page but hidden.
    EXPECT_FALSE(probe.find(QStringLiteral("first-sync-background"))->visible);
    test::KeyScript(page.ui.window()).send("Return");
    // Activating the playlist and changing the page take several turns of the event loop, so the
    // location is polled.
    ASSERT_TRUE(waitUntil([&] { return page.ui.router().location() == u"/live"; }))
        << page.ui.router().location().toStdString();
    // Read back from the database, so the switch is checked as stored and not only as shown.
    const auto active = runTask(page.playlists.getPlaylist(kId));
    ASSERT_TRUE(active);
    EXPECT_TRUE(active->isActive);
}

// "Keep current playlist" by keys (a desktop and a television, both
// mirrorings): the playlists open with the focus on their first card (not
// on the page, with no ring), the first Down goes to the next card, and
// every item of the page is reached and left both ways.
TEST(LiveEntryGateScreen, KeepCurrentPlaylistOpensThePlaylistsOnTheirFirstCard)
{
    for (const FormFactor formFactor : {FormFactor::desktop, FormFactor::tv}) {
        for (const char *language : {"en", "fr", "ar"}) {
            SCOPED_TRACE(std::string(language) + (formFactor == FormFactor::tv ? " tv" : " desktop"));
            GatePage page(language, 1280, formFactor);
            show(page, Shown::offer);
            ASSERT_EQ(UiProbe(page.ui.window()).focusKey(), QStringLiteral("first-sync-switch-open"));
            // Moves to the action with keys alone and activates it, without a pointer.
            ASSERT_TRUE(test::openByKeys(page.ui, QStringLiteral("first-sync-keep-current")));
            ASSERT_TRUE(waitUntil([&] { return page.ui.router().location() == u"/playlists"; }))
                << page.ui.router().location().toStdString();
            // The focus reaches the card only after the playlists have loaded, so the page is
            // settled again before each look.
            ASSERT_TRUE(waitUntil([&] {
                page.settle();
                return UiProbe(page.ui.window()).focusKey() == QStringLiteral("playlist-card-1");
            })) << UiProbe(page.ui.window()).focusKey().toStdString();
            test::saveScreenshot(page.ui.window(),
                                 QStringLiteral("playlists-after-keep-%1%2")
                                     .arg(QLatin1String(language), formFactor == FormFactor::tv ? "-tv" : ""));
            // There are two cards because the offer state inserted a second playlist.
            test::KeyScript(page.ui.window()).send("Down");
            EXPECT_EQ(UiProbe(page.ui.window()).focusKey(), QStringLiteral("playlist-card-2"))
                << "the first Down goes down";
            // Back to the first card, so that the walk below starts from the place where the page
            // opened.
            test::KeyScript(page.ui.window()).send("Up");
            ASSERT_EQ(UiProbe(page.ui.window()).focusKey(), QStringLiteral("playlist-card-1"));
            const test::FocusWalkResult walk = test::walkFocus(page.ui, {.page = test::topScreen(page.ui)});
            EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join('\n').toStdString();
            // A walk without faults could still have missed the end of the page, so the add button
            // is checked by name.
            EXPECT_TRUE(walk.reached.contains(QStringLiteral("playlists-add")));
        }
    }
}

// No progress is published here. The gate opens Live TV from the database alone, once the playlist
// is active and its live section has been switched to a finished generation.
TEST(LiveEntryGateScreen, AnActivePlaylistWithLiveChannelsOpensLiveAtOnce)
{
    GatePage page;
    page.addPlaylist(false);
    runTask(page.playlists.setActivePlaylist(kId));
    auto db = page.ui.container().read(catalogDatabaseProvider());
    SectionsDao sections(*db);
    // The switch needs the generation number that beginGeneration hands out, so this call must
    // come first.
    const qint64 gen = runTask(sections.beginGeneration(kId, Section::live));
    runTask(sections.flipSection(kId, Section::live, gen, utcFromMicros(1'765'000'000'000'000LL)));
    ASSERT_TRUE(waitUntil([&] { return page.ui.router().location() == u"/live"; }))
        << page.ui.router().location().toStdString();
}

TEST(LiveEntryGateScreen, HeaderBesideTheBodyFrom840AndAboveItBelow)
{
    QStringList shots;
    for (const char *language : {"en", "fr", "ar"}) {
        const bool rtl = QString::fromLatin1(language) == u"ar";
        // 840 is the first width with the header beside the body, and 839 the last with it above.
        for (const int width : {839, 840}) {
            const std::pair<Shown, const char *> states[] = {{Shown::progress, "progress"},
                                                             {Shown::offer, "offer"},
                                                             {Shown::loginRefused, "login"},
                                                             {Shown::providerFailed, "provider"}};
            for (const auto &[shown, name] : states) {
                SCOPED_TRACE(std::string(language) + " " + std::to_string(width) + " " + name);
                // Each combination gets a new page and database, as show() works once per page.
                // Three languages, two widths and four states make 24 pages.
                GatePage page(language, width);
                show(page, shown);
                UiProbe probe(page.ui.window());
                // No text may need a character that the fonts lack; this matters most for the
                // Arabic pages.
                EXPECT_TRUE(probe.missingGlyphs().isEmpty());
                const auto *header = probe.find(QStringLiteral("first-sync-header"));
                const auto *body = probe.find(QStringLiteral("first-sync-body"));
                ASSERT_TRUE(header && body) << test::dump(probe).toStdString();
                if (width >= 840) {
                    EXPECT_EQ(header->rect.width(), 340);
                    EXPECT_NEAR(header->rect.top(), body->rect.top(), 1);
                    // Arabic mirrors the page, so the header stands to the right of the body. The
                    // comparisons are strict: the two may not even touch.
                    if (rtl)
                        EXPECT_GT(header->rect.left(), body->rect.right());
                    else
                        EXPECT_LT(header->rect.right(), body->rect.left());
                } else {
                    // Stacked, the header ends 16 above the body, give or take 1 for rounding.
                    EXPECT_LT(header->rect.bottom(), body->rect.top());
                    EXPECT_NEAR(body->rect.top() - header->rect.bottom(), 16, 1);
                }
                const QString path =
                    test::saveScreenshot(page.ui.window(), QStringLiteral("first-sync-%1-%2-%3")
                                                               .arg(QString::fromLatin1(name), QString::number(width),
                                                                    QString::fromLatin1(language)));
                EXPECT_FALSE(path.isEmpty());
                shots << path;
            }
        }
    }
    // Gathers the pictures of all the combinations into one sheet for comparison by eye.
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("first-sync-sheet"), 4).isEmpty());
}

} // namespace
} // namespace torvel
