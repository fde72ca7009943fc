// A replay started from a channel's programme list in the real application
// root, over real libmpv: the channel's catch-up template (an M3U
// channel's, with inline headers after "|") points at a loopback server
// that serves a clip made with ffmpeg. Return on a past card reaches the
// server with both headers and a path without "|", and the clip plays;
// "Back to replay list" stops it and shows the same day's list again with
// the replayed card focused. From the TV guide, a replay of yesterday's
// programme goes back to the channel's list of yesterday. An Xtream channel's replay asks the fake
// provider, as strict as a panel, for the timeshift with the login.

#include "data/database_providers.h"
#include "player/support/player_page.h"
#include "player/support/test_media.h"
#include "sources/playlists_dao.h"
#include "ui/live/channel_programme_screen.h"
#include "ui/live/guide_grid_model.h"
#include "ui/live/tv_guide_screen.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"

#include "support/fake_credentials.h"
#include "support/fake_provider.h"
#include "support/key_script.h"
#include "support/run_task.h"
#include "support/scoped_time_zone.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"

#include <QDateTime>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// Whole local hours of the harness's day in Paris (06:46 now); below 0 the
// days before, from 24 the days after.
UtcTime replayListAt(int h)
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(floorMillisSinceEpoch(kNow), QTimeZone("Europe/Paris")).date();
    const int days = h >= 0 ? h / 24 : -((23 - h) / 24);
    const QDateTime at(today.addDays(days), QTime(h - days * 24, 0), QTimeZone("Europe/Paris"));
    return utcFromMicros(at.toMSecsSinceEpoch() * 1000);
}

// A playlist "Home TV" made active with the channel "Harbor One" (x:1),
// whose catch-up template (with `templateTail` after it) points at the
// server's archive, and its programmes an hour each from local hour `from`
// to `to` (see replayListAt).
void seedArchiveChannel(UiHarness &ui, const TestHttpServer &server, const QString &templateTail, int from, int to)
{
    const std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
    const auto exec = [&](const QString &sql, SqlArgs args = {}) { runTask(db->execute(sql, std::move(args))); };
    PlaylistsDao playlists(*db);
    Playlist p;
    p.uid = QStringLiteral("7f3e1a2b-9c4d-4e5f-8a6b-1c2d3e4f5a6b");
    p.kind = PlaylistKind::m3uUrl;
    p.name = QStringLiteral("Home TV");
    p.m3uUrl = server.urlText(QStringLiteral("/tv.m3u"));
    const qint64 id = runTask(playlists.insertPlaylist(p));
    exec("INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (?, 'live', 1, 1)",
         {id});
    exec("INSERT INTO channels (id, playlist_id, key, name, name_norm, url, catchup_mode, catchup_days, "
         "catchup_source, gen) VALUES (1, ?, 'x:1', 'Harbor One', 'harbor one', ?, 'default', 3, ?, 1)",
         {id, server.urlText(QStringLiteral("/live/1.ts")),
          server.urlText(QStringLiteral("/archive/{utc}/{duration}.ts")) + templateTail});
    exec("INSERT INTO epg_sources (id, url, cur_gen, max_gen) VALUES (1, 'http://127.0.0.1:9/g.xml', 1, 1)");
    exec("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule) VALUES (?, 'x:1', 1, 'g1', 1)", {id});
    for (int h = from; h < to; ++h)
        exec(
            "INSERT INTO epg_programmes (source_id, xml_id, gen, start_utc, stop_utc, title) VALUES (1, 'g1', 1, ?, ?, "
            "?)",
            {microsSinceEpoch(replayListAt(h)), microsSinceEpoch(replayListAt(h + 1)),
             QStringLiteral("Show at %1").arg(h)});
    runTask(playlists.setActivePlaylist(id));
    ui.settle();
}

