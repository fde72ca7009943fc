// The readers of the Xtream detail replies, and the two detail requests over
// real HTTP against the fake provider.

#include "sources/xtream_client.h"
#include "sources/xtream_details.h"

#include "support/fake_provider.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;

namespace {

EpisodeParseContext context()
{
    return EpisodeParseContext{7, parseItemKey("x:30"), XtreamUrls("http://h:8080/", "u", "p"),
                               TextMap{{"User-Agent", "Agent/1"}}};
}

Json parse(const char *text) { return jsonDecodeText(QString::fromUtf8(text)); }

// "season.episode:key" of each episode, in order.
QStringList numbered(const QList<Episode> &episodes)
{
    QStringList out;
    for (const Episode &e : episodes)
        out << QStringLiteral("%1.%2:%3").arg(e->season).arg(e->episode).arg(e->key.text());
    return out;
}

// Writes "number:name:count" for a season, with "-" for an absent name and -1 for an absent count,
// so a missing value can't pass for an empty name or a count of zero.
QStringList seasonsOf(const SeriesInfo &info)
{
    QStringList out;
    for (const Season &s : info->seasons)
        out << QStringLiteral("%1:%2:%3").arg(s->number).arg(s->name.value_or("-")).arg(s->episodeCount.value_or(-1));
    return out;
}

} // namespace

