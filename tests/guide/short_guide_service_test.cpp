// The provider's short guide behind the live screens, against the fake
// provider over loopback with a hand-moved clock: the day service (local
// days of a pinned zone with a daylight-saving change, its cache, shared
// requests, failures) and the focused channel's now/next (imported guide
// first, then the short guide with its cache, throttle, cancel and disposal).

#include "guide/focused_now_next.h"
#include "guide/programme_days.h"

#include "data/repo_unavailable.h"
#include "frame/support/credential_fixture.h"
#include "sources/playlists_dao.h"
#include "sources/xtream_client_pool.h"
#include "support/fake_provider.h"
#include "support/manual_timer_clock.h"

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// 2024-05-01 20:45 UTC.
constexpr qint64 kStartMs = 1'714'596'300'000;
constexpr qint64 k20h = 1'714'593'600; // seconds

// Starts a task without waiting for it and returns a slot that stays empty until the task has a
// result, so a test can move the clock, cancel or start another read in between. A task that
// throws leaves the slot empty, and a waitUntil on it cannot succeed.
template <typename T>
std::shared_ptr<std::optional<T>> started(QCoro::Task<T> task)
{
    auto out = std::make_shared<std::optional<T>>();
    // The lambda captures nothing and takes the task and the slot as parameters: a coroutine keeps
    // its parameters in its own frame, while the lambda object is gone at the end of this
    // statement, so captures would dangle at the first resume.
    [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> o) -> QCoro::Task<void> {
        *o = co_await std::move(t);
    }(std::move(task), out);
    return out;
}

// The title goes into the JSON unescaped, so it must hold no quotes or backslashes. Both times are
// seconds since the epoch, written as numbers.
QByteArray listing(const char *title, qint64 start, qint64 stop)
{
    return "{\"title\":\"" + QByteArray(title) + "\",\"start_timestamp\":" + QByteArray::number(start) +
           ",\"stop_timestamp\":" + QByteArray::number(stop) + "}";
}
TestResponse listings(std::initializer_list<QByteArray> items)
{
    QList<QByteArray> list(items);
    return TestResponse::json(200, "{\"epg_listings\":[" + list.join(',') + "]}");
}

struct ProviderGuide : CredentialFixture {
    FakeProvider provider;
    std::shared_ptr<ManualTimerClock> timers = std::make_shared<ManualTimerClock>(kStartMs);
    // Reads the timer clock at the moment of the call, so one advance() moves the current time and
    // the waiting timers together. It captures this, so the fixture must stay where it was built.
    TimeSource now = [this] { return utcFromMicros(timers->nowMs() * 1000); };
    std::shared_ptr<XtreamClientPool> pool = std::make_shared<XtreamClientPool>(
        [this](QString k) { return store().read(std::move(k)); }, [] { return QDateTime::currentDateTimeUtc(); });
    PlaylistsDao playlists{db()};
    qint64 xtream = 0, m3u = 0;

    void exec(const QString &sql, SqlArgs args = {}) { runTask(db().execute(sql, std::move(args))); }
    void SetUp() override
    {
        Playlist p;
        p.uid = "uid-x";
        p.kind = PlaylistKind::xtream;
        p.name = "Provider";
        p.baseUrl = provider.baseUrl();
        p.username = provider.options().username;
        p.passwordRef = "pw:x";
        // The playlist row carries just a reference; the password has to be in the store under it,
        // where the pool's lambda looks it up.
        runTask(store().write(*p.passwordRef, provider.options().password));
        xtream = runTask(playlists.insertPlaylist(p));
        Playlist m;
        m.uid = "uid-m";
        m.name = "List";
        m.m3uUrl = "http://127.0.0.1:9/list.m3u";
        m3u = runTask(playlists.insertPlaylist(m));
        // An imported guide: x:guided has a programme on now (20:30-21:30).
        exec("INSERT INTO epg_sources (id, url, cur_gen, max_gen) VALUES (1, 'http://g/1', 1, 1)");
        exec("INSERT INTO epg_programmes (source_id, xml_id, gen, start_utc, stop_utc, title) VALUES "
             "(1, 'g', 1, ?, ?, 'Guide show')",
             {(k20h + 1800) * 1'000'000, (k20h + 5400) * 1'000'000});
        for (qint64 playlist : {xtream, m3u})
            exec("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule) VALUES (?, 'x:guided', 1, "
                 "'g', 1)",
                 {playlist});
    }
    // The guide id ch.id has no row in epg_map. What leads to the imported guide is the key, and
    // x:guided is the one that SetUp() maps, for both playlists.
    static Channel channel(const char *key, std::optional<QString> streamId)
    {
        return Channel({.key = parseItemKey(key), .name = "C", .epgXmlId = QString("ch.id"), .streamId = streamId});
    }
    int shortRequests() { return provider.apiRequestCount("get_short_epg"); }
    int dayRequests() { return provider.apiRequestCount("get_simple_data_table"); }
    void advance(std::chrono::milliseconds by) { timers->advance(by); }
};

