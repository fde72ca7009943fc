// Bytes to text and text to lines: gzip, archives, byte order marks, encodings,
// the restart rule and the line splitter, each input fed whole and byte by byte.

#include "frame/log.h"
#include "sources/m3u_text.h"
#include "support/m3u_feed.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QCoroTask>

using namespace torvel;
using torvel::test::cp1256Bytes;
using torvel::test::gzipBytes;

namespace {

// Keeps every piece as a separate string. The chunk arrives as a view that owns no characters, so
// it is copied before text() returns.
struct TextSink : M3uTextSink {
    QStringList chunks;
    void text(QStringView chunk) override
    {
        EXPECT_FALSE(chunk.isEmpty()) << "empty text chunks are not passed on";
        chunks.append(chunk.toString());
    }
};

// Both fields can be filled at once: a decoder that fails part way has already handed text to the
// sink, and the tests look at that text beside the error.
struct Decoded {
    QString text;
    QString error;
};

// Runs one decoder over the bytes and turns a thrown exception into a string. A chunk of 0 or less
// feeds everything in one call, even when there are no bytes. A positive chunk feeds slices, so
// empty input then reaches the decoder through finish() alone. An exception from feed() skips the
// remaining slices and finish().
Decoded decode(const QByteArray &bytes, qsizetype chunk, std::optional<TextEncoding> forced)
{
    M3uTextDecoder decoder(forced);
    TextSink sink;
    Decoded out;
    try {
        if (chunk <= 0) {
            decoder.feed(bytes, sink);
        } else {
            // The last slice is trimmed because sliced() must stay inside the array: 5 bytes with
            // chunk 3 give slices of 3 and 2.
            for (qsizetype i = 0; i < bytes.size(); i += chunk)
                decoder.feed(QByteArrayView(bytes).sliced(i, std::min(chunk, bytes.size() - i)), sink);
        }
        decoder.finish(sink);
    } catch (const std::exception &e) {
        out.error = QString::fromUtf8(e.what());
    }
    // Stands after the try block so that text passed on before an exception is still returned with
    // the error.
    out.text = sink.chunks.join(QString());
    return out;
}

// Takes ints because values such as 0xE9 do not fit a signed char and would be rejected as
// narrowing in a braced list of char.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

} // namespace

// Two rules meet here. A malformed sequence makes the answer false, but one that is valid so far
// and merely stops at the end of the buffer is accepted, since a sniffed prefix can end inside a
// character.
TEST(M3uUtf8Sniff, StrictWithCutOffAllowance)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool utf8;
    };
    // The range cases follow from the decoded value. E0 9F 80 would give U+07C0, which fits in two
    // bytes, and F0 8F 80 80 would give U+F000, which fits in three, so both are overlong. ED A0
    // 80 gives the surrogate U+D800, and F4 90 80 80 gives 0x110000, one past the last code point.
    // C3 before z differs from the cut-off cases because another byte follows and is no
    // continuation.
    const Case cases[] = {
        {"empty", {}, true},
        {"ascii", "hello", true},
        {"two-byte", "caf\xC3\xA9", true},
        {"four-byte", "\xF0\x9F\x98\x80", true},
        {"cut-off three-byte at end", "ab\xE2\x82", true},
        {"cut-off lead at end", "ab\xF0", true},
        {"lone continuation", "a\x80z", false},
        {"overlong C0", "\xC0\xAF", false},
        {"overlong C1", "\xC1\xBF", false},
        {"E0 needs A0 or more", "\xE0\x9F\x80", false},
        {"ED surrogate range", "\xED\xA0\x80", false},
        {"F0 needs 90 or more", "\xF0\x8F\x80\x80", false},
        {"F4 at most 8F", "\xF4\x90\x80\x80", false},
        {"F5 lead", "\xF5\x80\x80\x80", false},
        {"missing continuation mid-buffer", "\xC3z", false},
        {"Windows-1256 Arabic", cp1256Bytes(QString::fromUtf8("قناة عربية")), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isLikelyUtf8(c.bytes), c.utf8) << c.name;
}

