// Kind, episode names, name keys and item keys of M3U entries.

#include "data/name_fold.h"
#include "sources/m3u_classify.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace torvel;

namespace {
using test::s;
} // namespace

// Checks how M3U addresses and names become kinds, episode numbers and keys. Many of the tests run
// a table of inputs through one function and print the input of the row that fails, so a new case
// is usually one more row. The registry tests keep state instead: a stream id belongs to the first
// login that used it, so later expectations rest on earlier calls and the statements cannot be
// reordered. Texts go through s() so that they compare with plain string literals.
TEST(M3uClassify, KindFromAddress)
{
    struct Case {
        const char *address;
        bool radio;
        bool vod;
        MediaKind kind;
        // True where the form of the path settles the kind, false where the kind came from a file
        // ending, a flag or the default. Under the radio flag a /live/ path is still live but no
        // longer strong, while a /movie/ path stays a strong movie.
        bool strong;
    };
    // The series form needs two non-empty parts and a numeric file after "series", at whatever
    // depth. "/series/u/77.mkv" is a part short and "77a" is no number, so both fall back to the
    // .mkv ending, a weak movie. An ending counts only on the last part of the path, so
    // "a.mp4/stream?x=.mkv" stays live, and .ts makes a movie only with the vod flag.
    const Case cases[] = {
        {"http://h/series/u/p/77.mkv", false, false, MediaKind::episode, true},
        {"http://h/SERIES/u/p/77.MKV", false, false, MediaKind::episode, true},
        {"http://h/series/u/p/77.mkv?token=1#frag", false, false, MediaKind::episode, true},
        {"http://h/x/series/u/p/77.mkv", false, false, MediaKind::episode, true},
        {"http://h/series/u/77.mkv", false, false, MediaKind::movie, false},
        {"http://h/series//p/77.mkv", false, false, MediaKind::movie, false},
        {"http://h/a/b/c/d/e/f/g/h/i/j/k/l/m/n/series/u/p/77.mkv", false, false, MediaKind::episode, true},
        {"http://h/series/u/p/77a.mkv", false, false, MediaKind::movie, false},
        {"http://h/movie/u/p/5.mp4", false, false, MediaKind::movie, true},
        {"http://h/movie/u/p/5.mp4", true, false, MediaKind::movie, true},
        {"http://h/radio/stream.mp3", true, false, MediaKind::live, false},
        {"http://h/live/u/p/1.mkv", true, false, MediaKind::live, false},
        {"http://h/live/u/p/1.ts", false, true, MediaKind::live, true},
        {"http://h/LIVE/u/p/1.ts", false, false, MediaKind::live, true},
        {"http://h/vod/film.mkv", false, false, MediaKind::movie, false},
        {"http://h/vod/FILM.WEBM", false, false, MediaKind::movie, false},
        {"rtmp://h/app/clip.flv", false, false, MediaKind::movie, false},
        {"http://h/c/clip.ts", false, true, MediaKind::movie, false},
        {"http://h/c/clip.ts", false, false, MediaKind::live, false},
        {"http://h/c/clip.mkvvvv", false, false, MediaKind::live, false},
        {"http://h", false, false, MediaKind::live, false},
        {"http://h/a.mp4/stream?x=.mkv", false, false, MediaKind::live, false},
        {"/series/u/p/7.ts", false, false, MediaKind::episode, true},
        // Units beyond ASCII whose low byte is "/" are no slashes: not a plain address.
        {"http://h.example/vod/u/p/1\u012F.mkv", false, false, MediaKind::movie, false},
        {"http://h.example\u012Flive\u012Fu\u012Fp\u012F1.ts", false, false, MediaKind::live, false},
    };
    for (const Case &c : cases) {
        // U+012F takes two bytes in UTF-8 and has to arrive as one unit, 0x012F, whose low byte
        // 0x2F is the code of "/". Read as Latin-1 it would become two units and the last rows
        // would not test that case.
        const M3uUrlClass got = classifyEntryUrl(QString::fromUtf8(c.address), c.radio, c.vod);
        EXPECT_EQ(got.kind, c.kind) << c.address;
        EXPECT_EQ(got.strong, c.strong) << c.address;
    }
}