TEST(XtreamDetails, RunningTimes)
{
    // Two parts are minutes and seconds: "45:30" is 45 * 60 + 30 = 2730. Minutes of 60 or more are
    // refused, so "90:00" and "1:60:00" give nothing, while the hours may have many digits. The
    // ceiling is 2,592,000 seconds, or 720 hours, and longer times are cut down to it, not
    // refused. A positive duration_secs wins over the text; a zero falls through to it, and a zero
    // in both means no duration.
    const struct {
        const char *info;
        std::optional<qint64> seconds;
    } cases[] = {
        {R"({"duration": "01:30:00"})", 5400},
        {R"({"duration": "45:30"})", 2730},
        {R"({"duration": "90:00"})", std::nullopt},
        {R"({"duration": "1:60:00"})", std::nullopt},
        {R"({"duration": "0001:00:05"})", 3605},
        {R"({"duration": "1234567:00:00"})", 2'592'000},
        {R"({"duration": "900:00:00"})", 2'592'000},
        {R"({"duration": "00:00:00"})", std::nullopt},
        {R"({"duration": " 1h 30m "})", std::nullopt},
        {R"({"duration_secs": 3000000})", 2'592'000},
        {R"({"duration_secs": "2700", "duration": "00:10:00"})", 2700},
        {R"({"duration_secs": 0, "duration": ""})", std::nullopt},
        {R"({"duration_secs": 0, "duration": "00:10:00"})", 600},
        {R"({})", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseDurationSec(jsonMap(parse(c.info))), c.seconds) << c.info;
}

TEST(XtreamDetails, AnEpisodeObject)
{
    // The two numbers after the object, 3 and 7, are the default season and episode. The object's
    // own season, 12 given as text, replaces the 3, but 100000 isn't accepted as an episode
    // number, so the 7 stays.
    const auto episode = parseXtreamEpisode(parse(R"({"id": "0042", "season": "12", "episode_num": 100000,
        "title": "  Pilot ", "container_extension": ".MKV", "added": "1700000000",
        "info": {"plot": "Plot.", "cover_big": "http://img/a b.jpg", "rating": "7.5", "air_date": "2020-01-02",
                 "duration": "00:45:00"}})"),
                                            3, 7, context());
    ASSERT_TRUE(episode);
    const Episode &e = *episode;
    // The leading zeros of "0042" go before the id is used, so the key, the external id and the
    // address agree on 42. Two spellings of one id thus lead to the same key.
    EXPECT_EQ(e->key.text(), "x:42");
    EXPECT_EQ(e->extId, QString("42"));
    EXPECT_EQ(e->season, 12);
    EXPECT_EQ(e->episode, 7) << "out of range: the default";
    EXPECT_EQ(e->playlistId, 7);
    EXPECT_EQ(e->seriesKey.text(), "x:30");
    EXPECT_EQ(e->title, "Pilot");
    // The dot and the capitals of ".MKV" are dropped here, and the address below uses the same
    // cleaned extension.
    EXPECT_EQ(e->ext, QString("mkv"));
    EXPECT_EQ(e->url, QString("http://h:8080/series/u/p/42.mkv"));
    EXPECT_EQ(e->headers, (TextMap{{"User-Agent", "Agent/1"}}));
    EXPECT_EQ(e->plot, QString("Plot."));
    // A blank inside an image address is percent-encoded; the address isn't thrown away for it.
    EXPECT_EQ(e->image, QString("http://img/a%20b.jpg"));
    EXPECT_EQ(e->rating, 7.5);
    EXPECT_EQ(e->releaseDate, QString("2020-01-02"));
    EXPECT_EQ(e->durationSec, 2700);
    // The reply counts in seconds and the helper in microseconds, hence 1700000000 followed by six
    // more zeros.
    EXPECT_EQ(e->addedAt, utcFromMicros(1'700'000'000'000'000LL));

    // A whole number written as 9.0 is a usable id. Season 10000 is out of range and gives way to
    // the default 3, an info that is a list counts as having no details, and a missing extension
    // becomes mp4.
    const auto plain = parseXtreamEpisode(parse(R"({"id": 9.0, "season": 10000, "info": []})"), 3, 7, context());
    ASSERT_TRUE(plain);
    EXPECT_EQ((*plain)->key.text(), "x:9");
    EXPECT_EQ((*plain)->season, 3);
    EXPECT_EQ((*plain)->title, "");
    EXPECT_EQ((*plain)->ext, QString("mp4"));
    // Without a usable id there is no episode at all: the id may not be absent, blank, fractional
    // or null, and the value must be an object.
    for (const char *unusable : {R"({"title": "x"})", R"({"id": "  "})", R"({"id": 9.5})", R"({"id": null})", "[]"})
        EXPECT_FALSE(parseXtreamEpisode(parse(unusable), 1, 1, context())) << unusable;
}

TEST(XtreamDetails, EpisodesOfAnObjectOfSeasons)
{
    // Integer keys in order, then the others; an episode's own season wins.
    const SeriesInfo info = seriesInfoFromXtream(parse(R"({"episodes": {
        "x": [{"id": 50}],
        "2": [{"id": 21}, {"id": 22, "episode_num": 9}],
        "1": {"a": {"id": 11}, "b": {"id": 12, "season": 4}},
        "3": {"id": 31}
    }})"),
                                                 context());
    // The result is sorted by season, then by episode number. The key "x" is no number, so its
    // episode falls into season 1 beside x:11. Episode 12 moves to its own season 4 but keeps
    // number 2, its place under key "1". Under "3" stands a bare episode object instead of a list,
    // and it is read as that one episode.
    EXPECT_EQ(numbered(info->episodes),
              (QStringList{"1.1:x:11", "1.1:x:50", "2.1:x:21", "2.9:x:22", "3.1:x:31", "4.2:x:12"}));
    // No seasons are listed in this document, so they are built from the episodes after sorting
    // them out: season 4 exists through x:12 alone, and season 1 counts x:50 too.
    EXPECT_EQ(seasonsOf(info), (QStringList{"1:-:2", "2:-:2", "3:-:1", "4:-:1"})) << "counts, no names";
}

