// The home hero's actions in the real application root with the real
// player: Play opens a movie full screen from its start (a clip on
// loopback) with no hooks; a movie whose playlist is gone says "This title
// is no longer offered" without Remove; a hero gone before the player
// would open opens nothing; More info opens the movie's details and a
// series' Open its own, with no More info on a series page.

#include "data/database_providers.h"
#include "data/item_key.h"
#include "player/support/player_page.h"
#include "player/support/test_media.h"
#include "sources/details_repository.h"
#include "sources/playlists_dao.h"
#include "ui/home/hero_carousel.h"
#include "ui/home/hero_rules.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"

#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"
#include "ui/support/manual_key_timers.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// The members are built in the order they are declared, and the lambda that builds `ui` reads
// `snackbar` and `timers` by reference, so both must stay above it. Destruction runs the other
// way: the application root goes first, while the timers and the snackbar service it was given
// still exist.
struct HeroPlayWindow {
    ManualKeyTimers timers;
    std::shared_ptr<SnackbarService> snackbar = std::make_shared<SnackbarService>(timers.factory());
    UiHarness ui;
    qint64 playlistId = 0;
    // Turns null by itself when the item is deleted, which makes carousel() answer null and lets
    // show() mount a new sample.
    QPointer<QQuickItem> sample;

    HeroPlayWindow()
        : ui([&] {
              // The snackbar and the key layer both draw on `timers`, so their delays pass only
              // when a test advances it, and the tests can question the same snackbar object that
              // the page uses.
              UiHarnessOptions o = playerHarnessIn("en");
              o.overrides.push_back(snackbarServiceProvider().overrideWithValue(snackbar));
              o.overrides.push_back(
                  keyLayerTimersProvider().overrideWithValue(std::make_shared<KeyTimerFactory>(timers.factory())));
              return o;
          }())
    {
        Playlist p;
        p.uid = QStringLiteral("5d2c8e1a-6b3f-4e7d-9a0b-1c2d3e4f5a61");
        p.kind = PlaylistKind::m3uUrl;
        p.name = QStringLiteral("Home films");
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/films.m3u");
        PlaylistsDao playlists(*ui.container().read(catalogDatabaseProvider()));
        playlistId = runTask(playlists.insertPlaylist(std::move(p)));
    }
    void show(const QList<HomeHeroItem> &items)
    {
        // The sample is mounted once; a later call only swaps the items on the one already there.
        // A failed ASSERT here leaves show() alone, not the calling test, which is why a test that
        // needs the carousel checks it again.
        if (!sample)
            sample = mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/home/HeroSample.qml"));
        ASSERT_TRUE(sample);
        sample->setProperty("playlistId", int(playlistId));
        sample->setProperty("items", HeroCarousel::itemsValue(items));
        ui.settle();
    }
    HeroCarousel *carousel() const
    {
        auto *hero = sample ? sample->property("hero").value<QQuickItem *>() : nullptr;
        return hero ? qobject_cast<HeroCarousel *>(hero->property("carousel").value<QObject *>()) : nullptr;
    }
    void click(const char *key)
    {
        // The press goes to the window at the item's centre rather than to a handler, so the
        // button must really lie where the probe reports it. Settling afterwards lets callers
        // check the immediate results at once.
        const ProbedItem &item = must(UiProbe(ui.window()), key);
        QTest::mouseClick(ui.window(), Qt::LeftButton, {}, item.rect.center().toPoint());
        ui.settle();
    }
    // Every read asked of the database so far has answered, and what waited
    // for it has run.
    void drainReads()
    {
        // One more read is queued and waited for. It can stand for the earlier ones only as long
        // as the database answers in order.
        runTask(ui.container().read(detailsRepositoryProvider())->loadPlaylist(playlistId));
        ui.settle();
    }
};

// A clip of `seconds` on loopback at url().
struct HeroClipServer {
    // `dir` is declared first because the clip is written into it, and so it also outlives the
    // server that hands the file out. A clip that could not be made leaves `clip` empty, which
    // tests check before they play url().
    TempDir dir;
    QString clip;
    TestHttpServer server;
    explicit HeroClipServer(double seconds)
        : clip(makeClip(dir.path(), QStringLiteral("film.mp4"), {.seconds = seconds}))
    {
        server.route(QStringLiteral("/movie/film.mp4"), TestResponse::file(clip, "video/mp4"));
    }
    QString url() const { return server.urlText(QStringLiteral("/movie/film.mp4")); }
};

// Without a `url` the movie has no address to play, which is enough for tests that only open
// details.
Movie heroPlayMovieOf(qint64 playlistId, const char *key, const char *name, std::optional<QString> url)
{
    return Movie({.playlistId = playlistId,
                  .key = parseItemKey(QString::fromLatin1(key)),
                  .name = QString::fromUtf8(name),
                  .year = 2021,
                  .url = std::move(url)});
}

