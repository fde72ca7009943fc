/*
 * Checks how a provider's loosely typed JSON rows become categories, channels, films and series.
 * Most tests build a row in memory and pass it straight to a mapping function, with small helpers
 * supplying the playlist id, URLs, headers and known category ids. Ids are normalised, and a row
 * without a usable id gives no item. The last test goes through the client against a fake provider
 * instead: it fetches the categories first, then hands their ids to the channel stream.
 */
#include "sources/xtream_client.h"
#include "sources/xtream_fields.h"

#include "support/fake_provider.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;

namespace {

const XtreamUrls kUrls(QStringLiteral("http://h.example"), QStringLiteral("u"), QStringLiteral("p"));
const TextMap kHeaders{{QStringLiteral("User-Agent"), QStringLiteral("ua")}};

// Only category 3 is known by default, so a row naming another category, or none, ends up under
// __uncategorized__.
LiveRowContext liveContext(QSet<QString> known = {QStringLiteral("3")})
{
    return {7, kUrls, QStringLiteral("ts"), kHeaders, std::move(known)};
}

ItemRowContext itemContext(QSet<QString> known = {QStringLiteral("3")})
{
    return {7, kUrls, kHeaders, std::move(known)};
}

// An unmapped row is reported with EXPECT, since ASSERT cannot be used in a function that returns
// a value. The default Movie then lets the caller go on without reading an empty optional.
Movie movieOf(const Json &row)
{
    const std::optional<Movie> m = movieFromRow(row, itemContext());
    EXPECT_TRUE(m) << row.dump();
    return m.value_or(Movie());
}

Series seriesOf(const Json &row)
{
    const std::optional<Series> s = seriesFromRow(row, 7, {QStringLiteral("3")});
    EXPECT_TRUE(s) << row.dump();
    return s.value_or(Series());
}

template <typename T>
QCoro::Task<QList<T>> collect(QCoro::AsyncGenerator<T> items)
{
    QList<T> out;
    auto it = co_await items.begin();
    // Both begin() and ++ are awaited because either may have to suspend until the next item
    // arrives, which a range-based for cannot do.
    while (it != items.end()) {
        out.append(std::move(*it));
        co_await ++it;
    }
    co_return out;
}

} // namespace

// Ids are compared after normalising: 5, "05" and 5.0 are all "5", so the name News stays and the
// two later rows are dropped.
TEST(XtreamRows, CategoriesKeepTheFirstOfEachIdAndCountOnlyKeptOnes)
{
    const QList<Json> rows = {
        Json{{"category_id", "__uncategorized__"}, {"category_name", "Other"}},
        Json{{"category_name", "No id"}},
        Json::array({1}),
        Json{{"category_id", 5}, {"category_name", " News "}, {"parent_id", 0}},
        Json{{"category_id", "05"}, {"category_name", "News again"}},
        Json{{"category_id", 5.0}, {"category_name", "News float"}},
        Json{{"category_id", "+12.00"}, {"category_name", "Adults Only"}, {"parent_id", "5"}},
    };
    const QList<Category> cats = categoriesFromRows(rows, 7, Section::movie);
    ASSERT_EQ(cats.size(), 2);
    EXPECT_EQ(cats[0]->extId, QStringLiteral("5"));
    EXPECT_EQ(cats[0]->name, QStringLiteral("News"));
    // The order counts kept categories, not rows: News is the fourth row yet gets 0, and the
    // seventh row gets 1.
    EXPECT_EQ(cats[0]->providerOrder, 0);
    EXPECT_FALSE(cats[0]->parentExtId);
    EXPECT_EQ(cats[0]->section, Section::movie);
    EXPECT_EQ(cats[0]->playlistId, 7);
    EXPECT_EQ(cats[1]->extId, QStringLiteral("12"));
    EXPECT_EQ(cats[1]->providerOrder, 1);
    EXPECT_EQ(cats[1]->parentExtId, QStringLiteral("5"));
    EXPECT_TRUE(cats[1]->isAdult);

    // 18 counts only with a plus sign before or after it, so "Top 18" is not adult. A space before
    // the plus is allowed, as in "18 + films".
    const struct {
        const char *name;
        bool adult;
    } names[] = {{"Adults Only", true}, {"FOR ADULTS", true}, {"Movies 18+", true}, {"18 + films", true},
                 {"+18", true},         {"XXX", true},        {"Xtra", false},      {"Top 18", false}};
    for (const auto &c : names)
        EXPECT_EQ(xtream::isAdultCategoryName(QString::fromUtf8(c.name)), c.adult) << c.name;
}

