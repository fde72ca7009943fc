// Continue watching's start and notices in the real application root with
// the real player: a movie whose address is a clip on loopback resumes full
// screen where it was left, an episode starts through the episode launcher
// under the series title read back from its recorded title, a title gone
// from the catalog shows "This title is no longer offered" (a snackbar that
// waits for Remove on a desktop, a dialog with Cancel focused on a
// television) and Remove hides it while its history row stays, a blocked
// login and the network give their 4 s notices.

#include "data/database_providers.h"
#include "data/read_providers.h"
#include "data/repo_unavailable.h"
#include "player/support/player_page.h"
#include "player/support/test_media.h"
#include "sources/playlists_dao.h"
#include "ui/kit/dialog_service.h"
#include "ui/library/continue_watching.h"
#include "ui/routes/app_router.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"
#include "ui/support/manual_key_timers.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

const AppLocalizations &englishTexts() { return appLocalizationsFor(AppLanguage::en); }

// The application window with its snackbar service replaced by one whose timers the test moves.
// The order of the members matters: snackbar is built from timers, and the initialiser of ui reads
// snackbar. Destruction runs the other way, so the window goes before the service and the timers
// it uses.
struct ContinueStartWindow {
    ManualKeyTimers timers;
    std::shared_ptr<SnackbarService> snackbar = std::make_shared<SnackbarService>(timers.factory());
    UiHarness ui;
    qint64 playlistId = 0;

    explicit ContinueStartWindow(FormFactor formFactor = FormFactor::desktop)
        : ui([&] {
              UiHarnessOptions o = playerHarnessIn("en");
              o.formFactor = formFactor;
              // The application gets the very instance the test holds, so what a test reads from
              // snackbar is what the window shows.
              o.overrides.push_back(snackbarServiceProvider().overrideWithValue(snackbar));
              return o;
          }())
    {}
    // Runs one statement with each "$P" replaced by the id of the playlist added last. Call
    // addPlaylist first, or the rows are written for playlist 0. The replacement is plain text, so
    // a "$P" inside a value would change too.
    void exec(const QString &sql)
    {
        runTask(ui.container()
                    .read(catalogDatabaseProvider())
                    ->execute(QString(sql).replace("$P", QString::number(playlistId))));
    }
    qint64 addPlaylist(Playlist p)
    {
        PlaylistsDao playlists(*ui.container().read(catalogDatabaseProvider()));
        // Stored in the member before the next statement, whose "$P" depends on it. The sections
        // are set to generation 1, the gen that the tests give their movie rows.
        playlistId = runTask(playlists.insertPlaylist(std::move(p)));
        exec("INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES "
             "($P, 'movie', 1, 1), ($P, 'series', 1, 1)");
        return playlistId;
    }
    // The history rows of the key, and the hidden flag of the first (-1 without one).
    std::vector<ResultRow> historyOf(const char *key)
    {
        return runTask(ui.container()
                           .read(catalogDatabaseProvider())
                           ->execute(QStringLiteral("SELECT hidden_from_cw FROM history WHERE item_key = ?"),
                                     {QString::fromLatin1(key)}))
            .rows;
    }
    qint64 historyRows(const char *key) { return qint64(historyOf(key).size()); }
    // The -1 keeps a deleted row apart from a visible one (0) and a hidden one (1), so a wait for
    // 1 cannot pass because the history was erased.
    qint64 hiddenFlag(const char *key)
    {
        const std::vector<ResultRow> rows = historyOf(key);
        return rows.empty() ? -1 : rows.front().at(0).toInt();
    }
    ContinueWatchingServices services()
    {
        // The return type is spelled out because a lambda without it would return a copy of the
        // texts instead of the reference.
        return ContinueWatchingServices::of(ui.container(),
                                            []() -> const AppLocalizations & { return englishTexts(); });
    }
    // Starts the entry as the screen does: a failure shows its notice.
    void start(const ContinueWatchingEntry &entry, std::function<void()> remove = {})
    {
        // The exception is kept in a pointer so that the notice is shown after the catch block has
        // ended, from the same kind of value that the table of failures below passes in directly.
        std::exception_ptr failure;
        try {
            runTask(ContinueWatching::playEntry(services(), entry), 40s);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // The returned value is not waited on: on a television the keys that answer the dialog
            // are sent only after start has returned. An empty remove gives a notice without an
            // action.
            auto notice = showPlaybackError(ui.container(), englishTexts(), failure, std::move(remove));
            (void)notice;
        }
        ui.settle();
    }
};

