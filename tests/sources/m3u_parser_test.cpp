// The M3U line parser: a table of playlists, each fed whole and byte by byte
// with identical results, plus the asynchronous stream and its flow.

#include "frame/async/delay.h"
#include "frame/async/ready_step.h"
#include "sources/m3u_parser.h"
#include "support/m3u_feed.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QThread>

#include <malloc.h>

#include <functional>

using namespace torvel;
using torvel::test::entryTexts;
using torvel::test::M3uRun;
using torvel::test::parseM3u;

namespace {

// Totals expected in the run's summary. entries counts whatever was delivered, also invalid
// entries and repeats; live, movies and episodes leave those two out, so the three can add up to
// less than entries.
struct Counts {
    qint64 entries, live, movies, episodes;
};

// One row of the table. options and check come last with defaults, so a plain row can stop after
// its counts or its error.
struct Case {
    const char *name;
    QByteArray input;
    QStringList entries; // toString of each entry, "u:*" for digests
    Counts counts;
    QString error; // empty: the parse ends normally
    M3uParseOptions options = {};
    // Runs on the whole-input run, and where entries are expected only if their number came out
    // right, so it may index r.entries without a range check of its own.
    std::function<void(const M3uRun &)> check = {};
};

// Options of a playlist read from a link: base is what relative addresses and logos are resolved
// against, and it also narrows which address schemes an entry may use.
M3uParseOptions linkOptions(const char *base)
{
    M3uParseOptions o;
    o.baseUrl = QString::fromUtf8(base);
    return o;
}

// Forces Latin-1, for rows whose single bytes above 0x7F are meant as characters of their own,
// such as 0xE9 for an e with acute accent.
M3uParseOptions latin1Options()
{
    M3uParseOptions o;
    o.forcedEncoding = TextEncoding::latin1;
    return o;
}

// Options of a playlist stored on disk: relative addresses have nothing to be resolved against and
// are marked invalid, while file: addresses are accepted.
M3uParseOptions fileOptions()
{
    M3uParseOptions o;
    o.isLocalFile = true;
    return o;
}

// Decodes the literals as UTF-8, so that an expected name written as the bytes C3 A9 compares
// equal to the one character the parser delivers.
QStringList L(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out.append(QString::fromUtf8(i));
    return out;
}

// Builds the table. A row's name only labels failures; what it demands is in the expected entries,
// counts, error and check. Inputs are raw bytes, so encodings, line breaks and control characters
// are spelled out in the literals.
std::vector<Case> cases()
{
    std::vector<Case> c;
    // A header is handed out even when nothing was read. The check still runs although there is no
    // entry, because the row expects none.
    c.push_back({"empty input", "", {}, {0, 0, 0, 0}, {}, {}, [](const M3uRun &r) {
                     ASSERT_TRUE(r.header);
                     EXPECT_TRUE(r.header->epgUrls.isEmpty());
                     EXPECT_FALSE(r.header->isVod);
                 }});
    // Both addresses give key x:12: leading zeros of the stream id are dropped and port 80 is the
    // default of http, so the second entry is a repeat and live stays at 1. The title starts at
    // the first comma outside quotes and keeps its own comma.
    c.push_back({"header, attributes, keys and repeats",
                 "#EXTM3U x-tvg-url=\"http://g/a.xml, http://g/b.xml\" url-tvg=\"http://g/a.xml\" tvg-shift=+1,5\n"
                 "#EXTINF:-1 tvg-id=\"News.us\" tvg-name=\"News US\" tvg-logo=\"http://l/n.png\" "
                 "group-title=\"A;B; A ;\" tvg-chno=\"0012\",News, Sports\n"
                 "http://srv:80/live/u/p/0012.ts\n"
                 "#EXTINF:-1 tvg-id=a tvg-id=b tvg-shift=-2 tvg-chno=12a,Second\n"
                 "http://srv/live/u/p/12.m3u8\n",
                 L({"M3uEntry(#0 live x:12 \"News, Sports\")", "M3uEntry(#1 live x:12 \"Second\" repeat)"}),
                 {2, 1, 0, 0},
                 {},
                 {},
                 [](const M3uRun &r) {
                     ASSERT_TRUE(r.header);
                     // Three links are written in two attributes; the one named twice is kept
                     // once, at its first place.
                     EXPECT_EQ(r.header->epgUrls, QStringList({"http://g/a.xml", "http://g/b.xml"}));
                     // The comma is a decimal sign here: +1,5 hours are 90 minutes.
                     EXPECT_EQ(r.header->tvgShiftMinutes, 90);
                     const M3uEntry &a = r.entries.at(0);
                     EXPECT_EQ(a.tvgId, QStringLiteral("News.us"));
                     EXPECT_EQ(a.tvgName, QStringLiteral("News US"));
                     EXPECT_EQ(a.logo, QStringLiteral("http://l/n.png"));
                     // The text is split at semicolons and trimmed; the second A and the empty
                     // last part fall away. The raw attribute, checked below, keeps the text as
                     // written.
                     EXPECT_EQ(a.groups, QStringList({"A", "B"}));
                     EXPECT_EQ(a.number, 12);
                     EXPECT_EQ(a.tvgShiftMinutes, 90) << "taken from the header";
                     EXPECT_EQ(a.attributes.value(u"group-title"), QStringLiteral("A;B; A ;"));
                     const M3uEntry &b = r.entries.at(1);
                     EXPECT_EQ(b.tvgId, QStringLiteral("a")) << "the first value wins";
                     EXPECT_EQ(b.tvgShiftMinutes, -120);
                     // "12a" is not a number as a whole, so no channel number is taken from its
                     // leading digits.
                     EXPECT_EQ(b.number, std::nullopt);
                 }});
    // The bytes C2 A0 are a no-break space, which must part attributes as a plain blank does. Case
    // folding has to reach beyond ASCII too, or the two accented x- names would count as different
    // ones.
    c.push_back({"attribute names in any case, blanks and quotes of every kind",
                 "#EXTM3U\n"
                 "#EXTINF:-1 TVG-ID=\"Up.fr\"\xC2\xA0Group-Title='Kids; Cartoons' tvg-id=\"second\" "
                 "x-\xC3\xA9tat=oui X-\xC3\x89TAT=non tvg-name=\"Caf\xC3\xA9 \xD8\xA3\",Caf\xC3\xA9 \xD8\xA3\r\n"
                 "HTTPS://Srv:443/live/u/p/7.ts\r\n",
                 L({"M3uEntry(#0 live x:7 \"Caf\xC3\xA9 \xD8\xA3\")"}),
                 {1, 1, 0, 0},
                 {},
                 {},
                 [](const M3uRun &r) {
                     const M3uEntry &e = r.entries.at(0);
                     EXPECT_EQ(e.tvgId, QStringLiteral("Up.fr")) << "names are folded; the first value wins";
                     EXPECT_EQ(e.groups, QStringList({"Kids", "Cartoons"}));
                     EXPECT_EQ(e.tvgName, QString::fromUtf8("Caf\xC3\xA9 \xD8\xA3"));
                     // Six attributes are written; the second tvg-id and the upper-case accented
                     // name are repeats, which leaves four in the order of their first appearance.
                     ASSERT_EQ(e.attributes.size(), 4);
                     EXPECT_EQ(e.attributes.items()[2].first, QString::fromUtf8("x-\xC3\xA9tat"));
                     EXPECT_EQ(e.attributes.items()[2].second, QStringLiteral("oui"));
                 }});
    // Guards the matching of well-known names: a match on the beginning alone would take tvg-idx
    // for tvg-id or tvg-name2 for tvg-name, and fill fields that must stay empty.
    c.push_back(
        {"names that begin as the common ones do but go on",
         "#EXTINF:-1 tvg-idx=\"a\" tvg-id=\"b\" group-titles=c tvg-name2=d radio= tvg-logo=\"http://l/x.png\",T\n"
         "http://h/live/u/p/9.ts\n",
         L({"M3uEntry(#0 live x:9 \"T\")"}),
         {1, 1, 0, 0},
         {},
         {},
         [](const M3uRun &r) {
             const M3uEntry &e = r.entries.at(0);
             EXPECT_EQ(e.tvgId, QStringLiteral("b"));
             EXPECT_EQ(e.tvgName, std::nullopt);
             EXPECT_TRUE(e.groups.isEmpty());
             EXPECT_EQ(e.logo, QStringLiteral("http://l/x.png"));
             // Joined as name=value in stored order, so one comparison covers names, values and
             // order, and shows that "radio=" is kept with an empty value.
             QStringList names;
             for (const auto &[name, value] : e.attributes)
                 names.append(name + u'=' + value);
             EXPECT_EQ(names, QStringList({"tvg-idx=a", "tvg-id=b", "group-titles=c", "tvg-name2=d",
                                           "radio=", "tvg-logo=http://l/x.png"}));
         }});
    // A lone E9 byte is not valid UTF-8; under the forced encoding it becomes the accented letter
    // in the title and in the group alike.
    c.push_back({"forced latin1 names",
                 "#EXTINF:-1 tvg-name=\"Caf\xE9\" group-title=\"G\xE9n\xE9ral\",Caf\xE9\nhttp://h/live/u/p/8.ts\n",
                 L({"M3uEntry(#0 live x:8 \"Caf\xC3\xA9\")"}),
                 {1, 1, 0, 0},
                 {},
                 latin1Options(),
                 [](const M3uRun &r) {
                     EXPECT_EQ(r.entries.at(0).groups, QStringList({QString::fromUtf8("G\xC3\xA9n\xC3\xA9ral")}));
                 }});
    // Without any tags the name comes from the last part of the address, percent-decoded and
    // without its extension, and the extension decides the kind: .ts is live, .mp4 a movie. The
    // last address counts although no line break follows it.
    c.push_back({"plain list of addresses",
                 "http://example.com/a/123.ts\nhttp://example.com/b/Movie%20Name.mp4",
                 L({"M3uEntry(#0 live u:* \"123\")", "M3uEntry(#1 movie u:* \"Movie Name\")"}),
                 {2, 1, 1, 0}});
    // The mark must not hide the #EXTM3U behind it, and the extra carriage return after A must
    // neither stay in the name nor cost the address its pending #EXTINF.
    c.push_back({"byte order mark, cr line breaks, no final break",
                 "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,A\r\r\nhttp://h/x/1.ts",
                 L({"M3uEntry(#0 live u:* \"A\")"}),
                 {1, 1, 0, 0}});
    // Blank lines and blanks before the markup are passed over, so the decision falls on the first
    // real character. The next two rows do the same for a brace and a bracket.
    c.push_back({"html page", "\n  <!DOCTYPE html><html></html>\n", {}, {0, 0, 0, 0}, "M3uRejected(notPlaylist)"});
    c.push_back({"json reply", "{\"user_info\":{}}", {}, {0, 0, 0, 0}, "M3uRejected(notPlaylist)"});
    c.push_back({"json array", "[1,2]", {}, {0, 0, 0, 0}, "M3uRejected(notPlaylist)"});
    // Once a tag line has opened the text, angle brackets are ordinary characters and the title
    // keeps them as written.
    c.push_back({"markup on a later line is harmless",
                 "#EXTM3U\n#EXTINF:-1,<b>Bold</b>\nhttp://h/x/1.ts\n",
                 L({"M3uEntry(#0 live u:* \"<b>Bold</b>\")"}),
                 {1, 1, 0, 0}});
    // Here the control character comes before any tag, so the whole input is refused. After a tag
    // line the same kind of character costs at most one entry, as the control character rows
    // further down show.
    c.push_back({"control character before any tag",
                 QByteArray("http://h/\x01.ts\n"),
                 {},
                 {0, 0, 0, 0},
                 "M3uRejected(notPlaylist)"});
    // The length is given because the literal holds a zero byte, at which a plain conversion would
    // stop: 8 bytes of header, 14 of the note line and 16 of the address make 38. Keep it in step
    // when the text changes.
    c.push_back({"nul character after the header line",
                 QByteArray("#EXTM3U\n# note \0 here\nhttp://h/x/1.ts\n", 38),
                 L({"M3uEntry(#0 live u:* \"1\")"}),
                 {1, 1, 0, 0}});
    // The #EXT-X-VERSION stands before any entry, so the input is taken for the segment list of
    // one stream and not for a list of channels; seg1.ts must not come out as an entry.
    c.push_back({"hls media playlist",
                 "#EXTM3U\n#EXT-X-VERSION:3\n#EXTINF:10,\nseg1.ts\n",
                 {},
                 {0, 0, 0, 0},
                 "M3uRejected(hlsMediaPlaylist)"});
    // Once an address has made an entry, such a tag no longer rejects the playlist: B, which
    // follows it, is still delivered and the run ends normally.
    c.push_back({"hls tag after the first entry is ignored",
                 "#EXTM3U\n#EXTINF:-1,A\nhttp://h/x/1.ts\n#EXT-X-TARGETDURATION:10\n#EXTINF:-1,B\nhttp://h/x/2.ts\n",
                 L({"M3uEntry(#0 live u:* \"A\")", "M3uEntry(#1 live u:* \"B\")"}),
                 {2, 2, 0, 0}});
    // A bare address counts as the first entry, without #EXTM3U or #EXTINF, so the tag behind it
    // changes nothing; the error is left empty and the summary must be complete.
    c.push_back({"entries before a rejection stay delivered",
                 "http://h/x/1.ts\n#EXT-X-VERSION:3\n",
                 L({"M3uEntry(#0 live u:* \"1\")"}),
                 {1, 1, 0, 0}});
    // The conversion from a literal stops at its first zero byte, so the input is only the five
    // bytes P, K, 3, 4 and 14 hex. They are enough to name the archive.
    c.push_back({"zip archive", "PK\x03\x04\x14\x00\x00\x00", {}, {0, 0, 0, 0}, "M3uRejected(zip)"});
    // A single-byte encoding could turn these bytes into text, so the signature has to be looked
    // for in the raw bytes even when no encoding has to be detected.
    c.push_back(
        {"zip archive with a forced encoding", "PK\x03\x04\x14\x00\x00\x00", {}, {0, 0, 0, 0}, "M3uRejected(zip)", [] {
             M3uParseOptions o;
             o.forcedEncoding = TextEncoding::cp1256;
             return o;
         }()});
    // Nothing in the options says that the input is packed; the parser has to tell from the bytes
    // themselves.
    c.push_back({"gzip playlist",
                 test::gzipBytes("#EXTM3U\n#EXTINF:-1,Zipped\nhttp://h/live/u/p/3.ts\n"),
                 L({"M3uEntry(#0 live x:3 \"Zipped\")"}),
                 {1, 1, 0, 0}});
    // The 64 zero bytes behind the packed data must count neither as damage nor as text that
    // belongs to the playlist.
    c.push_back({"gzip playlist followed by padding",
                 test::gzipBytes("#EXTM3U\n#EXTINF:-1,Zipped\nhttp://h/live/u/p/3.ts\n") + QByteArray(64, '\0'),
                 L({"M3uEntry(#0 live x:3 \"Zipped\")"}),
                 {1, 1, 0, 0}});
    // Only one layer is unpacked. A second one is reported with its own reason instead of being
    // unpacked in turn.
    c.push_back({"gzip inside gzip",
                 test::gzipBytes(test::gzipBytes("#EXTM3U\n")),
                 {},
                 {0, 0, 0, 0},
                 "M3uRejected(nestedGzip)"});
    // Seen before the first entry, the type belongs to the whole playlist and makes movies of .ts
    // addresses that would otherwise be live.
    c.push_back(
        {"vod playlist type before the first entry",
         "#EXTM3U\n#EXT-X-PLAYLIST-TYPE:VOD\n#EXTINF:-1,Film\nhttp://h/a/b.ts\n#EXTINF:-1,Other\nhttp://h/a/c.ts\n",
         L({"M3uEntry(#0 movie u:* \"Film\")", "M3uEntry(#1 movie u:* \"Other\")"}),
         {2, 0, 2, 0},
         {},
         {},
         [](const M3uRun &r) { EXPECT_TRUE(r.header->isVod); }});
    // The header is already handed out by the time the tag comes, so isVod stays false. The type
    // is spent on B, and C is live again; the lower-case value is accepted too.
    c.push_back({"vod playlist type after the first entry marks only the next",
                 "#EXTM3U\n#EXTINF:-1,A\nhttp://h/a/1.ts\n#EXT-X-PLAYLIST-TYPE:vod\n#EXTINF:-1,B\nhttp://h/a/2.ts\n"
                 "#EXTINF:-1,C\nhttp://h/a/3.ts\n",
                 L({"M3uEntry(#0 live u:* \"A\")", "M3uEntry(#1 movie u:* \"B\")", "M3uEntry(#2 live u:* \"C\")"}),
                 {3, 2, 1, 0},
                 {},
                 {},
                 [](const M3uRun &r) { EXPECT_FALSE(r.header->isVod); }});
    // One and Two share the group of the tag line. Three brings its own, which also ends the
    // carried one, so Four has no group rather than falling back to Sports.
    c.push_back({"extgrp carries over until an own group-title",
                 "#EXTM3U\n#EXTGRP:Sports\n#EXTINF:-1,One\nhttp://h/x/1a.ts\n#EXTINF:-1,Two\nhttp://h/x/2a.ts\n"
                 "#EXTINF:-1 group-title=\"Own\",Three\nhttp://h/x/3a.ts\n#EXTINF:-1,Four\nhttp://h/x/4a.ts\n",
                 L({"M3uEntry(#0 live u:* \"One\")", "M3uEntry(#1 live u:* \"Two\")", "M3uEntry(#2 live u:* \"Three\")",
                    "M3uEntry(#3 live u:* \"Four\")"}),
                 {4, 4, 0, 0},
                 {},
                 {},
                 [](const M3uRun &r) {
                     EXPECT_EQ(r.entries[0].groups, QStringList({"Sports"}));
                     EXPECT_EQ(r.entries[1].groups, QStringList({"Sports"}));
                     EXPECT_EQ(r.entries[2].groups, QStringList({"Own"}));
                     EXPECT_TRUE(r.entries[3].groups.isEmpty());
                 }});
    // A value without quotes ends at a blank or at the comma before the title. An unclosed quote
    // ends at the comma as well, and where there is none it runs to the end of the line, as "Only
    // Name" shows. In the last entry the stray quoted word, the lone equals sign and the loose
    // word are passed over, and the title A,B starts at the first comma.
    c.push_back(
        {"unquoted and unterminated attribute values",
         "#EXTM3U\n#EXTINF:-1 group-title=Movies tvg-id=x,Title\nhttp://h/x/1.ts\n"
         "#EXTINF:-1 group-title=Kids,Cartoons\nhttp://h/x/2.ts\n"
         "#EXTINF:-1 tvg-name=\"Broken, Title\nhttp://h/x/3.ts\n"
         "#EXTINF:-1 tvg-name=\"Only Name\nhttp://h/x/4.ts\n"
         "#EXTINF:0 'stray' = tvg-logo='http://l/1.png' noise,A,B\nhttp://h/x/5.ts\n",
         L({"M3uEntry(#0 live t:x|title \"Title\")", "M3uEntry(#1 live u:* \"Cartoons\")",
            "M3uEntry(#2 live u:* \"Title\")", "M3uEntry(#3 live u:* \"Only Name\")", "M3uEntry(#4 live u:* \"A,B\")"}),
         {5, 5, 0, 0},
         {},
         {},
         [](const M3uRun &r) {
             EXPECT_EQ(r.entries[0].groups, QStringList({"Movies"}));
             EXPECT_EQ(r.entries[1].groups, QStringList({"Kids"}));
             EXPECT_EQ(r.entries[2].tvgName, QStringLiteral("Broken"));
             EXPECT_EQ(r.entries[3].tvgName, QStringLiteral("Only Name"));
             EXPECT_EQ(r.entries[4].logo, QStringLiteral("http://l/1.png"));
         }});
    // Pending tags are a single slot, not a queue: Second takes the place of First, and First must
    // not be handed to a later address.
    c.push_back({"an extinf without address is replaced by the next",
                 "#EXTINF:-1,First\n#EXTINF:-1,Second\nhttp://h/x/1.ts\n",
                 L({"M3uEntry(#0 live u:* \"Second\")"}),
                 {1, 1, 0, 0}});
    // Nothing stands before the pipe, so the line is no address: it makes no entry and must not
    // use up the #EXTINF that waits for the next line.
    c.push_back({"an address of only a pipe part keeps the pending tags",
                 "#EXTINF:-1,Kept\n|User-Agent=x\nhttp://h/x/5.ts\n",
                 L({"M3uEntry(#0 live u:* \"Kept\")"}),
                 {1, 1, 0, 0}});
    // For A the pipe part replaces both option values. "bad name" is dropped, since a header name
    // cannot hold a blank; the option with a blank value and the one for caching add no header.
    // That leaves User-Agent, Referer and Cookie.
    c.push_back({"request headers: pipe over vlc options over the playlist's agent",
                 "#EXTM3U\n#EXTVLCOPT:http-user-agent=VLC\n#EXTVLCOPT:http-referrer=http://r/\n"
                 "#EXTVLCOPT:http-origin= \n#EXTVLCOPT:network-caching=1000\n#EXTINF:-1,A\n"
                 "http://h/x/1.ts|user-agent=Pipe%20UA&referrer=http://p/&bad name=1&!cookie=a%20b\n"
                 "#EXTINF:-1,B\nhttp://h/x/2.ts\n",
                 L({"M3uEntry(#0 live u:* \"A\")", "M3uEntry(#1 live u:* \"B\")"}),
                 {2, 2, 0, 0},
                 {},
                 [] {
                     M3uParseOptions o;
                     // The blanks and the line break around the agent must be gone from the
                     // header: a line break inside a header value would end that header in the
                     // request.
                     o.userAgent = QStringLiteral(" Playlist\r\n ");
                     return o;
                 }(),
                 [](const M3uRun &r) {
                     const M3uEntry &a = r.entries[0];
                     EXPECT_EQ(a.url, QStringLiteral("http://h/x/1.ts"));
                     EXPECT_EQ(a.headers.size(), 3);
                     EXPECT_EQ(a.headers.value(u"User-Agent"), QStringLiteral("Pipe UA"));
                     EXPECT_EQ(a.headers.value(u"Referer"), QStringLiteral("http://p/"));
                     // The exclamation mark before the name keeps the value as written, so %20
                     // stays; in user-agent, without the mark, it was decoded to a blank.
                     EXPECT_EQ(a.headers.value(u"Cookie"), QStringLiteral("a%20b"));
                     const M3uEntry &b = r.entries[1];
                     // The option lines held for A alone. B is left with the agent from the parse
                     // options, which ranks lowest.
                     EXPECT_EQ(b.headers.size(), 1);
                     EXPECT_EQ(b.headers.value(u"User-Agent"), QStringLiteral("Playlist"));
                 }});
    // Exactly one outer pair is taken off: the cookie keeps the quotes around b, and the origin,
    // empty once its pair is gone, adds no header. Three of the four options remain.
    c.push_back({"quoted vlc option values lose one pair of quotes",
                 "#EXTM3U\n#EXTVLCOPT:http-user-agent=\"Dalvik/2.1.0 (Linux; U; Android 9)\"\n"
                 "#EXTVLCOPT:http-referrer='http://r/'\n#EXTVLCOPT:http-origin=\"\"\n"
                 "#EXTVLCOPT:http-cookie=\"a=\"b\"\"\n#EXTINF:-1,A\nhttp://h/x/1.ts\n",
                 L({"M3uEntry(#0 live u:* \"A\")"}),
                 {1, 1, 0, 0},
                 {},
                 {},
                 [](const M3uRun &r) {
                     const M3uEntry &a = r.entries[0];
                     EXPECT_EQ(a.headers.size(), 3);
                     EXPECT_EQ(a.headers.value(u"User-Agent"), QStringLiteral("Dalvik/2.1.0 (Linux; U; Android 9)"));
                     EXPECT_EQ(a.headers.value(u"Referer"), QStringLiteral("http://r/"));
                     EXPECT_EQ(a.headers.value(u"Cookie"), QStringLiteral("a=\"b\""));
                 }});
    // Properties belong to the next entry only, and here the last value of a name wins, unlike
    // attributes, where the first does. The license key is matched with its case, so the
    // upper-case spelling leaves B without the drm mark.
    c.push_back({"kodi properties and drm",
                 "#EXTM3U\n#KODIPROP:inputstream.adaptive.license_key=https://k\n#KODIPROP:x=1\n#KODIPROP:x=2\n"
                 "#EXTINF:-1,A\nhttp://h/x/1.mpd\n#KODIPROP:inputstream.adaptive.LICENSE_KEY=k\n#EXTINF:-1,B\n"
                 "http://h/x/2.mpd\n",
                 L({"M3uEntry(#0 live u:* \"A\")", "M3uEntry(#1 live u:* \"B\")"}),
                 {2, 2, 0, 0},
                 {},
                 {},
                 [](const M3uRun &r) {
                     EXPECT_TRUE(r.entries[0].drm);
                     EXPECT_EQ(r.entries[0].kodiProps.value(u"x"), QStringLiteral("2"));
                     EXPECT_FALSE(r.entries[1].drm);
                 }});
    // Such entries are still delivered, with name and kind, but marked invalid and left out of the
    // live count. The second has the shape of a stream address, yet gets no x: key while it is
    // unresolved.
    c.push_back({"relative address in a file playlist",
                 "#EXTINF:-1,Rel\nchan/1.ts\n#EXTINF:-1,X\n/live/u/p/9.ts\n",
                 L({"M3uEntry(#0 live u:* \"Rel\" invalid:relativeUrlInLocalFile)",
                    "M3uEntry(#1 live u:* \"X\" invalid:relativeUrlInLocalFile)"}),
                 {2, 0, 0, 0},
                 {},
                 fileOptions()});
    // The blanks around the link are trimmed, and its last part and query give way to the relative
    // address. The key is made after resolving: /live/u/p/9.ts becomes an address on h and so gets
    // x:9.
    c.push_back({"relative address resolved against the link",
                 "#EXTINF:-1 tvg-logo=\"logos/a.png\",Rel\n1.ts\n#EXTINF:-1,Abs\n/live/u/p/9.ts\n",
                 L({"M3uEntry(#0 live u:* \"Rel\")", "M3uEntry(#1 live x:9 \"Abs\")"}),
                 {2, 2, 0, 0},
                 {},
                 linkOptions(" http://h/lists/pl.m3u?x=1 "),
                 [](const M3uRun &r) {
                     EXPECT_EQ(r.entries[0].url, QStringLiteral("http://h/lists/1.ts"));
                     EXPECT_EQ(r.entries[0].logo, QStringLiteral("http://h/lists/logos/a.png"));
                     EXPECT_EQ(r.entries[1].url, QStringLiteral("http://h/live/u/p/9.ts"));
                 }});
    // Without a scheme the link is no base to resolve against. The reason differs from the one for
    // local files, where a base is not expected at all.
    c.push_back({"link without a scheme",
                 "#EXTINF:-1,Rel\n1.ts\n",
                 L({"M3uEntry(#0 live u:* \"Rel\" invalid:relativeUrlWithoutBase)"}),
                 {1, 0, 0, 0},
                 {},
                 linkOptions("h/lists/pl.m3u")});
    // rtsp and udp pass, and the scheme is compared without case, as UDP shows. The two refused
    // entries are delivered with their reason, so 4 entries stand against 2 live.
    c.push_back({"a link playlist may not name local files or player protocols",
                 "#EXTINF:-1,F\nfile:///etc/passwd\n#EXTINF:-1,L\nlavfi://color\n#EXTINF:-1,R\nrtsp://cam/1\n"
                 "#EXTINF:-1,U\nUDP://239.0.0.1:1234\n",
                 L({"M3uEntry(#0 live u:* \"F\" invalid:unsupportedScheme)",
                    "M3uEntry(#1 live u:* \"L\" invalid:unsupportedScheme)", "M3uEntry(#2 live u:* \"R\")",
                    "M3uEntry(#3 live u:* \"U\")"}),
                 {4, 2, 0, 0},
                 {},
                 linkOptions("http://h/pl.m3u")});
    // The zero bytes are added as single characters because a literal would end at them, and
    // literals are split after an escape where the next letter is a hex digit: \x07 followed by
    // "ews" would otherwise read the e as part of the number. An address with a raw control
    // character is marked, not cut short at it; an encoded %00 is allowed, and the name made from
    // that address is just "3".
    c.push_back({"control characters: an address that holds one is invalid; names and ids lose theirs",
                 QByteArray("#EXTM3U\n#EXTINF:-1 tvg-id=\"news\x1b[31m.tv\" tvg-name=\"N\x07"
                            "ews\",Ne") +
                     '\0' + "ws\x0b HD\nhttp://h/live/u/p/1.ts\n#EXTINF:-1,Cut\nhttp://h/live/u/p/2.ts" + '\0' +
                     "evil\n#EXTINF:-1,Bell\nhttp://h/a\x07"
                     "b.ts\n#EXTINF:-1,Escape\nrtsp://cam/\x1b[2J\n#EXTINF:-1,C1\nhttp://h/a\xc2\x9b"
                     "b.ts\n#EXTINF:-1 tvg-id=\"\x01\",\x7f\nhttp://h/live/u/p/3%00.ts\n",
                 L({"M3uEntry(#0 live x:1 \"News HD\")", "M3uEntry(#1 live u:* \"Cut\" invalid:controlCharacter)",
                    "M3uEntry(#2 live u:* \"Bell\" invalid:controlCharacter)",
                    "M3uEntry(#3 live u:* \"Escape\" invalid:controlCharacter)",
                    "M3uEntry(#4 live u:* \"C1\" invalid:controlCharacter)", "M3uEntry(#5 live u:* \"3\")"}),
                 {6, 2, 0, 0},
                 {},
                 linkOptions("http://h/pl.m3u"),
                 [](const M3uRun &r) {
                     // Only the escape character itself goes; the printable rest of the sequence
                     // stays in the id.
                     EXPECT_EQ(r.entries[0].tvgId, QStringLiteral("news[31m.tv"));
                     EXPECT_EQ(r.entries[0].tvgName, QStringLiteral("News"));
                     // An id made of nothing but a control character counts as missing, not as an
                     // empty id.
                     EXPECT_EQ(r.entries[5].tvgId, std::nullopt);
                 }});
    // Links are judged one by one: of the two in x-tvg-url only the one holding the control
    // character is dropped. The bytes C2 85 and C2 9B are control characters above ASCII and count
    // as well.
    c.push_back(
        {"control characters: groups lose theirs; a logo or a guide link that holds one is left out",
         QByteArray("#EXTM3U x-tvg-url=\"http://g/a\x7f.xml, http://g/ok.xml\" url-tvg=\"http://g/b\xc2\x85.xml\"\n"
                    "#EXTINF:-1 group-title=\"A\x1b[31mB\" tvg-logo=\"http://l/a") +
             '\0' +
             ".png\",One\nhttp://h/live/u/p/1.ts\n#EXTGRP:Kids\x01;\x1b"
             "Cartoons\n#EXTINF:-1 tvg-logo=\"http://l/b.png\",Two\nhttp://h/live/u/p/2.ts\n"
             "#EXTINF:-1 group-title=\"\x07\",Three\nhttp://h/live/u/p/3.ts\n"
             "#EXTINF:-1 tvg-logo=\"l\xc2\x9b.png\",Four\nhttp://h/live/u/p/4.ts\n",
         L({"M3uEntry(#0 live x:1 \"One\")", "M3uEntry(#1 live x:2 \"Two\")", "M3uEntry(#2 live x:3 \"Three\")",
            "M3uEntry(#3 live x:4 \"Four\")"}),
         {4, 4, 0, 0},
         {},
         linkOptions("http://h/pl.m3u"),
         [](const M3uRun &r) {
             ASSERT_TRUE(r.header);
             EXPECT_EQ(r.header->epgUrls, QStringList({"http://g/ok.xml"}));
             EXPECT_EQ(r.entries[0].groups, QStringList({"A[31mB"}));
             EXPECT_EQ(r.entries[0].logo, std::nullopt);
             EXPECT_EQ(r.entries[1].groups, QStringList({"Kids", "Cartoons"}));
             EXPECT_EQ(r.entries[1].logo, QStringLiteral("http://l/b.png"));
             // Cleaning comes before the choice of groups: the group-title is empty by then, so it
             // neither replaces nor ends the groups carried over from the #EXTGRP line.
             EXPECT_EQ(r.entries[2].groups, QStringList({"Kids", "Cartoons"}))
                 << "a group-title of control characters alone is empty";
             EXPECT_EQ(r.entries[3].logo, std::nullopt) << "nor is one resolved";
         }});
    // The counterpart of the link rows: the same file: scheme is valid when the playlist itself is
    // a local file.
    c.push_back({"a file playlist keeps its own schemes",
                 "#EXTINF:-1,F\nfile:///media/a.ts\n",
                 L({"M3uEntry(#0 live u:* \"F\")"}),
                 {1, 1, 0, 0},
                 {},
                 fileOptions()});
    // A path of /series/, /movie/ or /live/ decides the kind before anything in the name or
    // attributes does: S01E02 under /movie/ stays a movie, and so does radio=1. Without such a
    // path the .mkv with S01E02 is an episode, radio="true" makes a live entry, and
    // realtime="false" turns a .ts into a movie, or into an episode when its name holds 1x05.
    c.push_back({"series, movies and episodes",
                 "#EXTM3U\n"
                 "#EXTINF:-1 tvg-name=\"Tvg Show\",Anything\nhttp://h/series/u/p/77.mkv\n"
                 "#EXTINF:-1,Show S01E02\nhttp://h/movie/u/p/5.mp4\n"
                 "#EXTINF:-1 group-title=\"Drama\",Show.Name.S01E02\nhttp://h/vod/show.mkv\n"
                 "#EXTINF:-1 radio=\"true\",Radio One\nhttp://h/r/stream.mp3\n"
                 "#EXTINF:-1 radio=1,R\nhttp://h/movie/u/p/6.mp4\n"
                 "#EXTINF:-1 realtime=\"false\",Clip\nhttp://h/c/clip.ts\n"
                 "#EXTINF:-1 realtime=\"false\",Clip 1x05\nhttp://h/c/clip5.ts\n"
                 "#EXTINF:-1,Live Thing S01E01\nhttp://h/live/u/p/8.ts\n",
                 L({"M3uEntry(#0 episode x:77 \"Anything\")", "M3uEntry(#1 movie x:5 \"Show S01E02\")",
                    "M3uEntry(#2 episode u:* \"Show.Name.S01E02\")", "M3uEntry(#3 live u:* \"Radio One\")",
                    "M3uEntry(#4 movie x:6 \"R\")", "M3uEntry(#5 movie u:* \"Clip\")",
                    "M3uEntry(#6 episode u:* \"Clip 1x05\")", "M3uEntry(#7 live x:8 \"Live Thing S01E01\")"}),
                 {8, 2, 3, 3},
                 {},
                 {},
                 [](const M3uRun &r) {
                     const auto &e0 = r.entries[0].episode;
                     ASSERT_TRUE(e0);
                     EXPECT_EQ(e0->seriesName, QStringLiteral("Tvg Show"));
                     // The path makes it an episode, but "Anything" names no season or episode, so
                     // both stay unset. The series name comes from tvg-name, and its key ends in a
                     // bare bar because there is no group.
                     EXPECT_EQ(e0->season, std::nullopt);
                     EXPECT_EQ(e0->episode, std::nullopt);
                     EXPECT_EQ(e0->seriesKey.text(), QStringLiteral("g:tvgshow|"));
                     EXPECT_FALSE(r.entries[1].episode);
                     const auto &e2 = r.entries[2].episode;
                     ASSERT_TRUE(e2);
                     EXPECT_EQ(e2->seriesName, QStringLiteral("Show Name"));
                     EXPECT_EQ(e2->season, 1);
                     EXPECT_EQ(e2->episode, 2);
                     // The key is the folded series name without its blank, then the folded group,
                     // so the same title in two groups makes two series.
                     EXPECT_EQ(e2->seriesKey.text(), QStringLiteral("g:showname|drama"));
                     EXPECT_TRUE(r.entries[3].radio);
                     EXPECT_EQ(r.entries[6].episode->seriesName, QStringLiteral("Clip"));
                     EXPECT_EQ(r.entries[6].episode->episode, 5);
                 }});
    // Id 7 on b is another stream than id 7 on a, so the second entry falls back to a key of
    // tvg-id and name, where HD is dropped from the name. The third is the first again: port 80 is
    // implied, /live/ may be missing and 07 equals 7.
    c.push_back(
        {"the same stream id on two servers",
         "#EXTINF:-1,One\nhttp://a/live/u/p/7.ts\n#EXTINF:-1 tvg-id=\"Seven\",Seven HD\nhttp://b/live/u/p/7.ts\n"
         "#EXTINF:-1,Again\nhttp://a:80/u/p/07\n",
         L({"M3uEntry(#0 live x:7 \"One\")", "M3uEntry(#1 live t:seven|seven \"Seven HD\")",
            "M3uEntry(#2 live x:7 \"Again\" repeat)"}),
         {3, 2, 0, 0}});
    // Both keys read x:4, yet the film is no repeat: a live stream and a movie may carry the same
    // id.
    c.push_back({"keys are registered per section",
                 "#EXTINF:-1,Live\nhttp://h/live/u/p/4.ts\n#EXTINF:-1,Film\nhttp://h/movie/u/p/4.mp4\n",
                 L({"M3uEntry(#0 live x:4 \"Live\")", "M3uEntry(#1 movie x:4 \"Film\")"}),
                 {2, 1, 1, 0}});
    // The two entries are equal in every line, but neither is marked as a repeat and neither is
    // counted as live.
    c.push_back({"invalid entries are never repeats",
                 "#EXTINF:-1,A\nx/1.ts\n#EXTINF:-1,A\nx/1.ts\n",
                 L({"M3uEntry(#0 live u:* \"A\" invalid:relativeUrlInLocalFile)",
                    "M3uEntry(#1 live u:* \"A\" invalid:relativeUrlInLocalFile)"}),
                 {2, 0, 0, 0},
                 {},
                 fileOptions()});
    // No encoding is forced: a handful of bytes must be enough to recognise it. The literals are
    // UTF-8 and are converted to the single-byte encoding before the parser sees them.
    c.push_back(
        {"short Windows-1256 playlist",
         test::cp1256Bytes(QString::fromUtf8("#EXTM3U\n#EXTINF:-1 group-title=\"عربي\",قناة\nhttp://h/x/1.ts\n")),
         L({"M3uEntry(#0 live u:* \"قناة\")"}),
         {1, 1, 0, 0},
         {},
         {},
         [](const M3uRun &r) { EXPECT_EQ(r.entries[0].groups, QStringList({QString::fromUtf8("عربي")})); }});
    // In Latin-1 the byte 85 is a next-line character. At the ends of a text it is trimmed like a
    // blank, and this happens before the control character rule, so the address stays valid.
    c.push_back({"latin1 next-line characters are trimmed from names and addresses",
                 "#EXTM3U\n#EXTINF:-1 group-title=\"\x85"
                 "News\x85\",\x85"
                 "Channel\x85\nhttp://h/live/u/p/5.ts\x85\n",
                 L({"M3uEntry(#0 live x:5 \"Channel\")"}),
                 {1, 1, 0, 0},
                 {},
                 latin1Options(),
                 [](const M3uRun &r) {
                     EXPECT_EQ(r.entries[0].url, QStringLiteral("http://h/live/u/p/5.ts"));
                     EXPECT_EQ(r.entries[0].groups, QStringList({"News"}));
                 }});
    // The shift of 2 hours stands on the lower-case header line and still reaches the entry as 120
    // minutes.
    c.push_back({"tag names ignore case",
                 "#extm3u tvg-shift=2\n#ExtInf:-1 tvg-ID=\"I\",Name\nhttp://h/x/1.ts\n",
                 L({"M3uEntry(#0 live t:i|name \"Name\")"}),
                 {1, 1, 0, 0},
                 {},
                 {},
                 [](const M3uRun &r) { EXPECT_EQ(r.entries[0].tvgShiftMinutes, 120); }});
    // Two header lines before the first address are read as one: the repeated url-tvg loses to its
    // first value, while tvg-url adds a link. The line after the address comes too late.
    c.push_back({"header attributes after the header is built change nothing",
                 "#EXTM3U url-tvg=\"http://g/1.xml\"\n#EXTM3U url-tvg=\"http://g/2.xml\" tvg-url=\"http://g/3.xml\"\n"
                 "http://h/x/1.ts\n#EXTM3U x-tvg-url=\"http://g/4.xml\"\n",
                 L({"M3uEntry(#0 live u:* \"1\")"}),
                 {1, 1, 0, 0},
                 {},
                 {},
                 [](const M3uRun &r) {
                     EXPECT_EQ(r.header->epgUrls, QStringList({"http://g/1.xml", "http://g/3.xml"}));
                 }});
    return c;
}

} // namespace

