// Playback of an Xtream login's items against a provider that, as real
// panels do, serves a stream only for the login in its path. The catalog
// is synced from the fake provider into a real database file; the items
// are opened as the screens build them, through the controller that the
// start-up wiring makes, over real libmpv and HTTP on 127.0.0.1.

#include "data/catalog_reads.h"
#include "data/credential_store_fallback_dao.h"
#include "data/settings_dao.h"
#include "data/support/db_support.h"
#include "frame/credential_store.h"
#include "frame/device_profile.h"
#include "frame/log.h"
#include "guide/replay_session.h"
#include "player/media_backend.h"
#include "player/player_providers.h"
#include "player/support/engine_harness.h"
#include "sources/details_repository.h"
#include "sources/playlists_dao.h"
#include "sources/xtream_client.h"
#include "sources/xtream_client_pool.h"
#include "start/app_providers.h"
#include "sync/catalog_sync_run.h"
#include "ui/live/live_tv_controller.h"

#include "frame/support/fake_secure_storage.h"
#include "support/fake_provider.h"
#include "support/test_http_server.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// The characters are chosen to break an address that is put together without escaping: the slash
// would split the path segment and the hash would start a fragment. As UTF-8 percent escapes they
// become %C3%AB, %2F, %40 and %23, which is how kLoginPath spells them.
const QString kPassword = QStringLiteral("t\u00ebst/p@ss#q");
// The login as the panel reads it from a stream path.
const QString kLoginPath = QStringLiteral("tester/t%C3%ABst%2Fp%40ss%23q");

// Every way the password may be written down.
QStringList passwordSpellings()
{
    // The last two entries are the part after the slash, plain and escaped, so a leak that was cut
    // at the slash is still found.
    return {kPassword, encodeXtreamPathSegment(kPassword), QString::fromUtf8(QUrl::toPercentEncoding(kPassword)),
            QStringLiteral("p@ss#q"), QStringLiteral("p%40ss%23q")};
}

// An Xtream playlist of the fake provider, synced into a database file, and
// the container the program's start-up builds over it, with the password in
// the credential store only.
struct LoginRig {
    // Members are built from here downwards and destroyed in reverse. The log capture comes first
    // so that it is in place before the provider, the database and the container exist, and path
    // has to precede db, which opens it.
    ScopedLogCapture log;
    FakeProvider provider{[] {
        FakeProvider::Options o;
        o.password = kPassword;
        o.catalog.liveStreams = 3;
        o.catalog.movies = 2;
        o.catalog.series = 1;
        o.catalog.seasonsPerSeries = 1;
        o.catalog.episodesPerSeason = 2;
        return o;
    }()};
    TempDir dir;
    QString path = dir.file(QStringLiteral("torvel.sqlite"));
    std::shared_ptr<CatalogDatabase> db = CatalogDatabase::open(path);
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>(std::make_shared<SettingsDao>(*db));
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<PlayerController> controller;
    qint64 playlistId = 0;
    // The address of this member identifies the full-screen host to the slot registry; its value
    // is never read.
    int page = 0;