// Opens a channel's programme list, waits for the card on air to take the
// focus and replays the card above it with Return, until the player plays.
::testing::AssertionResult replayTheCardAbove(UiHarness &ui, PlayerController &controller, const QString &list,
                                              int onAirCard)
{
    ui.router().pushLocation(list);
    const auto focusKey = [&] {
        ui.settle();
        return UiProbe(ui.window()).focusKey();
    };
    const QString onAir = QStringLiteral("channel-guide-card-%1").arg(onAirCard);
    if (!waitUntil([&] { return focusKey() == onAir; }, 20s))
        return ::testing::AssertionFailure() << "focus on " << focusKey().toStdString();
    KeyScript keys(ui.window());
    keys.send(QStringLiteral("Up"));
    if (focusKey() != QStringLiteral("channel-guide-card-%1").arg(onAirCard - 1))
        return ::testing::AssertionFailure() << "Up reached " << focusKey().toStdString();
    keys.send(QStringLiteral("Return"));
    if (!waitUntil([&] { return controller.snapshot().state == PlayerState::playing; }, 40s))
        return ::testing::AssertionFailure() << controller.engine()->engineLog().join('\n').toStdString();
    return ::testing::AssertionSuccess();
}

TEST(ChannelProgrammeReplay, APastCardReplaysWithTheTemplatesHeadersAndTheWayBackFindsIt)
{
    ScopedTimeZone paris{"Europe/Paris"};
    // In English, French and Arabic (the screenshots of the replay's controls).
    for (const char *language : {"en", "fr", "ar"}) {
        SCOPED_TRACE(language);
        TempDir dir;
        const QString clip = makeClip(dir.path(), QStringLiteral("archive.mp4"), {.seconds = 60});
        ASSERT_FALSE(clip.isEmpty());
        TestHttpServer server;
        server.routePrefix(QStringLiteral("/archive/"),
                           [clip](const RecordedRequest &) { return TestResponse::file(clip, "video/mp4"); });

        UiHarness ui(playerHarnessIn(language));
        auto controller = quietPlayer(ui);
        // 04:00, 05:00 (past), 06:00 (on air) and 07:00.
        seedArchiveChannel(ui, server, QStringLiteral("|User-Agent=Box&Referer=http%3A%2F%2Fx"), 4, 8);

        const QString list = channelProgrammeLocation(parseItemKey(QStringLiteral("x:1")));
        const auto focusKey = [&] {
            ui.settle();
            return UiProbe(ui.window()).focusKey();
        };
        // The 06:00 card on air; Return on the 05:00 card replays it.
        ASSERT_TRUE(replayTheCardAbove(ui, *controller, list, 2));
        KeyScript keys(ui.window());
        ASSERT_TRUE(waitUntil([&] { return ui.router().location() == u"/player" && screenOf(ui) != nullptr; }));
        const PlayRequestPtr request = controller->currentRequest();
        ASSERT_TRUE(request && request->media->catchupBase);
        EXPECT_EQ((*request->media->catchupBase)->programmeStartUtc, replayListAt(5));
        ASSERT_GE(server.requestCount(), 1);
        for (const RecordedRequest &r : server.requests()) {
            EXPECT_TRUE(r.path.startsWith(u"/archive/")) << r.target.toStdString();
            EXPECT_FALSE(r.target.contains('|') || r.target.contains("%7C")) << r.target.toStdString();
            EXPECT_EQ(r.header("User-Agent"), "Box");
            EXPECT_EQ(r.header("Referer"), "http://x");
        }
        PlayerPage *screen = screenOf(ui);
        runTask(controller->pause(), 10s);
        ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state == PlayerState::paused; }));
        screen->revealControls(QStringLiteral("player-play"));
        // The controls fade in: the screenshot waits until they stand whole.
        EXPECT_TRUE(waitUntil([&] {
            ui.settle();
            QQuickItem *controls = UiProbe(ui.window()).item(QStringLiteral("player-controls"));
            return controls && controls->opacity() == 1.0;
        }));
        const QString shot =
            saveScreenshot(ui.window(), QStringLiteral("channel-guide-replay-%1").arg(QLatin1String(language)));
        EXPECT_FALSE(shot.isEmpty());

        // "Back to replay list": the same day's list, the replayed card focused.
        for (int i = 0; i < 12 && UiProbe(ui.window()).focusKey() != u"replay-back-to-list"; ++i) {
            keys.send(QStringLiteral("Tab"));
            screen->restartHideTimer();
        }
        ASSERT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("replay-back-to-list"));
        keys.send(QStringLiteral("Return"));
        ASSERT_TRUE(waitUntil([&] { return ui.router().location() == list && !screenOf(ui); }, 20s))
            << ui.router().location().toStdString();
        EXPECT_FALSE(controller->currentRequest());
        EXPECT_TRUE(waitUntil([&] { return focusKey() == u"channel-guide-card-1"; }, 20s)) << focusKey().toStdString();
    }
}