TEST(XtreamRows, LiveRows)
{
    const LiveRowContext ctx = liveContext();
    // The argument 2 is the row's zero-based position. With no num field the channel number is
    // that position plus one, here 3.
    const std::optional<Channel> third = channelFromRow(
        Json{{"stream_id", "0042"}, {"name", " One "}, {"epg_channel_id", " One.UK "}, {"category_id", "3"}}, 2, ctx);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->data().key.text(), QStringLiteral("x:42"));
    EXPECT_EQ(third->data().streamId, QStringLiteral("42"));
    EXPECT_EQ(third->data().url, QStringLiteral("http://h.example/live/u/p/42.ts"));
    EXPECT_EQ(third->data().number, 3);
    EXPECT_EQ(third->data().name, QStringLiteral("One"));
    EXPECT_EQ(third->data().epgXmlId, QStringLiteral("one.uk"));
    EXPECT_EQ(third->data().headers, kHeaders);
    EXPECT_EQ(third->data().categoryExtIds, QStringList{QStringLiteral("3")});
    // A num of 0 counts as missing, so position 4 gives 5; a positive num wins even when it is
    // text.
    EXPECT_EQ(channelFromRow(Json{{"stream_id", 1}, {"num", 0}}, 4, ctx)->data().number, 5);
    EXPECT_EQ(channelFromRow(Json{{"stream_id", 1}, {"num", "12"}}, 4, ctx)->data().number, 12);

    // Catch-up needs both the archive flag and a positive number of days. 9999 days are cut to
    // 3650, while 0, null and -3 turn it off despite the flag.
    const struct {
        Json archive;
        Json duration;
        CatchupMode mode;
        qint64 days;
    } archives[] = {
        {1, 9999, CatchupMode::xc, 3650},   {"1", "5", CatchupMode::xc, 5}, {1, 0, CatchupMode::none, 0},
        {1, nullptr, CatchupMode::none, 0}, {0, 7, CatchupMode::none, 0},   {1, -3, CatchupMode::none, 0},
    };
    for (const auto &c : archives) {
        const Json row{{"stream_id", 1}, {"tv_archive", c.archive}, {"tv_archive_duration", c.duration}};
        const std::optional<Channel> ch = channelFromRow(row, 0, ctx);
        ASSERT_TRUE(ch);
        EXPECT_EQ(ch->data().catchupMode, c.mode) << row.dump();
        EXPECT_EQ(ch->data().catchupDays, c.days) << row.dump();
    }

    EXPECT_TRUE(channelFromRow(Json{{"stream_id", 1}, {"stream_type", " Radio_Streams "}}, 0, ctx)->data().isRadio);
    EXPECT_FALSE(channelFromRow(Json{{"stream_id", 1}, {"stream_type", "live"}}, 0, ctx)->data().isRadio);
    // The icon loses its outer spaces and its inner one becomes %20. An added value of 0 means no
    // date, not 1970.
    const std::optional<Channel> logo =
        channelFromRow(Json{{"stream_id", 1}, {"stream_icon", " http://i/a b.png "}, {"added", 0}}, 0, ctx);
    EXPECT_EQ(logo->data().logo, QStringLiteral("http://i/a%20b.png"));
    EXPECT_FALSE(logo->data().addedAt);
    EXPECT_EQ(logo->data().categoryExtIds, QStringList{QStringLiteral("__uncategorized__")});

    // None of these has a usable stream_id: the row is not an object, or the id is blank, absent
    // or an array.
    for (const Json &row : {Json::array({1}), Json("x"), Json{{"stream_id", " "}}, Json{{"name", "No id"}},
                            Json{{"stream_id", Json::array({1})}}})
        EXPECT_FALSE(channelFromRow(row, 0, ctx)) << row.dump();
}

TEST(XtreamRows, CategoryIdsOnlyFromTheKnownOnes)
{
    // 3 and "3" are one id, and 9 is given by both fields. With only 3 known the result is 3; with
    // none known the reserved id stands in; with both known it is 3 then 9, each once.
    const JsonObject listed = jsonMap(Json{{"category_ids", {3, "3", 9}}, {"category_id", "9"}});
    EXPECT_EQ(categoryIdsOf(listed, {QStringLiteral("3")}), QStringList{QStringLiteral("3")});
    EXPECT_EQ(categoryIdsOf(listed, {}), QStringList{QStringLiteral("__uncategorized__")});
    EXPECT_EQ(categoryIdsOf(listed, {QStringLiteral("3"), QStringLiteral("9")}),
              QStringList({QStringLiteral("3"), QStringLiteral("9")}));
    const JsonObject single = jsonMap(Json{{"category_ids", Json::array()}, {"category_id", "009"}});
    EXPECT_EQ(categoryIdsOf(single, {QStringLiteral("9")}), QStringList{QStringLiteral("9")});
    const JsonObject synthetic = jsonMap(Json{{"category_id", "__uncategorized__"}});
    EXPECT_EQ(categoryIdsOf(synthetic, {QStringLiteral("__uncategorized__")}),
              QStringList{QStringLiteral("__uncategorized__")});
}