// ---- the day service --------------------------------------------------------

struct DayService : ProviderGuide {
    QTimeZone paris{"Europe/Paris"};
    ProgrammeDayService service{db(), pool, settings(), now, paris};
};

// A day runs from one local midnight to the next, each converted with its own offset. On 31 March
// Paris goes from UTC+1 to UTC+2, so that day starts at 23:00Z and ends 23 hours later at 22:00Z.
TEST_F(DayService, LocalDaysFollowThePinnedZoneAcrossDaylightSaving)
{
    struct Case {
        QDate day;
        const char *from, *to;
    } cases[] = {
        {{2024, 3, 31}, "2024-03-30T23:00:00.000Z", "2024-03-31T22:00:00.000Z"},  // 23 hours
        {{2024, 10, 27}, "2024-10-26T22:00:00.000Z", "2024-10-27T23:00:00.000Z"}, // 25 hours
        {{2024, 5, 1}, "2024-04-30T22:00:00.000Z", "2024-05-01T22:00:00.000Z"},
    };
    for (const Case &c : cases) {
        const auto [from, to] = localDayBounds(c.day, paris);
        EXPECT_EQ(utcTimeText(from), c.from);
        EXPECT_EQ(utcTimeText(to), c.to);
    }
    // Two calendar days on, not 48 hours: 30 March starts at 29 March 23:00Z, and 48 hours more
    // would give 31 March 23:00Z, one hour late.
    EXPECT_EQ(utcTimeText(localDayStart({2024, 3, 30}, 2, paris)), "2024-03-31T22:00:00.000Z");
    EXPECT_EQ(localNow(now, paris).toString(Qt::ISODate), "2024-05-01T22:45:00+02:00");
}

TEST_F(DayService, TheDayOfAStreamIsCutFromItsCachedGuide)
{
    // Around the short (23 h) day of 2024-03-31 in Paris: 23:00Z to 22:00Z.
    const qint64 from = 1'711'839'600, to = 1'711'922'400;
    // A programme belongs to the day when some part of it falls inside. The first stops exactly at
    // the start and the last begins exactly at the end, so neither counts, while the two that
    // cross an edge by half an hour do.
    provider.setResponse(
        "get_simple_data_table",
        listings({listing("ends at the start", from - 3600, from), listing("over the start", from - 1800, from + 1800),
                  listing("over the end", to - 1800, to + 1800), listing("at the end", to, to + 60)}));
    const auto got = runTask(service.loadDayProgrammes(xtream, channel("x:1", "17"), {2024, 3, 31}));
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0]->title, "over the start");
    EXPECT_EQ(got[1]->title, "over the end");
    EXPECT_EQ(got[0]->xmlId, "ch.id") << "the channel's guide id stands in for a missing channel id";
    EXPECT_EQ(dayRequests(), 1);
    EXPECT_EQ(provider.apiLog().back().streamId, "17");
    EXPECT_EQ(provider.apiLog().back().limit, std::nullopt);

    // The moves add up: the clock stands at +9, -9, +10 and +20 minutes from the first fetch. The
    // fetch at +10 replaces the entry, so ages are counted from there afterwards.
    struct Step {
        std::chrono::minutes move;
        int requests;
    } steps[] = {
        {9min, 1},   // 9 minutes after the fetch: cached
        {-18min, 1}, // 9 minutes before it: cached either way
        {19min, 2},  // 10 minutes after: asked again
        {10min, 3},  // and again once that one is 10 minutes old
    };
    for (const Step &s : steps) {
        advance(s.move);
        // The blanks around 17 still hit the entry made for 17, so the id has to be trimmed before
        // the cache is searched.
        runTask(service.loadDayProgrammes(xtream, channel("x:1", " 17 "), {2024, 3, 31}));
        EXPECT_EQ(dayRequests(), s.requests) << s.move.count();
    }
}