TEST(XtreamDetails, EpisodesOfAList)
{
    // A flat list is season 1, numbered by position from 1. The second entry brings its own number
    // 8, and the third still gets 3, so the sorted order is 1, 3, 8.
    const SeriesInfo flat = seriesInfoFromXtream(
        parse(R"({"episodes": [{"id": 1}, {"id": 2, "episode_num": 8}, {"id": 3}, {"id": 1, "title": "again"}]})"),
        context());
    EXPECT_EQ(numbered(flat->episodes), (QStringList{"1.1:x:1", "1.3:x:3", "1.8:x:2"}));
    EXPECT_EQ(flat->episodes.first()->title, "") << "the first of a repeated id stays";

    // In a list of groups the position of the group gives the season: the first list is season 1
    // and the object after it season 2. The string in third place adds nothing.
    const SeriesInfo grouped =
        seriesInfoFromXtream(parse(R"({"episodes": [[{"id": 1}, {"id": 2}], {"k": {"id": 3}}, "junk"]})"), context());
    EXPECT_EQ(numbered(grouped->episodes), (QStringList{"1.1:x:1", "1.2:x:2", "2.1:x:3"}));

    // A wrong type for the episodes, or a null document, yields an info with an empty list. It is
    // not an error, and the result can still be dereferenced.
    EXPECT_TRUE(seriesInfoFromXtream(parse(R"({"episodes": "none"})"), context())->episodes.isEmpty());
    EXPECT_TRUE(seriesInfoFromXtream(parse("null"), context())->episodes.isEmpty());
}

TEST(XtreamDetails, SeasonsOfTheDocument)
{
    // The first season has no season_number; its 3 is taken from the name "Season 03". It also
    // comes before "Another three", so the later entry with the same number doesn't replace it.
    // "Extras" holds no digits and isn't numbered by its fifth place either, since season 5 below
    // stays nameless. Season 1 has no episodes and is dropped, while season 5 is known from its
    // episodes alone.
    const SeriesInfo info = seriesInfoFromXtream(parse(R"({
        "seasons": [
            {"name": "Season 03", "cover": "http://img/s 3.jpg", "air_date": "2021", "overview": " Third. "},
            {"season_number": 0, "name": "Specials", "cover_big": "http://img/big0.jpg", "cover": "http://img/0.jpg"},
            {"season_number": "3", "name": "Another three"},
            {"season_number": 1, "name": "One"},
            {"name": "Extras"},
            "not an object"
        ],
        "episodes": {"3": [{"id": 31}, {"id": 32}], "0": [{"id": 1}], "5": [{"id": 51}]}
    })"),
                                                 context());
    EXPECT_EQ(seasonsOf(info), (QStringList{"0:Specials:1", "3:Season 03:2", "5:-:1"}))
        << "season 0 first; seasons without episodes dropped";
    // Index 1 is season 3, because the list is ordered by number: 0, 3, 5.
    const Season &three = info->seasons.at(1);
    EXPECT_EQ(three->cover, QString("http://img/s%203.jpg"));
    EXPECT_EQ(three->airDate, QString("2021"));
    EXPECT_EQ(three->overview, QString("Third."));
    EXPECT_EQ(three->playlistId, 7);
    EXPECT_EQ(three->seriesKey.text(), "x:30");
    // When both are given, cover_big wins over cover.
    EXPECT_EQ(info->seasons.at(0)->cover, QString("http://img/big0.jpg"));

    // The rule that a season needs episodes holds even when it leaves the list empty.
    const SeriesInfo noEpisodes =
        seriesInfoFromXtream(parse(R"({"seasons": [{"season_number": 1, "name": "One"}], "episodes": []})"), context());
    EXPECT_TRUE(noEpisodes->seasons.isEmpty());
}

TEST(XtreamDetails, SeriesFields)
{
    const SeriesInfo info = seriesInfoFromXtream(parse(R"({"info": {"plot": " Story ", "cast": "A, B",
        "director": "D", "genre": "Drama", "release_date": "2019-05-01", "rating_5based": 4,
        "cover": "http://img/c.jpg", "backdrop_path": ["http://img/b1.jpg", ""], "youtube_trailer": "abc",
        "episode_run_time": "45"}})"),
                                                 context());
    EXPECT_EQ(info->plot, QString("Story"));
    EXPECT_EQ(info->cast, QString("A, B"));
    EXPECT_EQ(info->director, QString("D"));
    EXPECT_EQ(info->genre, QString("Drama"));
    EXPECT_EQ(info->releaseDate, QString("2019-05-01"));
    // A rating on the scale of five is doubled to the scale of ten: 4 becomes 8.0.
    EXPECT_EQ(info->rating, 8.0);
    EXPECT_EQ(info->cover, QString("http://img/c.jpg"));
    // The blank second entry of backdrop_path is left out, not kept as an empty address.
    EXPECT_EQ(info->backdrops, QStringList{"http://img/b1.jpg"});
    EXPECT_EQ(info->trailer, QString("abc"));
    EXPECT_EQ(info->episodeRunTimeMin, 45);
    // The values are pasted into the document as raw JSON, which is why the text case carries its
    // own quotes. A run time of 2000 minutes is refused outright, unlike an overlong duration,
    // which is cut to its ceiling.
    for (const char *runTime : {"0", "2000", "\"long\""}) {
        const QString doc = QStringLiteral(R"({"info": {"episode_run_time": %1}})").arg(runTime);
        EXPECT_EQ(seriesInfoFromXtream(jsonDecodeText(doc), context())->episodeRunTimeMin, std::nullopt) << runTime;
    }
}

