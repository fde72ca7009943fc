// Value records of the catalog: normalisation at construction, equality and
// hash, text forms that keep addresses and headers out of logs, JSON forms;
// name folding and the guide name key.

#include "data/catalog_dao.h"
#include "data/catalog_values.h"
#include "data/name_fold.h"

#include "frame/support/qt_printers.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace torvel;
using namespace std::chrono_literals;

namespace {
using test::s;
// The literal is read as UTF-8. The keys used in these tests are a short prefix, a colon and an
// id, such as x:77 or u:ab12, and the text and JSON forms below give that same text back.
ItemKey key(const char *t) { return parseItemKey(QString::fromUtf8(t)); }
} // namespace

// The rows run through foldName and are compared as plain text. The result can be longer than the
// input, as one letter may fold to two: "Straße" has six letters and gives "strasse" with seven.
// Blanks between words stay, which sets this form apart from the guide key tested below.
TEST(NameFolding, FoldsCaseAccentsAndArabicVariants)
{
    // The row that ends in U+0629, a blank and U+0649 covers two letter variants: U+0629 turns
    // into U+0647 and U+0649 into U+064A. The digit row mixes two Arabic digit ranges, and both
    // come out as ASCII "123".
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"ÉCOLE", "ecole"},
        {"Straße", "strasse"},
        {"Æsir Œuvre Þór ĳs", "aesir oeuvre thor ijs"},
        {"e\u0301te\u0300", "ete"},                                                 // combining marks dropped
        {"\u0623\u064E\u062D\u0652\u0645\u064E\u062F", "\u0627\u062D\u0645\u062F"}, // harakat dropped, alef plain
        {"\u0645\u0640\u0640\u062D\u0645\u062F", "\u0645\u062D\u0645\u062F"},       // tatweel dropped
        {"\u0645\u0643\u062A\u0628\u0629 \u0649", "\u0645\u0643\u062A\u0628\u0647 \u064A"},
        {"\u0661\u0662\u06F3", "123"},
        // superscript alef, Quranic and extended marks dropped; signs and small letters among them kept
        {"\u0627\u0644\u0631\u062D\u0645\u0670\u0646", "\u0627\u0644\u0631\u062D\u0645\u0646"},
        {"\u0628\u0610\u0628\u061A\u0628\u0653\u0628\u065F\u0628\u06D6\u0628\u06ED",
         "\u0628\u0628\u0628\u0628\u0628\u0628"},
        {"\u0628\u06DD\u0628\u06E5\u06E9", "\u0628\u06DD\u0628\u06E5\u06E9"},
        {"\u0628\u061B\u0628\u060C", "\u0628\u061B\u0628\u060C"}, // punctuation next to the ranges kept
        {"\u4E2D\u6587 \U0001F600", "\u4E2D\u6587 \U0001F600"},   // others unchanged
        {"", ""},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, and the streamed input names
    // the row that failed.
    for (const Case &c : cases)
        EXPECT_EQ(s(foldName(QString::fromUtf8(c.in))), c.out) << c.in;
}

// The guide key is the folded name without its country prefix, bracketed parts, quality words,
// blanks and punctuation. For "UK | BBC One [backup]" the prefix and the bracket go, and "BBC One"
// closes up to "bbcone".
TEST(NameFolding, GuideNameKeyDropsDecorations)
{
    // Words have to be judged while their borders can still be seen: "TF1 HD" loses HD, but "HDTV"
    // keeps it as part of a longer word. The same holds for the prefix: "ar - MBC 1 (H.264)" loses
    // "ar", while "abc-def" loses just its hyphen and becomes "abcdef".
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"FR: TF1 HD", "tf1"},
        {"UK | BBC One [backup]", "bbcone"},
        {"ar - MBC 1 (H.264)", "mbc1"},
        {"abc-def", "abcdef"}, // no prefix without blanks around the hyphen
        {"Canal+ FHD 50fps", "canal"},
        {"HDTV", "hdtv"},        // only whole words go
        {"de:\u00A0ZDF", "zdf"}, // the no-break space is white space
        {"  Émission (FR) [4K] ", "emission"},
        {"\u0627\u0644\u062C\u0632\u064A\u0631\u0629 HD", "\u0627\u0644\u062C\u0632\u064A\u0631\u0647"},
        {"\u0627\u0644\u0631\u062D\u0645\u0670\u0646 \u06DE", "\u0627\u0644\u0631\u062D\u0645\u0646"},
        {"\u0085fr: TF1", "tf1"},                           // trimming takes all Unicode white space ...
        {"\uFEFFuk | BBC One", "bbcone"},                   // ... and the byte order mark
        {"\U0001D7D9 Sport \U0001F600", "\U0001D7D9sport"}, // letters and digits beyond the BMP stay
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(epgNameKey(QString::fromUtf8(c.in))), c.out) << c.in;
    // A lone surrogate is no letter: it goes, and the rest of the key is built.
    EXPECT_EQ(s(epgNameKey(QStringLiteral("TF1 ") + QChar(0xD800) + QStringLiteral(" HD"))), "tf1");
}