TEST(ChannelProgrammeReplay, AnXtreamChannelsPastCardPlaysTheProvidersTimeshiftWithTheLogin)
{
    ScopedTimeZone paris{"Europe/Paris"};
    TempDir dir;
    const QString clip = makeClip(dir.path(), QStringLiteral("timeshift.mp4"), {.seconds = 60});
    ASSERT_FALSE(clip.isEmpty());
    FakeProvider provider;
    provider.serveStreams(clip, "video/mp4");
    // 05:00 (past, kept by the panel) and 06:00 (on air), as panels send them:
    // numbers as texts, titles in base64.
    QByteArray listings;
    for (int h = 5; h < 7; ++h) {
        const auto secondsAt = [](int hour) {
            return QByteArray::number(microsSinceEpoch(replayListAt(hour)) / 1'000'000);
        };
        listings += (listings.isEmpty() ? "" : ",") + QByteArray("{\"channel_id\":\"five.fr\",\"title\":\"") +
                    QByteArray("Show at ").append(QByteArray::number(h)).toBase64() + "\",\"start_timestamp\":\"" +
                    secondsAt(h) + "\",\"stop_timestamp\":\"" + secondsAt(h + 1) +
                    "\",\"has_archive\":" + (h == 5 ? "1" : "0") + "}";
    }
    provider.setResponse(QStringLiteral("get_simple_data_table"),
                         TestResponse::json(200, "{\"epg_listings\":[" + listings + "]}"));

    auto secure = std::make_shared<FakeSecureStorage>();
    UiHarnessOptions options = playerHarnessIn("en");
    options.overrides.push_back(fakeCredentialStore(secure));
    UiHarness ui(std::move(options));
    auto controller = quietPlayer(ui);
    const std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
    PlaylistsDao playlists(*db);
    Playlist p;
    p.uid = QStringLiteral("2b6c1d3e-4f5a-4b6c-9d7e-8f9a0b1c2d3e");
    p.kind = PlaylistKind::xtream;
    p.name = QStringLiteral("Panel");
    p.baseUrl = provider.baseUrl();
    p.username = provider.options().username;
    const qint64 id = runTask(playlists.insertPlaylist(p));
    p.id = id;
    secure->entries[passwordKeyOf(p)] = provider.options().password;
    runTask(db->execute(
        "INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (?, 'live', 1, 1)",
        {id}));
    runTask(db->execute(
        "INSERT INTO channels (id, playlist_id, key, name, name_norm, epg_xml_id, stream_id, url, "
        "catchup_mode, catchup_days, gen) VALUES (1, ?, 'x:5', 'Panel Five', 'panel five', 'five.fr', '5', ?, 'xc', 3, "
        "1)",
        {id, provider.baseUrl() +
                 QStringLiteral("/live/%1/%2/5.ts").arg(provider.options().username, provider.options().password)}));
    runTask(playlists.setActivePlaylist(id));
    ui.settle();

    ASSERT_TRUE(replayTheCardAbove(ui, *controller, channelProgrammeLocation(parseItemKey(QStringLiteral("x:5"))), 1));
    const PlayRequestPtr request = controller->currentRequest();
    ASSERT_TRUE(request && request->media->catchupBase);
    EXPECT_EQ((*request->media->catchupBase)->programmeStartUtc, replayListAt(5));
    const QList<RecordedRequest> asked = provider.streamRequests();
    ASSERT_FALSE(asked.isEmpty());
    for (const RecordedRequest &r : asked)
        EXPECT_TRUE(r.path.startsWith(
            QStringLiteral("/timeshift/%1/%2/").arg(provider.options().username, provider.options().password)))
            << r.path.toStdString();
    EXPECT_TRUE(asked[0].path.endsWith(u"/5.ts")) << asked[0].path.toStdString();
}

