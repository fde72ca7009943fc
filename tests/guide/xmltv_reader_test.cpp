// The guide file reader end to end: scanner, element readers and finishing,
// each fixture read whole and split at every byte, plus compressed payloads,
// hostile documents and the pass limits.

#include "guide/xmltv_reader.h"
#include "guide/xmltv_scanner.h"
#include "support/gzip_writer.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <random>

using namespace torvel;
using test::runTask;

namespace {

// A coroutine that may run on after the caller's temporaries are gone, so it takes the list by
// value and moves the pieces out; a reference could dangle.
ByteStream chunksOf(QList<QByteArray> chunks)
{
    for (QByteArray &c : chunks)
        co_yield std::move(c);
}

// Drains what openXmltvPayload() passes on, that is the bytes after decompression and without a
// leading byte order mark, and joins them into one array that the tests can compare.
QCoro::Task<QByteArray> payloadOf(QList<QByteArray> chunks)
{
    ByteStream payload = openXmltvPayload(chunksOf(std::move(chunks)));
    QByteArray out;
    for (auto it = co_await payload.begin(); it != payload.end(); co_await ++it)
        out += *it;
    co_return out;
}

// Gives the file in one chunk or cut in two at the given byte. A position of 0, or one at or past
// the end, means whole, so a loop that starts at 0 covers the unsplit read too. This is no
// coroutine: the pieces are copied before it returns, so a reference is enough here.
ByteStream wholeAndSplit(const QByteArray &bytes, qsizetype at)
{
    if (at <= 0 || at >= bytes.size())
        return chunksOf({bytes});
    return chunksOf({bytes.first(at), bytes.sliced(at)});
}

// now 2026-12-10 12:00 UTC: the window runs from 12-09 12:00 (one past day) to 12-17 12:00.
XmltvProgrammeFilter filter(QStringList ids = {"a", "b", "10", "ch1"}, qint64 pastDays = 1, QString lang = "en")
{
    // The allowed ids are in lower case because channel ids are trimmed and lowered before they
    // are compared: the fixtures write CH1 and A with blanks around them and expect ch1 and a.
    // Source id 7 is what describe() looks for in the results.
    return XmltvProgrammeFilter({.now = utcFromMicros(1'796'904'000'000'000LL),
                                 .lang = std::move(lang),
                                 .pastDays = pastDays,
                                 .allowedIds = std::move(ids),
                                 .sourceId = 7});
}

std::string opt(const std::optional<QString> &t) { return t ? t->toStdString() : "-"; }
std::string opt(const std::optional<qint64> &v) { return v ? std::to_string(*v) : "-"; }

// Programme times are DDHHMM in December 2026.
// "id 10T10:00-10T11:00 title|sub|descr|category|icon|S|E|catchup", one a line.
std::string describe(const QList<Programme> &list)
{
    std::string out;
    for (const Programme &p : list) {
        EXPECT_EQ(p->sourceId, 7);
        // For 2026-12-10T09:00:00.000Z, eight characters from index 8 leave 10T09:00, the day and
        // the minute.
        out += p->xmlId.toStdString() + " " + utcTimeText(p->startUtc).mid(8, 8).toStdString() + "-" +
               utcTimeText(p->stopUtc).mid(8, 8).toStdString() + " " + p->title.toStdString() + "|" + opt(p->subTitle) +
               "|" + opt(p->descr) + "|" + opt(p->category) + "|" + opt(p->icon) + "|" + opt(p->season) + "|" +
               opt(p->episode) + "|" + opt(p->catchupId) + "\n";
    }
    return out;
}

std::string describe(const QList<XmltvChannel> &list)
{
    std::string out;
    for (const XmltvChannel &c : list)
        out += c.toString().toStdString() + "\n";
    return out;
}

std::string tv(const std::string &body) { return "<?xml version=\"1.0\"?>\n<tv>\n" + body + "</tv>\n"; }

// Times are DDHHMM within December 2026: 101000 becomes 20261210100000 +0000. An empty stop leaves
// the attribute out, which is not the same as a stop equal to the start, an empty programme. The
// text goes in unescaped, so callers can pass entities.
std::string prog(const std::string &channel, const std::string &start, const std::string &stop,
                 const std::string &inner)
{
    std::string attrs = "channel=\"" + channel + "\" start=\"202612" + start + "00 +0000\"";
    if (!stop.empty())
        attrs += " stop=\"202612" + stop + "00 +0000\"";
    return "<programme " + attrs + "><title>" + inner + "</title></programme>\n";
}

struct Fixture {
    const char *name;
    std::string file;
    std::string channels;
    std::string programmes;
    // Whether the reader saw the document's end tag. When it is false, the programmes finished
    // before the cut are still returned.
    bool complete = true;
};

// Expected programmes stand sorted by channel and then by start, whatever the file's order. A
// missing stop becomes the next later start of the same channel, else 30 minutes on. Of two that
// start together the later in the file stays. An overlapped programme is dropped whole, not
// shortened: of 14:00-15:00 and 14:30-15:30 just the second is left.
std::vector<Fixture> fixtures()
{
    // Numbers in xmltv_ns count from zero, so 1.4. is season 2, episode 5. In the cut-off case the
    // unfinished programme does not even give the one before it a stop: that one gets 30 minutes,
    // not the hour up to 11:00. Programmes that merely touch the window are out: one that stops at
    // 12-09 12:00, and one that starts at 12-17 12:00.
    return {
        {"channels and a full programme",
         tv("<channel id=\" CH1 \"><display-name lang=\"en\">One &amp; Only</display-name>"
            "<display-name> <b></b> </display-name><display-name xml:lang=\"fr\">Une</display-name>"
            "<icon src=\" \"/><icon src=\" http://i.example/1.png \"/></channel>\n"
            "<channel id=\"ch1\"><display-name>Second</display-name></channel>\n"
            "<channel id=\"b\"/>\n"
            "<programme start=\"20261210100000 +0100\" stop=\"20261210110000 +0100\" channel=\"ch1\" "
            "catchup-id=\" Ab1 \">"
            "<title lang=\"fr\">Infos</title><title lang=\"en\">News &amp; more</title>"
            "<sub-title>Part &nbsp; 1</sub-title>"
            "<desc>&lt;p&gt;Hello &lt;b&gt;you&lt;/b&gt;&lt;br/&gt;there&lt;/p&gt;</desc>"
            "<category> </category><category>Talk</category><category>Other</category>"
            "<icon src=\"\"/><icon src=\"http://i.example/p.png\"/>"
            "<episode-num system=\"onscreen\">S09E09</episode-num>"
            "<episode-num system=\" XMLTV_NS \">1.4.</episode-num></programme>\n"),
         "XmltvChannel(ch1, [XmltvDisplayName(One & Only, en), XmltvDisplayName(Une, fr)], "
         "http://i.example/1.png)\nXmltvChannel(b, [], null)\n",
         "ch1 10T09:00-10T10:00 News & more|Part &nbsp; 1|Hello you\nthere|Talk|http://i.example/p.png|2|5|Ab1\n"},
        {"markup that hides programmes",
         tv("<!-- " + prog("a", "101000", "101100", "in comment") + " -->\n<![CDATA[" +
            prog("a", "101100", "101200", "in cdata") + "]]>\n<!DOCTYPE x [ <!ENTITY e \"" +
            prog("a", "101200", "101300", "in declaration") + "\"> ]>\n" +
            "<programme channel=\"a\" start=\"20261210130000 +0000\"><title>kept<!-- </programme> --></title>"
            "<desc><![CDATA[a </programme> b]]></desc></programme>\n"),
         "", "a 10T13:00-10T13:30 kept|-|a  b|-|-|-|-|-\n"}, // cleaning removes the tag
        {"names that are not the programme element",
         tv("<programmes channel=\"a\" start=\"20261210100000\"><title>x</title></programmes>\n"
            "<Programme channel=\"a\" start=\"20261210100000\"><title>x</title></Programme>\n"
            "<tv:programme channel=\"a\" start=\"20261210100000\"><title>x</title></tv:programme>\n"
            "<programme\nchannel=\"a\" start=\"20261210100000\"><title>line feed</title></programme>\n"),
         "", "a 10T10:00-10T10:30 line feed|-|-|-|-|-|-|-\n"},
        {"key attributes",
         tv("<programme Channel=\"a\" start=\"20261210100000\"><title>capital</title></programme>\n"
            "<programme start=\"20261210110000\" channel=b><title>unquoted</title></programme>\n"
            "<programme channel=\"  A \" start=\"20261210120000\"><title>spaced</title></programme>\n"
            "<programme channel=\"c\" start=\"20261210120000\"><title>not wanted</title></programme>\n"
            "<programme channel=\"&#x31;0\" start=\"20261210120000\"><title>decoded</title></programme>\n"
            "<programme channel=\"a\" start=\"20261210130000\"/>\n"
            "<programme channel=\"a\" start=\"bad\"><title>no start</title></programme>\n"
            "<programme channel=\"a\" start=\"20261210140000\" <title>broken start tag</title></programme>\n"),
         "",
         "10 10T12:00-10T12:30 decoded|-|-|-|-|-|-|-\n"
         "a 10T12:00-10T13:00 spaced|-|-|-|-|-|-|-\na 10T13:00-10T13:30 |-|-|-|-|-|-|-\n"
         "b 10T11:00-10T11:30 unquoted|-|-|-|-|-|-|-\n"},
        {"end of the document with blanks", "<tv><programme channel=\"a\" start=\"20261210100000\"/></tv \n>", "",
         "a 10T10:00-10T10:30 |-|-|-|-|-|-|-\n"},
        {"end of the document in capitals", "<tv><programme channel=\"a\" start=\"20261210100000\"/></TV>", "",
         "a 10T10:00-10T10:30 |-|-|-|-|-|-|-\n", false},
        {"cut off inside a programme",
         "<tv><programme channel=\"a\" start=\"20261210100000\"/><programme channel=\"a\" "
         "start=\"20261210110000\"><title>cut",
         "", "a 10T10:00-10T10:30 |-|-|-|-|-|-|-\n", false},
        {"pass 1 stops at the first programme after a channel",
         tv(prog("a", "100000", "", "before") + "<channel id=\"a\"/>\n" + prog("a", "110000", "", "after") +
            "<channel id=\"b\"/>\n"),
         "XmltvChannel(a, [], null)\n",
         "a 10T00:00-11T00:00 before|-|-|-|-|-|-|-\na 11T00:00-11T00:30 after|-|-|-|-|-|-|-\n"},
        {"stops, overlaps and the window",
         tv(prog("a", "101000", "", "until next") + prog("a", "101020", "101030", "twenty later") +
            prog("a", "101100", "101100", "empty") + prog("a", "101200", "", "same start first") +
            prog("a", "101200", "101230", "same start last") + prog("a", "101400", "101500", "overlapped") +
            prog("a", "101430", "101530", "overlapping") + prog("b", "091100", "091200", "ends at window start") +
            prog("10", "091130", "091230", "inside window start") +
            prog("b", "171200", "171300", "starts at window end") + prog("b", "171130", "", "last in window")),
         "",
         "10 09T11:30-09T12:30 inside window start|-|-|-|-|-|-|-\n"
         "a 10T10:00-10T10:20 until next|-|-|-|-|-|-|-\na 10T10:20-10T10:30 twenty later|-|-|-|-|-|-|-\n"
         "a 10T12:00-10T12:30 same start last|-|-|-|-|-|-|-\na 10T14:30-10T15:30 overlapping|-|-|-|-|-|-|-\n"
         "b 17T11:30-17T12:00 last in window|-|-|-|-|-|-|-\n"},
        {"channel order by code units",
         tv(prog("b", "100000", "", "b") + prog("a", "110000", "", "a2") + prog("10", "100000", "", "10") +
            prog("a", "100000", "", "a1")),
         "",
         "10 10T00:00-10T00:30 10|-|-|-|-|-|-|-\na 10T00:00-11T00:00 a1|-|-|-|-|-|-|-\n"
         "a 11T00:00-11T00:30 a2|-|-|-|-|-|-|-\nb 10T00:00-10T00:30 b|-|-|-|-|-|-|-\n"},
        {"lenient text",
         tv("<programme channel=\"a\" start=\"20261210100000\"><title>Tom & Jerry&nbsp;&#233;\x01</title>"
            "<desc>bad \xFF byte<br/>x</desc><episode-num system=\"xmltv_ns\">3</episode-num>"
            "<episode-num system=\"xmltv_ns\">.5.</episode-num></programme>\n"),
         "", "a 10T10:00-10T10:30 Tom & Jerry&nbsp;\u00E9|-|bad \uFFFD byte\nx|-|-|-|6|-\n"},
    };
}

struct Read {
    std::string channels;
    std::string programmes;
    bool complete = false;
};

// Both passes start from the beginning of the file, so each gets a stream of its own with the same
// cut. complete comes from the programme pass, since the channel pass may stop at the first
// programme after a channel.
Read readBoth(const QByteArray &file, qsizetype splitAt)
{
    Read r;
    r.channels = describe(runTask(readXmltvChannels(wholeAndSplit(file, splitAt))));
    const XmltvProgrammeResult result = runTask(readXmltvProgrammes(wholeAndSplit(file, splitAt), filter()));
    r.programmes = describe(result.programmes());
    r.complete = result.complete();
    return r;
}

} // namespace

TEST(XmltvReader, FixturesWholeAndSplitAtEveryByte)
{
    for (const Fixture &f : fixtures()) {
        const QByteArray file = QByteArray::fromStdString(f.file);
        // Position 0 is the whole file. The others put the chunk border inside tags, attributes,
        // entities, comments and CDATA in turn, so the scanner has to carry its state from one
        // chunk to the next. ASSERT stops at the first bad split instead of repeating one failure
        // for many.
        for (qsizetype at = 0; at < file.size(); ++at) {
            const Read r = readBoth(file, at);
            ASSERT_EQ(r.channels, f.channels) << f.name << " split at " << at;
            ASSERT_EQ(r.programmes, f.programmes) << f.name << " split at " << at;
            ASSERT_EQ(r.complete, f.complete) << f.name << " split at " << at;
        }
    }
}

TEST(XmltvReader, TitlesByLanguage)
{
    const QByteArray file =
        QByteArray::fromStdString(tv("<programme channel=\"a\" start=\"20261210100000\"><title lang=\"en\">News</title>"
                                     "<title lang=\"fr\">Infos</title></programme>"
                                     "<programme channel=\"a\" start=\"20261210110000\"><title>Plain</title>"
                                     "<title lang=\"fr\">Fr</title></programme>"));
    // The region is set aside when no title carries it: fr-CA takes the one marked fr. Under EN_gb
    // the second programme has no English title, so its first one is used and not the French one.
    const auto titles = [&](QString lang) {
        std::string out;
        for (const Programme &p : runTask(readXmltvProgrammes(chunksOf({file}), filter({"a"}, 1, lang))).programmes())
            out += p->title.toStdString() + ";";
        return out;
    };
    EXPECT_EQ(titles("fr-CA"), "Infos;Fr;");
    EXPECT_EQ(titles("ar"), "News;Plain;"); // the first title, with or without lang
    EXPECT_EQ(titles("EN_gb"), "News;Plain;");
}

TEST(XmltvReader, PastDaysAreClampedToOneToSeven)
{
    // now is 10 Dec 12:00: one ended on 8 Dec 11:00, one on 2 Dec 11:00.
    const QByteArray file = QByteArray::fromStdString(
        tv(prog("a", "081000", "081100", "eighth") + prog("b", "021000", "021100", "second")));
    // The window starts at 12:00 on the day that lies pastDays before now: 3 gives 7 Dec, and the
    // programme that ended on 8 Dec is in. Taken as it stands, 30 would reach back to 10 Nov and
    // let in the one of 2 Dec, so that case proves the upper clamp; 8 would still miss it by an
    // hour.
    const auto titles = [&](qint64 pastDays) {
        std::string out;
        for (const Programme &p :
             runTask(readXmltvProgrammes(chunksOf({file}), filter({"a", "b"}, pastDays))).programmes())
            out += p->title.toStdString() + ";";
        return out;
    };
    EXPECT_EQ(titles(0), ""); // as 1
    EXPECT_EQ(titles(2), ""); // the window starts 8 Dec 12:00
    EXPECT_EQ(titles(3), "eighth;");
    EXPECT_EQ(titles(30), "eighth;"); // as 7: from 3 Dec 12:00
    EXPECT_EQ(titles(8), "eighth;");
    EXPECT_EQ(runTask(readXmltvProgrammes(chunksOf({file}), filter({}))).size(), 0); // nothing allowed
}

TEST(XmltvReader, LongTextsAreCutToTheByteLimit)
{
    const std::string longDesc(5000, 'd');
    // The cut counts UTF-8 bytes, not characters: 1000 x, a 3-byte sign and 1045 y make 2048 bytes
    // but 2046 characters. A limit of 2048 characters would leave 2050 bytes.
    const std::string file =
        tv("<programme channel=\"a\" start=\"20261210100000\"><title>" + std::string(1000, 'x') + "\xE2\x82\xAC" +
           std::string(2000, 'y') + "</title><desc>" + longDesc + "</desc></programme>");
    const QList<Programme> list =
        runTask(readXmltvProgrammes(chunksOf({QByteArray::fromStdString(file)}), filter({"a"}))).programmes();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]->descr->toUtf8().size(), 2048);
    EXPECT_EQ(list[0]->title.toUtf8().size(), 2048);
}