TEST(XtreamRows, MovieRows)
{
    // Without container_extension no URL is built, yet the film is still returned.
    const Movie none = movieOf(Json{{"stream_id", 100001}, {"name", " Film "}, {"category_id", 3}});
    EXPECT_FALSE(none->ext);
    EXPECT_FALSE(none->url);
    EXPECT_EQ(none->name, QStringLiteral("Film"));
    EXPECT_EQ(none->categoryExtId, QStringLiteral("3"));
    EXPECT_EQ(none->headers, kHeaders);
    const Movie mkv = movieOf(Json{{"stream_id", "7"}, {"container_extension", ".MKV"}});
    EXPECT_EQ(mkv->ext, QStringLiteral("mkv"));
    EXPECT_EQ(mkv->url, QStringLiteral("http://h.example/movie/u/p/7.mkv"));
    EXPECT_EQ(mkv->categoryExtId, QStringLiteral("__uncategorized__"));
    EXPECT_EQ(movieOf(Json{{"stream_id", 7}, {"container_extension", "mp4?token"}})->ext, QStringLiteral("mp4"));

    // A rating of 0 or blank gives way to rating_5based, doubled: 3.75 gives 7.5. Values off the
    // scale, such as 11 or a five-based 6, give no rating instead of being cut to fit. A comma
    // works as the decimal point, and 8.456 is rounded to 8.46.
    const struct {
        Json rating;
        Json fiveBased;
        std::optional<double> expected;
    } ratings[] = {
        {0, 3.75, 7.5},   {11, nullptr, std::nullopt}, {"7,25", nullptr, 7.25},        {"8.456", nullptr, 8.46},
        {"", "4.5", 9.0}, {-1, 6, std::nullopt},       {"NaN", nullptr, std::nullopt},
    };
    for (const auto &c : ratings) {
        const Json row{{"stream_id", 1}, {"rating", c.rating}, {"rating_5based", c.fiveBased}};
        EXPECT_EQ(movieOf(row)->rating, c.expected) << row.dump();
    }

    // tmdb_id wins over tmdb unless it is null or 0. A number loses its leading zeros, so "00123"
    // gives "123", but "tt01" is not a number and keeps its zero.
    const struct {
        Json tmdbId;
        Json tmdb;
        std::optional<QString> expected;
    } tmdbs[] = {
        {0, "00123", QStringLiteral("123")},
        {"456", "789", QStringLiteral("456")},
        {"0", "0", std::nullopt},
        {nullptr, " tt01 ", QStringLiteral("tt01")},
    };
    for (const auto &c : tmdbs) {
        const Json row{{"stream_id", 1}, {"tmdb_id", c.tmdbId}, {"tmdb", c.tmdb}};
        EXPECT_EQ(movieOf(row)->tmdbId, c.expected) << row.dump();
    }
    const Movie added = movieOf(Json{{"stream_id", 1}, {"added", "1700000000"}, {"is_adult", "1"}});
    EXPECT_EQ(added->addedAt, UtcTime(std::chrono::seconds(1700000000)));
    EXPECT_TRUE(added->isAdult);
}