TEST(XtreamDetails, MovieDocument)
{
    // The reply uses the alternative field names here: description for the plot, actors for the
    // cast, and releasedate without an underscore. A backdrop_path that is a single string becomes
    // a list of one.
    const MovieInfo info = movieInfoFromXtream(parse(R"({
        "info": {"description": "About.", "actors": "X, Y", "director": "D", "genre": "G", "releasedate": "2001",
                 "duration_secs": 5400, "backdrop_path": "http://img/bd.jpg", "youtube_trailer": "t",
                 "tmdb_id": "0", "tmdb": 603, "rating": "8.1", "container_extension": "avi",
                 "cover_big": "http://img/p.jpg", "country": "FR"},
        "movie_data": {"container_extension": " MKV "}
    })"));
    EXPECT_EQ(info.plot, QString("About."));
    EXPECT_EQ(info.cast, QString("X, Y"));
    EXPECT_EQ(info.director, QString("D"));
    EXPECT_EQ(info.genre, QString("G"));
    EXPECT_EQ(info.releaseDate, QString("2001"));
    EXPECT_EQ(info.durationSec, 5400);
    EXPECT_EQ(info.backdrops, QStringList{"http://img/bd.jpg"});
    EXPECT_EQ(info.trailer, QString("t"));
    // A tmdb_id of "0" counts as no id, so the value comes from tmdb, and the number 603 is turned
    // into text.
    EXPECT_EQ(info.tmdbId, QString("603"));
    EXPECT_EQ(info.rating, 8.1);
    // The extension in movie_data wins over the "avi" in info, after trimming and lower-casing.
    // The next document shows the fallback to info when movie_data has none.
    EXPECT_EQ(info.ext, QString("mkv"));
    EXPECT_EQ(info.poster, QString("http://img/p.jpg"));
    EXPECT_EQ(info.country, QString("FR"));
    EXPECT_FALSE(isEmptyReading(info));

    EXPECT_EQ(movieInfoFromXtream(parse(R"({"info": {"container_extension": "ts"}, "movie_data": {}})")).ext,
              QString("ts"));
    // Blank text and an empty list read as absent, so the result equals a default MovieInfo.
    // isEmptyReading depends on this: a field kept as an empty string would make a reply without
    // content look filled.
    const MovieInfo empty = movieInfoFromXtream(parse(R"({"info": {"plot": "  ", "backdrop_path": []}})"));
    EXPECT_EQ(empty, MovieInfo());
    EXPECT_TRUE(isEmptyReading(empty));
    EXPECT_TRUE(isEmptyReading(movieInfoFromXtream(parse("[]"))));
}