    // The order matters. The playlist row gives the id that playlist() needs, the password is
    // filed under a key made from that row, and the sync has to fill the catalog before a test
    // reads a channel or movie from it.
    LoginRig()
    {
        provider.serveStreams(SharedClips::get().audio10s, "audio/mp4");
        runTask(store->load());
        Playlist p;
        p.uid = QStringLiteral("u1");
        p.name = QStringLiteral("Panel");
        p.kind = PlaylistKind::xtream;
        p.baseUrl = provider.baseUrl();
        p.username = QStringLiteral("tester");
        PlaylistsDao playlists(*db);
        playlistId = runTask(playlists.insertPlaylist(p));
        auto secure = std::make_shared<FakeSecureStorage>();
        // The playlist inserted above was given no password. The credential store finds it here,
        // in the fake secure storage, which stands in for the platform's own.
        secure->entries[passwordKeyOf(playlist())] = kPassword;
        auto credentials =
            std::make_shared<CredentialStore>(secure, std::make_shared<CredentialFallbackDao>(*db), *store);
        runTask(credentials->load());

        // The sync takes the password straight from its request, so it does not depend on the
        // credential store.
        CatalogSyncRun run(*db, CatalogSyncRequest{.playlist = playlist(), .password = kPassword});
        const CatalogSyncResult synced = runTask(run.run(), 60s);
        EXPECT_EQ(synced.phase, SyncPhase::done) << synced.toString().toStdString();

        std::vector<ProviderOverride> overrides;
        // Without this override the container would build a credential store of its own instead of
        // the one that was loaded above.
        overrides.push_back(credentialStoreProvider().overrideWithValue(credentials));
        container = buildProviderContainer(db, store, std::make_shared<DeviceProfile>(DeviceProfile::desktopDefault()),
                                           std::move(overrides));
        // The null audio output lets libmpv play without a sound device. It is set before the
        // controller is read, so before an open can start playback.
        container->read(mediaBackendProvider())
            ->setExtraCreationOptions({{QStringLiteral("ao"), QStringLiteral("null")}});
        controller = container->read(playerControllerProvider());
        // The player page shows whatever plays.
        container->read(videoSlotRegistryProvider())->addFullScreenHost(&page, [] {});
    }
    ~LoginRig()
    {
        // The rig's own reference goes first, then the container disposes what it built over the
        // database, and the database is closed last.
        controller.reset();
        container->dispose();
        db->close();
    }

    // Reads the row again at each call. The result is dereferenced unchecked, so playlistId must
    // already belong to a stored row.
    Playlist playlist()
    {
        PlaylistsDao playlists(*db);
        return *runTask(playlists.getPlaylist(playlistId));
    }
    template <typename Row>
    std::vector<Row> rows(const QString &sql)
    {
        // The lambda holds its own copy of the statement, so it does not depend on the caller's
        // string while the database runs it.
        return runOn(*db, [sql](SqlConnection &c) { return c.select<Row>(sql); });
    }
    Channel channel()
    {
        // Ordering by id makes this the same channel in every test. front() needs at least one
        // row, which the sync in the constructor provides.
        return *channelFromRow(rows<ChannelRow>(QStringLiteral("SELECT * FROM channels ORDER BY id")).front());
    }

    // Opens the media and waits until its stream has been asked for and
    // plays; the stream requests that reached the provider meanwhile.
    QList<RecordedRequest> play(const PlayableMedia &media)
    {
        // Counted before the open, so that a request made during open() itself is part of the
        // result. With 2 requests before and 5 after, mid(2) returns the last three.
        const qsizetype before = provider.streamRequests().size();
        runTask(controller->open(makePlayRequest(media)));
        EXPECT_TRUE(waitUntil(
            [&] {
                const PlayerSnapshot now = controller->snapshot();
                // A short clip may have ended already; a refused one ends in an error.
                const bool played = now.state == PlayerState::playing || now.state == PlayerState::ended;
                // All three parts are needed. The item before may still be playing when this is
                // first asked, so the state alone proves nothing; the media has to be the new one
                // and a new request has to have arrived.
                return provider.streamRequests().size() > before && played && now.media == media;
            },
            40s))
            << controller->snapshot().toString().toStdString() << "\n"
            << controller->engine()->engineLog().join('\n').toStdString();
        return provider.streamRequests().mid(before);
    }

    // No text of any table, no log line and no line of the engine holds the password.
    void expectThePasswordNowhere()
    {
        // A second, raw connection reads the file itself, so the check covers what was really
        // stored. Table and column names come from the schema, so a new table or column is
        // searched without a change here.
        RawSqlite raw(path);
        QStringList texts;
        for (const QString &table :
             raw.lines("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"))
            for (const QString &col : raw.lines("SELECT name FROM pragma_table_info('" + table + "')"))
                texts += raw.lines("SELECT \"" + col + "\" FROM \"" + table + "\"");
        texts += log.lines();
        texts += controller->engine()->engineLog();
        for (const QString &spelling : passwordSpellings())
            for (const QString &text : texts)
                EXPECT_FALSE(text.contains(spelling)) << text.toStdString();
        // The loops above would also pass over an empty list; this makes sure that something was
        // searched.
        EXPECT_FALSE(texts.isEmpty());
    }
};