TEST(HeroActions, PlayOpensTheMovieFullScreenFromItsStartWithoutHooks)
{
    HeroClipServer media(40);
    ASSERT_FALSE(media.clip.isEmpty());
    HeroPlayWindow w;
    auto controller = quietPlayer(w.ui);
    const Movie dune = heroPlayMovieOf(w.playlistId, "u:dune", "Dune", media.url());
    w.show(heroItemsFrom(std::vector<Movie>{dune}, {}));
    EXPECT_EQ(textOf(UiProbe(w.ui.window()), "hero-primary-label"), QStringLiteral("Play"));
    w.click("hero-primary");
    // The long limit leaves room for a slow start of the real player; on failure the engine's log
    // is printed.
    ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state == PlayerState::playing; }, 40s))
        << controller->engine()->engineLog().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return w.ui.router().location() == u"/player"; }));
    EXPECT_TRUE(controller->snapshot().fullScreen);
    const PlayRequestPtr request = controller->currentRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->media->itemKey.text(), QStringLiteral("u:dune"));
    // A missing resume position becomes -1 and fails, so only an explicit zero passes.
    EXPECT_EQ(request->media->resumePosition.value_or(Micros(-1)), Micros(0)) << "from the start";
    EXPECT_LT(controller->snapshot().position, 5s);
    EXPECT_FALSE(request->hooks.previous.has_value());
    EXPECT_FALSE(request->hooks.next.has_value());
    EXPECT_FALSE(w.snackbar->isVisible());
    // Stopped here, while the window and the clip's server are still alive.
    runTask(controller->stop(), 10s);
}

TEST(HeroActions, AGonePlaylistSaysSoWithoutRemoveAndAGoneHeroOpensNothing)
{
    HeroClipServer media(5);
    ASSERT_FALSE(media.clip.isEmpty());
    HeroPlayWindow w;
    auto controller = quietPlayer(w.ui);

    // The playlist is gone: the notice, no Remove, gone after 4 s.
    const Movie orphan = heroPlayMovieOf(w.playlistId + 40, "u:orphan", "Orphan", media.url());
    // The orphan's id is the inserted one plus 40, for example 41 after an insert that gave 1. No
    // such row exists, while its address does work, so only the missing playlist can stop the
    // play.
    w.show(heroItemsFrom(std::vector<Movie>{orphan}, {}));
    w.click("hero-primary");
    ASSERT_TRUE(waitUntil([&] { return w.snackbar->isVisible(); }));
    EXPECT_EQ(w.snackbar->message(), QStringLiteral("This title is no longer offered"));
    EXPECT_FALSE(w.snackbar->hasAction());
    saveScreenshot(w.ui.window(), QStringLiteral("home-hero-gone-en"));
    w.timers.advance(SnackbarService::kShowMs);
    EXPECT_FALSE(w.snackbar->isVisible());
    EXPECT_FALSE(controller->currentRequest());

    // The hero goes while the playlist is read: nothing opens, no notice.
    const Movie film = heroPlayMovieOf(w.playlistId, "u:a", "A film", media.url());
    w.show(heroItemsFrom(std::vector<Movie>{film}, {}));
    ASSERT_TRUE(w.carousel());
    // Called directly because click() would settle, and the read could then finish before the hero
    // is deleted.
    w.carousel()->primary();
    delete w.sample.data();
    w.drainReads();
    // The second round catches a read that was asked for only while the first was being drained.
    w.drainReads();
    EXPECT_FALSE(controller->currentRequest());
    EXPECT_NE(w.ui.router().location(), QStringLiteral("/player"));
    EXPECT_FALSE(w.snackbar->isVisible());
}

TEST(HeroActions, MoreInfoAndOpenPushTheDetailsPages)
{
    HeroPlayWindow w;
    const Movie movie = heroPlayMovieOf(w.playlistId, "x:17", "Dune", std::nullopt);
    const Series series(
        {.playlistId = w.playlistId, .key = parseItemKey(QStringLiteral("x:s9")), .name = QStringLiteral("Harbour")});
    w.show(heroItemsFrom(std::vector<Movie>{movie}, std::vector<Series>{series}));
    const QString home = w.ui.router().location();

    w.click("hero-info");
    EXPECT_EQ(w.ui.router().location(),
              buildLocation(QStringLiteral("/movies/detail"), {{QStringLiteral("key"), QStringLiteral("x:17")}}));
    w.ui.router().pop();
    w.ui.settle();
    ASSERT_EQ(w.ui.router().location(), home);

    w.carousel()->next();
    // The slide must end before probing, or the movie's buttons could still be found.
    ASSERT_TRUE(waitUntil([&] { return !w.carousel()->moving(); }));
    w.ui.settle();
    {
        UiProbe probe(w.ui.window());
        EXPECT_EQ(textOf(probe, "hero-primary-label"), QStringLiteral("Open"));
        EXPECT_FALSE(shown(probe, "hero-info")) << "no More info for a series";
    }
    w.click("hero-primary");
    EXPECT_EQ(w.ui.router().location(),
              buildLocation(QStringLiteral("/series/detail"), {{QStringLiteral("key"), QStringLiteral("x:s9")}}));
}

} // namespace