TEST(XtreamDetails, Base64Texts)
{
    const QString title = QStringLiteral("Café ¿qué? ~ »» ÿ");
    const QString encoded = QString::fromLatin1(title.toUtf8().toBase64());
    const QString urlSafe =
        QString::fromLatin1(title.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // Guards the sample itself. With the padding gone, the two encodings differ only where the
    // standard alphabet has + or /, so a title without such a character would leave the URL-safe
    // case untested.
    ASSERT_NE(urlSafe, QString(encoded).remove(u'='));
    // Encoded text is accepted without padding, in the URL-safe alphabet and with blanks or line
    // breaks inside. The input comes back unchanged when the decoded bytes are not readable text.
    // "Football" is the case to watch: its eight letters are valid Base64, but they decode to
    // bytes starting 0x16 0x8A, which is not text. Tab, carriage return and line feed are allowed
    // in the result, the control byte 0x01 is not, and neither are bytes that aren't UTF-8.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {encoded, title},
        {QString(encoded).remove(u'='), title},
        {urlSafe, title},
        {QStringLiteral(" U2hv\n dyAz "), QStringLiteral("Show 3")},
        {QString::fromLatin1(QByteArray("Line 1\tand\r\n2").toBase64()), QStringLiteral("Line 1\tand\r\n2")},
        {QStringLiteral("Evening News"), QStringLiteral("Evening News")},
        {QStringLiteral("Football"), QStringLiteral("Football")},
        {QStringLiteral("Match du jour"), QStringLiteral("Match du jour")},
        {QString::fromLatin1(QByteArray("a\x01z").toBase64()), QString::fromLatin1(QByteArray("a\x01z").toBase64())},
        {QString::fromLatin1(QByteArray("\xff\xfe").toBase64()),
         QString::fromLatin1(QByteArray("\xff\xfe").toBase64())},
        {QStringLiteral("  "), QStringLiteral("  ")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeBase64Text(c.in), c.out) << c.in.toStdString();
}

TEST(XtreamDetails, DetailRequestsOverHttp)
{
    FakeProvider provider;
    XtreamClient client({.baseUrl = provider.baseUrl(),
                         .username = provider.options().username,
                         .password = provider.options().password,
                         .userAgent = QStringLiteral("Agent/2")});
    // The id goes in as "0002" and comes back in the series key as x:2, while the 5 is the
    // playlist number that the episodes must carry.
    const SeriesInfo series = runTask(client.fetchSeriesInfo(QStringLiteral("0002"), 5));
    EXPECT_EQ(provider.apiRequestCount(QStringLiteral("get_series_info")), 1);
    EXPECT_EQ(seasonsOf(series), (QStringList{"1:Season 1:3", "2:Season 2:3"}));
    // Stops the test here on a wrong count, because first() on an empty list below would be
    // undefined.
    ASSERT_EQ(series->episodes.size(), 6);
    const Episode &first = series->episodes.first();
    EXPECT_EQ(first->key.text(), "x:2101");
    EXPECT_EQ(first->seriesKey.text(), "x:2");
    EXPECT_EQ(first->playlistId, 5);
    EXPECT_EQ(first->durationSec, 2700);
    EXPECT_EQ(first->url, provider.baseUrl() + "/series/tester/secret/2101." + *first->ext);
    EXPECT_EQ(first->headers.value("User-Agent"), "Agent/2");
    // Catalogue entry 1 belongs to series id 2, and entry 2 further down to movie 100003: the
    // index starts from zero.
    EXPECT_EQ(series->plot, QString(provider.catalog().series(1).value("plot", "").c_str()));

    const MovieInfo movie = runTask(client.fetchVodInfo(QStringLiteral("100003")));
    EXPECT_EQ(movie.plot, QString("A film."));
    EXPECT_EQ(movie.durationSec, 5400);
    EXPECT_EQ(movie.ext, QString(provider.catalog().movie(2).value("container_extension", "").c_str()));
    EXPECT_EQ(provider.apiRequestCount(QStringLiteral("get_vod_info")), 1);

    // The id is read after the request.
    EXPECT_THROW(runTask(client.fetchSeriesInfo(QStringLiteral(" "), 5)), std::invalid_argument);
    // The count has gone from 1 to 2, which shows that the request with the blank id did go out
    // before the exception was thrown.
    EXPECT_EQ(provider.apiRequestCount(QStringLiteral("get_series_info")), 2);
    // The same id was read successfully above, so the failure comes from the reply alone. An HTML
    // page must surface as its own error type, not as a general JSON failure.
    provider.setFault(QStringLiteral("get_vod_info"), FakeFault::htmlPage);
    EXPECT_THROW(runTask(client.fetchVodInfo(QStringLiteral("100003"))), XtreamHtmlPageError);
}
