// A playlist's guide sync on a real database file against guide servers on
// 127.0.0.1: the fake provider's xmltv.php (validators, 304, gzip) and
// scripted servers for the download's edge cases (statuses, the size limit,
// repeated headers, server time), the sources of a playlist and the last
// guide sync, and that no password reaches a report, a log line or a file
// name.

#include "data/epg_dao.h"
#include "frame/log.h"
#include "guide/epg_sync_service.h"
#include "sources/playlists_dao.h"
#include "support/fake_provider.h"
#include "support/gzip_writer.h"

#include "frame/support/settings_db_fixture.h"

#include <QDir>

using namespace torvel;
using namespace torvel::test;

namespace {

// Runs whole guide syncs against HTTP servers on the loopback address and checks three things: the
// returned report, the requests the server recorded and what is left in the database. A test
// inserts a playlist with addXtream or addM3u, which seed its channels by SQL, then calls sync,
// which queues the playlist and waits for the result. The runner and the limits are copied into
// the service when makeService builds it, so changing either needs another makeService call. The
// password map is read at each lookup, so changes to it count at once.
struct GuideSync : SettingsDbFixture {
    FakeProvider provider;
    TempDir folder;
    std::map<QString, QString> passwords;
    EpgSyncLimits limits;
    // Declared after the provider, the folder and the password map, so it is destroyed before
    // them; its callbacks reach the map and the folder through this.
    std::unique_ptr<EpgSyncService> service;
    EpgDao epg{*db};
    PlaylistsDao playlists{*db};
    ScopedLogCapture log;