TEST(M3uTextDecoder, WholeAndByteByByteGiveTheSameText)
{
    const QByteArray arabic = cp1256Bytes(QString::fromUtf8("#EXTINF:-1,قناة\n"));
    // A two-byte character after ASCII runs of every length, within and
    // across the blocks the decoder widens at once.
    QByteArray runs;
    // The 34 runs add up to 561 letters and 68 bytes of two-byte characters, so the character
    // meets many different offsets within a block, not just one.
    for (int k = 0; k <= 33; ++k)
        runs += QByteArray(k, 'a') + "\xC3\xA9";
    // An empty text beside a non-empty error means that the text is not checked for that case.
    struct Case {
        const char *name;
        QByteArray bytes;
        std::optional<TextEncoding> forced;
        QString text;
        QString error;
    };
    // The literal holding a byte order mark and "ab" is split because a hex escape would swallow
    // the a and b as further digits. The corrupt gzip passes its length since it contains a zero
    // byte that would end a plain C string. Forced UTF-8 gives one U+FFFD for a valid prefix that
    // breaks off (E2 82) but one for each byte of C0 AF. After a gzip member, 1F 8B begins another
    // member, which must be complete, while 1F 8C or a lone 1F is ignored as trailing bytes.
    const Case cases[] = {
        {"empty input", {}, std::nullopt, {}, {}},
        {"only a byte order mark", "\xEF\xBB\xBF", std::nullopt, {}, {}},
        {"byte order mark dropped", "\xEF\xBB\xBF#EXTM3U", std::nullopt, QStringLiteral("#EXTM3U"), {}},
        {"byte order mark dropped when forced",
         "\xEF\xBB\xBF"
         "ab",
         TextEncoding::latin1,
         QStringLiteral("ab"),
         {}},
        {"second byte order mark removed from the text",
         "\xEF\xBB\xBF\xEF\xBB\xBFx",
         std::nullopt,
         QStringLiteral("x"),
         {}},
        {"one byte", "a", std::nullopt, QStringLiteral("a"), {}},
        {"utf-8 detected", "caf\xC3\xA9 \xF0\x9F\x98\x80", std::nullopt, QString::fromUtf8("café 😀"), {}},
        {"short Windows-1256 file detected", arabic, std::nullopt, QString::fromUtf8("#EXTINF:-1,قناة\n"), {}},
        {"latin1 forced", bytesOf({0xE9, 0xC7}), TextEncoding::latin1, QString::fromUtf8("éÇ"), {}},
        {"cp1256 forced",
         bytesOf({0xE9, 0xC7, 0x80, 0x81, 0xFF}),
         TextEncoding::cp1256,
         QString::fromUtf8("éا€پے"),
         {}},
        {"utf8 forced replaces malformed bytes",
         "a\xC3z\xE2\x82",
         TextEncoding::utf8,
         QString::fromUtf8("a\uFFFDz\uFFFD"),
         {}},
        {"two-byte characters after ASCII runs of every length", runs, std::nullopt, QString::fromUtf8(runs), {}},
        {"utf8 forced: a long ASCII run, then a cut-off sequence",
         QByteArray(20, 'a') + "\xE2\x82",
         TextEncoding::utf8,
         QString(20, u'a') + QChar(0xFFFD),
         {}},
        {"utf8 forced: two-byte sequences at their bounds, overlong ones and one cut off at the end",
         "\xC2\x80\xDF\xBF\xC0\xAF\xC1\xBFz\xC3",
         TextEncoding::utf8,
         QStringLiteral("\u0080\u07FF\uFFFD\uFFFD\uFFFD\uFFFDz\uFFFD"),
         {}},
        {"utf8 forced: bad continuation after a valid prefix",
         "\xE2\x82z",
         TextEncoding::utf8,
         QString::fromUtf8("\uFFFDz"),
         {}},
        {"zip archive", "PK\x03\x04rest", std::nullopt, {}, QStringLiteral("UnsupportedContent(zip)")},
        {"zip archive with a forced encoding",
         "PK\x03\x04rest",
         TextEncoding::latin1,
         {},
         QStringLiteral("UnsupportedContent(zip)")},
        {"gzip playlist",
         gzipBytes("#EXTM3U\nhttp://h/1.ts\n"),
         std::nullopt,
         QStringLiteral("#EXTM3U\nhttp://h/1.ts\n"),
         {}},
        {"gzip inside gzip",
         gzipBytes(gzipBytes("#EXTM3U\n")),
         std::nullopt,
         {},
         QStringLiteral("UnsupportedContent(nestedGzip)")},
        {"zip inside gzip",
         gzipBytes("PK\x03\x04zz"),
         TextEncoding::utf8,
         {},
         QStringLiteral("UnsupportedContent(zip)")},
        {"truncated gzip",
         gzipBytes(QByteArray(5000, 'a')).left(20),
         std::nullopt,
         {},
         QStringLiteral("M3uGzipError(truncated)")},
        {"corrupt gzip",
         QByteArray("\x1F\x8B\x08\x00garbage-garbage-garbage", 25),
         std::nullopt,
         {},
         QStringLiteral("M3uGzipError(corrupt)")},
        {"two gzip members", gzipBytes("ab") + gzipBytes("cd"), std::nullopt, QStringLiteral("abcd"), {}},
        {"zip inside damaged gzip",
         test::damagedTrailer(gzipBytes("PK\x03\x04zz")),
         std::nullopt,
         {},
         QStringLiteral("UnsupportedContent(zip)")},
        {"damaged gzip hands on what it decoded", test::damagedTrailer(gzipBytes("#EXTM3U\n")), TextEncoding::utf8,
         QStringLiteral("#EXTM3U\n"), QStringLiteral("M3uGzipError(corrupt)")},
        {"gzip followed by zero padding",
         gzipBytes("ab") + QByteArray(600, '\0'),
         std::nullopt,
         QStringLiteral("ab"),
         {}},
        {"gzip members followed by text",
         gzipBytes("ab") + gzipBytes("cd") + "\r\n",
         std::nullopt,
         QStringLiteral("abcd"),
         {}},
        {"gzip followed by a lone 1F byte", gzipBytes("ab") + "\x1F", std::nullopt, QStringLiteral("ab"), {}},
        {"gzip followed by 1F and another byte", gzipBytes("ab") + "\x1F\x8C", std::nullopt, QStringLiteral("ab"), {}},
        {"a damaged second member is an error",
         gzipBytes("ab") + gzipBytes("cd").left(12),
         std::nullopt,
         {},
         QStringLiteral("M3uGzipError(truncated)")},
        {"lone 1F byte passes", "\x1F", std::nullopt, QStringLiteral("\x1F"), {}},
    };
    for (const Case &c : cases) {
        // Chunk 1 cuts every signature and multi-byte sequence apart. Chunk 3 delivers a leading
        // byte order mark as exactly one piece and cuts longer sequences elsewhere.
        for (qsizetype chunk : {0, 1, 3}) {
            const Decoded d = decode(c.bytes, chunk, c.forced);
            EXPECT_EQ(d.error, c.error) << c.name << " chunk " << chunk;
            // Cases that expect an error and name no text leave open how much was handed on before
            // the failure. The damaged gzip case names both, so its text is compared too.
            if (c.error.isEmpty() || !c.text.isEmpty()) {
                EXPECT_EQ(d.text, c.text) << c.name << " chunk " << chunk;
            }
        }
    }
}