TEST_F(DayService, OneRequestIsSharedAndAFailureIsNotCached)
{
    TestResponse slow = listings({listing("a b", k20h, k20h + 3600)});
    // The delay keeps the first request open while the second load starts. With an instant reply
    // the cache could answer the second, and sharing would go unseen.
    slow.delay = 200ms;
    provider.setResponse("get_simple_data_table", slow);
    auto first = started(service.loadDayProgrammes(xtream, channel("x:1", "5"), {2024, 5, 1}));
    auto second = started(service.loadDayProgrammes(xtream, channel("x:1", "5"), {2024, 5, 1}));
    ASSERT_TRUE(waitUntil([&] { return *first && *second; }));
    EXPECT_EQ(dayRequests(), 1);
    EXPECT_EQ((*first)->size(), 1);
    EXPECT_EQ((*second)->size(), 1);
    EXPECT_EQ(**first, **second);

    provider.setResponse("get_simple_data_table", TestResponse::json(500, R"({"message":"down"})"));
    try {
        runTask(service.loadDayProgrammes(xtream, channel("x:2", "6"), {2024, 5, 1}));
        ADD_FAILURE() << "no error";
    } catch (const RepoUnavailable &e) {
        EXPECT_EQ(e.kind(), RepoErrorKind::network);
    }
    // The clock has not moved since the failure, so a remembered failure would still be fresh
    // here. The count goes to 1 for the shared load, 2 for the failure and 3 for this one.
    provider.setResponse("get_simple_data_table", listings({listing("a b", k20h, k20h + 3600)}));
    EXPECT_EQ(runTask(service.loadDayProgrammes(xtream, channel("x:2", "6"), {2024, 5, 1})).size(), 1);
    EXPECT_EQ(dayRequests(), 3) << "the failed day was asked again";
}

TEST_F(DayService, TheCacheKeepsThe32NewestStreams)
{
    provider.setResponse("get_simple_data_table", listings({listing("a b", k20h, k20h + 3600)}));
    // The channel key stays x:1 and just the stream id changes, so the 33 requests also show that
    // the cache goes by stream.
    const auto load = [&](int stream) {
        runTask(service.loadDayProgrammes(xtream, channel("x:1", QString::number(stream)), {2024, 5, 1}));
    };
    for (int i = 0; i < 33; ++i)
        load(i);
    EXPECT_EQ(dayRequests(), 33);
    // Entries leave in the order they were fetched, not by last use. After 33 loads the cache
    // holds 1 to 32; reading 1 does not renew it, so fetching 0 again drops 1 and leaves 2. If use
    // counted, 2 would go instead and its count here would be 35.
    struct Step {
        int stream;
        int requests;
    } steps[] = {{1, 33}, {0, 34}, {2, 34}, {1, 35}}; // 0 went first; its return pushes out 1
    for (const Step &st : steps) {
        load(st.stream);
        EXPECT_EQ(dayRequests(), st.requests) << st.stream;
    }
}

TEST_F(DayService, OtherPlaylistsReadTheImportedGuide)
{
    try {
        runTask(service.loadDayProgrammes(999, channel("x:guided", "1"), {2024, 5, 1}));
        ADD_FAILURE() << "no error";
    } catch (const RepoUnavailable &e) {
        EXPECT_EQ(e.kind(), RepoErrorKind::notFound);
    }
    // The show runs 20:30 to 21:30Z, which is 22:30 to 23:30 in Paris, so it lies within 1 May.
    // The stream id makes no difference for this playlist.
    const auto fromGuide = runTask(service.loadDayProgrammes(m3u, channel("x:guided", "1"), {2024, 5, 1}));
    ASSERT_EQ(fromGuide.size(), 1);
    EXPECT_EQ(fromGuide[0]->title, "Guide show");
    EXPECT_EQ(runTask(service.loadDayProgrammes(xtream, channel("x:guided", " "), {2024, 5, 1})), fromGuide)
        << "an Xtream channel without a stream id";
    EXPECT_TRUE(runTask(service.loadDayProgrammes(m3u, channel("x:guided", "1"), {2024, 5, 3})).isEmpty());
    EXPECT_EQ(dayRequests(), 0);
}

// ---- the focused channel ---------------------------------------------------

struct Focused : ProviderGuide {
    std::unique_ptr<FocusedNowNextReader> reader =
        std::make_unique<FocusedNowNextReader>(db(), pool, settings(), now, timers);
    // Blocks until the read has finished. Time moves by hand, so a read that must wait its turn
    // would not end here; tests of waiting go through started(), and the others move the clock on
    // between requests.
    std::optional<FocusedNowNextRead> read(qint64 playlist, const Channel &c)
    {
        return runTask(reader->refreshNowNext(playlist, c));
    }
    static QString nowTitle(const std::optional<FocusedNowNextRead> &r)
    {
        return r && r->nowNext.now ? (*r->nowNext.now)->title : QString("-");
    }
};