// The records are built from named fields and read back through the arrow operator, so what is
// checked here is the stored value after the constructor has cleaned it and filled in the derived
// names.
TEST(CatalogValues, NormalisedAtConstruction)
{
    // A name of blanks counts as missing, so the guide key is taken from tvgName instead: "BBC One
    // HD" gives "bbcone". With no tvgName either, as in the next record, the key is the empty
    // string.
    Channel blankName({.key = key("x:1"), .name = "   ", .tvgName = QString("BBC One HD")});
    EXPECT_EQ(s(blankName->epgNameKey), "bbcone");
    Channel neither({.key = key("x:2"), .name = "  "});
    EXPECT_EQ(s(neither->epgNameKey), "");
    // The guide id is trimmed and lowercased, so "  News.One " is stored as "news.one". The
    // normalised name keeps its blank: "elan tv", not "elantv".
    Channel named({.key = key("x:3"), .name = "Élan TV", .epgXmlId = QString("  News.One ")});
    EXPECT_EQ(s(named->nameNorm), "elan tv");
    EXPECT_EQ(s(*named->epgXmlId), "news.one");
    // An id that is empty after trimming is stored as no value, so code that tests has_value()
    // does not meet an empty id.
    Channel blankXml({.key = key("x:4"), .epgXmlId = QString("  ")});
    EXPECT_FALSE(blankXml->epgXmlId.has_value());
    // Derived fields are filled in when they are left out. A given value is kept as it stands, and
    // an empty string counts as given, so epgNameKey stays empty although there is a name to build
    // it from.
    Channel given({.key = key("x:5"), .name = "A", .nameNorm = "custom", .epgNameKey = ""});
    EXPECT_EQ(s(given->nameNorm), "custom");
    EXPECT_EQ(s(given->epgNameKey), "");

    // After trimming, "0" and the empty string both mean that there is no parent, so " 0 " and ""
    // end up the same as a field left out. Other ids keep their trimmed text.
    struct ParentCase {
        std::optional<QString> in;
        std::optional<QString> out;
    } parents[] = {{QString(" 0 "), std::nullopt},
                   {QString(""), std::nullopt},
                   {QString(" 12 "), QString("12")},
                   {std::nullopt, std::nullopt}};
    for (const auto &p : parents)
        EXPECT_EQ(Category({.parentExtId = p.in})->parentExtId, p.out);

    // Programmes and guide channels clean their xmlId the same way as a channel cleans its
    // epgXmlId. The three have to agree, or "News.One" in one record would not match "news.one" in
    // another.
    EXPECT_EQ(s(Programme({.xmlId = " News.One "})->xmlId), "news.one");
    EXPECT_EQ(s(EpgChannel({.xmlId = " News.One "})->xmlId), "news.one");
    EXPECT_EQ(s(Series({.name = "Ça Va"})->nameNorm), "ca va");
    EXPECT_EQ(s(Movie({.name = "Amélie"})->nameNorm), "amelie");
    EXPECT_EQ(s(Movie({.name = "Amélie", .nameNorm = ""})->nameNorm), "");
}