// The head fills the sniff buffer exactly and is pure ASCII, so the decoder settles on UTF-8
// before it sees the first Arabic byte. Only the watch on replacements can then notice the wrong
// choice, and it reports this by throwing EncodingRestart, leaving the caller to read the input
// again.
TEST(M3uTextDecoder, AsciiHeadThenWindows1256TailRestartsOverOnePercent)
{
    const QByteArray head(kM3uSniffBytes, 'a');
    // Each Arabic letter is one bad byte: 2000 of them against 65,536 + 2000
    // characters is about 3 %.
    const QByteArray tail = cp1256Bytes(QString(2000, QChar(0x0642)));
    for (qsizetype chunk : {0, 1, 4096}) {
        const Decoded d = decode(head + tail, chunk, std::nullopt);
        EXPECT_EQ(d.error, QStringLiteral("EncodingRestart(fallback: cp1256)")) << chunk;
        // The sniffed part was passed on before the restart.
        EXPECT_TRUE(d.text.startsWith(QString(kM3uSniffBytes, u'a'))) << chunk;
        // Fed whole, the sniffed 65,536 characters go out first and the tail fails as one piece,
        // so the size equals the head. With smaller pieces some tail text may go out before the
        // limit is passed, so only the start is checked there.
        if (chunk == 0) {
            EXPECT_EQ(d.text.size(), head.size()) << "the failing chunk is withheld";
        }
    }
    // Read again with the fallback: the Arabic comes out right.
    const Decoded again = decode(head + tail, 0, TextEncoding::cp1256);
    // Forcing the encoding skips detection, so the same bytes that caused the restart now decode
    // to the end without an error.
    EXPECT_TRUE(again.error.isEmpty());
    EXPECT_TRUE(again.text.endsWith(QString(2000, QChar(0x0642))));
}