// Runs each row twice, as one piece (chunk size 0) and in pieces of one byte. The first run is
// held against the table, the second against the first, so a difference in chunking is told apart
// from a wrong result.
TEST(M3uParser, FixtureTableWholeAndByteByByte)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const M3uRun whole = parseM3u(c.input, 0, c.options);
        const M3uRun bytes = parseM3u(c.input, 1, c.options);
        EXPECT_EQ(whole.error, c.error);
        EXPECT_EQ(entryTexts(whole.entries), c.entries);
        // Has to stop the test, since the lines below read through the summary. A rejected
        // playlist has one too, with complete set to false.
        ASSERT_TRUE(whole.summary);
        EXPECT_EQ(whole.summary->complete, c.error.isEmpty());
        EXPECT_EQ(whole.summary->entries, c.counts.entries);
        EXPECT_EQ(whole.summary->live, c.counts.live);
        EXPECT_EQ(whole.summary->movies, c.counts.movies);
        EXPECT_EQ(whole.summary->episodes, c.counts.episodes);
        // Holds for rejected inputs and empty ones as well: a header is there once the parse has
        // ended.
        EXPECT_TRUE(whole.header.has_value());
        // Byte-by-byte feeding gives exactly the same result.
        EXPECT_EQ(bytes.error, whole.error);
        EXPECT_TRUE(bytes.entries == whole.entries);
        EXPECT_TRUE(bytes.header == whole.header);
        EXPECT_TRUE(bytes.summary == whole.summary);
        // A wrong number of entries has already been reported above; the check is then left out,
        // since it would index past the end. Rows that expect no entry take the second branch.
        if (c.check && !whole.entries.empty() && whole.entries.size() == size_t(c.entries.size()))
            c.check(whole);
        else if (c.check && c.entries.isEmpty())
            c.check(whole);
    }
}