Playlist m3uPlaylist()
{
    Playlist p;
    p.uid = QStringLiteral("7f1b9a52-3f0e-4c55-9d0c-2a61b8f0c111");
    p.kind = PlaylistKind::m3uUrl;
    p.name = QStringLiteral("Home films");
    p.m3uUrl = QStringLiteral("http://127.0.0.1:9/films.m3u");
    return p;
}

// An entry left at 10 s of 60 s unless told otherwise. The series key stays unset, so an episode
// made here counts as gone until the caller fills it in. The name is read as UTF-8 because the
// tests put a middle dot in it; the keys are plain ASCII.
ContinueWatchingEntry entryOf(qint64 playlistId, MediaKind kind, const char *key, const char *name,
                              std::optional<qint64> position = 10'000)
{
    return {.playlistId = playlistId,
            .type = kind,
            .itemKey = QString::fromLatin1(key),
            .name = QString::fromUtf8(name),
            .positionMs = position,
            .durationMs = 60'000};
}

TEST(ContinueWatchingStart, MovieResumesFullScreenAndEpisodeStartsThroughTheLauncher)
{
    TempDir dir;
    // Forty seconds leave room for a start at 10 s and the 8 s wait that follows, so the film
    // cannot run out during the checks.
    const QString clip = makeClip(dir.path(), QStringLiteral("film.mp4"), {.seconds = 40});
    ASSERT_FALSE(clip.isEmpty());
    TestHttpServer server;
    server.route(QStringLiteral("/movie/dune.mp4"), TestResponse::file(clip, "video/mp4"));
    server.route(QStringLiteral("/series/e12.mp4"), TestResponse::file(clip, "video/mp4"));
    ContinueStartWindow w;
    auto controller = quietPlayer(w.ui);
    const qint64 id = w.addPlaylist(m3uPlaylist());
    w.exec(QStringLiteral("INSERT INTO movies (playlist_id, key, name, name_norm, url, gen) VALUES "
                          "($P, 'u:dune', 'Dune', 'dune', '%1', 1)")
               .arg(server.urlText(QStringLiteral("/movie/dune.mp4"))));
    // The series row is gone; its episodes are still stored.
    w.exec(QStringLiteral("INSERT INTO episodes (playlist_id, series_key, key, season, episode, title, url) VALUES "
                          "($P, 'u:harbour', 'u:e11', 1, 1, 'Arrival', '%1'), "
                          "($P, 'u:harbour', 'u:e12', 1, 2, 'Pilot', '%1')")
               .arg(server.urlText(QStringLiteral("/series/e12.mp4"))));

    ContinueWatchingEntry movie = entryOf(id, MediaKind::movie, "u:dune", "Dune");
    w.start(movie);
    ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state == PlayerState::playing; }, 40s))
        << controller->engine()->engineLog().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return w.ui.router().location() == u"/player"; }));
    EXPECT_TRUE(controller->snapshot().fullScreen);
    // The start position is applied once the player says the stream can be
    // sought, after the first frame; from 0:00 the film could not reach 10 s
    // in the 8 s waited.
    EXPECT_TRUE(waitUntil([&] { return controller->snapshot().position >= 10s; }, 8s))
        << controller->snapshot().toString().toStdString();
    ASSERT_TRUE(controller->currentRequest());
    // The entry's 10'000 ms arrive as 10 s in the request, so this checks the unit conversion as
    // well as the hand-over.
    EXPECT_EQ(controller->currentRequest()->media->resumePosition, std::optional<Micros>(10s));
    EXPECT_FALSE(w.snackbar->isVisible());

    ContinueWatchingEntry episode = entryOf(id, MediaKind::episode, "u:e12", "Harbour · S1 E2", 5'000);
    episode.seriesKey = QStringLiteral("u:harbour");
    w.start(episode);
    // The film is still the current request when the episode is started, so the playing state
    // alone could be satisfied by the film; the key must have changed too.
    ASSERT_TRUE(waitUntil(
        [&] {
            const PlayRequestPtr r = controller->currentRequest();
            return r && r->media->itemKey.text() == u"u:e12" && controller->snapshot().state == PlayerState::playing;
        },
        40s));
    // Refers into the request that the controller holds, so it may be used only while that request
    // stays current; stop comes after its last use.
    const PlayableMedia &played = controller->currentRequest()->media;
    // The stored row is titled Pilot, yet the player shows the series name with season and
    // episode, as in the recorded title.
    EXPECT_EQ(played->title, std::optional<QString>(QStringLiteral("Harbour · S1 E2")));
    EXPECT_EQ(played->kind, MediaKind::episode);
    EXPECT_EQ(played->seriesKey, std::optional<QString>(QStringLiteral("u:harbour")));
    EXPECT_EQ(played->resumePosition, std::optional<Micros>(5s));
    // The launcher's hooks: the episode before it.
    EXPECT_TRUE(controller->currentRequest()->hooks.previous.has_value());
    EXPECT_FALSE(w.snackbar->isVisible());
    runTask(controller->stop(), 10s);
}