// Every kind of unit at every place of addresses of lengths that end their
// reading in each way (whole blocks, a partial last block, shorter than one):
// the address is plain only when each unit is visible ASCII other than "|",
// "#", "?" and "@", and its slashes are found wherever they are.
TEST(M3uClassify, PlainAddressUnits)
{
    // Besides the limits of visible ASCII, the list holds units whose low byte is a refused sign:
    // 0x17C and 0xFF7C end in 0x7C, the "|", and 0x123 ends in 0x23, the "#". 0x7FFF and 0x8000
    // lie on either side of the sign bit, where a signed 16-bit comparison turns over.
    const char16_t units[] = {u'/', u'a', u'Z', u'0',  u'~',  u'!',  u':',   u'>',   u'A',   u'[',
                              u'{', u'}', u'|', u'#',  u'?',  u'@',  u' ',   0x20,   0x00,   0x7F,
                              0x80, 0xA0, 0xFF, 0x100, 0x17C, 0x123, 0x7FFF, 0x8000, 0xFF7C, 0xFFFF};
    for (const QString &head : {QStringLiteral("http://"), QStringLiteral("HTTPS://")}) {
        for (qsizetype length = head.size() + 1; length <= head.size() + 41; ++length) {
            const QString base = head + QString(length - head.size(), u'x');
            for (qsizetype at = head.size(); at < length; ++at) {
                for (const char16_t unit : units) {
                    QString address = base;
                    address[at] = QChar(unit);
                    const bool plain =
                        unit >= 0x21 && unit <= 0x7E && unit != u'|' && unit != u'#' && unit != u'?' && unit != u'@';
                    const std::optional<M3uPlainAddress> read = readPlainAddress(address);
                    ASSERT_EQ(read.has_value(), plain) << s(address) << " unit " << int(unit) << " at " << at;
                    if (!read)
                        continue;
                    EXPECT_EQ(read->https, head.size() == 8);
                    EXPECT_EQ(read->schemeLength, head.size());
                    ASSERT_EQ(read->slashCount, unit == u'/' ? 1 : 0) << s(address);
                    if (unit == u'/') {
                        EXPECT_EQ(read->slashes[0], at) << s(address);
                    }
                }
            }
        }
    }
    EXPECT_FALSE(readPlainAddress(u"ftp://h/a"));
    EXPECT_FALSE(readPlainAddress(u"http:/h/a"));
    // At most 16 slashes fit after the scheme: the one in "h/" and 16 more make 17, which is
    // refused, while 1 + 15 = 16 is still read.
    EXPECT_FALSE(readPlainAddress(QStringLiteral("http://h/") + QString(16, u'/')));
    EXPECT_TRUE(readPlainAddress(QStringLiteral("http://h/") + QString(15, u'/')));
}