TEST(CatalogValues, CategoryFromStoredRow)
{
    // The stored section text is trimmed before it is matched, and text that names no section, the
    // empty one included, falls back to live rather than failing.
    struct Case {
        const char *section;
        Section expected;
    } cases[] = {{" movie ", Section::movie}, {"series", Section::series}, {"x", Section::live}, {"", Section::live}};
    for (const Case &c : cases) {
        // The braces zero the plain members, so a field not set below has a defined value.
        CategoryRow row{};
        row.id = 41;
        row.playlistId = 3;
        row.section = c.section;
        row.extId = "12";
        row.name = "News";
        // The expected record leaves parentExtId out, so the row's " 0 " must have been turned
        // into no parent on the way.
        row.parentExtId = QString(" 0 ");
        row.providerOrder = 2;
        row.userOrder = 5;
        row.hidden = true;
        row.isAdult = true;
        row.firstSeenGen = 1;
        row.lastSeenGen = 4;
        row.itemCount = 9;
        const Category expected({.id = 41,
                                 .playlistId = 3,
                                 .section = c.expected,
                                 .extId = "12",
                                 .name = "News",
                                 .providerOrder = 2,
                                 .userOrder = 5,
                                 .hidden = true,
                                 .isAdult = true,
                                 .lastSeenGen = 4,
                                 .itemCount = 9});
        EXPECT_EQ(categoryFromRow(row), expected) << c.section;
    }
}

// Equal values must also hash equally, or a hashed container would miss an entry that compares
// equal. That is why the equality checks on the series, channels and movies come with a qHash
// check.
TEST(CatalogValues, EqualityAndHashOverAllFields)
{
    const QDateTime utc(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());
    // Noon UTC is 21:00 in Tokyo. Both date-times name one instant, and the conversion to UTC
    // microseconds drops the zone, so the records built from them must be equal.
    const QDateTime local = utc.toTimeZone(QTimeZone("Asia/Tokyo"));
    Series a({.key = key("x:9"), .name = "N", .addedAt = *utcFromDateTime(utc)});
    Series b({.key = key("x:9"), .name = "N", .addedAt = *utcFromDateTime(local)});
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    // The two maps hold the same pairs, inserted in opposite order. Neither equality nor the hash
    // may depend on that order.
    TextMap h1, h2;
    h1.insert("User-Agent", "x");
    h1.insert("Referer", "y");
    h2.insert("Referer", "y");
    h2.insert("User-Agent", "x");
    Channel c1({.key = key("x:1"), .headers = h1});
    Channel c2({.key = key("x:1"), .headers = h2});
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(qHash(c1), qHash(c2));

    Channel c3({.key = key("x:1"), .gen = 2});
    EXPECT_NE(c1, c3);
    // The record is compared with itself, so a shortcut that treats the same object as equal
    // without looking at its fields would fail here.
    Channel nan1({.key = key("x:1"), .catchupCorrectionH = std::nan("")});
    EXPECT_NE(nan1, nan1); // a NaN equals nothing

    QStringList names{"One"};
    EpgChannel ch({.sourceId = 1, .xmlId = "one", .displayNames = names});
    // The record was built from this list before the append. It must still hold one name, so a
    // later change to the caller's list does not reach it.
    names << "Two";
    EXPECT_EQ(ch->displayNames, QStringList{"One"});

    // Movies: the same instant given in local time, and nested details.
    MovieInfo details{.plot = QString("P"), .backdrops = {"b1"}, .rating = 7.5};
    Movie m1({.key = key("x:20"), .addedAt = *utcFromDateTime(utc), .headers = h1, .info = details});
    Movie m2({.key = key("x:20"), .addedAt = *utcFromDateTime(local), .headers = h2, .info = details});
    EXPECT_EQ(m1, m2);
    EXPECT_EQ(qHash(m1), qHash(m2));
    // The copy is changed, not the original, so m1 and m3 differ in one entry of a list inside the
    // nested details. Equality has to go that deep to tell them apart.
    MovieInfo otherDetails = details;
    otherDetails.backdrops << "b2";
    Movie m3({.key = key("x:20"), .addedAt = *utcFromDateTime(utc), .headers = h1, .info = otherDetails});
    EXPECT_NE(m1, m3);
    // Details left out differ from details present, and the check after this one differs from m1
    // in infoFetchedAt alone.
    EXPECT_NE(m1, Movie({.key = key("x:20"), .addedAt = *utcFromDateTime(utc), .headers = h1}));
    EXPECT_NE(m1, Movie({.key = key("x:20"),
                         .addedAt = *utcFromDateTime(utc),
                         .headers = h1,
                         .info = details,
                         .infoFetchedAt = *utcFromDateTime(utc)}));

    SeriesInfo i1({.seasons = {Season({.number = 1})}});
    SeriesInfo i2({.seasons = {Season({.number = 2})}});
    EXPECT_NE(i1, i2);
}