// The counterpart of the restart test: replacements well under one percent are accepted as damage
// in a UTF-8 file and stay in the text as U+FFFD.
TEST(M3uTextDecoder, FewReplacementsAfterTheSniffStayUtf8)
{
    const QByteArray head(kM3uSniffBytes, 'a');
    // 100 bad bytes among 100,000 characters: 0.1 %.
    QByteArray tail;
    // E4 opens a three-byte sequence, but the next byte is a b, so each one becomes a single
    // replacement. The hundredth ends the input and is replaced only when the decoder finishes.
    for (int i = 0; i < 100; ++i)
        tail += QByteArray(340, 'b') + "\xE4";
    for (qsizetype chunk : {0, 1, 7919}) {
        const Decoded d = decode(head + tail, chunk, std::nullopt);
        EXPECT_TRUE(d.error.isEmpty()) << d.error.toStdString();
        EXPECT_EQ(d.text.count(QChar(0xFFFD)), 100) << chunk;
        // Each ASCII byte gives one UTF-16 unit and each bad byte one U+FFFD, so the text has as
        // many units as the input has bytes. A lost or doubled byte at a chunk border would show
        // here.
        EXPECT_EQ(d.text.size(), head.size() + tail.size()) << chunk;
    }
}

TEST(M3uTextDecoder, ShortInputIsNeverRestarted)
{
    // Decided at the end on a partial buffer: UTF-8 with many replacements is
    // impossible here (the sniff would fail), and cp1256 has no watch.
    QByteArray bytes = QByteArray(60000, 'a') + cp1256Bytes(QString(3000, QChar(0x0642)));
    // The 63,000 bytes stay below the sniff size of 65,536, so the sniff sees the Arabic too and
    // picks cp1256. Nearly 5 % of the bytes are Arabic, which would be over the restart limit had
    // UTF-8 been chosen.
    const Decoded d = decode(bytes, 1, std::nullopt);
    EXPECT_TRUE(d.error.isEmpty());
    EXPECT_TRUE(d.text.endsWith(QString(3000, QChar(0x0642))));
}

// The cap counts bytes after decompression, not the size of the gzip data. Output of exactly the
// cap passes; with a cap one byte lower the same data throws tooLarge.
TEST(M3uGunzip, DecompressedSizeIsCapped)
{
    const QByteArray plain(100000, 'x');
    const QByteArray gz = gzipBytes(plain);
    {
        M3uGunzip exact(plain.size());
        qsizetype total = 0;
        exact.feed(gz, [&](QByteArrayView b) { total += b.size(); });
        // Takes the same kind of sink as feed(), because output may still be handed over at the
        // end; leaving it out of the total could make the count short.
        exact.finish([&](QByteArrayView b) { total += b.size(); });
        EXPECT_EQ(total, plain.size());
    }
    M3uGunzip capped(plain.size() - 1);
    try {
        // Both calls sit inside the try because the cap may be noticed in either one. Reaching
        // FAIL() means that neither threw.
        capped.feed(gz, [](QByteArrayView) {});
        capped.finish([](QByteArrayView) {});
        FAIL() << "no error past the cap";
    } catch (const M3uGzipError &e) {
        EXPECT_EQ(e.kind(), M3uGzipErrorKind::tooLarge);
    }
    // This is 1024 × 1024 × 1024 bytes, one GiB. Changing the constant means changing this line as
    // well.
    EXPECT_EQ(kM3uGunzipLimit, 1073741824);
}