TEST(XmltvReader, PayloadsPlainGzipAndUnsupported)
{
    const QByteArray plain = QByteArray::fromStdString(
        tv("<channel id=\"a\"/>\n" + prog("a", "100000", "", "one") + prog("a", "110000", "", "two")));
    const std::string expected = describe(runTask(readXmltvProgrammes(chunksOf({plain}), filter())).programmes());
    // Without this the comparisons below would also pass if both sides came out empty.
    ASSERT_FALSE(expected.empty());
    const QByteArray gz = test::gzip(plain);
    // Steps of 7 put the cut inside the gzip header and then along the compressed data; the first
    // round, at 0, reads the file whole.
    for (qsizetype at = 0; at < gz.size(); at += 7)
        EXPECT_EQ(describe(runTask(readXmltvProgrammes(wholeAndSplit(gz, at), filter())).programmes()), expected);
    EXPECT_EQ(describe(runTask(readXmltvChannels(chunksOf({gz})))), "XmltvChannel(a, [], null)\n");
    // The byte order mark is split over two chunks, so its first two bytes have to be held back
    // until the third arrives.
    EXPECT_EQ(describe(runTask(readXmltvProgrammes(chunksOf({"\xEF\xBB", "\xBF" + plain}), filter())).programmes()),
              expected);

    const auto kindOf = [](QByteArray bytes) {
        try {
            runTask(readXmltvChannels(chunksOf({bytes})));
        } catch (const UnsupportedContent &e) {
            return e.toString().toStdString();
        }
        return std::string("read");
    };
    EXPECT_EQ(kindOf(test::gzip(gz)), "UnsupportedContent(nestedGzip)");
    EXPECT_EQ(kindOf("PK\x03\x04zipped"), "UnsupportedContent(zip)");
    // What comes out of the decompression is checked too, so a zip inside gzip is reported as zip,
    // and gzip inside gzip is refused and not unpacked twice.
    EXPECT_EQ(kindOf(test::gzip("PK\x03\x04zipped")), "UnsupportedContent(zip)");
    EXPECT_EQ(kindOf("\xEF\xBB\xBF"), "read");
    const XmltvProgrammeResult bom = runTask(readXmltvProgrammes(chunksOf({"\xEF\xBB\xBF"}), filter()));
    EXPECT_EQ(bom.size(), 0);
    EXPECT_FALSE(bom.complete());

    EXPECT_EQ(runTask(payloadOf({"<"})), "<"); // one byte passes unchanged
    EXPECT_EQ(runTask(payloadOf({"\xEF", "\xBB\xBF<tv", "/>"})), "<tv/>");
    EXPECT_EQ(runTask(payloadOf({test::gzip("\xEF\xBB\xBF<tv/>")})), "<tv/>");
    EXPECT_EQ(checkPayloadHead("x"), "x");
    // Half a gzip file is an error, not a shorter guide: the reader has to notice that the bytes
    // ended before the compressed stream did.
    EXPECT_THROW(runTask(readXmltvChannels(chunksOf({gz.first(gz.size() / 2)}))), M3uGzipError);
}

