// The fake provider is shared by the tests and benchmarks of several areas:
// these checks keep its catalog, its endpoints and its switches honest.
#include "support/fake_provider.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace torvel::test;

namespace {

// The status stays 0 when the reply carries no HTTP status, for example when the connection
// failed, so it can't be mistaken for an answer of the provider.
struct Fetched {
    int status = 0;
    QByteArray body;
};

// Performs one blocking GET for a test. HTTP error statuses are returned like any other, so
// callers can check refusals.
Fetched fetch(const QString &url)
{
    // The address is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures live in the lambda object. The manager is declared before the reply,
    // so the reply is destroyed first.
    auto task = [](QString address) -> QCoro::Task<Fetched> {
        QNetworkAccessManager nam;
        std::unique_ptr<QNetworkReply> reply(co_await nam.get(QNetworkRequest(QUrl(address))));
        Fetched out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Awaiting the reply resumes once it has finished, so one read returns the whole body.
        out.body = reply->readAll();
        co_return out;
    };
    return runTask(task(url));
}

// The query is appended as it is, so callers must percent-encode it themselves. Status 200 is
// expected even for a wrong login, which this API reports inside the JSON.
FakeJson fetchJson(const FakeProvider &p, const QString &query)
{
    const Fetched f = fetch(p.baseUrl() + QStringLiteral("/player_api.php?") + query);
    EXPECT_EQ(f.status, 200) << query.toStdString();
    return FakeJson::parse(f.body.toStdString());
}

} // namespace

TEST(FakeProvider, SameSeedSameCatalogOtherSeedOtherNames)
{
    FakeCatalogOptions a;
    a.seed = 7;
    FakeCatalogOptions b = a;
    b.seed = 8;
    const FakeCatalog one(a), same(a), other(b);
    EXPECT_EQ(one.liveStream(3), same.liveStream(3));
    EXPECT_EQ(one.series(2), same.series(2));
    // Two seeds may give some streams the same name by chance, so the test asks for more than half
    // to differ instead of all.
    int differing = 0;
    for (int i = 0; i < a.liveStreams; ++i)
        differing += one.liveStream(i)["name"] != other.liveStream(i)["name"];
    EXPECT_GT(differing, a.liveStreams / 2);
    // Ids depend on the position and not on the seed, so a test may use fixed ids with any catalog
    // seed.
    EXPECT_EQ(one.liveStream(3)["stream_id"], other.liveStream(3)["stream_id"]);
}

TEST(FakeProvider, ListsHonourCategoriesAndCounts)
{
    FakeProvider::Options o;
    o.catalog.liveStreams = 10;
    o.catalog.liveCategories = 3;
    FakeProvider p(o);
    const QString login = QStringLiteral("username=tester&password=secret");
    const FakeJson all = fetchJson(p, login + QStringLiteral("&action=get_live_streams"));
    ASSERT_TRUE(all.is_array());
    EXPECT_EQ(all.size(), 10u);
    EXPECT_EQ(all[0], p.catalog().liveStream(0));
    // Ten streams over three categories can't split evenly. The expected size of each list is
    // therefore asked from the catalog, and the sum shows that the categories together cover the
    // full list.
    int sum = 0;
    for (int k = 0; k < 3; ++k) {
        const QString cat = FakeCatalog::categoryId(QStringLiteral("live"), k);
        const FakeJson some = fetchJson(p, login + QStringLiteral("&action=get_live_streams&category_id=") + cat);
        EXPECT_EQ(int(some.size()), p.catalog().rowCount(QStringLiteral("get_live_streams"), cat));
        // Counts alone would not notice rows of the wrong category, so each row is checked as
        // well.
        for (const auto &row : some)
            EXPECT_EQ(row["category_id"], cat.toStdString());
        sum += int(some.size());
    }
    EXPECT_EQ(sum, 10);
    EXPECT_EQ(fetchJson(p, login + QStringLiteral("&action=get_live_categories")).size(), 3u);
    // An unknown category gives an empty array with status 200, not an error.
    EXPECT_EQ(fetchJson(p, login + QStringLiteral("&action=get_live_streams&category_id=999")).size(), 0u);
    // One full list, three lists by category and one for the unknown category make five. The
    // request for the categories themselves is a different action and is not counted.
    EXPECT_EQ(p.apiRequestCount(QStringLiteral("get_live_streams")), 5);
}