// The text is about 209,000 bytes, well past the sniff size, so pieces go out long before the
// damage is met. The error and the text must not depend on where the input was cut.
TEST(M3uGunzip, DamagedGzipGivesTheSameTextInEveryChunking)
{
    QByteArray plain;
    for (int i = 0; i < 20000; ++i)
        plain += "line " + QByteArray::number(i) + "\n";
    const QByteArray gz = test::damagedTrailer(gzipBytes(plain));
    const Decoded whole = decode(gz, 0, std::nullopt);
    EXPECT_EQ(whole.error, QStringLiteral("M3uGzipError(corrupt)"));
    EXPECT_EQ(whole.text, QString::fromLatin1(plain)) << "everything before the damage is handed on";
    for (qsizetype chunk : {1, 2, 4096, 65536, 7}) {
        const Decoded d = decode(gz, chunk, std::nullopt);
        EXPECT_EQ(d.error, whole.error) << chunk;
        // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of some 209,000
        // characters; the chunk size is enough to find the case.
        EXPECT_TRUE(d.text == whole.text) << chunk;
    }
}

TEST(M3uGunzip, TrailingBytesAfterTheLastMemberAreLoggedAndIgnored)
{
    ScopedLogCapture log;
    // Pieces of 100 bytes spread the 512 zero bytes over several feed() calls. The log must still
    // hold one line with the full count, not one line per piece.
    const Decoded d = decode(gzipBytes("#EXTM3U\n") + gzipBytes("x\n") + QByteArray(512, '\0'), 100, std::nullopt);
    EXPECT_TRUE(d.error.isEmpty()) << d.error.toStdString();
    EXPECT_EQ(d.text, QStringLiteral("#EXTM3U\nx\n"));
    // Must be an ASSERT: front() on an empty list is undefined, so the test has to stop here if
    // nothing was logged.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().front(), QStringLiteral("M3U gzip: 512 bytes after the last member ignored"));
    // The second run has two members and nothing after them. Without clearing, the line from the
    // first run would fail the check for an empty log.
    log.clear();
    decode(gzipBytes("#EXTM3U\n") + gzipBytes("x\n"), 100, std::nullopt);
    EXPECT_TRUE(log.lines().isEmpty());
}

// Each member unpacks to 60,000 bytes, under the cap of 100,000, so only a count carried from one
// member to the next can catch the 120,000 of both.
TEST(M3uGunzip, CapHoldsOverAllMembers)
{
    const QByteArray member = gzipBytes(QByteArray(60000, 'x'));
    for (qsizetype chunk : {qsizetype(0), qsizetype(1000)}) {
        M3uGunzip capped(100000);
        qsizetype total = 0;
        const auto count = [&](QByteArrayView b) { total += b.size(); };
        try {
            const QByteArray both = member + member;
            // With chunk 0 the step becomes the whole size; adding 0 to i would loop forever.
            for (qsizetype i = 0; i < both.size(); i += chunk ? chunk : both.size())
                capped.feed(QByteArrayView(both).sliced(i, std::min(chunk ? chunk : both.size(), both.size() - i)),
                            count);
            capped.finish(count);
            FAIL() << "no error past the cap";
        } catch (const M3uGzipError &e) {
            EXPECT_EQ(e.kind(), M3uGzipErrorKind::tooLarge);
        }
        // The first member gives 60,000 bytes and the second 40,000 before the exception, so
        // output is handed on right up to the cap.
        EXPECT_EQ(total, 100000) << "bytes up to the cap are handed on";
    }
}