    void SetUp() override { makeService(); }
    void makeService(EpgSyncRunner runner = EpgSyncRunner::isolate)
    {
        // The old service goes first. Without this line the assignment below would build the new
        // one while the old one still holds the same database.
        service.reset();
        EpgSyncEnvironment env;
        // The key is taken by value so that the coroutine owns it. A key that is not in the map
        // gives no value, which is how a test plays a missing password.
        env.passwords = [this](QString key) -> QCoro::Task<std::optional<QString>> {
            const auto it = passwords.find(key);
            co_return it == passwords.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        env.runner = runner;
        env.temporaryFolder = [this]() -> QCoro::Task<QString> { co_return folder.path(); };
        env.limits = limits;
        service = std::make_unique<EpgSyncService>(*db, store, systemLocaleName, env);
    }
    // A playlist with two visible live channels tagged ch1.fake and ch2.fake.
    qint64 addPlaylist(Playlist p)
    {
        // The section is put on generation 1 to match the gen 1 that the channels and their
        // category rows get below.
        const qint64 id = runTask(playlists.insertPlaylist(p));
        runTask(db->execute("UPDATE playlist_sections SET cur_gen = 1, max_gen = 1 WHERE playlist_id = ? AND "
                            "section = 'live'",
                            {id}));
        runTask(db->execute("INSERT INTO categories (playlist_id, section, ext_id, hidden) VALUES (?, 'live', 'c', 0)",
                            {id}));
        // The highest id is the row inserted just before, as nothing else adds categories in
        // between. The channel id below is found the same way.
        const qint64 category = runTask(db->execute("SELECT max(id) FROM categories")).rows.at(0).at(0).toInt();
        for (int i = 1; i <= 2; ++i) {
            // The playlist id is part of the key, so playlists never share one: playlist 1 gets
            // x:101 and x:102, playlist 2 gets x:201 and x:202. The hand-link test counts on this
            // numbering.
            runTask(db->execute("INSERT INTO channels (playlist_id, key, url, gen, catchup_days, name, epg_xml_id, "
                                "epg_name_key) VALUES (?, ?, 'u', 1, 0, ?, ?, ?)",
                                {id, QString("x:%1").arg(i + 100 * id), QString("Chan %1").arg(i),
                                 QString("ch%1.fake").arg(i), QString("chan%1").arg(i)}));
            const qint64 channel = runTask(db->execute("SELECT max(id) FROM channels")).rows.at(0).at(0).toInt();
            runTask(db->execute("INSERT INTO channel_categories (channel_id, category_id, gen, position) VALUES "
                                "(?, ?, 1, ?)",
                                {channel, category, i}));
        }
        return id;
    }
    // With a password reference, or with the password under the store's key
    // of the uid as the playlist service saves it.
    qint64 addXtream(bool withRef = true)
    {
        Playlist p;
        p.uid = "xt";
        p.name = "Fake";
        p.kind = PlaylistKind::xtream;
        // The extra slash is deliberate: joined carelessly with the guide path it would request
        // //xmltv.php.
        p.baseUrl = provider.baseUrl() + "/";
        p.username = provider.options().username;
        if (withRef)
            p.passwordRef = "pw-ref";
        // Only one of the two keys is filled, so a lookup under the other one finds nothing and
        // the sync cannot succeed by accident.
        passwords[withRef ? QString("pw-ref") : QString("pw:xt")] = provider.options().password;
        return addPlaylist(p);
    }
    // The list address is on port 1, where no test server runs, since these tests sync only the
    // guide. Tests that add several M3U playlists give each its own uid.
    qint64 addM3u(QStringList epgUrls, const QString &uid = "m3u")
    {
        Playlist p;
        p.uid = uid;
        p.kind = PlaylistKind::m3uUrl;
        p.m3uUrl = "http://127.0.0.1:1/list.m3u";
        p.epgUrls = std::move(epgUrls);
        return addPlaylist(p);
    }
    // Also takes an id that has no playlist: the failure then comes back in the result instead of
    // as an exception.
    EpgSyncResult sync(qint64 id) { return runTask(awaitEpgSync(service->queueSync(id)), std::chrono::seconds(60)); }
    // The playlist must exist, because the looked-up row is dereferenced without a check.
    std::optional<UtcMicros> lastEpgSync(qint64 id) { return runTask(playlists.getPlaylist(id))->lastEpgSync; }
    // Joins the captured log, the address and message of each source and the names of the files
    // still in the temporary folder, so one search for the password covers them all.
    QString everything(const EpgSyncResult &r)
    {
        QString out = log.lines().join('\n');
        for (const EpgSourceReport &s : r.sources)
            out += s.url + s.message.value_or(QString());
        return out + QDir(folder.path()).entryList(QDir::Files).join(',');
    }
};

TEST_F(GuideSync, XtreamGuideIsStoredThenFetchedConditionally)
{
    provider.setGuide({.etag = "\"v1\"", .lastModified = "Wed, 16 Dec 2026 10:00:00 GMT", .gzip = true});
    const qint64 id = addXtream();
    const EpgSyncResult first = sync(id);
    ASSERT_EQ(first.phase, SyncPhase::done) << (first.error ? enumText(*first.error).toStdString() : "");
    ASSERT_EQ(first.sources.size(), 1);
    const EpgSourceReport &r = first.sources[0];
    EXPECT_EQ(r.outcome, EpgSourceOutcome::updated);
    // Each linked channel has four programmes in the provider's guide, so 2 x 4 = 8, while the
    // channel count below covers all 30 channels listed there.
    EXPECT_EQ(r.programmes, 8) << "only the two linked channels";
    EXPECT_EQ(r.channels, 30);
    EXPECT_TRUE(r.pass1Ran);
    // No validators are stored before the first download, so there is nothing to make the request
    // conditional with.
    EXPECT_FALSE(r.conditional);
    EXPECT_EQ(first.mappedChannels, 2);
    // The reported address has to end at the masked user name, so a password parameter after it
    // would fail here even if it were masked.
    EXPECT_TRUE(r.url.endsWith("/xmltv.php?username=***")) << r.url.toStdString();
    EXPECT_TRUE(lastEpgSync(id).has_value());
    EXPECT_FALSE(everything(first).contains(provider.options().password));
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty()) << "temporary files are gone";
    ASSERT_EQ(provider.guideRequests().size(), 1);
    EXPECT_FALSE(provider.guideRequests()[0].hasHeader("If-None-Match"));
    EXPECT_EQ(provider.guideRequests()[0].path, "/xmltv.php") << "a single slash before xmltv.php";