// The last part read as a stream id and what follows it.
TEST(M3uClassify, PlainAddressFile)
{
    struct Case {
        const char *address;
        qsizetype digits;
        qsizetype rest;
        bool dotWord;
        bool dotAlnum;
        // Empty when the part starts with no digit or its number needs more than 18 digits.
        // Leading zeros do not count towards that limit: 21 digits starting with "000" still give
        // a number, while "0" before a 19-digit number gives none.
        std::optional<quint64> number;
    };
    const Case cases[] = {
        {"http://h/live/u/p/100000.ts", 6, 3, true, true, 100000},
        {"http://h/u/p/0012", 4, 0, false, false, 12},
        {"http://h/u/p/0", 1, 0, false, false, 0},
        {"http://h/u/p/12.m_v", 2, 4, true, false, 12},
        {"http://h/u/p/12.", 2, 1, false, false, 12},
        {"http://h/u/p/12.a-b", 2, 4, false, false, 12},
        {"http://h/u/p/12a.ts", 2, 4, false, false, 12},
        {"http://h/u/p/.ts", 0, 3, true, true, std::nullopt},
        {"http://h/u/p/", 0, 0, false, false, std::nullopt},
        {"http://h/u/p/999999999999999999.ts", 18, 3, true, true, 999999999999999999ULL},
        {"http://h/u/p/000999999999999999999", 21, 0, false, false, 999999999999999999ULL},
        {"http://h/u/p/1000000000000000000", 19, 0, false, false, std::nullopt},
        {"http://h/u/p/01000000000000000000.ts", 20, 3, true, true, std::nullopt},
        {"http://h/u/p/0000000000000000000000000000012", 31, 0, false, false, 12},
    };
    for (const Case &c : cases) {
        const std::optional<M3uPlainAddress> read = readPlainAddress(QString::fromLatin1(c.address));
        ASSERT_TRUE(read) << c.address;
        EXPECT_EQ(read->fileDigits, c.digits) << c.address;
        EXPECT_EQ(read->fileRest, c.rest) << c.address;
        EXPECT_EQ(read->fileDotWord, c.dotWord) << c.address;
        EXPECT_EQ(read->fileDotAlnum, c.dotAlnum) << c.address;
        EXPECT_EQ(read->fileNumber, c.number) << c.address;
    }
}

TEST(M3uClassify, EpisodeNames)
{
    struct Case {
        const char *name;
        std::optional<M3uEpisodeName> expected;
    };
    // The series name is the text before the marker, with "." and "_" read as spaces and
    // separators at its end removed, so "Show - S01E02 - Title" gives "Show". The marker must not
    // follow a letter and has limits on its digits, so "Mass1E01", "S1234E01" and "123x05" give
    // nothing. Of two markers the first counts. The Arabic form needs both season and episode.
    const Case cases[] = {
        {"Show Name S01E02", M3uEpisodeName{"Show Name", 1, 2}},
        {"Show.Name.S01E02", M3uEpisodeName{"Show Name", 1, 2}},
        {"Show_Name_s3e7", M3uEpisodeName{"Show Name", 3, 7}},
        {"show s2 e10 extra", M3uEpisodeName{"show", 2, 10}},
        {"Show - S01E02 - Title", M3uEpisodeName{"Show", 1, 2}},
        {"Show: S01.E02", M3uEpisodeName{"Show", 1, 2}},
        {"S01E01", M3uEpisodeName{"", 1, 1}},
        {"Mass1E01", std::nullopt},
        {"Show S1234E01", std::nullopt},
        {"Show S01E12345", std::nullopt},
        {"Show S01E02 then S03E04", M3uEpisodeName{"Show", 1, 2}},
        {"Show 1x05", M3uEpisodeName{"Show", 1, 5}},
        {"Show 12X100 end", M3uEpisodeName{"Show", 12, 100}},
        {"ab1x05", std::nullopt},
        {"Show 123x05", std::nullopt},
        {"Show 1x0500", std::nullopt},
        {"مسلسل الموسم ٢ الحلقة ١٥", M3uEpisodeName{"مسلسل", 2, 15}},
        {"مسلسل الموسم۳ - الحلقة 7", M3uEpisodeName{"مسلسل", 3, 7}},
        {"مسلسل الموسم ٢", std::nullopt},
        {"Plain Movie Title 2019", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto got = parseEpisodeName(QString::fromUtf8(c.name));
        // Compared first, so that the expected value can be read below whenever the parsed one is
        // there.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(s(got->seriesName), s(QString::fromUtf8(c.expected->seriesName.toUtf8()))) << c.name;
            EXPECT_EQ(got->season, c.expected->season) << c.name;
            EXPECT_EQ(got->episode, c.expected->episode) << c.name;
        }
    }
}