// The 11 characters of "#EXTINF:-1," come on top of the limit, so the line is too long and is
// dropped as a whole. Its address then has no tag and is named "1" after itself, and the following
// entry is read normally.
TEST(M3uParser, OverlongLineIsDroppedAndTheNextLineRead)
{
    QByteArray input = "#EXTM3U\n#EXTINF:-1,";
    input += QByteArray(kM3uLineLimit, 'n');
    input += "\nhttp://h/x/1.ts\n#EXTINF:-1,Fits\nhttp://h/x/2.ts\n";
    const M3uRun run = parseM3u(input, 4093);
    EXPECT_EQ(entryTexts(run.entries), QStringList({"M3uEntry(#0 live u:* \"1\")", "M3uEntry(#1 live u:* \"Fits\")"}));
}

TEST(M3uParser, RestartErrorPassesThrough)
{
    QByteArray input = "#EXTM3U\n";
    // Plain ASCII fills the part that the encoding is detected from, so nothing there hints at
    // Windows-1256. The Arabic line comes only after that decision and contradicts it.
    while (input.size() < kM3uSniffBytes)
        input += "#EXTINF:-1,Ascii\nhttp://h/live/u/p/1.ts\n";
    input += test::cp1256Bytes(QString::fromUtf8("#EXTINF:-1,") + QString(3000, QChar(0x0642)) + u'\n');
    // The error is the same for one piece and for single bytes. How many entries come before it
    // may differ, so they are not compared here.
    for (qsizetype chunk : {0, 1}) {
        const M3uRun run = parseM3u(input, chunk);
        EXPECT_EQ(run.error, QStringLiteral("EncodingRestart(fallback: cp1256)"));
        ASSERT_TRUE(run.summary);
        EXPECT_FALSE(run.summary->complete);
    }
    // What a caller does with the error: it parses the same input once more with the encoding the
    // error names, and this time reaches the end.
    M3uParseOptions forced;
    forced.forcedEncoding = TextEncoding::cp1256;
    const M3uRun again = parseM3u(input, 0, forced);
    EXPECT_TRUE(again.error.isEmpty());
    EXPECT_TRUE(again.summary->complete);
}