    const EpgSyncResult second = sync(id);
    ASSERT_EQ(second.sources.size(), 1);
    // After a 304 nothing is imported: no error, no message and 0 programmes. The 30 channels are
    // those stored by the first sync, pass 1 did not run and the request was conditional.
    EXPECT_EQ(second.sources[0], (EpgSourceReport{r.sourceId, r.url, EpgSourceOutcome::notModified, std::nullopt,
                                                  std::nullopt, 0, 30, false, true}));
    const RecordedRequest conditional = provider.guideRequests().at(1);
    EXPECT_EQ(conditional.header("If-None-Match"), "\"v1\"");
    EXPECT_EQ(conditional.header("If-Modified-Since"), "Wed, 16 Dec 2026 10:00:00 GMT");

    // Stale from now on: no validators, a full download again.
    runTask(store.write(settings::epgStaleAfterMs, floorMillisSinceEpoch(systemUtcNow()) + 60'000));
    // The mark written above lies 60,000 ms ahead of now, so even the sync that ended a moment ago
    // counts as stale.
    const EpgSyncResult third = sync(id);
    EXPECT_FALSE(provider.guideRequests().at(2).hasHeader("If-None-Match"));
    EXPECT_EQ(third.sources[0].outcome, EpgSourceOutcome::updated);
    EXPECT_FALSE(third.sources[0].pass1Ran) << "same ETag: the stored channels serve";
}

TEST_F(GuideSync, AnXtreamLoginWithoutAReferenceReadsThePasswordSavedUnderItsUid)
{
    // The password is stored under pw:xt only and the playlist has no reference, so the service
    // has to build that key from the uid.
    const qint64 id = addXtream(false);
    const EpgSyncResult r = sync(id);
    EXPECT_EQ(r.phase, SyncPhase::done) << (r.error ? enumText(*r.error).toStdString() : "");
    EXPECT_EQ(provider.guideRequests().size(), 1);
}

TEST_F(GuideSync, NotModifiedWithoutValidatorsIsRetriedOnceWithNoCache)
{
    // The provider now answers 304 even to a request without validators. No guide is stored yet,
    // so that answer leaves nothing to fall back on.
    provider.setGuide({.notModifiedAlways = true});
    const qint64 id = addXtream();
    const EpgSyncResult r = sync(id);
    EXPECT_EQ(r.phase, SyncPhase::failed);
    EXPECT_EQ(r.error, EpgSyncError::notModifiedWhileStale);
    EXPECT_EQ(r.sources.at(0).message, QString("304 without validators, retried with no-cache"));
    const auto requests = provider.guideRequests();
    // Exactly two requests: the plain one and a single retry. A server that keeps answering 304
    // must not cause a loop.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_FALSE(requests[0].hasHeader("Cache-Control"));
    EXPECT_EQ(requests[1].header("Cache-Control"), "no-cache");
    EXPECT_EQ(requests[1].header("Pragma"), "no-cache");
    // A failed sync is stamped too if a server answered; the unreachable sources in a later test
    // leave no stamp.
    EXPECT_TRUE(lastEpgSync(id).has_value()) << "the server answered";
}

TEST_F(GuideSync, DownloadEdgeCases)
{
    TestHttpServer server;
    const QByteArray body = provider.guideBody();
    struct Case {
        const char *name;
        // Receives how many requests the route has had before, starting at 0, so a case can answer
        // the retry differently from the first request.
        std::function<TestResponse(int call)> answer;
        // In bytes. Cases that are not about size use 1 << 30, far above the body's length.
        qint64 limit;
        EpgSourceOutcome outcome;
        std::optional<EpgSyncError> error;
        std::optional<QString> message;
        int requests;
    };
    const auto ok = [body](int) { return TestResponse::text(200, body, "application/xml"); };
    // The limit is inclusive: a body of exactly that many bytes is imported, and a limit one byte
    // lower gives tooLarge. Half a document arrives as a normal 200 answer, so only its content
    // can show that it is incomplete.
    const Case cases[] = {
        {"404", [](int) { return TestResponse::text(404, "gone"); }, 1 << 30, EpgSourceOutcome::failed,
         EpgSyncError::httpStatus, QString("HTTP 404"), 1},
        {"exactly the limit", ok, qint64(body.size()), EpgSourceOutcome::updated, std::nullopt, std::nullopt, 1},
        {"one byte over", ok, qint64(body.size()) - 1, EpgSourceOutcome::failed, EpgSyncError::tooLarge, std::nullopt,
         1},
        {"304 then 200 with no-cache",
         [body](int call) {
             // Call 0 gets the 304 and call 1, the retry, gets the guide, which makes two requests
             // in all.
             return call == 0 ? TestResponse::text(304, "") : TestResponse::text(200, body, "application/xml");
         },
         1 << 30, EpgSourceOutcome::updated, std::nullopt, std::nullopt, 2},
        {"cut short", [body](int) { return TestResponse::text(200, body.left(body.size() / 2), "application/xml"); },
         1 << 30, EpgSourceOutcome::failed, EpgSyncError::incomplete, std::nullopt, 1},
        {"gzip-coded, its trailer cut",
         [body](int) {
             // A gzip stream ends with a checksum and a four-byte length. Dropping the last four
             // bytes leaves all the compressed data in place but the stream unfinished, which has
             // to count as a network error and not as a finished download.
             const QByteArray packed = gzip(body);
             return TestResponse::text(200, packed.left(packed.size() - 4), "application/xml")
                 .withHeader("Content-Encoding", "gzip");
         },
         1 << 30, EpgSourceOutcome::failed, EpgSyncError::network, std::nullopt, 1},
    };
    // Gives each case its own path and uid (/g1.xml with m1, /g2.xml with m2), so no validators or
    // channels stored by one case reach the next.
    int n = 0;
    for (const Case &c : cases) {
        // The route's handler holds a share of the counter, so it stays valid for the handler
        // after this iteration ends.
        auto calls = std::make_shared<std::atomic<int>>(0);
        const QString path = QString("/g%1.xml").arg(++n);
        server.route(path, [calls, answer = c.answer](const RecordedRequest &) { return answer((*calls)++); });
        limits.downloadBytes = c.limit;
        // Needed for the new limit to count, since the running service still holds its copy of the
        // old one.
        makeService();
        const qint64 id = addM3u({server.urlText(path)}, QString("m%1").arg(n));
        const EpgSyncResult r = sync(id);
        ASSERT_EQ(r.sources.size(), 1) << c.name;
        EXPECT_EQ(r.sources[0].outcome, c.outcome) << c.name;
        EXPECT_EQ(r.sources[0].error, c.error) << c.name;
        EXPECT_EQ(r.sources[0].message, c.message) << c.name;
        EXPECT_EQ(calls->load(), c.requests) << c.name;
        EXPECT_EQ(r.sources[0].programmes, c.outcome == EpgSourceOutcome::updated ? 8 : 0) << c.name;
        // The download's temporary file has to go after failures as well as after an import.
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty()) << c.name;
    }
}

TEST_F(GuideSync, ServerTimeFromTheFirstAnswer)
{
    // The Age is added to the Date: 10:00:00 plus 60 seconds is 10:01:00. The spaces around the
    // number are ignored.
    EXPECT_EQ(serverTimeFromHeaders(QString("Wed, 16 Dec 2026 10:00:00 GMT"), QString(" 60 ")),
              utcFromDateTime(QDateTime(QDate(2026, 12, 16), QTime(10, 1), Qt::UTC)));
    // A negative, too large or non-numeric Age discards the whole reading instead of falling back
    // to the Date alone. The largest accepted value is 316224000, checked below.
    for (const char *age : {"-5", "316224001", "x"})
        EXPECT_EQ(serverTimeFromHeaders(QString("Wed, 16 Dec 2026 10:00:00 GMT"), QString(age)), std::nullopt) << age;
    // A bare number is no date, even though the same text is accepted as an Age.
    EXPECT_EQ(serverTimeFromHeaders(QString("316224000"), std::nullopt), std::nullopt);
    EXPECT_TRUE(serverTimeFromHeaders(QString("Wed, 16 Dec 2026 10:00:00 GMT"), QString("316224000")));

    // Two Date headers: the last counts; the second source's reading is not kept.
    TestHttpServer server;
    const QByteArray body = provider.guideBody();
    server.route("/a.xml", TestResponse::text(200, body, "application/xml")
                               .withHeader("Date", "Tue, 15 Dec 2026 08:00:00 GMT")
                               .withHeader("Date", "Wed, 16 Dec 2026 10:00:00 GMT")
                               .withHeader("Age", "30"));
    server.route("/b.xml",
                 TestResponse::text(200, body, "application/xml").withHeader("Date", "Thu, 17 Dec 2026 10:00:00 GMT"));
    const qint64 id = addM3u({server.urlText("/a.xml"), server.urlText("/b.xml")});
    const EpgSyncResult r = sync(id);
    EXPECT_EQ(r.phase, SyncPhase::done);
    // The last Date of the first source plus its Age: 10:00:00 + 30 s = 10:00:30 on 16 December.
    // The first header would give the 15th, the second source the 17th.
    EXPECT_EQ(r.serverDate, utcFromDateTime(QDateTime(QDate(2026, 12, 16), QTime(10, 0, 30), Qt::UTC)));
    EXPECT_TRUE(r.serverDateReceivedAt.has_value());
    EXPECT_EQ(r.skewAtReceiptMs, 0);
    // Both sources offer the same two channels, and a channel linked in both counts once.
    EXPECT_EQ(r.mappedChannels, 2);
}

TEST_F(GuideSync, SourcesOfAPlaylistAndItsLastGuideSync)
{
    // Nothing to download.
    const qint64 bare = addM3u({}, "bare");
    const EpgSyncResult none = sync(bare);
    EXPECT_EQ(none.phase, SyncPhase::done);
    EXPECT_TRUE(none.sources.isEmpty());
    EXPECT_TRUE(lastEpgSync(bare).has_value());

    // An Xtream login without its password.
    const qint64 xt = addXtream();
    // No new service is needed, because the password callback reads this map at each lookup.
    passwords.clear();
    EXPECT_EQ(sync(xt).error, EpgSyncError::credentialsMissing);
    EXPECT_FALSE(lastEpgSync(xt).has_value());
    // The missing password has to be noticed before any request goes out.
    EXPECT_TRUE(provider.guideRequests().isEmpty());

    EXPECT_EQ(sync(999).error, EpgSyncError::playlistMissing);

    // Every source unreachable: failed, and still due.
    const qint64 down = addM3u({"http://127.0.0.1:1/a.xml", "http://127.0.0.1:1/b.xml"}, "down");
    const EpgSyncResult unreachable = sync(down);
    EXPECT_EQ(unreachable.error, EpgSyncError::network);
    // Both sources are reported, so the first failure does not end the run.
    EXPECT_EQ(unreachable.sources.size(), 2);
    EXPECT_FALSE(lastEpgSync(down).has_value());

    // One good source and one unreachable: failed with the network error, stamped.
    TestHttpServer server;
    server.route("/ok.xml", TestResponse::text(200, provider.guideBody(), "application/xml"));
    const qint64 mixed = addM3u({server.urlText("/ok.xml"), "http://127.0.0.1:1/b.xml"}, "mixed");
    const EpgSyncResult half = sync(mixed);
    // One failed source is enough to fail the sync, although the other source's guide was imported
    // and stays.
    EXPECT_EQ(half.phase, SyncPhase::failed);
    EXPECT_EQ(half.error, EpgSyncError::network);
    EXPECT_EQ(half.sources.at(0).outcome, EpgSourceOutcome::updated);
    EXPECT_TRUE(lastEpgSync(mixed).has_value());
}

// Hiding the live category leaves its channels in the All list and on their
// numbers: the one the user linked by hand keeps its guide, the other is no
// longer fetched.
TEST_F(GuideSync, AHiddenCategoryKeepsTheGuideOfAChannelLinkedByHand)
{
    const qint64 id = addXtream();
    const EpgSyncResult first = sync(id);
    ASSERT_EQ(first.sources.size(), 1);
    ASSERT_EQ(first.sources[0].programmes, 8);
    const qint64 source = first.sources[0].sourceId;

    runTask(db->execute("UPDATE categories SET hidden = 1 WHERE playlist_id = ?", {id}));
    // x:101 is the first channel of playlist 1 and is tagged ch1.fake. Linking it to ch2.fake
    // makes the manual link distinguishable from the automatic one.
    runTask(epg.setManualLink(id, "x:101", source, "ch2.fake"));
    // Forces a full download. With its validators the request would be answered by 304, and the
    // changed set of channels would not be imported.
    runTask(store.write(settings::epgStaleAfterMs, floorMillisSinceEpoch(systemUtcNow()) + 60'000));
    const EpgSyncResult second = sync(id);
    ASSERT_EQ(second.phase, SyncPhase::done) << (second.error ? enumText(*second.error).toStdString() : "");
    ASSERT_EQ(second.sources.size(), 1);
    EXPECT_EQ(second.sources[0].outcome, EpgSourceOutcome::updated);
    EXPECT_EQ(second.sources[0].programmes, 4) << "the hand-linked guide channel only";
    EXPECT_EQ(second.mappedChannels, 1);
    const std::vector<EpgMapEntry> rows = runTask(epg.mapEntries(id));
    ASSERT_EQ(rows.size(), 1u) << "the automatic rows of both channels are gone";
    EXPECT_TRUE(rows[0].manual);
    const UtcMicros now = systemUtcNow();
    // The window reaches 48 hours to either side of now, wide enough for all four programmes of
    // the linked channel.
    const QList<Programme> linked =
        runTask(epg.programmesOfChannel(id, "x:101", now - std::chrono::hours(48), true, now + std::chrono::hours(48)));
    EXPECT_EQ(linked.size(), 4);
    for (const Programme &p : linked)
        EXPECT_EQ(p->xmlId, "ch2.fake");
    // x:102 is itself tagged ch2.fake, and that channel's programmes are stored. It still gets
    // none, because its automatic link is gone.
    EXPECT_TRUE(
        runTask(epg.programmesOfChannel(id, "x:102", now - std::chrono::hours(48), true, now + std::chrono::hours(48)))
            .isEmpty());
}

TEST_F(GuideSync, InlineRunnerGivesTheSameGuide)
{
    // Replaces the service that SetUp built with the isolate runner, so it has to come before the
    // sync.
    makeService(EpgSyncRunner::inlined);
    const qint64 id = addXtream();
    const EpgSyncResult r = sync(id);
    EXPECT_EQ(r.phase, SyncPhase::done);
    EXPECT_EQ(r.sources.at(0).programmes, 8);
    // One automatic link for each of the two channels, as the isolate runner gives.
    EXPECT_EQ(runTask(epg.mapEntries(id)).size(), 2u);
}

} // namespace