// CR, LF and CR LF each count as one break, even when a CR LF falls across two pieces. A line over
// the limit disappears completely, without a shortened remainder, and the line after it is
// unaffected.
TEST(M3uLineSplitter, BreaksAndLimits)
{
    struct Case {
        const char *name;
        QString text;
        QStringList lines;
    };
    const QString exact(kM3uLineLimit, u'x');
    const QString over(kM3uLineLimit + 1, u'y');
    // In the low-byte case the twelve letters put the four special units at positions 12 to 15,
    // the end of the first sixteen, and the twenty b's put U+010D at position 36. A search that
    // compared only low bytes would cut the line at any of them.
    const Case cases[] = {
        {"lf, cr lf and cr", QStringLiteral("a\nb\r\nc\rd"), {"a", "b", "c", "d"}},
        {"cr cr is an empty line", QStringLiteral("a\r\rb"), {"a", "", "b"}},
        {"empty lines kept", QStringLiteral("\n\nx\n"), {"", "", "x"}},
        {"no final break", QStringLiteral("one\ntwo"), {"one", "two"}},
        {"only breaks", QStringLiteral("\r\n"), {""}},
        {"line of exactly the limit", exact + u'\n' + u'z', {exact, "z"}},
        {"line over the limit dropped", over + QStringLiteral("\nnext"), {"next"}},
        {"overlong last line dropped", QStringLiteral("a\n") + over, {"a"}},
        // Units whose low byte is LF or CR, among the sixteen read at once and after them.
        {"units ending in a break's byte are no breaks",
         QStringLiteral("aaaaaaaaaaaa\u010A\u0D0D\u8A0A\uFF0Dbbbbbbbbbbbbbbbbbbbb\u010Dc\nz"),
         {QStringLiteral("aaaaaaaaaaaa\u010A\u0D0D\u8A0A\uFF0Dbbbbbbbbbbbbbbbbbbbb\u010Dc"), "z"}},
        {"breaks in and after the first sixteen",
         QStringLiteral("0123456789abcdefg\r\n0123456789abcdefghijklmnopq\n"),
         {"0123456789abcdefg", "0123456789abcdefghijklmnopq"}},
    };
    for (const Case &c : cases) {
        for (qsizetype chunk : {qsizetype(0), qsizetype(1), qsizetype(4096)}) {
            // The loop variable is a copy, so the new size lasts for this pass only; failure
            // messages then show 997.
            if (chunk == 1 && c.text.size() > 100000)
                chunk = 997; // keeps the run short, still splits the long line
            M3uLineSplitter splitter;
            QStringList got;
            QStringView line;
            // Each piece must be drained until nextLine() returns false before the next start().
            // The splitter itself lives across calls, since it has to carry an unfinished line
            // from one piece to the next.
            const auto split = [&](QStringView text) {
                splitter.start(text);
                while (splitter.nextLine(line))
                    got.append(line.toString());
            };
            if (chunk == 0) {
                split(c.text);
            } else {
                for (qsizetype i = 0; i < c.text.size(); i += chunk)
                    split(QStringView(c.text).sliced(i, std::min(chunk, c.text.size() - i)));
            }
            // Yields a last line that has no break after it, such as "two" in "one\ntwo". It
            // returns false when the text ended with a break or when the last line was over the
            // limit.
            if (splitter.finishLine(line))
                got.append(line.toString());
            EXPECT_EQ(got.size(), c.lines.size()) << c.name << " chunk " << chunk;
            EXPECT_TRUE(got == c.lines) << c.name << " chunk " << chunk;
        }
    }
}

