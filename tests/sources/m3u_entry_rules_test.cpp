// The rules an address line's entry is built by: which attributes it reads,
// which schemes it may name, its kind from address and name, and its series.

#include "sources/m3u_parser.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

#include <string>

using namespace torvel;

namespace {

using test::s;

// Runs tables of inputs through the steps that turn an #EXTINF line and its address into an entry,
// and tries the text helpers beneath them at many lengths and positions. Several tests compare two
// ways to one answer: places noted during a scan against a search, a cached series key against a
// computed one, a quick name reader against the general one. Attribute results are pointers, null
// for an attribute that is absent, so the tests keep the map or parsed line alive while they read
// them.
TEST(M3uEntryRules, EachReadAttributeLandsInItsOwnField)
{
    using Field = const QString *M3uEntryAttributes::*;
    struct Case {
        const char *key;
        Field field; // null: the entry does not read it
    } cases[] = {
        {"tvg-id", &M3uEntryAttributes::tvgId},
        {"tvg-name", &M3uEntryAttributes::tvgName},
        {"group-title", &M3uEntryAttributes::group},
        {"tvg-logo", &M3uEntryAttributes::logo},
        {"tvg-chno", &M3uEntryAttributes::chno},
        {"tvg-shift", &M3uEntryAttributes::shift},
        {"radio", &M3uEntryAttributes::radio},
        {"realtime", &M3uEntryAttributes::realtime},
        // Keys of the same lengths that are none of them.
        {"radia", nullptr},
        {"tvg-ix", nullptr},
        {"tvg-type", nullptr},
        {"tvg-shiff", nullptr},
        {"group-titel", nullptr},
        {"tvg-url", nullptr},
        {"group", nullptr},
        {"", nullptr},
    };
    const Field all[] = {&M3uEntryAttributes::tvgId, &M3uEntryAttributes::tvgName, &M3uEntryAttributes::group,
                         &M3uEntryAttributes::logo,  &M3uEntryAttributes::chno,    &M3uEntryAttributes::shift,
                         &M3uEntryAttributes::radio, &M3uEntryAttributes::realtime};
    for (const Case &c : cases) {
        M3uTextMap map;
        // An attribute that the entry does not read goes in first, so a look-up cannot succeed
        // merely by taking the first item of the map.
        map.set(QStringLiteral("catchup"), QStringLiteral("other"));
        map.set(QString::fromUtf8(c.key), QStringLiteral("value"));
        const M3uEntryAttributes a = findEntryAttributes(map);
        for (Field f : all) {
            // A null expected field equals none of the eight, so for such a key all of them must
            // stay null. For a key that is read, the other branch catches a value that also lands
            // in a second field.
            if (f == c.field) {
                ASSERT_NE(a.*f, nullptr) << c.key;
                EXPECT_EQ(s(*(a.*f)), "value") << c.key;
            } else {
                EXPECT_EQ(a.*f, nullptr) << c.key << " set another field";
            }
        }
    }
}

// The places noted while an #EXTINF line is scanned name the same items as a
// search of its attributes: names in any case, repeated, among other names,
// an unclosed quote.
TEST(M3uEntryRules, TheScanNotesWhereTheReadAttributesAre)
{
    const char *const lines[] = {
        "-1 tvg-id=\"a\" tvg-name=\"N\" tvg-logo=\"l\" group-title=\"G\",N",
        "-1 catchup=\"x\" x-a=1 realtime=\"false\" radio=true tvg-shift=-2 tvg-chno=7,T",
        "-1 TVG-NAME=\"u\" Group-Title=\"g\" tvg-name=\"second\" tvg-id=i tvg-ID=j,T",
        "-1 tvg-type=m tvg-url=u tvg-ix=1 group-titel=2 radia=3 tvg-logo=\"z\",",
        "-1 tvg-name=\"N\" group-title=\"open,T",
        "0 realtime=1 tvg-chno=\"3\"",
        "",
    };
    using Field = const QString *M3uEntryAttributes::*;
    const Field all[] = {&M3uEntryAttributes::tvgId, &M3uEntryAttributes::tvgName, &M3uEntryAttributes::group,
                         &M3uEntryAttributes::logo,  &M3uEntryAttributes::chno,    &M3uEntryAttributes::shift,
                         &M3uEntryAttributes::radio, &M3uEntryAttributes::realtime};
    for (const char *line : lines) {
        const M3uExtInf ext = parseExtInf(QString::fromUtf8(line));
        const M3uEntryAttributes noted = entryAttributesOf(ext);
        const M3uEntryAttributes found = findEntryAttributes(ext.attributes);
        // This compares pointers, not texts: both ways must name the very same stored item. With
        // "TVG-NAME" and "tvg-name" on one line, picking different ones of the two would fail even
        // if their values were equal. Two nulls agree as well.
        for (size_t f = 0; f < std::size(all); ++f)
            EXPECT_EQ(noted.*all[f], found.*all[f]) << line << " field " << f;
    }
}

TEST(M3uEntryRules, ALinkedPlaylistNamesOnlyNetworkStreams)
{
    // Schemes are compared whole and in any case: "HTTPS" passes, while "httpx" and "rtmps" are
    // refused although they begin like allowed ones. A text with no scheme, such as "h/a.ts",
    // passes only from a stored file.
    struct Case {
        const char *address;
        bool isLocalFile;
        bool unsupported;
    } cases[] = {
        {"http://h/a.ts", false, false},
        {"HTTPS://h/a.ts", false, false},
        {"rtmp://h/app/s", false, false},
        {"rtsp://h/s", false, false},
        {"rtp://239.0.0.1:5000", false, false},
        {"udp://@239.0.0.1:1234", false, false},
        // Schemes the player does not open would only fail at play time.
        {"rtmps://h/app/s", false, true},
        {"srt://h:9000", false, true},
        {"mms://h/s", false, true},
        {"MMSH://h/s", false, true},
        {"file:///tmp/a.ts", false, true},
        {"ftp://h/a.ts", false, true},
        {"httpx://h/a.ts", false, true},
        {"rtmpe://h/app/s", false, true},
        {"data:video/mp2t;base64,AAAA", false, true},
        {"h/a.ts", false, true},
        // A stored file may name anything.
        {"file:///tmp/a.ts", true, false},
        {"ftp://h/a.ts", true, false},
        {"h/a.ts", true, false},
    };
    for (const Case &c : cases) {
        // An empty result means that the address may be used; otherwise it holds the reason for
        // refusing it.
        const std::optional<M3uInvalidReason> got = checkEntryScheme(QString::fromUtf8(c.address), c.isLocalFile);
        if (c.unsupported)
            EXPECT_EQ(got, M3uInvalidReason::unsupportedScheme) << c.address;
        else
            EXPECT_EQ(got, std::nullopt) << c.address << (c.isLocalFile ? " (stored file)" : "");
    }
}

TEST(M3uEntryRules, NamesTurnOnlyFileTypeMoviesIntoEpisodes)
{
    struct Case {
        const char *address;
        const char *name;
        bool radio;
        bool vodHint;
        MediaKind kind;
        // Can be empty for an episode: a /series/ address settles the kind by itself, and "Pilot"
        // has no numbers to read. It stays empty for movies and live entries even when the name
        // holds "S01E02", as in the /movie/ row, whose strong kind the name cannot change.
        std::optional<M3uEpisodeName> episodeName;
    } cases[] = {
        {"http://h/vod/show.mkv", "Show S01E02", false, false, MediaKind::episode, M3uEpisodeName{"Show", 1, 2}},
        {"http://h/vod/film.mkv", "Film (2019)", false, false, MediaKind::movie, std::nullopt},
        {"http://h/c/clip.ts", "Show 2x05", false, true, MediaKind::episode, M3uEpisodeName{"Show", 2, 5}},
        {"http://h/movie/u/p/5.mkv", "Show S01E02", false, false, MediaKind::movie, std::nullopt},
        {"http://h/series/u/p/7.mkv", "Show S03E04", false, false, MediaKind::episode, M3uEpisodeName{"Show", 3, 4}},
        {"http://h/series/u/p/7.mkv", "Pilot", false, false, MediaKind::episode, std::nullopt},
        {"http://h/live/u/p/1.ts", "Show S01E02", false, false, MediaKind::live, std::nullopt},
        {"http://h/c/clip.ts", "Show S01E02", false, false, MediaKind::live, std::nullopt},
        {"http://h/radio/show.mkv", "Show S01E02", true, false, MediaKind::live, std::nullopt},
    };
    for (const Case &c : cases) {
        const M3uEntryClass got =
            classifyEntry(QString::fromUtf8(c.address), QString::fromUtf8(c.name), c.radio, c.vodHint);
        EXPECT_EQ(got.kind, c.kind) << c.address << " " << c.name;
        EXPECT_EQ(got.episodeName, c.episodeName) << c.address << " " << c.name;
    }
}

// Each case also through a name key cache, twice: the second call finds the
// texts kept, except the long name, which is never kept.
TEST(M3uEntryRules, SeriesNameFromTheNameElseTvgNameElseTheWholeName)
{
    std::string longName, longKey = "g:";
    for (int i = 0; i < 150; ++i) {
        longName += "Ab";
        longKey += "ab";
    }
    // Has to come before the table, which keeps c_str() pointers into longName and longKey; a
    // later append could move the text and leave them dangling. By now the name is 150 * 2 = 300
    // characters long.
    longKey += "|kids";
    struct Case {
        const char *what;
        // Given directly instead of being parsed from the name, so these rows test only the choice
        // of the series name. An empty series name inside it counts as none, but its season and
        // episode are still used: "S03E04" with a tvg-name gives "Tvg Show", 3 and 4.
        std::optional<M3uEpisodeName> parsed;
        std::optional<QString> tvgName;
        const char *name;
        const char *group;
        const char *seriesKey;
        const char *seriesName;
        std::optional<int> season;
        std::optional<int> episode;
    } cases[] = {
        {"read from the name", M3uEpisodeName{"Show", 1, 2}, QStringLiteral("Other"), "Show S01E02", "", "g:show|",
         "Show", 1, 2},
        {"numbers only: the tvg-name", M3uEpisodeName{"", 3, 4}, QStringLiteral("Tvg Show"), "S03E04", "Kids",
         "g:tvgshow|kids", "Tvg Show", 3, 4},
        {"numbers only, no tvg-name: the name", M3uEpisodeName{"", 3, 4}, std::nullopt, "S03E04", "", "g:s03e04|",
         "S03E04", 3, 4},
        {"nothing read: the tvg-name", std::nullopt, QStringLiteral("Tvg Show"), "Pilot", "", "g:tvgshow|", "Tvg Show",
         std::nullopt, std::nullopt},
        {"nothing read, no tvg-name: the name", std::nullopt, std::nullopt, "Pilot", "Drama", "g:pilot|drama", "Pilot",
         std::nullopt, std::nullopt},
        {"a name longer than the cache keeps", std::nullopt, std::nullopt, longName.c_str(), "Kids", longKey.c_str(),
         longName.c_str(), std::nullopt, std::nullopt},
    };
    M3uNameKeyCache keys;
    // The null pointer runs all cases without a cache, then the same cache serves two passes,
    // first empty and then filled. The cast gives the list a single element type; a bare nullptr
    // beside &keys would not compile.
    for (M3uNameKeyCache *cache : {static_cast<M3uNameKeyCache *>(nullptr), &keys, &keys}) {
        for (const Case &c : cases) {
            const M3uEpisodeInfo got =
                episodeInfoFor(c.parsed, c.tvgName, QString::fromUtf8(c.name), QString::fromUtf8(c.group), cache);
            EXPECT_EQ(s(got.seriesKey.text()), c.seriesKey) << c.what;
            EXPECT_EQ(s(got.seriesName), c.seriesName) << c.what;
            EXPECT_EQ(got.season, c.season) << c.what;
            EXPECT_EQ(got.episode, c.episode) << c.what;
        }
    }
}

// A common name is read at the start of a text of any length, the name
// and its "=" held in the first units or reaching past them, and only when
// the whole name and its "=" are there.
TEST(M3uEntryRules, CommonNamesAreReadBeforeTheirEqualsSignInTextsOfAnyLength)
{
    const char *const names[] = {"tvg-id",         "tvg-name",     "tvg-logo",    "group-title",  "tvg-chno",
                                 "tvg-shift",      "radio",        "realtime",    "catchup",      "catchup-days",
                                 "catchup-source", "catchup-type", "timeshift",   "tvg-rec",      "tvg-url",
                                 "x-tvg-url",      "url-tvg",      "tvg-country", "tvg-language", "tvg-type"};
    for (const char *name : names) {
        const QString n = QString::fromLatin1(name);
        // Moves the end of the text while the name stays put: "radio=" runs from 6 to 18 units and
        // "catchup-source=" from 15 to 27. With a tail of 0 the text stops right after the equals
        // sign.
        for (int tail = 0; tail <= 12; ++tail) {
            const QString value = QString(tail, u'v');
            struct Case {
                QString text;
                bool read;
            } cases[] = {
                {n + u'=' + value, true},
                {n + u'=' + u'"' + value, true},
                {n + u' ' + u'=' + value, false},
                {n + u'x' + u'=' + value, false},
                {n.first(n.size() - 1) + u'=' + value, false},
                {n.first(n.size() - 1) + u'X' + u'=' + value, false},
                {u'X' + n.sliced(1) + u'=' + value, false},
                {n + value, false},
            };
            // The rows with the last letter cut off expect no match, which holds only while no
            // common name is another one without its last letter. Keep that in mind when adding to
            // the list.
            for (const Case &c : cases) {
                qsizetype length = -1;
                const m3u::AttributeName *read = m3u::readCommonNameBeforeEquals(c.text, length);
                if (!c.read) {
                    EXPECT_EQ(read, nullptr) << s(c.text);
                    continue;
                }
                ASSERT_NE(read, nullptr) << s(c.text);
                EXPECT_EQ(length, n.size()) << s(c.text);
                // The quick reader has to agree with the general one on both properties, so a name
                // entered differently in the two is caught here.
                const m3u::AttributeName general = m3u::readLowerAttributeName(n);
                EXPECT_EQ(read->key, n) << s(c.text);
                EXPECT_EQ(read->common, general.common) << s(c.text);
                EXPECT_EQ(read->repeating, general.repeating) << s(c.text);
            }
        }
    }
}

// The address is the text before the last "|" that starts request headers,
// wherever that "|" is; an address without one is kept whole.
TEST(M3uEntryRules, PipeHeadersSplitAtTheLastBarAtAnyPosition)
{
    for (int length = 1; length <= 40; ++length) {
        QString address = QStringLiteral("h://");
        while (address.size() < length)
            address += QChar(char16_t(u'a' + address.size() % 26));
        address.truncate(length);
        const QString plain = address;
        EXPECT_EQ(s(m3u::splitPipeHeaders(plain).address), s(plain));
        EXPECT_FALSE(m3u::pipeHeaderTail(plain));

        const m3u::PipeSplit one = m3u::splitPipeHeaders(address + QStringLiteral("|User-Agent=x"));
        EXPECT_EQ(s(one.address), s(address));
        EXPECT_EQ(s(one.headers.value(u"User-Agent")), "x");

        // An earlier bar belongs to the address.
        for (int bar = 0; bar < length; bar += 7) {
            QString withBar = address;
            withBar[bar] = u'|';
            const m3u::PipeSplit split = m3u::splitPipeHeaders(withBar + QStringLiteral("|Referer=r"));
            EXPECT_EQ(s(split.address), s(m3u::trimmed(withBar).toString())) << bar;
            EXPECT_EQ(s(split.headers.value(u"Referer")), "r");
            EXPECT_EQ(s(m3u::pipeHeaderTail(withBar + QStringLiteral("|Referer=r")).value_or(QString())), "Referer=r");
        }
    }
}

// Recent texts find a kept text among others of the same and of other
// lengths, the empty text only once it is kept, and no text once eight
// others were kept after it.
TEST(M3uEntryRules, RecentTextsFindEachKeptText)
{
    m3u::RecentTexts recent;
    // A new store must not take a place that was never filled for a kept empty text; -1 means not
    // found.
    EXPECT_EQ(recent.indexOf(u""), -1);
    EXPECT_EQ(recent.indexOf(u"UK | Sports"), -1);
    // The first two texts are both 11 units long, so length alone cannot tell them apart, and "UK
    // | Sport" is the first one without its last letter. Six texts are fewer than the store holds,
    // so none is pushed out before the checks below.
    const char16_t *const texts[] = {u"UK | Sports", u"DE | Kinder", u"", u"Movies", u"UK | Sport", u"x"};
    int places[std::size(texts)];
    for (size_t i = 0; i < std::size(texts); ++i)
        places[i] = recent.keep(QString::fromUtf16(texts[i]));
    for (size_t i = 0; i < std::size(texts); ++i) {
        const QString copy = QString::fromUtf16(texts[i]); // equal, not the kept copy
        EXPECT_EQ(recent.indexOf(copy), places[i]) << s(copy);
        // Looks a text up by the store's own copy, where the check above used an equal text built
        // anew; both must lead to the same place.
        EXPECT_EQ(recent.indexOf(recent.at(places[i])), places[i]) << s(copy);
    }
    // As long as "UK | Sports" and different only in its last unit, while the next one differs
    // from "DE | Kinder" only at the start, so a comparison that skips either end would fail.
    EXPECT_EQ(recent.indexOf(u"UK | Sporty"), -1);
    EXPECT_EQ(recent.indexOf(u"FR | Kinder"), -1);
    // Fills every place with a new text, which must push out all six from above, the empty one
    // included.
    for (int i = 0; i < m3u::RecentTexts::kKept; ++i)
        recent.keep(QStringLiteral("other %1").arg(i));
    for (const char16_t *text : texts)
        EXPECT_EQ(recent.indexOf(QString::fromUtf16(text)), -1) << s(QString::fromUtf16(text));
}

} // namespace