// Only the trailer behind the packed data is damaged, so the text unpacks in full and all 2000
// entries come before the error. The summary must still say that the parse is incomplete.
TEST(M3uParser, DamagedGzipGivesTheSameEntriesInEveryChunking)
{
    QByteArray plain = "#EXTM3U\n";
    for (int i = 0; i < 2000; ++i)
        plain += "#EXTINF:-1,C" + QByteArray::number(i) + "\nhttp://h/live/u/p/" + QByteArray::number(i) + ".ts\n";
    const QByteArray gz = test::damagedTrailer(test::gzipBytes(plain));
    const M3uRun whole = parseM3u(gz, 0);
    EXPECT_EQ(whole.error, QStringLiteral("M3uGzipError(corrupt)"));
    EXPECT_EQ(whole.entries.size(), 2000u);
    ASSERT_TRUE(whole.summary);
    EXPECT_FALSE(whole.summary->complete);
    // Single bytes, even blocks and random cuts with fixed seeds, so a failure can be repeated.
    std::vector<M3uRun> runs{parseM3u(gz, 1), parseM3u(gz, 4096)};
    for (unsigned seed : {1u, 2u, 3u})
        runs.push_back(test::parseM3uRandomly(gz, seed));
    for (const M3uRun &run : runs) {
        EXPECT_EQ(run.error, whole.error);
        EXPECT_TRUE(run.entries == whole.entries);
        EXPECT_TRUE(run.summary == whole.summary);
    }
}