// The records are given addresses and headers on purpose. The whole text is compared, so a field
// added to a text form shows up here as a failure.
TEST(CatalogValues, TextFormsShowNoAddressOrHeader)
{
    TextMap headers;
    headers.insert("Authorization", "Bearer secret");
    Channel ch({.id = 3, .key = key("x:77"), .name = "News", .url = "http://h/live/u/p/77.ts", .headers = headers});
    EXPECT_EQ(s(ch.toString()), "Channel(id: 3, key: x:77, name: News)");

    // These are microseconds: 1,700,000,000 seconds after the epoch, which is 2023-11-14 22:13:20
    // UTC.
    const auto start = UtcMicros(Micros(1'700'000'000'000'000));
    Programme p({.id = 5, .xmlId = "a.b", .startUtc = start, .stopUtc = start + 1h, .title = "T"});
    EXPECT_EQ(s(p.toString()), "Programme(id: 5, xmlId: a.b, start: 2023-11-14T22:13:20.000Z, title: T)");

    // The extra microsecond makes the start print six decimals instead of three. Durations print
    // six decimals even when they are whole: 90 minutes gives 1:30:00.000000, and 61 s plus 5 µs
    // gives 0:01:01.000005.
    CatchupBase cb({.programmeStartUtc = start + 1us, .programmeDuration = 90min, .offset = 61s + 5us});
    EXPECT_EQ(s(cb.toString()),
              "CatchupBase(start: 2023-11-14T22:13:20.000001Z, duration: 1:30:00.000000, offset: 0:01:01.000005)");

    // Seasons and episodes appear as counts, not contents, and a whole rating keeps its decimal,
    // 8.0.
    SeriesInfo info({.rating = 8.0, .seasons = {Season()}, .episodes = {Episode(), Episode()}});
    EXPECT_EQ(s(info.toString()), "SeriesInfo(seasons: 1, episodes: 2, rating: 8.0)");

    EpgChannel ec({.sourceId = 2, .xmlId = "x", .displayNames = {"A", "B"}});
    EXPECT_EQ(s(ec.toString()), "EpgChannel(sourceId: 2, xmlId: x, displayNames: [A, B])");

    PlayableMedia pm({.url = "http://secret", .kind = MediaKind::episode, .itemKey = key("x:5"), .title = "E1"});
    EXPECT_EQ(s(pm.toString()), "PlayableMedia(episode, x:5, E1)");

    Movie mv({.id = 4,
              .key = key("u:ab12"),
              .name = "Heat",
              .url = QString("http://h/movie/u/p/4.mp4"),
              .headers = headers,
              .info = MovieInfo{.durationSec = 10200, .tmdbId = QString("949")}});
    EXPECT_EQ(s(mv.toString()), "Movie(id: 4, key: u:ab12, name: Heat)");
    EXPECT_EQ(s(mv->info->toString()), "MovieInfo(tmdbId: 949, durationSec: 10200, rating: null)");

    Season se({.id = 1, .seriesKey = key("x:9"), .number = 2});
    EXPECT_EQ(s(se.toString()), "Season(id: 1, seriesKey: x:9, number: 2, name: null)");
}

// The names are gathered in the order the JSON object yields them and compared as a list. The
// expected order is not alphabetical, so an object type that sorts its keys would fail, as would a
// missing or extra field.
TEST(CatalogValues, JsonFormHasEveryFieldInOrder)
{
    Channel ch(
        {.key = key("x:1"), .name = "A", .catchupMode = CatchupMode::defaultMode, .addedAt = UtcMicros(Micros(0))});
    const auto j = ch.toJson();
    std::vector<std::string> names;
    for (const auto &[k, v] : j.items())
        names.push_back(k);
    const std::vector<std::string> expected{"id",
                                            "playlistId",
                                            "key",
                                            "number",
                                            "name",
                                            "nameNorm",
                                            "tvgName",
                                            "logo",
                                            "epgXmlId",
                                            "epgNameKey",
                                            "streamId",
                                            "url",
                                            "headers",
                                            "kodiProps",
                                            "categoryExtIds",
                                            "catchupMode",
                                            "catchupDays",
                                            "catchupSource",
                                            "catchupCorrectionH",
                                            "epgShiftMin",
                                            "isRadio",
                                            "isAdult",
                                            "drm",
                                            "addedAt",
                                            "gen"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(j["key"], "x:1");
    EXPECT_EQ(j["catchupMode"], "default");
    // A value left out still has its key, with null. Headers differ: when there are none, they are
    // an empty object.
    EXPECT_TRUE(j["number"].is_null());
    EXPECT_TRUE(j["headers"].is_object());
    EXPECT_EQ(j["addedAt"], "1970-01-01T00:00:00.000Z");

    // Durations go into JSON as whole microseconds, so 90 s becomes 90,000,000 and the 2 s offset
    // below becomes 2,000,000. Points in time are written as text instead.
    PlayableMedia pm({.kind = MediaKind::movie, .itemKey = key("x:2"), .resumePosition = 90s});
    EXPECT_EQ(pm.toJson()["resumePosition"], 90000000);
    EXPECT_TRUE(pm.toJson()["catchupBase"].is_null());
    EXPECT_EQ(pm.toJson()["kind"], "movie");
    PlayableMedia withBase({.catchupBase = CatchupBase({.offset = 2s})});
    EXPECT_EQ(withBase.toJson()["catchupBase"]["offset"], 2000000);

    SeriesInfo info({.seasons = {Season({.number = 4})}});
    EXPECT_EQ(info.toJson()["seasons"][0]["number"], 4);

    TextMap headers;
    headers.insert("Referer", "http://r");
    Movie mv({.key = key("x:20"),
              .name = "Heat",
              .rating = 7.0,
              .addedAt = UtcMicros(Micros(1'500'000)),
              .headers = headers,
              .info = MovieInfo{.backdrops = {"b1"}, .rating = std::nan("")},
              .gen = 3});
    const auto mj = mv.toJson();
    std::vector<std::string> movieNames;
    for (const auto &[k, v] : mj.items())
        movieNames.push_back(k);
    const std::vector<std::string> movieFields{"id",         "playlistId",    "key",  "streamId", "name",    "nameNorm",
                                               "poster",     "rating",        "year", "addedAt",  "ext",     "tmdbId",
                                               "categoryId", "categoryExtId", "url",  "headers",  "isAdult", "drm",
                                               "info",       "infoFetchedAt", "gen"};
    EXPECT_EQ(movieNames, movieFields);
    EXPECT_EQ(mj["key"], "x:20");
    EXPECT_EQ(mj["nameNorm"], "heat");
    // The dumped text is compared because 7 and 7.0 are equal as JSON numbers, and a number check
    // would not notice a lost decimal.
    EXPECT_EQ(mj["rating"].dump(), "7.0");
    EXPECT_EQ(mj["addedAt"], "1970-01-01T00:00:01.500Z");
    EXPECT_EQ(mj["headers"].dump(), R"({"Referer":"http://r"})");
    EXPECT_TRUE(mj["url"].is_null());
    EXPECT_TRUE(mj["infoFetchedAt"].is_null());
    // Two of the details were given, yet the object has 13 entries, so those left out are written
    // too.
    EXPECT_EQ(mj["info"].size(), 13u);
    EXPECT_EQ(mj["info"]["backdrops"].dump(), R"(["b1"])");
    EXPECT_TRUE(mj["info"]["rating"].is_null()) << "a NaN rating has no JSON number";
    EXPECT_EQ(mj["gen"], 3);
    EXPECT_TRUE(Movie().toJson()["info"].is_null());
}

// The fraction has three digits when the time falls on a whole millisecond and six otherwise:
// 1,500,000 µs gives .500 and 1 µs gives .000001. Times before the epoch round down to the earlier
// second, so -1 µs is 23:59:59.999999 of the day before. Years past 9999 get a plus sign and six
// digits, and negative years a minus sign and four.
TEST(CatalogValues, TimeTexts)
{
    struct Case {
        qint64 micros;
        const char *text;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1, "1970-01-01T00:00:00.000001Z"},
        {-1, "1969-12-31T23:59:59.999999Z"},
        {1'500'000, "1970-01-01T00:00:01.500Z"},
        {253'402'300'800'000'000, "+010000-01-01T00:00:00.000Z"},
        {-62'198'755'200'000'000, "-0001-01-01T00:00:00.000Z"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(utcTimeText(UtcMicros(Micros(c.micros)))), c.text) << c.micros;
    // A stored number can lie outside the accepted range and then gives no value. The next line
    // shows that 8.64e18 µs, exactly 100,000,000 days after the epoch, is still accepted.
    EXPECT_FALSE(utcFromStoredMicros(std::numeric_limits<qint64>::max()).has_value());
    EXPECT_TRUE(utcFromStoredMicros(8'640'000'000'000'000'000).has_value());
}

// Parsing trims the text, ignores case and takes several spellings for one mode, such as
// "Flussonic-TS" and "fs". Unknown or empty text gives no value, which is not the same as the mode
// none.
TEST(CatalogValues, CatchupModeTexts)
{
    struct Case {
        const char *text;
        std::optional<CatchupMode> mode;
    } cases[] = {
        {"none", CatchupMode::none},
        {"default", CatchupMode::defaultMode},
        {"append", CatchupMode::append},
        {"timeshift", CatchupMode::shift},
        {" Flussonic-TS ", CatchupMode::flussonic},
        {"fs", CatchupMode::flussonic},
        {"xstream", CatchupMode::xc},
        {"vod", CatchupMode::vod},
        {"", std::nullopt},
        {"catchup", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseCatchupMode(c.text), c.mode) << c.text;
    // The text written for a mode must parse back to that mode, so a new spelling in wireText
    // needs its match in parseCatchupMode.
    for (CatchupMode m : {CatchupMode::none, CatchupMode::defaultMode, CatchupMode::append, CatchupMode::shift,
                          CatchupMode::flussonic, CatchupMode::xc, CatchupMode::vod})
        EXPECT_EQ(parseCatchupMode(wireText(m)), m);
}

// For the optional fields a copy has three cases to tell apart: left out keeps the old value, a
// given value replaces it, and a given empty optional clears it.
TEST(CatalogValues, PlayableMediaCopyWithTellsNoneFromLeftOut)
{
    TextMap headers;
    headers.insert("Referer", "http://r");
    const CatchupBase base({.programmeStartUtc = UtcMicros(Micros(0)), .programmeDuration = 1h, .offset = 2min});
    const PlayableMedia m({.url = "http://a",
                           .headers = headers,
                           .kind = MediaKind::live,
                           .itemKey = key("x:1"),
                           .title = "T",
                           .catchupBase = base,
                           .resumePosition = 90s,
                           .durationHint = 1h});

    const PlayableMedia urlOnly = copyWith(m, {.url = "http://b"});
    EXPECT_EQ(urlOnly->url, "http://b");
    EXPECT_EQ(urlOnly->catchupBase, base);
    EXPECT_EQ(urlOnly->resumePosition, 90s);
    EXPECT_EQ(urlOnly->headers, headers);
    EXPECT_EQ(copyWith(m, {}), m);

    // The empty optionals are spelled out with their type, so they count as given and clear both
    // fields. The address and durationHint are not named and carry over.
    const PlayableMedia cleared =
        copyWith(m, {.catchupBase = std::optional<CatchupBase>(), .resumePosition = std::optional<Micros>()});
    EXPECT_FALSE(cleared->catchupBase);
    EXPECT_FALSE(cleared->resumePosition);
    EXPECT_EQ(cleared->url, "http://a");
    EXPECT_EQ(cleared->durationHint, 1h);
    EXPECT_TRUE(cleared.toJson()["catchupBase"].is_null());
    EXPECT_TRUE(cleared.toJson()["resumePosition"].is_null());
    // The source record is read again after the copies and still has its catch-up base. One hour
    // is 3,600,000,000 µs, too large for a signed 32-bit integer, hence the LL suffix.
    EXPECT_EQ(m.toJson()["catchupBase"]["programmeStartUtc"], "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(m.toJson()["catchupBase"]["programmeDuration"], 3600000000LL);
}