TEST_F(Focused, TheImportedGuideComesFirstThenTheShortGuideOnceFromTheCache)
{
    // A stream id is given, yet the mapped guide answers and no request goes out: the count is
    // still 1 after the first short read below.
    auto r = read(xtream, channel("x:guided", "1"));
    ASSERT_TRUE(r && r->available);
    EXPECT_EQ(nowTitle(r), "Guide show");
    EXPECT_FALSE(r->fromShortGuide);

    // The short guide of the test: on now 20:30-21:00, next 21:00-22:00.
    provider.setResponse("get_short_epg", listings({listing("Tm93", k20h + 1800, k20h + 3600),
                                                    listing("TmV4dA==", k20h + 3600, k20h + 7200)}));
    r = read(xtream, channel("x:7", "7"));
    ASSERT_TRUE(r && r->available);
    EXPECT_TRUE(r->fromShortGuide);
    EXPECT_EQ(nowTitle(r), "Now");
    EXPECT_EQ((*r->nowNext.next)->title, "Next");
    EXPECT_EQ(shortRequests(), 1);
    EXPECT_EQ(provider.apiLog().back().action, "get_short_epg");
    EXPECT_EQ(provider.apiLog().back().streamId, "7");
    EXPECT_EQ(provider.apiLog().back().limit, "4");

    advance(10s);
    r = read(xtream, channel("x:7", "7"));
    EXPECT_EQ(nowTitle(r), "Now");
    EXPECT_TRUE(r->fromShortGuide);
    EXPECT_EQ(shortRequests(), 1) << "served from the cache";

    advance(15min); // 21:00:10: the cached now is over
    r = read(xtream, channel("x:7", "7"));
    EXPECT_EQ(shortRequests(), 2);
    // The reply is the same as before, but now and next are picked again at 21:00:10, so the
    // second listing has become the one on now, until 22:00.
    EXPECT_EQ(nowTitle(r), "Next");
    EXPECT_EQ((*r->nowNext.now)->stopUtc, utcFromMicros((k20h + 7200) * 1'000'000));
}

// The listing runs 20:00 to 22:00 and the clock stays between 20:40 and 20:50, so it is on now
// throughout and the entry's age alone decides. The day service accepts an entry from shortly
// after the current time; this reader does not.
TEST_F(Focused, ShortGuideResultsLast300SecondsAndNeverFromTheFuture)
{
    provider.setResponse("get_short_epg", listings({listing("Tm93", k20h, k20h + 7200)}));
    struct Step {
        std::chrono::milliseconds move;
        int requests;
    } steps[] = {
        {0ms, 1},
        {299s, 1},   // cached, its now still on
        {1s, 2},     // 300 seconds old: asked again
        {-10min, 3}, // the clock went back: a fetch "in the future" is not used, and nothing waits
    };
    for (const Step &st : steps) {
        advance(st.move);
        const auto r = read(xtream, channel("x:1", "1"));
        ASSERT_TRUE(r && r->fromShortGuide) << st.move.count();
        EXPECT_EQ(nowTitle(r), "Now");
        EXPECT_EQ(shortRequests(), st.requests) << st.move.count();
    }
}

TEST_F(Focused, RequestsWithin300MillisecondsWaitForTheirTurn)
{
    provider.setResponse("get_short_epg", listings({listing("Tm93", k20h, k20h + 7200)}));
    ASSERT_TRUE(read(xtream, channel("x:1", "1")));
    EXPECT_EQ(shortRequests(), 1);
    // The first request left at 0 ms, so the next may leave at 300. At 100 there are 200 ms to
    // wait, and the steps of 199 and 1 below pin the exact millisecond.
    advance(100ms);
    auto second = started(reader->refreshNowNext(xtream, channel("x:2", "2")));
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return timers->activeTimers() == 1; }));
    EXPECT_EQ(shortRequests(), 1);
    advance(199ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(*second);
    EXPECT_EQ(shortRequests(), 1);
    advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return bool(*second); }));
    EXPECT_EQ(shortRequests(), 2);
    EXPECT_EQ(nowTitle(**second), "Now");

    // A newer read while one waits its turn: the waiting one gives nothing and asks nothing.
    advance(100ms);
    auto waiting = started(reader->refreshNowNext(xtream, channel("x:3", "3")));
    ASSERT_TRUE(waitUntil([&] { return timers->activeTimers() == 1; }));
    // This read is answered from the imported guide and sends nothing, yet it still ends the
    // waiting one.
    auto newer = started(reader->refreshNowNext(m3u, channel("x:guided", "3")));
    ASSERT_TRUE(waitUntil([&] { return *waiting && *newer; }));
    EXPECT_EQ(**waiting, std::nullopt);
    EXPECT_EQ(nowTitle(**newer), "Guide show");
    // Goes well past the turn the dropped read was waiting for, to show that no late request
    // follows.
    advance(1s);
    EXPECT_EQ(shortRequests(), 2);
}