TEST(XmltvReader, FilesAndTheirErrors)
{
    test::TempDir dir;
    const QString path = dir.file("guide.xml.gz");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(test::gzip(QByteArray::fromStdString(tv("<channel id=\"a\"/>" + prog("a", "100000", "", "t")))));
    f.close();
    EXPECT_EQ(describe(runTask(readXmltvChannels(path))), "XmltvChannel(a, [], null)\n");
    EXPECT_EQ(runTask(readXmltvProgrammes(path, filter())).size(), 1);
    try {
        runTask(readXmltvChannels(dir.file("missing.xml")));
        FAIL() << "read a missing file";
    } catch (const GuideFileError &e) {
        EXPECT_EQ(e.kind(), GuideFileErrorKind::missing);
    }
}

TEST(XmltvReader, HostileDocumentsAsDecided)
{
    // Entity declarations are never expanded, nothing external is fetched.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE tv [\n<!ENTITY lol \"lol\">\n";
    // Nine levels of ten references each: lol1 is ten lol, lol2 is ten lol1, and so on, so lol9
    // expanded would be a billion copies of lol. The first level names lol itself, which has no
    // number.
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        laughs += "\">\n";
    }
    laughs +=
        "<!ENTITY xxe SYSTEM \"file:///etc/passwd\">\n]>\n<tv>" + prog("a", "100000", "", "&lol9;&xxe;") + "</tv>";
    const QList<Programme> list =
        runTask(readXmltvProgrammes(chunksOf({QByteArray::fromStdString(laughs)}), filter())).programmes();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]->title, u"&lol9;&xxe;");

    // 100,000 nested elements inside one programme drop just that programme.
    std::string deep = "<tv><programme channel=\"a\" start=\"20261210100000\"><title>deep</title>";
    // None of these is closed, so the programme's end tag arrives with 100,000 elements still
    // open. The reader must find that end all the same, or the programme after it would be lost.
    for (int i = 0; i < 100000; ++i)
        deep += "<x>";
    deep += "</programme>" + prog("a", "110000", "", "after") + "</tv>";
    EXPECT_EQ(
        describe(runTask(readXmltvProgrammes(chunksOf({QByteArray::fromStdString(deep)}), filter())).programmes()),
        "a 11T00:00-11T00:30 after|-|-|-|-|-|-|-\n");
    std::string shallow = "<tv><programme channel=\"a\" start=\"20261210100000\"><title>ok</title>";
    // 255 unclosed elements and the programme itself make 256 open ones, and the programme is
    // still kept, so unclosed children alone are no reason to drop it.
    for (int i = 0; i < 255; ++i)
        shallow += "<x>";
    shallow += "</programme></tv>";
    EXPECT_EQ(runTask(readXmltvProgrammes(chunksOf({QByteArray::fromStdString(shallow)}), filter())).size(), 1);
}