TEST(M3uClassify, NameKeys)
{
    struct Case {
        const char *name;
        const char *key;
    };
    // A prefix before ":", "|" or a hyphen with spaces around it is dropped, as are bracketed
    // parts and whole quality words. "ar - mbc 1" gives "mbc1", but the hyphen of "abc-def" has no
    // spaces, so both halves stay, and "HD1" is not the word "HD". A name that is all in brackets
    // leaves an empty key.
    const Case cases[] = {
        {"TF1 HD", "tf1"},
        {"FR: Canal+ (Backup) [FHD]", "canal"},
        {"beIN Sports 1", "beinsports1"},
        {"uk | bbc one", "bbcone"},
        {"ar - mbc 1", "mbc1"},
        {"abc-def", "abcdef"},
        {"HD1", "hd1"},
        {"Film h.265 4K", "film"},
        {"ÉCOLE", "ecole"},
        {"Straße", "strasse"},
        {"قناة الجزيرة", "قناهالجزيره"},
        {"مُحَمَّد ٣", "محمد3"},
        {"[only brackets]", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(epgNameKey(QString::fromUtf8(c.name))), c.key) << c.name;
    // Folding alone keeps spaces: the mark at the end vanishes but the space before it stays. One
    // letter can become two, so places in the folded text need not match the source.
    EXPECT_EQ(s(foldName(u"ÀÉÎÕÜ Æ Œ Þ ĳ ّ")), "aeiou ae oe th ij ");
}

TEST(M3uClassify, SeriesKeysSplitByGroup)
{
    EXPECT_EQ(s(seriesItemKey(u"Show Name", u"").text()), "g:showname|");
    EXPECT_EQ(s(seriesItemKey(u"Show", u"Kids HD").text()), "g:show|kids");
    EXPECT_NE(seriesItemKey(u"Show", u"A"), seriesItemKey(u"Show", u"B"));
}

TEST(M3uClassify, XtreamStreamIds)
{
    // `kind`: the one the address's form alone gives the entry.
    struct Case {
        const char *address;
        std::optional<QString> id;
        // Empty also for some addresses that have an id: "/u/p/12" names no kind, the movie and
        // series rows lack an ending, and rows with a header part or a query give only the id.
        std::optional<MediaKind> kind = std::nullopt;
    };
    // Stricter than the kind test above: the scheme must be http or https, and "live", "movie" or
    // "series" must be lower case and come right after the host.
    const Case cases[] = {
        {"http://h/live/u/p/0012.ts", QStringLiteral("0012"), MediaKind::live},
        {"http://h/live/u/p/7", QStringLiteral("7"), MediaKind::live},
        {"http://h/u/p/12", QStringLiteral("12")},
        {"http://h:8080/u/p/12.m3u8", QStringLiteral("12")},
        {"http://h/movie/u/p/12.mp4", QStringLiteral("12"), MediaKind::movie},
        {"http://h/movie/u/p/12", QStringLiteral("12")},
        {"http://h/series/u/p/3.mkv", QStringLiteral("3"), MediaKind::episode},
        {"http://h/series/u/p/3", QStringLiteral("3")},
        {"  HTTPS://h/live/u/p/5.ts|User-Agent=x ", QStringLiteral("5")},
        {"http://h/live/u/p/5.ts?token=abc#x", QStringLiteral("5")},
        {"http://h/u/p/12.mp4", std::nullopt},
        {"http://h/movie/u/p/12.toolong", std::nullopt},
        {"http://h/Live/u/p/5.ts", std::nullopt},
        {"http://h/live/u/p/abc.ts", std::nullopt},
        {"http://h/live//p/5.ts", std::nullopt},
        {"http://h/a/live/u/p/5.ts", std::nullopt},
        {"rtmp://h/live/u/p/5.ts", std::nullopt},
        {"/live/u/p/9.ts", std::nullopt},
        {"http://h", std::nullopt},
    };
    for (const Case &c : cases) {
        const QString address = QString::fromUtf8(c.address);
        EXPECT_EQ(xtreamStreamIdOf(address), c.id) << c.address;
        const M3uStreamAddress read = readStreamAddress(address);
        EXPECT_EQ(read.kind, c.kind) << c.address;
        // Whatever the attributes, classification gives that kind, and a
        // movie's is a strong one, which no episode name changes.
        for (const bool radio : {false, true}) {
            for (const bool vod : {false, true}) {
                const M3uUrlClass got = classifyEntryUrl(address, radio, vod);
                if (read.kind) {
                    EXPECT_EQ(got.kind, *read.kind) << c.address;
                    EXPECT_TRUE(got.kind != MediaKind::movie || got.strong) << c.address;
                }
            }
        }
    }
}

TEST(M3uClassify, XtreamItemKeys)
{
    // Leading zeros go, so "0012" and "12" share a key, but a lone zero stays. An id that is not
    // all digits, such as "ab01", is kept as written, and a blank one throws.
    EXPECT_EQ(s(xtreamItemKey(u"0012").text()), "x:12");
    EXPECT_EQ(s(xtreamItemKey(u"0").text()), "x:0");
    EXPECT_EQ(s(xtreamItemKey(u"000").text()), "x:0");
    EXPECT_EQ(s(xtreamItemKey(u" 7 ").text()), "x:7");
    EXPECT_EQ(s(xtreamItemKey(u"ab01").text()), "x:ab01");
    EXPECT_THROW(xtreamItemKey(u"  "), std::invalid_argument);
}

TEST(M3uClassify, AddressIdentity)
{
    struct Case {
        const char *address;
        const char *identity;
    };
    const Case cases[] = {
        {"http://User@Host:80/live/u/p/1.ts", "http://host/u/p"},
        {"https://h:443/u/p/1", "https://h/u/p"},
        {"https://h:8443/u/p/1", "https://h:8443/u/p"},
        {"http://h/1.ts", "http://h"},
        {"HTTP://h", "http://h"},
        {"no scheme", "no scheme"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(xtreamUrlIdentity(QString::fromUtf8(c.address))), c.identity) << c.address;
}

TEST(M3uClassify, NormalisedAddresses)
{
    struct Case {
        const char *address;
        const char *normalised;
    };
    // The host is lowered but the path keeps its case, and a port goes only when it is the default
    // of its own scheme, so 443 stays under http. Parameters are sorted by name, and names are
    // percent-decoded and matched in any case before some are dropped: "%54oken" reads as "Token"
    // and goes. When none is left, the "?" goes too.
    const Case cases[] = {
        {"http://h/a/b.ts?token=1&x=2", "http://h/a/b.ts?x=2"},
        {"http://h/a/b.ts?x=2&token=9", "http://h/a/b.ts?x=2"},
        {" http://H:80/A/b.ts ", "http://h/A/b.ts"},
        {"https://h:443/a", "https://h/a"},
        {"http://h:443/a", "http://h:443/a"},
        {"http://h/a/b.ts|User-Agent=x", "http://h/a/b.ts"},
        {"http://user:pw@h/a#frag", "http://h/a"},
        {"http://h", "http://h/"},
        {"http://h/a?b=1&a=2&&", "http://h/a?a=2&b=1"},
        {"http://h/a?%54oken=1&c=3", "http://h/a?c=3"},
        {"http://h/a?X-Amz-Date=1&x-goog-sig=2", "http://h/a"},
        {"http://h/a?key=1&hash=2&sid=3&session=4", "http://h/a?hash=2&key=1&session=4&sid=3"},
        {"http://h/a?flag", "http://h/a?flag"},
        {"relative/path?e=1&z", "relative/path?z"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(normaliseUrlForKey(QString::fromUtf8(c.address))), c.normalised) << c.address;
}

TEST(M3uClassify, DigestIsSha1OfUtf8)
{
    EXPECT_EQ(s(urlKeyDigest(u"abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(s(urlKeyDigest(u"")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(M3uClassify, FallbackKeys)
{
    // Addresses that differ only in a secret, the parameter order, the host's
    // case or a header part share a key; a differing sid does not.
    auto u = [](const char *a) { return fallbackItemKey(u"", std::nullopt, std::nullopt, QString::fromUtf8(a)); };
    EXPECT_EQ(u("http://h/s?token=1&a=1"), u("http://H/s?a=1&token=2|Referer=x"));
    EXPECT_NE(u("http://h/s?sid=1"), u("http://h/s?sid=2"));
    EXPECT_EQ(s(u("http://h/s").text()), "u:" + s(urlKeyDigest(u"http://h/s")));

    // The name is empty, so the third argument stands in for it and "News US HD" gives "newsus".
    // The id is lowered but keeps its dot, and the address does not enter the key.
    EXPECT_EQ(s(fallbackItemKey(u"", QStringLiteral("NEWS.us"), QStringLiteral("News US HD"), u"http://h/n").text()),
              "t:news.us|newsus");
    EXPECT_EQ(s(fallbackItemKey(u"Title", QStringLiteral("NEWS.us"), QStringLiteral("Other"), u"http://h/n").text()),
              "t:news.us|title");
    EXPECT_EQ(s(fallbackItemKey(u"  ", QStringLiteral("id"), std::nullopt, u"http://h/n").text()), "t:id|");
}

TEST(M3uClassify, RegistryKeepsStreamIdsPerServer)
{
    M3uKeyRegistry reg;
    const ItemKey a = reg.entryItemKey(u"A", std::nullopt, std::nullopt, u"http://h/live/u/p/0012.ts");
    const ItemKey b = reg.entryItemKey(u"B", std::nullopt, std::nullopt, u"http://h:80/live/u/p/12.m3u8");
    EXPECT_EQ(s(a.text()), "x:12");
    EXPECT_EQ(a, b);
    // The result tells whether the key was marked before. The second call is true because b equals
    // a: "0012" and "12" are one number, and port 80 is the default of http.
    EXPECT_FALSE(reg.markSeen(a));
    EXPECT_TRUE(reg.markSeen(b));

    // The same id on another server (or login) does not take the key.
    const ItemKey other =
        reg.entryItemKey(u"Seven", QStringLiteral("seven.tv"), std::nullopt, u"http://g/live/u/p/12.ts");
    EXPECT_EQ(s(other.text()), "t:seven.tv|seven");
    const ItemKey otherLogin = reg.entryItemKey(u"", std::nullopt, std::nullopt, u"http://h/live/v/q/12.ts");
    EXPECT_TRUE(otherLogin.text().startsWith(u"u:"));
    // The first owner keeps it.
    EXPECT_EQ(s(reg.entryItemKey(u"", std::nullopt, std::nullopt, u"http://h/u/p/12").text()), "x:12");
    // Host case, user information and the default port do not change the login;
    // the scheme's own default port does.
    EXPECT_EQ(s(reg.entryItemKey(u"", std::nullopt, std::nullopt, u"HTTP://me@H:80/movie/u/p/12.mkv").text()), "x:12");
    EXPECT_TRUE(
        reg.entryItemKey(u"", std::nullopt, std::nullopt, u"https://h:80/live/u/p/12.ts").text().startsWith(u"u:"));
    EXPECT_TRUE(reg.entryItemKey(u"", std::nullopt, std::nullopt, u"http://h/live/u/P/12.ts").text().startsWith(u"u:"));
}

// Each of many logins keeps the ids it used first, however many logins came
// before it; an id only marked seen is taken by the first login that uses it.
TEST(M3uClassify, RegistryKeepsStreamIdsOfManyLogins)
{
    M3uKeyRegistry reg;
    constexpr int logins = 12;
    const auto address = [](int login, int id) {
        return QStringLiteral("http://h%1/live/u/p/%2.ts").arg(login).arg(id);
    };
    const auto key = [&reg](const QString &address) {
        return s(reg.entryItemKey(u"", std::nullopt, std::nullopt, address).text());
    };
    for (int round = 0; round < 2; ++round) {
        for (int login = 0; login < logins; ++login) {
            for (int id = 100 * login; id < 100 * login + 3; ++id)
                EXPECT_EQ(key(address(login, id)), "x:" + std::to_string(id)) << round << " " << login;
        }
    }
    for (int login = 0; login < logins; ++login) {
        const std::string other = key(address((login + 1) % logins, 100 * login + 1));
        EXPECT_EQ(other.substr(0, 2), "u:") << login;
    }
    // No login has 77 yet, as those in use run from 100 * login to 100 * login + 2. Marking it
    // seen makes no owner, so the last login can take it, and login 0 then cannot.
    EXPECT_FALSE(reg.markSeen(ItemKey::make('x', u"77")));
    EXPECT_EQ(key(address(logins - 1, 77)), "x:77");
    EXPECT_EQ(key(address(0, 77)).substr(0, 2), "u:");
    EXPECT_TRUE(reg.markSeen(ItemKey::make('x', u"77")));
    // Login 11 has owned 1100 since the first round, yet this is false: giving out a key does not
    // mark it as seen.
    EXPECT_FALSE(reg.markSeen(ItemKey::make('x', u"1100")));
    EXPECT_TRUE(reg.markSeen(ItemKey::make('x', u"1100")));
    EXPECT_EQ(key(address(logins - 1, 1100)), "x:1100");
    EXPECT_EQ(key(address(logins - 2, 1100)).substr(0, 2), "u:");
}

// Stream ids chosen so that a multiplicative hash without a seed sends every
// one of them to the first slot of the table (the multiplier's inverse times
// numbers whose bits 32 to 51 are zero).
std::vector<quint64> collidingStreamIds(int count)
{
    const quint64 multiplier = 0x9E3779B97F4A7C15ULL;
    // An odd number is its own inverse modulo 8, so the start is right in its lowest 3 bits. Each
    // step doubles the correct bits, 3, 6, 12, 24, 48 and then all 64, so six rounds are enough;
    // unsigned overflow does the modulo.
    quint64 inverse = multiplier;
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - multiplier * inverse;
    std::vector<quint64> ids;
    for (quint64 r = 1; int(ids.size()) < count; ++r) {
        // The hash's multiplication undoes the inverse and gives back r << 52 | r, whose bits 32
        // to 51 are zero while r is below 2^32. Different values of r give different ids, which
        // the test below relies on.
        const quint64 stored = (r << 52 | r) * inverse; // the table holds id + 1
        // Checked before 1 is taken away, so that 0 cannot wrap round to a huge id. The upper
        // limit keeps ids within 18 digits, the most that readPlainAddress turns into a number.
        if (stored > 1 && stored - 1 < 1000000000000000000ULL)
            ids.push_back(stored - 1);
    }
    return ids;
}

TEST(M3uClassify, ChosenStreamIdsDoNotPileUp)
{
    M3uKeyRegistry reg;
    const std::vector<quint64> ids = collidingStreamIds(20000);
    for (quint64 id : ids) {
        const QString address = QStringLiteral("http://h/live/u/p/") + QString::number(id) + QStringLiteral(".ts");
        const ItemKey key = reg.entryItemKey(u"", std::nullopt, std::nullopt, address);
        ASSERT_EQ(key.text(), QStringLiteral("x:") + QString::number(id));
        ASSERT_FALSE(reg.markSeen(key));
    }
    // 20000 ids may visit fewer than 160000 slots. In one single run each new id would walk past
    // all those before it, about 20000 * 20000 / 2 = 200 million visits. Counting visits rather
    // than time keeps the limit independent of the machine's speed.
    EXPECT_LT(reg.slotsVisited(), quint64(ids.size()) * 8) << "look-ups walked long runs of slots";
}

TEST(M3uClassify, InvalidEntryKeys)
{
    // No registry takes part, so the id is not tied to a login. An address without a scheme has no
    // stream id and gets the address key, while "09" becomes 9.
    EXPECT_TRUE(invalidEntryItemKey(u"", std::nullopt, std::nullopt, u"/live/u/p/9.ts").text().startsWith(u"u:"));
    EXPECT_EQ(s(invalidEntryItemKey(u"", std::nullopt, std::nullopt, u"http://h/live/u/p/09.ts").text()), "x:9");
}