TEST_F(Focused, CancelledAndDisposedReadsGiveNothingAndFailuresAreUnavailable)
{
    provider.setResponse("get_short_epg", TestResponse::hang());
    auto cancelled = started(reader->refreshNowNext(xtream, channel("x:1", "1")));
    ASSERT_TRUE(waitUntil([&] { return shortRequests() == 1; }));
    reader->cancel();
    ASSERT_TRUE(waitUntil([&] { return bool(*cancelled); }));
    // The outer optional says that the task has ended, the inner one that the read gave nothing.
    // Nothing stands for a read that was cancelled, replaced or disposed; a failure gives a
    // default FocusedNowNextRead instead, as the next steps check.
    EXPECT_EQ(**cancelled, std::nullopt);

    advance(1s);
    provider.setResponse("get_short_epg", TestResponse::json(500, R"({"message":"down"})"));
    auto failed = read(xtream, channel("x:2", "2"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(*failed, FocusedNowNextRead{}) << "unavailable";

    EXPECT_EQ(read(999, channel("x:2", "2")), FocusedNowNextRead{}) << "no playlist";
    exec("ALTER TABLE epg_map RENAME TO epg_map_away");
    EXPECT_EQ(read(m3u, channel("x:guided", "2")), FocusedNowNextRead{}) << "a failed guide read";
    exec("ALTER TABLE epg_map_away RENAME TO epg_map");
    // A guide that can be read but has no entry for the channel counts as available with an empty
    // now/next, unlike the failures above.
    const auto m3uRead = read(m3u, channel("x:none", "2"));
    ASSERT_TRUE(m3uRead);
    EXPECT_TRUE(m3uRead->available);
    EXPECT_EQ(m3uRead->nowNext, NowNext{});

    advance(1s);
    provider.setResponse("get_short_epg", listings({listing("Tm93", k20h, k20h + 7200)}));
    ASSERT_TRUE(read(xtream, channel("x:3", "3")));
    // The one entry is stream 3: neither the cancelled read nor the failed one left anything in
    // the cache.
    EXPECT_EQ(reader->cachedCount(), 1);
    advance(1s);
    provider.setResponse("get_short_epg", TestResponse::hang());
    auto disposedRead = started(reader->refreshNowNext(xtream, channel("x:4", "4")));
    // The four requests are the cancelled one, the failed one, stream 3 and this one. The unknown
    // playlist and the M3U reads sent none.
    ASSERT_TRUE(waitUntil([&] { return shortRequests() == 4; }));
    reader->dispose();
    ASSERT_TRUE(waitUntil([&] { return bool(*disposedRead); }));
    EXPECT_EQ(**disposedRead, std::nullopt);
    EXPECT_EQ(reader->cachedCount(), 0);
    EXPECT_EQ(read(xtream, channel("x:3", "3")), std::nullopt);
    EXPECT_EQ(shortRequests(), 4);
}

TEST_F(Focused, TheCacheKeepsThe256NewestStreams)
{
    provider.setResponse("get_short_epg", listings({listing("Tm93", k20h, k20h + 7200)}));
    for (int i = 0; i < 257; ++i) {
        ASSERT_TRUE(read(xtream, channel("x:1", QString::number(i))));
        // After 300 ms the next request may go at once. The 257 steps take 77.1 seconds in all,
        // inside the 300-second lifetime, so entries leave by count and not by age.
        advance(300ms);
    }
    EXPECT_EQ(reader->cachedCount(), 256);
    EXPECT_EQ(shortRequests(), 257);
    read(xtream, channel("x:1", "1"));
    EXPECT_EQ(shortRequests(), 257) << "a recent stream is still cached";
    advance(300ms);
    read(xtream, channel("x:1", "0"));
    EXPECT_EQ(shortRequests(), 258) << "the oldest went first";
}

} // namespace