TEST(XtreamRows, SeriesRows)
{
    // A year out of range is ignored and the start of the release date is tried: 1850 gives way to
    // 2019. The date's year is checked too, so 2200 with 1899 gives nothing.
    const struct {
        Json year;
        Json releaseDate;
        std::optional<qint64> expected;
    } years[] = {
        {1850, "2019-05-01", 2019},         {nullptr, "201", std::nullopt},     {"2001", nullptr, 2001},
        {2200, "1899-01-01", std::nullopt}, {nullptr, "abcd-01", std::nullopt},
    };
    for (const auto &c : years) {
        const Json row{{"series_id", 1}, {"year", c.year}, {"releaseDate", c.releaseDate}};
        EXPECT_EQ(seriesOf(row)->year, c.expected) << row.dump();
    }
    // The date is spelled release_date here and releaseDate above; both are read. Only category 3
    // is known, so 9 is passed over although it comes first.
    const Series s = seriesOf(Json{{"series_id", "0009"},
                                   {"name", " Show "},
                                   {"backdrop_path", " http://i/b a c.jpg "},
                                   {"release_date", " 2020-01-02 "},
                                   {"episode_run_time", "45"},
                                   {"youtube_trailer", ""},
                                   {"added", 0},
                                   {"last_modified", "1700000000"},
                                   {"category_ids", {9, 3}}});
    EXPECT_EQ(s->key.text(), QStringLiteral("x:9"));
    EXPECT_EQ(s->seriesId, QStringLiteral("9"));
    EXPECT_EQ(s->name, QStringLiteral("Show"));
    EXPECT_EQ(s->backdrop, QStringLiteral("http://i/b%20a%20c.jpg"));
    EXPECT_EQ(s->releaseDate, QStringLiteral("2020-01-02"));
    EXPECT_EQ(s->episodeRunTimeMin, 45);
    EXPECT_FALSE(s->trailer);
    EXPECT_EQ(s->lastModified, UtcTime(std::chrono::seconds(1700000000)));
    // An added value of 0 gives no date of its own, so last_modified fills both fields.
    EXPECT_EQ(s->addedAt, s->lastModified);
    EXPECT_EQ(s->categoryExtId, QStringLiteral("3"));
    // backdrop_path may also be a list; the blank first entry is skipped and the next one is
    // trimmed and used.
    EXPECT_EQ(seriesOf(Json{{"series_id", 1}, {"backdrop_path", {"", " http://i/1.jpg", "x"}}})->backdrop,
              QStringLiteral("http://i/1.jpg"));
    EXPECT_FALSE(seriesOf(Json{{"series_id", 1}, {"episode_run_time", 1441}})->episodeRunTimeMin);
    EXPECT_FALSE(seriesFromRow(Json{{"series_id", ""}}, 7, {}));
}

TEST(XtreamRows, EpochSecondsInRange)
{
    // 8640000000000 is the last second accepted, and one more is refused. Zero and negative values
    // give no time.
    const struct {
        Json value;
        std::optional<long long> seconds;
    } cases[] = {{1, 1},
                 {"8640000000000", 8640000000000LL},
                 {8640000000001LL, std::nullopt},
                 {0, std::nullopt},
                 {-5, std::nullopt},
                 {"later", std::nullopt}};
    for (const auto &c : cases) {
        std::optional<UtcTime> expected;
        if (c.seconds)
            expected = UtcTime(std::chrono::seconds(*c.seconds));
        EXPECT_EQ(jsonEpochSeconds(&c.value), expected) << c.value.dump();
    }
}

TEST(XtreamRows, ClientStreamsMapTheProvidersLists)
{
    FakeProvider::Options options;
    options.catalog.looseTypes = true;
    options.catalog.liveStreams = 200;
    // Declared before the client, so it is destroyed after it and the server outlives the code
    // that calls it.
    FakeProvider provider(options);
    XtreamClient::Options o;
    o.baseUrl = provider.baseUrl();
    o.username = provider.options().username;
    o.password = provider.options().password;
    XtreamClient client(o);

    const QList<Category> cats = runTask(client.fetchCategories(Section::live, std::nullopt, 7));
    ASSERT_EQ(cats.size(), provider.catalog().options().liveCategories);
    QSet<QString> known;
    for (const Category &c : cats)
        known.insert(c->extId);
    const QList<Channel> channels =
        runTask(collect(client.streamLiveStreams(std::nullopt, std::nullopt, LiveFormat::m3u8, known, 7)));
    EXPECT_EQ(channels.size(), 198); // rows 97 and 194 are empty objects
    for (const Channel &ch : channels) {
        // value(0) gives an empty string for an empty list instead of asserting, so a channel
        // without a category shows up as a failed check.
        EXPECT_TRUE(known.contains(ch->categoryExtIds.value(0))) << ch->categoryExtIds.join(u',').toStdString();
        EXPECT_TRUE(ch->url.endsWith(QStringLiteral(".m3u8")));
        EXPECT_EQ(ch->playlistId, 7);
    }

    const QString category = cats.value(1)->extId;
    // The known set is empty here, which affects the category given to a film but drops no rows,
    // so the count must match the provider's own.
    const QList<Movie> movies = runTask(collect(client.streamVodStreams(std::nullopt, category, {}, 7)));
    EXPECT_EQ(movies.size(), provider.catalog().rowCount(QStringLiteral("get_vod_streams"), category));
    const QList<Series> series = runTask(collect(client.streamSeries(std::nullopt, std::nullopt, {}, 7)));
    EXPECT_EQ(series.size(), provider.catalog().rowCount(QStringLiteral("get_series")));

    // The fault is tied to the film categories action, which Section::movie requests. The error
    // has to come out of runTask as an exception, not as an empty list.
    provider.setFault(QStringLiteral("get_vod_categories"), FakeFault::serverError);
    EXPECT_THROW(runTask(client.fetchCategories(Section::movie, std::nullopt, 7)), XtreamHttpStatusError);
}