TEST(ContinueWatchingStart, GoneTitlesOfferRemoveOnADesktopAndFailuresSayWhy)
{
    ContinueStartWindow w;
    const qint64 id = w.addPlaylist(m3uPlaylist());
    auto history = w.ui.container().read(historyRepositoryProvider());
    // A history row is written but no movie row with this key: that makes the title gone while
    // leaving something for Remove to hide.
    runTask(history->record(Micros(60s), std::nullopt, QStringLiteral("u:gone"), QStringLiteral("Gone film"), id,
                            Micros(10s), std::nullopt, MediaKind::movie));
    const ContinueWatchingEntry gone = entryOf(id, MediaKind::movie, "u:gone", "Gone film");
    // Captured by value because the action runs later, from the snackbar, after start has
    // returned.
    w.start(gone, [history, gone] { removeFromContinueWatching(history, gone); });
    ASSERT_TRUE(w.snackbar->isVisible());
    EXPECT_EQ(w.snackbar->message(), QStringLiteral("This title is no longer offered"));
    EXPECT_EQ(w.snackbar->actionLabel(), QStringLiteral("Remove"));
    // It waits for the user.
    w.timers.advance(SnackbarService::kShowMs + 1);
    EXPECT_TRUE(w.snackbar->isVisible());
    w.ui.settle();
    saveScreenshot(w.ui.window(), QStringLiteral("continue-gone-snackbar-en"));
    QQuickItem *action = UiProbe(w.ui.window()).item(QStringLiteral("snackbar-action"));
    ASSERT_TRUE(action);
    // The button's presence is checked in the window, but the action is run through the service,
    // so no click or focus is involved.
    w.snackbar->runAction();
    // The flag is polled because the action does not hand back anything to wait on. The row count
    // below then shows that the entry was hidden, not deleted.
    EXPECT_TRUE(waitUntil([&] { return w.hiddenFlag("u:gone") == 1; }));
    EXPECT_EQ(w.historyRows("u:gone"), 1);
    EXPECT_FALSE(w.snackbar->isVisible());

    // A malformed key and an episode without its series count as gone too;
    // without a remove action the notice goes after 4 s.
    for (ContinueWatchingEntry e :
         {entryOf(id, MediaKind::movie, "no key", "Broken"), entryOf(id, MediaKind::episode, "u:e1", "Lost · S1 E1")}) {
        SCOPED_TRACE(e.itemKey.toStdString());
        // No remove is passed, so the same message comes without its button and is no longer held
        // open.
        w.start(e);
        ASSERT_TRUE(w.snackbar->isVisible());
        EXPECT_EQ(w.snackbar->message(), QStringLiteral("This title is no longer offered"));
        EXPECT_FALSE(w.snackbar->hasAction());
        w.timers.advance(SnackbarService::kShowMs);
        EXPECT_FALSE(w.snackbar->isVisible());
    }

    // A blocked Xtream login, the network and anything else: 4 s, no action.
    Playlist blocked;
    blocked.uid = QStringLiteral("2b0f6a1e-7c1d-4c0a-8d8e-5f6c1b2a3d44");
    blocked.kind = PlaylistKind::xtream;
    blocked.name = QStringLiteral("Panel");
    blocked.baseUrl = QStringLiteral("http://127.0.0.1:9");
    blocked.username = QStringLiteral("user");
    blocked.authBlocked = true;
    // From here "$P" means this playlist, not the first one, so the film below belongs to the
    // blocked login. Its row exists, which rules out the notice for a gone title.
    const qint64 panel = w.addPlaylist(blocked);
    w.exec(QStringLiteral("INSERT INTO movies (playlist_id, key, stream_id, name, name_norm, gen) VALUES "
                          "($P, 'x:7', 7, 'Panel film', 'panel film', 1)"));
    // A remove function is passed and still no button appears: the action is offered for gone
    // titles, not for a login that needs attention.
    w.start(entryOf(panel, MediaKind::movie, "x:7", "Panel film"), [] {});
    EXPECT_EQ(w.snackbar->message(), QStringLiteral("Sign-in details need attention"));
    EXPECT_FALSE(w.snackbar->hasAction());
    // The two steps pin the limit: at kShowMs - 1 the notice is still up, and the next millisecond
    // takes it down.
    w.timers.advance(SnackbarService::kShowMs - 1);
    EXPECT_TRUE(w.snackbar->isVisible());
    w.timers.advance(1);
    EXPECT_FALSE(w.snackbar->isVisible());

    // Failures handed straight to showPlaybackError, without a start. Missing credentials share
    // the text of the blocked login, while a panel error and an exception of an unrelated type
    // both fall back to the general text.
    struct Case {
        std::exception_ptr failure;
        const char *text;
    };
    const Case cases[] = {
        {std::make_exception_ptr(RepoUnavailable(RepoErrorKind::network)), "Provider did not answer"},
        {std::make_exception_ptr(RepoUnavailable(RepoErrorKind::credentialsMissing)), "Sign-in details need attention"},
        {std::make_exception_ptr(RepoUnavailable(RepoErrorKind::panel)), "Could not start playback"},
        {std::make_exception_ptr(std::runtime_error("boom")), "Could not start playback"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        auto notice = showPlaybackError(w.ui.container(), englishTexts(), c.failure, [] {});
        (void)notice;
        EXPECT_EQ(w.snackbar->message(), QString::fromUtf8(c.text));
        EXPECT_FALSE(w.snackbar->hasAction());
        // Also clears the notice before the next case, so a message cannot be one left over from
        // the case before.
        w.timers.advance(SnackbarService::kShowMs);
        EXPECT_FALSE(w.snackbar->isVisible());
    }
}

TEST(ContinueWatchingStart, GoneTitleOnATelevisionAsksWithCancelFocused)
{
    ContinueStartWindow w(FormFactor::tv);
    w.ui.window()->resize(1280, 720);
    const qint64 id = w.addPlaylist(m3uPlaylist());
    auto history = w.ui.container().read(historyRepositoryProvider());
    runTask(history->record(Micros(60s), std::nullopt, QStringLiteral("u:gone"), QStringLiteral("Gone film"), id,
                            Micros(10s), std::nullopt, MediaKind::movie));
    const ContinueWatchingEntry gone = entryOf(id, MediaKind::movie, "u:gone", "Gone film");
    int removed = 0;
    // Put up so that the first start has a notice to clear: the dialog must not open with an old
    // snackbar still showing.
    w.snackbar->show(QStringLiteral("an earlier notice"));
    // Return alone presses Cancel, which has the focus, and must leave removed at 0. Right moves
    // to Remove before the second Return, which brings it to 1. The dialog is opened anew for each
    // pass, so the focus has to begin on Cancel both times.
    for (const char *keys : {"Return", "Right Return"}) {
        SCOPED_TRACE(keys);
        w.start(gone, [&] { ++removed; });
        EXPECT_FALSE(w.snackbar->isVisible());
        // The popup has to finish opening before its items and focus are looked up, and after the
        // keys it has to finish closing before it is checked to be gone.
        w.ui.settlePopups();
        const UiProbe probe(w.ui.window());
        ASSERT_TRUE(shown(probe, "homeUnavailableDialog"));
        EXPECT_EQ(probe.focusKey(), QStringLiteral("homeUnavailableCancel"));
        EXPECT_TRUE(shown(probe, "homeUnavailableRemove"));
        if (removed == 0)
            saveScreenshot(w.ui.window(), QStringLiteral("continue-gone-dialog-en-tv"));
        KeyScript(w.ui.window()).send(QString::fromLatin1(keys));
        w.ui.settlePopups();
        EXPECT_FALSE(shown(UiProbe(w.ui.window()), "homeUnavailableDialog"));
    }
    // Cancel first, then Remove.
    EXPECT_EQ(removed, 1);
}

} // namespace