TEST(PlaybackLoginTest, EveryKindReachesTheProviderWithTheLoginAndNothingKeepsThePassword)
{
    LoginRig rig;
    const QString base = rig.provider.baseUrl();
    const Channel channel = rig.channel();
    // What the catalog keeps is the address without the login.
    EXPECT_EQ(channel->url, base + "/live/1.ts");
    const Playlist playlist = rig.playlist();
    std::shared_ptr<XtreamClientPool> pool = rig.container->read(xtreamClientPoolProvider());
    const UtcTime now = systemUtcNow();

    struct Kind {
        const char *name;
        // A function rather than a finished item: each one is built in its own turn of the loop,
        // under its trace name and after the item before it has played.
        std::function<PlayableMedia()> media;
        QString path; // the start of the path that reaches the provider
    };
    const Kind kinds[] = {
        {"live", [&] { return playableMediaForChannel(channel); }, "/live/" + kLoginPath + "/1.ts"},
        {"catch-up",
         [&] {
             // The programme began 20 minutes ago and runs for another 40, so this replays one
             // that is still on the air, from its start.
             const auto client = runTask(pool->clientFor(playlist));
             const ReplaySource source = makeReplaySource(channel, playlist, client->urls(), *rig.store);
             const Programme programme(
                 {.xmlId = "ch1", .startUtc = now - 20min, .stopUtc = now + 40min, .title = "Morning news"});
             const std::optional<ReplayUrl> url = source.replayUrlAt(now, programme, programme->startUtc);
             // A lambda that returns a value cannot use ASSERT, so a missing address is noted here
             // and an empty one is passed on below.
             EXPECT_TRUE(url);
             return buildReplayRequest(source, programme, url.value_or(ReplayUrl{}));
         },
         "/timeshift/" + kLoginPath + "/"},
        {"movie",
         [&] {
             const Movie movie = *movieFromRow(rig.rows<MovieRow>("SELECT * FROM movies ORDER BY id").front());
             // The catalog row holds no address for a movie; buildMoviePlayable makes it from the
             // pool's login when the item is opened.
             EXPECT_EQ(movie->url, std::nullopt);
             return runTask(buildMoviePlayable(*pool, movie, playlist, Micros(0), std::nullopt));
         },
         "/movie/" + kLoginPath + "/100001."},
        {"episode",
         [&] {
             const Series series = *seriesFromRow(rig.rows<SeriesRow>("SELECT * FROM series ORDER BY id").front());
             const SeriesDetails details =
                 runTask(rig.container->read(detailsRepositoryProvider())->seriesInfo(rig.playlistId, series->key));
             EXPECT_FALSE(details.episodes.isEmpty());
             // value(0) gives a default episode when the list is empty, so a failed lookup ends in
             // a failed check rather than in an access past the end.
             const Episode episode = details.episodes.value(0);
             return PlayableMedia({.url = episode->url.value_or(QString()),
                                   .headers = episode->headers,
                                   .kind = MediaKind::episode,
                                   .playlistId = rig.playlistId,
                                   .itemKey = episode->key,
                                   .title = episode->title,
                                   .seriesKey = series->key.text()});
         },
         "/series/" + kLoginPath + "/"},
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        const QList<RecordedRequest> requests = rig.play(kind.media());
        // The lambda runs only when the assertion fails. It lists every request the server saw,
        // which shows whether a stream was asked for under another path or not at all.
        ASSERT_FALSE(requests.isEmpty()) << [&] {
            QByteArray all;
            for (const RecordedRequest &r : rig.provider.server().requests())
                all += r.target + "\n";
            return all.toStdString();
        }() << rig.controller->snapshot().toString().toStdString();
        for (const RecordedRequest &r : requests)
            EXPECT_TRUE(QString::fromUtf8(r.target).startsWith(kind.path)) << r.target.toStdString();
    }
    // One search after the loop covers what all four kinds have left in the database and the logs.
    rig.expectThePasswordNowhere();
}