TEST(FakeProvider, LoginDetailsAndRefusals)
{
    FakeProvider p;
    const FakeJson login = fetchJson(p, QStringLiteral("username=tester&password=secret"));
    EXPECT_EQ(login["user_info"]["auth"], 1);
    EXPECT_EQ(login["user_info"]["status"], "Active");
    // The port is text in the login answer, so it is compared with a string and not with a number.
    EXPECT_EQ(login["server_info"]["port"], std::to_string(p.server().port()));
    // A wrong password still answers with status 200, which fetchJson checks, and is told apart by
    // auth being 0.
    EXPECT_EQ(fetchJson(p, QStringLiteral("username=tester&password=wrong"))["user_info"]["auth"], 0);

    const QString q = QStringLiteral("username=tester&password=secret&action=");
    const FakeJson info = fetchJson(p, q + QStringLiteral("get_series_info&series_id=2"));
    EXPECT_EQ(info["episodes"].size(), size_t(p.catalog().options().seasonsPerSeries));
    EXPECT_EQ(info["episodes"]["1"][0]["id"], "2101");
    // An unknown series is answered with JSON null, again with status 200.
    EXPECT_TRUE(fetchJson(p, q + QStringLiteral("get_series_info&series_id=999")).is_null());
    EXPECT_EQ(fetchJson(p, q + QStringLiteral("get_vod_info&vod_id=100001"))["movie_data"]["stream_id"], 100001);
    // Each stream has four programmes, which agrees with the XMLTV guide checked below: four times
    // the number of live streams.
    EXPECT_EQ(fetchJson(p, q + QStringLiteral("get_simple_data_table&stream_id=3"))["epg_listings"].size(), 4u);

    const Fetched m3u = fetch(p.baseUrl() + QStringLiteral("/get.php?username=tester&password=secret&type=m3u_plus"));
    EXPECT_EQ(m3u.status, 200);
    EXPECT_TRUE(m3u.body.startsWith("#EXTM3U\n"));
    EXPECT_TRUE(m3u.body.contains("/live/tester/secret/1.ts"));
    // The playlist download refuses a wrong login with an HTTP status, unlike player_api.php,
    // which answers 200 and auth 0.
    EXPECT_EQ(fetch(p.baseUrl() + QStringLiteral("/get.php?username=tester&password=x")).status, 401);
    const Fetched guide = fetch(p.baseUrl() + QStringLiteral("/xmltv.php?username=tester&password=secret"));
    EXPECT_TRUE(guide.body.contains("<channel id=\"ch1.fake\">"));
    EXPECT_EQ(guide.body.count("<programme "), 4 * p.catalog().options().liveStreams);
}

TEST(FakeProvider, FaultsApplyPerActionAndSwitchOff)
{
    FakeProvider p;
    // The fault is tied to one action, so the live list on the same endpoint keeps working.
    p.setFault(QStringLiteral("get_vod_streams"), FakeFault::bandwidthLimit);
    const QString base = p.baseUrl() + QStringLiteral("/player_api.php?username=tester&password=secret");
    EXPECT_EQ(fetch(base + QStringLiteral("&action=get_vod_streams")).status, 509);
    EXPECT_EQ(fetch(base + QStringLiteral("&action=get_live_streams")).status, 200);
    // The star covers requests without a fault of their own, including the plain login, which
    // names no action.
    p.setFault(QStringLiteral("*"), FakeFault::serverError);
    EXPECT_EQ(fetch(base).status, 500);
    EXPECT_EQ(fetch(base + QStringLiteral("&action=get_vod_streams")).status, 509); // the action's own fault wins
    p.setFault(QStringLiteral("get_vod_streams"), FakeFault::none);
    // Setting none removes the action's own fault but does not shield it: the request now falls
    // through to the star, hence 500 and not 200.
    EXPECT_EQ(fetch(base + QStringLiteral("&action=get_vod_streams")).status, 500);
    p.clearFaults();
    EXPECT_EQ(fetch(base).status, 200);
}

TEST(FakeProvider, StreamsPlayOnlyForTheLoginInTheirPath)
{
    FakeProvider::Options options;
    // Holds characters that break a URL when left raw. The slash matters most: if the path were
    // decoded before being split, the password would fall apart into two segments.
    options.password = QStringLiteral("t\u00ebst/p@ss#q");
    FakeProvider p(options);
    // Any file with content will do, because the test only looks at whether a body came back.
    p.serveStreams(QStringLiteral(TORVEL_TESTS_DIR "/support/fake_provider.h"), "text/plain");
    // The same login as it must appear in a path: the non-ASCII letter becomes its two UTF-8
    // bytes, and the slash, at sign and hash are escaped too.
    const QString login = QStringLiteral("tester/t%C3%ABst%2Fp%40ss%23q");
    struct Case {
        QString path;
        int status;
    } cases[] = {
        {"/live/" + login + "/1.ts", 200},
        {"/movie/" + login + "/100001.mkv", 200},
        {"/series/" + login + "/1101.mp4", 200},
        {"/timeshift/" + login + "/60/2024-03-09:21-05/1.ts", 200},
        {"/streaming/timeshift.php?username=tester&password=t%C3%ABst%2Fp%40ss%23q&stream=1&start=x", 200},
        // No login, the password not decoded per segment, a wrong one.
        {"/live/1.ts", 403},
        {"/live/tester/t%C3%ABst/p%40ss%23q/1.ts", 403},
        {"/movie/tester/secret/100001.mkv", 403},
        {"/series/other/" + login.section(u'/', 1) + "/1101.mp4", 403},
        {"/timeshift/" + login + "/1.ts", 403},
        {"/streaming/timeshift.php?username=tester&password=wrong&stream=1", 403},
        {"/streaming/timeshift.php?stream=1", 403},
    };
    for (const Case &c : cases) {
        // The path is parsed as already encoded and written out encoded again, so %2F stays %2F on
        // the wire and does not turn into a separator.
        const Fetched f =
            fetch(QString::fromLatin1(QUrl::fromEncoded(p.baseUrl().toUtf8() + c.path.toUtf8()).toEncoded()));
        EXPECT_EQ(f.status, c.status) << c.path.toStdString();
        // A refusal must carry no body at all, and a stream that plays must not be empty.
        EXPECT_EQ(f.body.isEmpty(), c.status != 200) << c.path.toStdString();
    }
    // Refused requests are recorded as well as the served ones, so the log holds all twelve.
    EXPECT_EQ(p.streamRequests().size(), qsizetype(std::size(cases)));
}