TEST(ChannelProgrammeReplay, FromTheTvGuideTheWayBackPushesTheListOfTheProgrammesDay)
{
    ScopedTimeZone paris{"Europe/Paris"};
    TempDir dir;
    const QString clip = makeClip(dir.path(), QStringLiteral("archive.mp4"), {.seconds = 60});
    ASSERT_FALSE(clip.isEmpty());
    TestHttpServer server;
    server.routePrefix(QStringLiteral("/archive/"),
                       [clip](const RecordedRequest &) { return TestResponse::file(clip, "video/mp4"); });

    UiHarness ui(playerHarnessIn("en"));
    auto controller = quietPlayer(ui);
    // From yesterday's midnight to 08:00 today.
    seedArchiveChannel(ui, server, QString(), -24, 8);

    ui.router().pushLocation(QStringLiteral("/live/guide"));
    const auto guide = [&]() -> TvGuidePage * {
        QQuickItem *page = UiProbe(ui.window()).item(QStringLiteral("tv-guide-page"));
        return page ? page->property("state").value<TvGuidePage *>() : nullptr;
    };
    const auto focusKey = [&] {
        ui.settle();
        return UiProbe(ui.window()).focusKey();
    };
    ASSERT_TRUE(waitUntil([&] { return guide() && guide()->grid()->rowLoaded(0) && focusKey() == u"guide-grid"; }, 20s))
        << focusKey().toStdString();
    // Yesterday: the window starts at its midnight, on the programme there.
    guide()->selectDay(-1);
    ASSERT_TRUE(waitUntil(
        [&] {
            ui.settle();
            const std::optional<GuideFocus> f = guide()->grid()->focus();
            return f && f->anchor == replayListAt(-24) && focusKey() == u"guide-grid";
        },
        20s))
        << (guide()->grid()->focus() ? guide()->grid()->focus()->toString().toStdString() : "no focus") << " "
        << focusKey().toStdString();

    KeyScript keys(ui.window());
    keys.send(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state == PlayerState::playing; }, 40s))
        << controller->engine()->engineLog().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return ui.router().location() == u"/player" && screenOf(ui) != nullptr; }));
    const PlayRequestPtr request = controller->currentRequest();
    ASSERT_TRUE(request && request->media->catchupBase);
    EXPECT_EQ((*request->media->catchupBase)->programmeStartUtc, replayListAt(-24));

    PlayerPage *screen = screenOf(ui);
    screen->revealControls(QStringLiteral("player-play"));
    ui.settle();
    for (int i = 0; i < 12 && UiProbe(ui.window()).focusKey() != u"replay-back-to-list"; ++i) {
        keys.send(QStringLiteral("Tab"));
        screen->restartHideTimer();
    }
    ASSERT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("replay-back-to-list"));
    keys.send(QStringLiteral("Return"));
    const QString yesterday = channelProgrammeLocation(parseItemKey(QStringLiteral("x:1")), -1);
    ASSERT_EQ(yesterday, QStringLiteral("/live/guide/channel?key=x%3A1&day=-1"));
    ASSERT_TRUE(waitUntil([&] { return ui.router().location() == yesterday && !screenOf(ui); }, 20s))
        << ui.router().location().toStdString();
    EXPECT_FALSE(controller->currentRequest());
    // The list of that day, its first programme (the one replayed) focused; Back finds the guide.
    EXPECT_TRUE(waitUntil([&] { return focusKey() == u"channel-guide-card-0"; }, 20s)) << focusKey().toStdString();
    keys.send(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return ui.router().location() == u"/live/guide"; }, 20s))
        << ui.router().location().toStdString();
}

} // namespace