TEST(XmltvReader, ElementAndPassLimits)
{
    // An element over the size limit is dropped; the next one is read.
    const std::string big = "<programme channel=\"a\" start=\"20261210100000\"><desc>" +
                            std::string(size_t(kXmltvElementLimit), 'x') + "</desc></programme>";
    const std::string longTag = "<programme channel=\"a\" start=\"20261210103000\" x=\"" +
                                std::string(size_t(kXmltvElementLimit), 'y') + "\"/>";
    // One under the limit spans several chunks and is read whole.
    const std::string spanning = "<programme channel=\"a\" start=\"20261210120000\"><title>span</title><desc>" +
                                 std::string(200000, 'z') + "</desc><category>end</category></programme>";
    const QByteArray file = QByteArray::fromStdString(tv(big + longTag + prog("a", "110000", "", "after") + spanning));
    // In chunks of 65536 the 200,000-byte description touches at least four, so the element has to
    // be put together across them. One chunk for the whole file must give the same result.
    for (const qsizetype size : {qsizetype(65536), file.size()}) { // across chunks, and all in one
        QList<QByteArray> chunks;
        for (qsizetype at = 0; at < file.size(); at += size)
            chunks.append(file.mid(at, size));
        const QList<Programme> read = runTask(readXmltvProgrammes(chunksOf(chunks), filter())).programmes();
        ASSERT_EQ(read.size(), 2) << "chunks of " << size;
        EXPECT_EQ(read[0]->title, u"span"); // 12:00 on the 10th, before "after"
        EXPECT_EQ(read[0]->descr, QString(2048, u'z'));
        // The category stands after the long description, so cutting that text to 2048 bytes must
        // not end the reading of the element.
        EXPECT_EQ(read[0]->category, u"end");
        EXPECT_EQ(describe({read[1]}), "a 11T00:00-11T00:30 after|-|-|-|-|-|-|-\n") << "chunks of " << size;
    }

    // A gzip bomb stops at the decompression limit.
    const QByteArray bomb = test::gzip(QByteArray(8 * 1024 * 1024, ' '));
    EXPECT_LT(bomb.size(), 64 * 1024);
    try {
        runTask(readXmltvProgrammes(chunksOf({bomb}), filter(), {.decompressedBytes = 1024 * 1024}));
        FAIL() << "no limit";
    } catch (const M3uGzipError &e) {
        EXPECT_EQ(e.kind(), M3uGzipErrorKind::tooLarge);
    }

    // Whatever the decompression limit, a file that expands beyond the rule
    // of compressed replies (past 10 MiB at more than 40 times) is refused as
    // too large; a file of that size that compresses as text does is read.
    QByteArray letters(12 * 1024 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same letters on each run, and the 32-bit product wraps, as unsigned
    // arithmetic does. The letter is taken from the top eight bits. With 26 letters a byte carries
    // about 4.7 bits, so gzip shrinks the text less than 2 times, far from the 40 at which the
    // file would be refused.
    quint32 seed = 7;
    for (char &c : letters) {
        seed = seed * 1664525u + 1013904223u;
        c = char('a' + (seed >> 24) % 26);
    }
    struct Filler {
        const char *name;
        QByteArray bytes;
        bool refused;
    };
    const Filler fillers[] = {
        {"16 MiB of spaces", QByteArray(16 * 1024 * 1024, ' '), true},
        {"12 MiB of letters", letters, false},
    };
    for (const auto &[name, filler, refused] : fillers) {
        SCOPED_TRACE(name);
        // The filler sits in a comment before the programme, so the reader has to unpack all of it
        // to reach what it must return.
        const QByteArray packed = test::gzip(
            QByteArray::fromStdString(tv("<!--" + filler.toStdString() + "-->" + prog("a", "100000", "", "kept"))));
        try {
            const XmltvProgrammeResult read = runTask(readXmltvProgrammes(chunksOf({packed}), filter()));
            EXPECT_FALSE(refused) << "read whole";
            EXPECT_EQ(read.size(), 1);
        } catch (const M3uGzipError &e) {
            EXPECT_TRUE(refused);
            EXPECT_EQ(e.kind(), M3uGzipErrorKind::tooLarge);
        }
    }

    const QByteArray many = QByteArray::fromStdString(tv("<channel id=\"a\"/><channel id=\"b\"/><channel id=\"c\"/>" +
                                                         prog("a", "100000", "", "1") + prog("b", "100000", "", "2") +
                                                         prog("a", "110000", "", "3")));
    // The limit itself is still allowed: three channels throw with 2 and pass with 3.
    EXPECT_THROW(runTask(readXmltvChannels(chunksOf({many}), {.channels = 2})), XmltvTooLarge);
    EXPECT_EQ(runTask(readXmltvChannels(chunksOf({many}), {.channels = 3})).size(), 3);
    try {
        runTask(readXmltvProgrammes(chunksOf({many}), filter(), {.programmes = 2}));
        FAIL() << "no limit";
    } catch (const XmltvTooLarge &e) {
        EXPECT_EQ(e.toString(), u"XmltvTooLarge(programmes)");
    }
}

// The finishing rules over every programme of a channel, as a guide file
// says them: sorted by start then by file order, a missing stop from the next
// later start (else 30 minutes), empty ones dropped, a later start wins an
// overlap, the window kept. The reader must give the same while letting go
// of what cannot reach the window.
struct PlainProgramme {
    std::string channel;
    qint64 start = 0; // minutes from 2026-12-01 00:00 UTC
    std::optional<qint64> stop;
    // Position in the file. It settles equal starts, and it is written as the title so that
    // results can be traced back to their source.
    int order = 0;
};

// Turns minutes since 1 December into the DDHHMM that prog() takes. For 12240, 12240 / 1440 is 8,
// so the day is 09, and 204 hours leave 12 after whole days, which gives 091200. Values must be
// from 0 to the end of the 31st; the random rounds below stay between the 8th and the 18th.
std::string dayTime(qint64 minutes)
{
    return QStringLiteral("%1%2%3")
        .arg(1 + minutes / 1440, 2, 10, QLatin1Char('0'))
        .arg(minutes / 60 % 24, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .toStdString();
}

std::string expectedWindow(std::vector<PlainProgramme> all, qint64 windowStart, qint64 windowEnd)
{
    std::string out;
    for (const char *channel : {"a", "b"}) {
        std::vector<PlainProgramme> list;
        for (const PlainProgramme &p : all)
            if (p.channel == channel)
                list.push_back(p);
        // std::sort does not keep equal elements in their old order, so the file order has to be
        // part of the comparison.
        std::sort(list.begin(), list.end(), [](const auto &x, const auto &y) {
            return x.start != y.start ? x.start < y.start : x.order < y.order;
        });
        std::vector<std::pair<qint64, PlainProgramme>> timed; // stop, programme
        for (size_t i = 0; i < list.size(); ++i) {
            // The search is for a strictly later start, so programmes that share a start do not
            // cut each other to nothing. Empty ones are still in the list at this point, and their
            // start can end an earlier programme that has no stop.
            std::optional<qint64> later;
            for (size_t j = i + 1; j < list.size() && !later; ++j)
                if (list[j].start > list[i].start)
                    later = list[j].start;
            timed.emplace_back(list[i].stop.value_or(later.value_or(list[i].start + 30)), list[i]);
        }
        std::vector<std::pair<qint64, PlainProgramme>> kept;
        for (const auto &t : timed) {
            // Skipped before the overlap step, so an empty programme cannot push out the one it
            // starts inside.
            if (t.first <= t.second.start)
                continue;
            // kept is in time order and free of overlaps. A new programme removes those at its end
            // that run past its start: after 600-660, one from 630 removes it and one from 660
            // leaves it. Equal starts fall under the same test, so the later in the file stays.
            while (!kept.empty() && kept.back().first > t.second.start)
                kept.pop_back();
            kept.push_back(t);
        }
        // The window comes last, because a programme outside it can still decide what is inside.
        // 23745-23790 reaches the window, but one that starts at 23760, the window's end, removes
        // it and is itself left out. The reader has to keep enough to see this.
        for (const auto &[stop, p] : kept)
            if (stop > windowStart && p.start < windowEnd)
                out += std::string(channel) + " " + std::to_string(p.start) + "-" + std::to_string(stop) + " " +
                       std::to_string(p.order) + "\n";
    }
    return out;
}

TEST(XmltvReader, ProgrammesThatCannotReachTheWindowAreLetGoWithoutChangingIt)
{
    // The window of filter(): 12-09 12:00 to 12-17 12:00, in minutes from 12-01.
    const qint64 windowStart = 8 * 1440 + 720, windowEnd = 16 * 1440 + 720;
    // The seed is fixed, and mt19937 gives the same numbers with any standard library. The
    // distribution classes do not promise that, so ranges are taken with the remainder and a
    // failing round comes back on the next run.
    std::mt19937 rng(66);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::vector<PlainProgramme> all;
        const int count = 1 + int(rng() % 40);
        for (int i = 0; i < count; ++i) {
            PlainProgramme p;
            p.channel = rng() % 2 ? "a" : "b";
            // Around both edges of the window, in quarter hours.
            const qint64 edge = rng() % 2 ? windowStart : windowEnd;
            // Up to 48 quarter hours, or 12 hours, to either side of the edge. Whole quarter hours
            // make equal starts, and times exactly on an edge, turn up often.
            p.start = edge + (qint64(rng() % 97) - 48) * 15;
            switch (rng() % 6) {
            case 0: break;                                            // no stop
            case 1: p.stop = p.start - qint64(rng() % 3) * 15; break; // empty
            default: p.stop = p.start + 15 * qint64(1 + rng() % 40); break;
            }
            p.order = i;
            all.push_back(p);
        }
        std::string body;
        for (const PlainProgramme &p : all)
            body += prog(p.channel, dayTime(p.start), p.stop ? dayTime(*p.stop) : "", std::to_string(p.order));
        const XmltvProgrammeResult read =
            runTask(readXmltvProgrammes(chunksOf({QByteArray::fromStdString(tv(body))}), filter()));
        std::string got;
        for (const Programme &p : read.programmes()) {
            // The constant is 2026-12-01 00:00 UTC in microseconds, the zero that PlainProgramme
            // counts from. The times in this test are whole minutes, so the division loses
            // nothing.
            const qint64 start = (storedMicros(p->startUtc) - 1'796'083'200'000'000LL) / 60'000'000;
            const qint64 stop = (storedMicros(p->stopUtc) - 1'796'083'200'000'000LL) / 60'000'000;
            got += p->xmlId.toStdString() + " " + std::to_string(start) + "-" + std::to_string(stop) + " " +
                   p->title.toStdString() + "\n";
        }
        ASSERT_EQ(got, expectedWindow(all, windowStart, windowEnd)) << body;
    }
}

TEST(XmltvReader, TheLimitsCountWhatIsKeptNotTheFile)
{
    // Ten programmes long before the window, ten after it, two inside.
    std::string body;
    const std::string big(4000, 'x');
    // Two a day, 10:00-11:00 and 12:00-13:00, on 1 to 5 December, before the window opens on the
    // 9th. The second loop does the same for 20 to 24, after it closes on the 17th. Had their long
    // titles counted, a text limit of 64 bytes would be passed at once.
    for (int d = 1; d <= 5; ++d)
        for (int h : {10, 12})
            body += prog("a", "0" + std::to_string(d) + std::to_string(h) + "00",
                         "0" + std::to_string(d) + std::to_string(h + 1) + "00", big);
    body += prog("a", "101000", "101100", "in 1") + prog("a", "101100", "101200", "in 2");
    for (int d = 20; d <= 24; ++d)
        for (int h : {10, 12})
            body += prog("a", std::to_string(d) + std::to_string(h) + "00",
                         std::to_string(d) + std::to_string(h + 1) + "00", big);
    const QByteArray file = QByteArray::fromStdString(tv(body));
    // The file has 22 programmes against a limit of 2. The read passes because just the two inside
    // the window count, and their titles are 4 bytes each.
    const XmltvProgrammeResult read =
        runTask(readXmltvProgrammes(chunksOf({file}), filter(), {.programmes = 2, .programmeTextBytes = 64}));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read.programmes()[0]->title, u"in 1");
    EXPECT_EQ(read.programmes()[1]->title, u"in 2");
    // What is kept still counts: three inside, or texts past the limit.
    const QByteArray three = QByteArray::fromStdString(tv(body + prog("a", "101200", "101300", "in 3")));
    try {
        runTask(readXmltvProgrammes(chunksOf({three}), filter(), {.programmes = 2}));
        FAIL() << "no limit";
    } catch (const XmltvTooLarge &e) {
        EXPECT_EQ(e.kind(), XmltvTooLargeKind::programmes);
    }
    const QByteArray wordy = QByteArray::fromStdString(tv(body + prog("a", "101200", "101300", big)));
    try {
        runTask(readXmltvProgrammes(chunksOf({wordy}), filter(), {.programmeTextBytes = 1000}));
        FAIL() << "no limit";
    } catch (const XmltvTooLarge &e) {
        EXPECT_EQ(e.toString(), u"XmltvTooLarge(texts)");
    }
}

// A guide that repeats the same programmes inside the window holds only what
// finishing keeps of them: read under limits just above what is kept, it
// gives what an unlimited read gives (the later of equal starts, an empty
// repeat leaving the earlier one), and its replaced texts do not count.
TEST(XmltvReader, RepeatedProgrammesCountOnceAgainstTheLimits)
{
    const std::string words(1000, 'w');
    std::string inOrder, reversed, withEmpties;
    for (int copy = 1; copy <= 6; ++copy) {
        const std::string title = "copy " + std::to_string(copy) + " " + words;
        for (const char *ch : {"a", "b"}) {
            // Three programmes for each of two channels, so 6 are left however many copies follow:
            // a copy has the same starts as the one before and replaces it.
            inOrder += prog(ch, "101000", "101100", title) + prog(ch, "101100", "101200", title) +
                       prog(ch, "101200", "101300", title);
            reversed += prog(ch, "101200", "101300", title) + prog(ch, "101100", "101200", title) +
                        prog(ch, "101000", "101100", title);
            // An empty repeat, and one without a stop, at each start.
            withEmpties += prog(ch, "101000", "101100", title) + prog(ch, "101000", "101000", "empty") +
                           prog(ch, "101100", "", title) + prog(ch, "101100", "101100", "empty");
        }
    }
    struct Case {
        const char *name;
        std::string body;
        qsizetype kept;
    };
    // With empty repeats there are two starts per channel, hence 4. The programme at 11:00 has no
    // stop and no later start, so it runs for 30 minutes.
    const Case cases[] = {
        {"the same programmes six times", inOrder, 6},
        {"six times, each in reverse order", reversed, 6},
        {"six times with empty repeats", withEmpties, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = QByteArray::fromStdString(tv(c.body));
        const XmltvProgrammeResult whole = runTask(readXmltvProgrammes(chunksOf({file}), filter()));
        ASSERT_EQ(whole.size(), c.kept);
        // A title here is 1007 bytes, so 1100 for each programme kept leaves little room. In the
        // first case 6600 bytes are allowed, while the 36 titles in the file come to over 36,000,
        // so counting the replaced ones would end the read with an error.
        const XmltvProgrammeResult limited = runTask(readXmltvProgrammes(
            chunksOf({file}), filter(), {.programmes = c.kept, .programmeTextBytes = qint64(c.kept) * 1100}));
        EXPECT_EQ(describe(limited.programmes()), describe(whole.programmes()));
        EXPECT_NE(describe(limited.programmes()).find("copy 6"), std::string::npos);
    }
}

TEST(XmltvReader, ResultChunksCoverTheProgrammes)
{
    std::string body;
    // h is the day here, not the hour: 10 to 15 December at 00:00. The file has b before a and the
    // result has a before b, so the pieces below must follow the sorted order.
    for (int h = 10; h < 16; ++h) {
        body += prog("b", std::to_string(h) + "0000", "", "b" + std::to_string(h));
        body += prog("a", std::to_string(h) + "0000", "", "a" + std::to_string(h));
    }
    const XmltvProgrammeResult r =
        runTask(readXmltvProgrammes(chunksOf({QByteArray::fromStdString(tv(body))}), filter()));
    ASSERT_EQ(r.size(), 12);
    const std::string all = describe(r.programmes());
    std::string pieces;
    // Pieces of 5, 5 and 2: the last is shorter and must not run past the end. A start equal to
    // the size, or below 0, gives an empty list.
    for (qsizetype from = 0; from < r.size(); from += 5)
        pieces += describe(r.chunk(from, 5));
    EXPECT_EQ(pieces, all);
    EXPECT_TRUE(r.chunk(12, 5).isEmpty());
    EXPECT_TRUE(r.chunk(-1, 5).isEmpty());
}