// The splitter reading the line breaks the decoder noted as it decoded, and
// searching for them itself: the same lines however the bytes are cut.
TEST(M3uLineSplitter, LinesAtTheBreaksTheDecoderNotes)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        std::optional<TextEncoding> forced;
        QStringList lines;
    };
    // A break before and after a two-byte character at every place in the
    // blocks the decoder widens at once.
    QByteArray beside;
    QStringList besideLines;
    // Each round adds two lines, k letters ended by LF and then é ended by CR LF, so 68 lines are
    // expected.
    for (int k = 0; k <= 33; ++k) {
        beside += QByteArray(k, 'a') + "\n\xC3\xA9\r\n";
        besideLines << QString(k, u'a') << QString::fromUtf8("é");
    }
    // More breaks in one piece than the decoder notes: the rest are searched
    // for. The prefixes put a CR, an LF and the LF of a CR LF first among them.
    const auto manyCrLf = [](const QByteArray &prefix) {
        QByteArray bytes = prefix;
        QStringList lines;
        for (int i = 0; i < 40000; ++i) {
            bytes += "x\r\n";
            lines << QStringLiteral("x");
        }
        // The prefix has no break of its own and runs into the first line: "ab" makes it "abx",
        // while the other 39,999 lines stay "x".
        lines.front().prepend(QString::fromLatin1(prefix));
        return std::pair(bytes, lines);
    };
    const auto [crLf, crLfLines] = manyCrLf("");
    const auto [crLfA, crLfALines] = manyCrLf("a");
    const auto [crLfAb, crLfAbLines] = manyCrLf("ab");
    // Creates that many empty strings, one for each LF of the "many lf" case. The z has no break
    // after it and comes from finishLine().
    QStringList emptyLines(kM3uNotedBreaks + 100);
    emptyLines << QStringLiteral("z");
    const QByteArray overlong = QByteArray(kM3uLineLimit + 1, 'y') + "\nz\r\n" + QByteArray(kM3uLineLimit, 'x') + "\n";
    // In the malformed case the break ends the broken sequence but is not swallowed by it: C3
    // before LF gives one U+FFFD and the LF still ends the line. The same holds for F0 9F before
    // CR.
    const Case cases[] = {
        {"lf, cr lf, cr, cr cr and empty lines",
         "a\nb\r\nc\rd\r\r\n\ne",
         std::nullopt,
         {"a", "b", "c", "d", "", "", "e"}},
        {"breaks beside two-byte characters", beside, std::nullopt, besideLines},
        {"malformed sequences cut off by a break",
         "a\xC3\nb\xE2\x82\r\nc\xF0\x9F\rd",
         TextEncoding::utf8,
         {QStringLiteral("a\uFFFD"), QStringLiteral("b\uFFFD"), QStringLiteral("c\uFFFD"), "d"}},
        {"four-byte character before a break", "\xF0\x9F\x98\x80\nx", std::nullopt, {QString::fromUtf8("😀"), "x"}},
        {"second byte order mark removed before the breaks",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a\nb\r\n",
         std::nullopt,
         {"a", "b"}},
        {"latin1 forced",
         bytesOf({0xE9, '\r', '\n', 0xC7, '\n', 'z'}),
         TextEncoding::latin1,
         {QString::fromUtf8("é"), QString::fromUtf8("Ç"), "z"}},
        {"cp1256 forced", bytesOf({0xC7, '\r', 0x80, '\n'}), TextEncoding::cp1256, {QString::fromUtf8("ا"), "€"}},
        {"cp1256 detected",
         cp1256Bytes(QString::fromUtf8("قناة\r\nعربية\n")),
         std::nullopt,
         {QString::fromUtf8("قناة"), QString::fromUtf8("عربية")}},
        {"gzip", gzipBytes("#EXTM3U\r\nhttp://h/1.ts\nlast"), std::nullopt, {"#EXTM3U", "http://h/1.ts", "last"}},
        {"many cr lf", crLf, TextEncoding::utf8, crLfLines},
        {"many cr lf after one byte", crLfA, TextEncoding::utf8, crLfALines},
        {"many cr lf after two bytes", crLfAb, TextEncoding::utf8, crLfAbLines},
        {"many cr lf, latin1", crLfAb, TextEncoding::latin1, crLfAbLines},
        {"many lf", QByteArray(kM3uNotedBreaks + 100, '\n') + "z", TextEncoding::utf8, emptyLines},
        {"overlong line dropped, line of exactly the limit kept",
         overlong,
         TextEncoding::utf8,
         {"z", QString(kM3uLineLimit, u'x')}},
    };
    // Splits the text while it is being decoded. The splitter is a member because a line can run
    // over several text() calls.
    struct LineSink : M3uTextSink {
        // Not owned, and read only when noted is true. It has to be set before the first feed().
        const M3uTextDecoder *decoder = nullptr;
        bool noted = true;
        M3uLineSplitter splitter;
        QStringList lines;
        void text(QStringView chunk) override
        {
            // lineBreaks() is asked inside text(), while the decoder is handing over the chunk
            // those breaks belong to. The other branch gives the splitter no breaks, so it must
            // find them itself.
            if (noted)
                splitter.start(chunk, decoder->lineBreaks());
            else
                splitter.start(chunk);
            for (QStringView line; splitter.nextLine(line);)
                lines.append(line.toString());
        }
    };
    for (const Case &c : cases) {
        // With chunk 3 the three "many cr lf" inputs are cut differently: pieces end after the LF
        // without a prefix, between CR and LF after "a", and before the CR after "ab".
        for (qsizetype chunk : {0, 1, 3, 17, 4096}) {
            if (chunk == 1 && c.bytes.size() > 200000)
                chunk = 997; // keeps the run short
            for (const bool noted : {true, false}) {
                M3uTextDecoder decoder(c.forced);
                LineSink sink;
                sink.decoder = &decoder;
                sink.noted = noted;
                const qsizetype step = chunk > 0 ? chunk : c.bytes.size();
                for (qsizetype i = 0; i < c.bytes.size(); i += step)
                    decoder.feed(QByteArrayView(c.bytes).sliced(i, std::min(step, c.bytes.size() - i)), sink);
                // Must come before finishLine(): the decoder can still pass text to the sink here,
                // and for short input without a forced encoding this is where the encoding is
                // decided.
                decoder.finish(sink);
                QStringView line;
                if (sink.splitter.finishLine(line))
                    sink.lines.append(line.toString());
                EXPECT_EQ(sink.lines.size(), c.lines.size()) << c.name << " chunk " << chunk << " noted " << noted;
                EXPECT_TRUE(sink.lines == c.lines) << c.name << " chunk " << chunk << " noted " << noted;
            }
        }
    }
}