// Lines built to make per-item work grow with the line: each is read whole.
TEST(M3uParser, LongLinesAreReadInFull)
{
    // Joins count numbered copies: numbered("a", 3, "=v ") gives "a0=v a1=v a2=v ".
    const auto numbered = [](const char *prefix, int count, const char *suffix) {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += prefix + QByteArray::number(i) + suffix;
        return out;
    };
    struct Case {
        const char *name;
        QByteArray input;
        std::function<void(const M3uRun &)> check;
    };
    const Case cases[] = {
        {"100,000 attributes, the first value wins",
         "#EXTINF:-1 " + numbered("a", 100000, "=v ") + "a7=late,Name\nhttp://h/x/1.ts\n",
         [](const M3uRun &r) {
             // The late a7 is a repeat and adds nothing, so the size stays at exactly 100,000 and
             // the first value is kept.
             EXPECT_EQ(r.entries[0].attributes.size(), 100000);
             EXPECT_EQ(r.entries[0].attributes.value(u"a7"), QStringLiteral("v"));
             EXPECT_EQ(r.entries[0].name, QStringLiteral("Name"));
         }},
        {"100,000 pipe headers, a later name replaces an earlier one",
         "http://h/x/1.ts|" + numbered("h", 100000, "=v&") + "H7=late",
         [](const M3uRun &r) {
             const M3uTextMap &h = r.entries[0].headers;
             // H7 replaces h7 regardless of case, so the size does not change; the new pair goes
             // to the end under its new spelling. A lookup compares the spelling, which is why h7
             // is no longer found.
             EXPECT_EQ(h.size(), 100000);
             EXPECT_EQ(h.find(u"h7"), nullptr);
             EXPECT_EQ(h.items().back(), std::make_pair(QStringLiteral("H7"), QStringLiteral("late")));
             EXPECT_EQ(h.items().front().first, QStringLiteral("h0"));
         }},
        {"120,000 groups, repeats removed",
         "#EXTINF:-1 group-title=\"" + numbered("g", 120000, ";") + "g5;g0\",N\nhttp://h/x/1.ts\n",
         [](const M3uRun &r) {
             EXPECT_EQ(r.entries[0].groups.size(), 120000);
             EXPECT_EQ(r.entries[0].groups.back(), QStringLiteral("g119999"));
         }},
        {"60,000 guide links, repeats removed",
         "#EXTM3U x-tvg-url=\"" + numbered("u", 60000, ",") + "u1\" url-tvg=\"u2,u60000\"\nhttp://h/x/1.ts\n",
         [](const M3uRun &r) {
             ASSERT_TRUE(r.header);
             // u0 to u59999 make 60,000 links. u1 and u2 are repeats and u60000 is new, which
             // gives 60,001, counted over both attributes.
             EXPECT_EQ(r.header->epgUrls.size(), 60001);
             EXPECT_EQ(r.header->epgUrls.back(), QStringLiteral("u60000"));
         }},
        {"100,000 kodi properties, a later value replaces an earlier one",
         numbered("#KODIPROP:k", 100000, "=v\n") + "#KODIPROP:k3=late\nhttp://h/x/1.ts\n",
         [](const M3uRun &r) {
             EXPECT_EQ(r.entries[0].kodiProps.size(), 100000);
             EXPECT_EQ(r.entries[0].kodiProps.value(u"k3"), QStringLiteral("late"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.input.size(), 2 * kM3uLineLimit);
        // The attribute line is about 889,000 bytes long, so it arrives in 14 pieces and has to be
        // put together again before it is read.
        const M3uRun run = parseM3u(c.input, 65536);
        EXPECT_TRUE(run.error.isEmpty()) << run.error.toStdString();
        ASSERT_EQ(run.entries.size(), 1u);
        c.check(run);
    }
}

TEST(M3uParser, TvgShiftValues)
{
    struct Case {
        const char *text;
        std::optional<int> minutes;
    };
    // Hours become minutes, rounded: 0.0125 hours are 0.75 minutes and give 1, with the sign
    // mirrored for the negative value. The range ends at 24 hours either way. The long run of
    // zeros is worth 1 but is refused all the same, so the form of the text counts as well as its
    // value.
    const Case cases[] = {
        {"+1,5", 90},
        {"-2", -120},
        {"25", std::nullopt},
        {"24", 1440},
        {"-24", -1440},
        {" +3 ", 180},
        {"0.5", 30},
        {"-0,25", -15},
        {"1e1", 600},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"1.2.3", std::nullopt},
        {"0000000000000000000000001", std::nullopt},
        {"0.0125", 1},
        {"-0.0125", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseTvgShift(QString::fromUtf8(c.text)), c.minutes) << c.text;
    EXPECT_EQ(parseTvgShift(std::nullopt), std::nullopt);
}

TEST(M3uParser, EntryNamesFromAddresses)
{
    struct Case {
        const char *address;
        const char *name;
    };
    // An escape that cannot be decoded stays as written, ".ts" is kept because nothing would
    // remain without it, and a trailing slash is passed over. An address without a path is named
    // after host and port, without the user part.
    const Case cases[] = {
        {"http://h/a/123.ts", "123"},
        {"http://h/a/My%20Film.mkv?x=1#y", "My Film"},
        {"http://h/a/bad%zz.ts", "bad%zz"},
        {"http://h/a/.ts", ".ts"},
        {"http://user@host:8080", "host:8080"},
        {"http://h/a/b/", "b"},
        {"relative/x.m3u8", "x"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(entryNameFromUrl(QString::fromUtf8(c.address)).toStdString(), c.name) << c.address;
}

TEST(M3uParser, TextForms)
{
    // The enum's text carries the type name, while the text of the exception holds the bare value;
    // the table compares the latter.
    EXPECT_EQ(toString(M3uInvalidReason::unresolvableUrl), QStringLiteral("M3uInvalidReason.unresolvableUrl"));
    EXPECT_EQ(toString(M3uRejectReason::hlsMediaPlaylist), QStringLiteral("M3uRejectReason.hlsMediaPlaylist"));
    EXPECT_EQ(M3uRejected(M3uRejectReason::notPlaylist).toString(), QStringLiteral("M3uRejected(notPlaylist)"));
}

// ---- asynchronous stream ---------------------------------------------------------

namespace {

// Reads the parser's entries to the end, handing each to `fn`, stepping as
// the import does, so that ready entries do not deepen the stack.
void readEntries(M3uParser &parser, const std::function<void(const M3uEntry &)> &fn)
{
    // The coroutine reaches its captures through the lambda object, so the lambda is a named local
    // that lives until runTask returns.
    auto read = [&]() -> QCoro::Task<void> {
        auto entries = parser.entries();
        auto it = co_await readyStep(entries.begin());
        while (it != entries.end()) {
            fn(*it);
            co_await readyStep(++it);
        }
    };
    test::runTask(read());
}

// Throws only when asked for a second chunk, so the first one has reached the parser by then.
QCoro::AsyncGenerator<QByteArray> failingSource(QByteArray first)
{
    co_yield first;
    throw std::runtime_error("connection reset");
}

} // namespace

TEST(M3uParserStream, EntriesHeaderAndSummary)
{
    const QByteArray input = "#EXTM3U url-tvg=\"http://g/e.xml\"\n#EXTINF:-1,A\nhttp://h/live/u/p/1.ts\n"
                             "#EXTINF:-1,B\nhttp://h/movie/u/p/2.mp4\n";
    M3uParser parser(test::byteChunks(input, 5));
    // Creating the parser reads nothing; header and summary appear as the entries are read.
    EXPECT_FALSE(parser.header());
    auto read = [&]() -> QCoro::Task<QStringList> {
        QStringList names;
        // The generator is held in a variable of its own so that it lives as long as the loop
        // reading from it.
        auto entries = parser.entries();
        QCORO_FOREACH(const M3uEntry &e, entries) { names.append(e.name); }
        co_return names;
    };
    EXPECT_EQ(test::runTask(read()), QStringList({"A", "B"}));
    ASSERT_TRUE(parser.header());
    EXPECT_EQ(parser.header()->epgUrls, QStringList({"http://g/e.xml"}));
    ASSERT_TRUE(parser.summary());
    EXPECT_TRUE(parser.summary()->complete);
    EXPECT_EQ(parser.summary()->live, 1);
    EXPECT_EQ(parser.summary()->movies, 1);
}

// A consumer that steps with plain co_await (QCORO_FOREACH) through entries
// that are all ready: the stack stays as deep as for one entry, also where
// the compiler makes no tail calls (sanitizer and debug builds).
TEST(M3uParserStream, ReadyEntriesDoNotDeepenTheConsumersStack)
{
    constexpr int kEntries = 50000;
    QByteArray input = "#EXTM3U\n";
    for (int i = 0; i < kEntries; ++i)
        input += "#EXTINF:-1,N" + QByteArray::number(i) + "\nhttp://h/live/u/p/" + QByteArray::number(i) + ".ts\n";
    // With the encoding fixed, entries flow from the first chunk instead of waiting for the
    // detection.
    M3uParseOptions utf8;
    utf8.forcedEncoding = TextEncoding::utf8;
    // Stays -1 if the reader never gets to the end, which cannot be mistaken for a count.
    int seen = -1;
    // Runs in a thread of its own because there the stack size can be chosen; the main thread's
    // depends on the system.
    std::unique_ptr<QThread> reader(QThread::create([&] {
        M3uParser parser(test::byteChunks(input, 4096), utf8);
        auto read = [&]() -> QCoro::Task<int> {
            int n = 0;
            auto entries = parser.entries();
            QCORO_FOREACH(const M3uEntry &e, entries)
            {
                Q_UNUSED(e);
                ++n;
            }
            co_return n;
        };
        seen = test::runTask(read(), std::chrono::minutes(5));
    }));
    // Takes effect only when set before start().
    reader->setStackSize(8 * 1024 * 1024);
    reader->start();
    // Waits longer than the 5 minutes given to runTask, so a hanging read ends inside the thread
    // first. Reading seen below needs no lock once the thread has finished.
    ASSERT_TRUE(reader->wait(QDeadlineTimer(std::chrono::minutes(10))));
    EXPECT_EQ(seen, kEntries);
}

TEST(M3uParserStream, CancellingEndsTheParseIncomplete)
{
    QByteArray input = "#EXTM3U\n";
    for (int i = 0; i < 100; ++i)
        input += "#EXTINF:-1,N\nhttp://h/live/u/p/" + QByteArray::number(i) + ".ts\n";
    // Detection holds the first 64 KiB back; a forced encoding streams at once.
    M3uParseOptions utf8;
    utf8.forcedEncoding = TextEncoding::utf8;
    M3uParser parser(test::byteChunks(input, 64), utf8);
    auto readTwo = [&]() -> QCoro::Task<int> {
        int seen = 0;
        auto entries = parser.entries();
        // Leaving the loop ends the coroutine, which destroys the generator in the middle of the
        // playlist. That is the cancelling under test, and the summary has to exist afterwards.
        QCORO_FOREACH(const M3uEntry &e, entries)
        {
            Q_UNUSED(e);
            if (++seen == 2)
                break;
        }
        co_return seen;
    };
    EXPECT_EQ(test::runTask(readTwo()), 2);
    ASSERT_TRUE(parser.summary());
    EXPECT_FALSE(parser.summary()->complete);
    // The source still held most of its 64-byte chunks, so the parser cannot have counted all 100
    // entries.
    EXPECT_LT(parser.summary()->entries, 100);
    EXPECT_TRUE(parser.header());
}

TEST(M3uParserStream, SourceErrorPassesThroughAfterEarlierEntries)
{
    M3uParseOptions utf8;
    utf8.forcedEncoding = TextEncoding::utf8;
    // The forced encoding matters: with detection on, the line would still be held back when the
    // source fails and A would not arrive.
    M3uParser parser(failingSource("#EXTINF:-1,A\nhttp://h/live/u/p/1.ts\n"), utf8);
    // Lives outside the coroutine, so the names gathered before the exception can still be checked
    // after it.
    QStringList names;
    auto read = [&]() -> QCoro::Task<void> {
        auto entries = parser.entries();
        QCORO_FOREACH(const M3uEntry &e, entries) { names.append(e.name); }
    };
    try {
        test::runTask(read());
        FAIL() << "the source error was swallowed";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "connection reset");
    }
    EXPECT_EQ(names, QStringList({"A"}));
    ASSERT_TRUE(parser.summary());
    EXPECT_FALSE(parser.summary()->complete);
}

TEST(M3uParserStream, DetectionHoldsBackTheSniffedBytes)
{
    // A source that fails inside the first 64 KiB delivers nothing: the bytes
    // were still waiting for the encoding decision.
    M3uParser parser(failingSource("#EXTINF:-1,A\nhttp://h/live/u/p/1.ts\n"));
    int seen = 0;
    // The source is the same as in the test before, where A did arrive; only the encoding is left
    // open here.
    EXPECT_THROW(readEntries(parser, [&](const M3uEntry &) { ++seen; }), std::runtime_error);
    EXPECT_EQ(seen, 0);
}

TEST(M3uParserStream, GzipPlaylistIsHandedOnPieceByPiece)
{
    // About 4 MB of text in a few kilobytes of gzip: one chunk of the source.
    QByteArray plain = "#EXTM3U\n";
    // Each pair of lines takes 42 bytes, so 4 MiB hold about 99,900 entries, well above the 90,000
    // asked for below.
    while (plain.size() < 4 * 1024 * 1024)
        plain += "#EXTINF:-1,Channel\nhttp://h/live/u/p/1.ts\n";
    const QByteArray gz = test::gzipBytes(plain);
    // Makes sure that all the packed data arrives in one chunk, so that memory can only stay low
    // if the parser unpacks it in steps.
    ASSERT_LT(gz.size(), 65536);
    M3uParser parser(test::byteChunks(gz, 65536));
    // Bytes the C library's allocator has in use at this moment. peak starts from the same value,
    // so the difference below cannot drop under zero.
    const size_t before = mallinfo2().uordblks;
    size_t peak = before;
    qint64 seen = 0;
    readEntries(parser, [&](const M3uEntry &) {
        if (++seen % 256 == 0)
            peak = std::max(peak, mallinfo2().uordblks);
    });
    ASSERT_TRUE(parser.summary());
    EXPECT_TRUE(parser.summary()->complete);
    EXPECT_EQ(seen, parser.summary()->entries);
    EXPECT_GT(seen, 90000);
    // Another allocator in place of the C library's leaves the figure at zero. Entries and summary
    // have been checked by then; only the memory limit is left out.
    if (before == 0)
        GTEST_SKIP() << "this allocator keeps no statistics";
    // The text decoded in one go would take 8 MiB by itself, at two bytes for each of its 4
    // million characters, so the limit fails if it is ever held whole.
    EXPECT_LT(peak - before, size_t(8) << 20) << "memory grew by " << (peak - before) / 1024 << " KiB";
}

TEST(M3uParserStream, SourceThatNeverSuspendsKeepsTheStackFlat)
{
    // A stored file read in one-byte chunks: every chunk is ready at once.
    QByteArray input = "#EXTM3U\n";
    for (int i = 0; i < 100; ++i)
        input += "#EXTINF:-1," + QByteArray(3000, 'n') + "\nhttp://h/live/u/p/" + QByteArray::number(i) + ".ts\n";
    M3uParseOptions utf8;
    utf8.forcedEncoding = TextEncoding::utf8;
    M3uParser parser(test::byteChunks(input, 1), utf8);
    // Start at opposite extremes so that the first entry sets both.
    quintptr low = ~quintptr(0), high = 0;
    int seen = 0;
    readEntries(parser, [&](const M3uEntry &) {
        ++seen;
        // The address of the callback's own stack frame: if each ready chunk left frames behind,
        // it would move further with every entry.
        const auto here = quintptr(__builtin_frame_address(0));
        low = std::min(low, here);
        high = std::max(high, here);
    });
    EXPECT_EQ(seen, 100);
    // About 3,000 one-byte chunks lie between two entries, so even a small frame left behind per
    // chunk would soon pass 64 KiB.
    EXPECT_LT(high - low, quintptr(64 * 1024)) << "the stack grew with the chunks";
}

TEST(M3uParserStream, SourceThatSuspendsBetweenChunks)
{
    // The bytes are taken by value so that the coroutine owns them across its suspensions. Even a
    // delay of zero suspends before each chunk, the opposite of the source that is always ready.
    auto slowChunks = [](QByteArray bytes) -> QCoro::AsyncGenerator<QByteArray> {
        for (qsizetype i = 0; i < bytes.size(); i += 7) {
            co_await delayFor(std::chrono::milliseconds(0));
            co_yield bytes.mid(i, 7);
        }
    };
    QByteArray input = "#EXTM3U\n";
    for (int i = 0; i < 50; ++i)
        input += "#EXTINF:-1,N" + QByteArray::number(i) + "\nhttp://h/live/u/p/" + QByteArray::number(i) + ".ts\n";
    // The input is only about 1,900 bytes in 277 chunks, so the detection holds all of it back
    // until the source ends; the last entry must still come out.
    M3uParser parser(slowChunks(input));
    auto read = [&]() -> QCoro::Task<QStringList> {
        QStringList names;
        auto entries = parser.entries();
        QCORO_FOREACH(const M3uEntry &e, entries) { names.append(e.name); }
        co_return names;
    };
    const QStringList names = test::runTask(read());
    ASSERT_EQ(names.size(), 50);
    EXPECT_EQ(names.back(), QStringLiteral("N49"));
    EXPECT_TRUE(parser.summary()->complete);
}

TEST(M3uParserStream, RejectionEndsTheStream)
{
    // Three bytes at a time, so the markup is not complete in the first chunk. The rejection
    // leaves the generator as an exception.
    M3uParser parser(test::byteChunks("<html><body>login</body></html>", 3));
    auto read = [&]() -> QCoro::Task<void> {
        auto entries = parser.entries();
        QCORO_FOREACH(const M3uEntry &e, entries) { Q_UNUSED(e); }
    };
    try {
        test::runTask(read());
        FAIL() << "no rejection";
    } catch (const M3uRejected &e) {
        EXPECT_EQ(e.reason(), M3uRejectReason::notPlaylist);
    }
}

// The reader makes each entry as the one before it is taken, from a view of
// the decoded text; what it gives must not depend on how the bytes are cut,
// also where the decoder hands on two pieces of text in one step (the sniffed
// start and the rest of its chunk; a byte order mark under a forced encoding)
// and where an error ends the parse.
TEST(M3uParser, EntriesTakenOneByOneDoNotDependOnTheChunks)
{
    // Writes count entries numbered from from on, with breakText after each of their two lines, so
    // the same list can be made with LF, CR LF or a lone CR.
    const auto entries = [](int from, int count, const char *breakText) {
        QByteArray out;
        for (int i = from; i < from + count; ++i)
            out += "#EXTINF:-1 tvg-id=\"c" + QByteArray::number(i) + "\" group-title=\"G" + QByteArray::number(i % 3) +
                   "\",Channel " + QByteArray::number(i) + breakText + "http://h/live/u/p/" + QByteArray::number(i) +
                   ".ts" + breakText;
        return out;
    };
    // About 120 KB of ASCII come first, more than the sniffed 64 KiB, so the Arabic line meets an
    // encoding already decided on.
    QByteArray restart = "#EXTM3U\n" + entries(0, 1500, "\n");
    restart += test::cp1256Bytes(QString::fromUtf8("#EXTINF:-1,") + QString(3000, QChar(0x0642)) + u'\n');
    // 70,000 line breaks fill the sniffed part without a single entry, so the tag behind them
    // still rejects the playlist.
    QByteArray lateRejection(70000, '\n');
    lateRejection += "#EXT-X-TARGETDURATION:10\n";
    struct Case {
        const char *name;
        QByteArray input;
        M3uParseOptions options;
        int entries; // in every chunking; -1 where the error's place depends on it
    };
    M3uParseOptions latin1;
    latin1.forcedEncoding = TextEncoding::latin1;
    // The 1200 entries take about 95 KB, so the first 64 KiB end in the middle of the list.
    const QByteArray past = "#EXTM3U\n" + entries(0, 1200, "\n");
    const std::vector<Case> cases = {
        {"past the sniffed start", past, {}, 1200},
        {"CR LF, no last break", "\xEF\xBB\xBF#EXTM3U\r\n" + entries(0, 900, "\r\n").chopped(2), {}, 900},
        {"forced encoding after a byte order mark", "\xEF\xBB\xBF" + entries(0, 50, "\r"), latin1, 50},
        {"gzip", test::gzipBytes(past), {}, 1200},
        {"damaged gzip", test::damagedTrailer(test::gzipBytes(past)), {}, 1200},
        {"encoding restart", restart, {}, -1},
        {"rejected past the sniffed start", lateRejection, {}, 0},
    };
    for (const Case &c : cases) {
        const M3uRun whole = parseM3u(c.input, 0, c.options);
        ASSERT_TRUE(whole.summary) << c.name;
        if (c.entries >= 0) {
            // Ties the whole run to a known number; without it, runs that all lost the same
            // entries would still agree with one another.
            EXPECT_EQ(whole.entries.size(), size_t(c.entries)) << c.name;
        }
        for (qsizetype chunk : {qsizetype(1), qsizetype(7), qsizetype(65536)}) {
            const M3uRun run = parseM3u(c.input, chunk, c.options);
            // Compared before the early exit below, since the error itself must be the same in
            // every chunking even where its place is not.
            EXPECT_EQ(run.error, whole.error) << c.name << " chunk " << chunk;
            if (c.entries < 0)
                continue; // where the error comes depends on the chunks
            EXPECT_EQ(run.entries.size(), whole.entries.size()) << c.name << " chunk " << chunk;
            EXPECT_TRUE(run.entries == whole.entries) << c.name << " chunk " << chunk;
            EXPECT_TRUE(run.summary == whole.summary) << c.name << " chunk " << chunk;
            EXPECT_TRUE(run.header == whole.header) << c.name << " chunk " << chunk;
        }
    }
}