TEST(PlaybackLoginTest, TheTimeshiftScriptGetsTheLoginAsItsQuery)
{
    LoginRig rig;
    Playlist playlist = rig.playlist();
    // Changed in the local copy only; the stored playlist keeps its style. Both the client and the
    // replay source below are given this copy.
    playlist.catchupStyle = CatchupStyle::php;
    std::shared_ptr<XtreamClientPool> pool = rig.container->read(xtreamClientPoolProvider());
    const auto client = runTask(pool->clientFor(playlist));
    const ReplaySource source = makeReplaySource(rig.channel(), playlist, client->urls(), *rig.store);
    const UtcTime now = systemUtcNow();
    const Programme programme({.xmlId = "ch1", .startUtc = now - 30min, .stopUtc = now - 5min, .title = "Earlier"});
    const std::optional<ReplayUrl> url = source.replayUrlAt(now, programme, programme->startUtc);
    ASSERT_TRUE(url);
    const QList<RecordedRequest> requests = rig.play(buildReplayRequest(source, programme, *url));
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.first().path, "/streaming/timeshift.php");
    EXPECT_EQ(requests.first().query.queryItemValue("username"), "tester");
    // FullyDecoded is needed because the default form may leave reserved characters such as the
    // hash escaped, and the comparison is with the plain password.
    EXPECT_EQ(requests.first().query.queryItemValue("password", QUrl::FullyDecoded), kPassword);
    rig.expectThePasswordNowhere();
}

TEST(PlaybackLoginTest, AReplayTemplatesInlineHeadersReachTheProviderAndItsPathHasNoBar)
{
    TestHttpServer server;
    // A prefix, because the rest of the path holds a start time and a duration that are filled in
    // from the current time.
    server.routePrefix(QStringLiteral("/archive/"), [](const RecordedRequest &) {
        return TestResponse::file(SharedClips::get().audio10s, "audio/mp4");
    });
    const Channel channel(
        {.playlistId = 3,
         .key = parseItemKey("t:news"),
         .name = "News",
         .url = server.urlText("/live/news.ts"),
         .headers = {{"User-Agent", "Channel/1"}, {"X-Token", "t"}},
         .catchupMode = CatchupMode::defaultMode,
         .catchupDays = 3,
         .catchupSource = server.urlText("/archive/{utc}/{duration}.ts") + "|User-Agent=Box&Referer=http%3A%2F%2Fx"});
    Playlist playlist;
    playlist.id = 3;
    playlist.kind = PlaylistKind::m3uUrl;
    const ReplaySource source{.channel = channel, .playlist = playlist};
    const UtcTime now = systemUtcNow();
    const Programme programme({.xmlId = "news", .startUtc = now - 1h, .stopUtc = now - 30min, .title = "Late"});
    const std::optional<ReplayUrl> url = source.replayUrlAt(now, programme, programme->startUtc);
    ASSERT_TRUE(url);
    // The headers are still part of the address at this stage. They are split off later, on the
    // way to the engine, as the requests checked below show.
    EXPECT_TRUE(url->url.endsWith("|User-Agent=Box&Referer=http%3A%2F%2Fx")) << url->url.toStdString();

    EngineHarness h;
    runTask(h.engine->open(buildReplayRequest(source, programme, *url)));
    ASSERT_TRUE(h.waitForState(PlayerState::playing, 40s)) << h.engine->engineLog().join('\n').toStdString();
    ASSERT_GE(server.requestCount(), 1);
    for (const RecordedRequest &r : server.requests()) {
        EXPECT_TRUE(r.path.startsWith("/archive/")) << r.target.toStdString();
        // The bar is looked for plain and escaped, since an address passed on whole could show it
        // either way.
        EXPECT_FALSE(r.target.contains('|') || r.target.contains("%7C")) << r.target.toStdString();
        EXPECT_EQ(r.header("User-Agent"), "Box");
        // The template spells this value with percent escapes; the server has to receive it
        // decoded.
        EXPECT_EQ(r.header("Referer"), "http://x");
        EXPECT_EQ(r.header("X-Token"), "t");
    }
    // The snapshot keeps the media as the replay built it.
    EXPECT_EQ(h.engine->snapshot().media.value()->url, url->url);
}

} // namespace