TEST(M3uTextDecoder, AsynchronousStream)
{
    // The bytes are taken by value so that they live in the coroutine frame; a reference to the
    // temporary arguments could dangle once the coroutine is suspended.
    auto collect = [](QByteArray bytes, qsizetype chunk) -> QCoro::Task<QString> {
        QString text;
        auto gen = decodeM3uText(test::byteChunks(std::move(bytes), chunk), std::nullopt);
        QCORO_FOREACH(const QString &piece, gen) { text += piece; }
        co_return text;
    };
    EXPECT_EQ(test::runTask(collect(gzipBytes("caf\xC3\xA9\n"), 2)), QString::fromUtf8("café\n"));
    // The exception thrown while decoding must come out through the generator, the awaiting
    // coroutine and runTask() with its type intact, even when the signature arrives one byte at a
    // time.
    EXPECT_THROW(test::runTask(collect("PK\x03\x04", 1)), UnsupportedContent);
}

// Enum values print with their type and a dot, while exceptions print the type with the detail in
// brackets. Parsing takes the bare name, and a spelling it does not know, such as "utf-8", gives
// nullopt instead of a default.
TEST(M3uTextEnums, TextForms)
{
    EXPECT_EQ(toString(TextEncoding::cp1256), QStringLiteral("TextEncoding.cp1256"));
    EXPECT_EQ(toString(UnsupportedContentKind::nestedGzip), QStringLiteral("UnsupportedContentKind.nestedGzip"));
    EXPECT_EQ(UnsupportedContent(UnsupportedContentKind::zip).toString(), QStringLiteral("UnsupportedContent(zip)"));
    EXPECT_EQ(EncodingRestart().toString(), QStringLiteral("EncodingRestart(fallback: cp1256)"));
    EXPECT_EQ(parseTextEncoding(u"latin1"), TextEncoding::latin1);
    EXPECT_EQ(parseTextEncoding(u"utf-8"), std::nullopt);
}
