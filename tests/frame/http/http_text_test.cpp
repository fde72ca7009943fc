// Cleaning of server texts into excerpts, the title of error pages, the
// start of a body's content, HTTP dates and Retry-After values.

#include "frame/http/http_text.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace torvel;
using namespace std::chrono_literals;

namespace {

// The optional is engaged whatever the text, and an engaged optional never equals std::nullopt. A
// case table can thus keep a text and "no text" in the same field and tell them apart.
std::optional<QString> some(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

// The cases also fix how the cleaning steps combine. A comment or a script block leaves a blank
// ("before after"), while a tag such as </td> or <b> leaves nothing ("textcell"), and </div>,
// </h1>, </tr> and <br> leave a break. References are decoded without the result being taken for
// markup: "&lt;a&gt;" must come out as "<a>", which a later tag removal would swallow.
TEST(ServerText, CleansMarkupIntoPlainLines)
{
    struct Case {
        const char *name;
        const char *in;
        const char *out;
    } cases[] = {
        {"plain text", "  Account expired  ", "Account expired"},
        {"line endings", "a\r\nb\rc\nd", "a\nb\nc\nd"},
        {"blank lines collapse", "a\n\n \n\t\nb", "a\nb"},
        {"blanks inside a line", "a \t\f\v\u00a0 b", "a b"},
        {"tags removed", "<p class=\"x\">Hello <b>world</b></p>", "Hello world"},
        {"block ends become breaks", "<div>one</div><div>two</div>three<br/>four<BR >five",
         "one\ntwo\nthree\nfour\nfive"},
        {"closing headings and rows", "<h1>Title</h1>text<tr><td>cell</td></tr>end", "Title\ntextcell\nend"},
        {"comment", "before<!-- hidden -->after", "before after"},
        {"script block", "a<script type=\"x\">if (a < b) alert(1)</script >b", "a b"},
        {"style block in capitals", "a<STYLE>p { color: red }</STYLE>b", "a b"},
        {"longer tag name is no script block", "a<scripted>x</scripted>b", "axb"},
        {"name with a dash is no style block", "<style-x>kept</style-x>", "kept"},
        {"unterminated style drops the rest", "visible<style>p{} and more", "visible"},
        {"unterminated comment drops the rest", "visible<!-- never closed", "visible"},
        {"script end without its bracket", "a<script>x</script", "a"},
        {"script as last word", "a <script", "a"},
        {"a lone < stays", "1 < 2 and 3 > 2", "1 < 2 and 3 > 2"},
        {"decimal and hex references", "&#65;&#x42;&#X43;", "ABC"},
        {"named references", "&lt;a&gt; &amp; &quot;q&quot; &apos;s&apos;&nbsp;x", "<a> & \"q\" 's' x"},
        {"named reference in capitals", "Tom &AMP; Jerry", "Tom & Jerry"},
        {"code point 0 stays", "a&#0;b", "a&#0;b"},
        {"lone surrogate stays", "a&#xD800;b", "a&#xD800;b"},
        {"beyond unicode stays", "a&#x110000;b", "a&#x110000;b"},
        {"unknown name stays", "&copy; 2024", "&copy; 2024"},
        {"astral reference", "&#x1F600;", "\U0001F600"},
    };
    for (const Case &c : cases) {
        // The comparison shows only the two texts, so the trace is what names the failing case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cleanServerText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

TEST(ServerText, ConsidersOnlyTheFirst64KCharacters)
{
    // TAIL starts at index 65536, the first one past 64 * 1024. The letters before it hold nothing
    // to clean, so a missing tail can only come from the length limit.
    const QString longText = QString(65536, u'a') + QStringLiteral("TAIL");
    EXPECT_EQ(cleanServerText(longText), QString(65536, u'a'));
}

// A missing text, a blank one and one that cleaning empties all give no excerpt, so callers need a
// single check. The limit counts code points of the text, and the ellipsis comes on top of it.
TEST(ServerText, ExcerptsCountCodePoints)
{
    EXPECT_FALSE(excerptText(std::nullopt).has_value());
    EXPECT_FALSE(excerptText(some("   ")).has_value());
    EXPECT_FALSE(excerptText(some("<p> </p><!-- x -->")).has_value());

    const QString exactly400(400, u'x');
    // A text of exactly the limit stays whole; one character more brings the cut and the ellipsis,
    // so the result is then 401 characters long.
    EXPECT_EQ(excerptText(exactly400, 400), exactly400);
    const QString over(401, u'x');
    EXPECT_EQ(excerptText(over, 400), QString(400, u'x') + QChar(0x2026));

    // Astral characters are one code point each (two UTF-16 units).
    QString astral;
    for (int i = 0; i < 401; ++i)
        astral += QString::fromUtf8("\U0001F600");
    const auto cut = excerptText(astral, 400);
    ASSERT_TRUE(cut.has_value());
    // 400 code points of two units each make 800, and the ellipsis adds one. Counting UTF-16 units
    // instead would cut after 200 characters and give 401.
    EXPECT_EQ(cut->size(), 801);
    EXPECT_TRUE(cut->endsWith(QChar(0x2026)));
    // 800 units are 400 code points, just at the limit, so no ellipsis is added.
    EXPECT_EQ(excerptText(astral.left(800), 400), astral.left(800));

    // Without a second argument the limit is 500.
    EXPECT_EQ(excerptText(QString(600, u'y')), QString(500, u'y') + QChar(0x2026));
}

// The index counts from the start of the body, with a byte order mark included: three bytes of
// mark and two spaces put "<html>" at 5. Only the complete mark is skipped, and a body of nothing
// but blanks or the mark gives -1.
TEST(ServerText, FindsTheFirstContentByte)
{
    struct Case {
        QByteArray body;
        qsizetype index;
    } cases[] = {
        {"", -1},
        {" \t\r\n", -1},
        {"{}", 0},
        {"  \n<html>", 3},
        {"\xEF\xBB\xBF", -1},
        {"\xEF\xBB\xBF  <html>", 5},
        {"\xEF\xBB", 0}, // two bytes: no mark
        {"\xEF\xBB\xBFx", 3},
        {"\x0B{}", 0}, // vertical tab is content
    };
    for (const Case &c : cases) {
        // Some bodies hold control bytes or broken UTF-8, so the trace shows them in hex.
        SCOPED_TRACE(c.body.toHex().toStdString());
        EXPECT_EQ(firstContentIndex(c.body), c.index);
    }
}

// The title goes through the same kind of cleaning as other server texts: blanks collapse, inner
// tags vanish and references are decoded. A title without its closing tag, or blank after
// cleaning, counts as none.
TEST(ServerText, ReadsTheFirstTitleElement)
{
    struct Case {
        const char *name;
        QByteArray body;
        std::optional<QString> title;
    } cases[] = {
        {"simple", "<html><head><title>403 Forbidden</title></head></html>", some("403 Forbidden")},
        {"attributes and case", "<TITLE lang=en>Too  Many\n\nRequests</TiTlE>", some("Too Many\nRequests")},
        {"self-closing start", "<title/>x</title>", some("x")},
        {"longer tag names are skipped", "<titlebar>no</titlebar><title>yes</title>", some("yes")},
        {"first title wins", "<title>one</title><title>two</title>", some("one")},
        {"markup inside", "<title>a <b>bold</b> &amp; plain</title>", some("a bold & plain")},
        {"no title", "<html><body>hi</body></html>", std::nullopt},
        {"no closing tag", "<title>never closed", std::nullopt},
        {"no end of start tag", "<title", std::nullopt},
        {"empty title", "<title>  </title>", std::nullopt},
        {"malformed utf-8 replaced", "<title>caf\xE9</title>", some("caf\xEF\xBF\xBD")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(htmlTitleExcerpt(c.body), c.title);
    }
    // 500 letters would just fit the default limit of excerptText, so the cut at 400 shows that
    // titles have a shorter limit of their own.
    const QByteArray longTitle = "<title>" + QByteArray(500, 'T') + "</title>";
    EXPECT_EQ(htmlTitleExcerpt(longTitle), QString(400, u'T') + QChar(0x2026));
    // Only the first 64 KiB are searched.
    EXPECT_FALSE(htmlTitleExcerpt(QByteArray(65536, ' ') + "<title>late</title>").has_value());
}

TEST(ServerText, ParsesTheThreeHttpDateForms)
{
    // QDateTime compares points in time, so one expected value serves the three forms. The second
    // has to turn the year 94 into 1994, and the third names no zone yet must be read as UTC.
    const QDateTime expected(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
    EXPECT_EQ(parseHttpDate(QStringLiteral("Sun, 06 Nov 1994 08:49:37 GMT")), expected);
    EXPECT_EQ(parseHttpDate(QStringLiteral("Sunday, 06-Nov-94 08:49:37 GMT")), expected);
    EXPECT_EQ(parseHttpDate(QStringLiteral("Sun Nov  6 08:49:37 1994")), expected);
    // 31 Feb and 25:00:00 fit the pattern but name no real time. The last two lack the weekday or
    // name a zone other than GMT.
    for (const char *bad : {"", "tomorrow", "Sun, 31 Feb 2024 08:49:37 GMT", "Sun, 06 Nov 1994 25:00:00 GMT",
                            "06 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 PST"})
        EXPECT_FALSE(parseHttpDate(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(ServerText, ReadsRetryAfterValues)
{
    using http_detail::parseRetryAfter;
    // The current time is passed in, which keeps waits computed from dates exact: 12:02:00 less
    // 12:00:00 is 120s.
    const QDateTime now(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC);
    // Waits are capped at 24h, or 86400 seconds, for numbers and dates alike: 90000 seconds and a
    // date 48 hours ahead both give 24h. A date already past gives 0s, a wait of nothing, which
    // differs from std::nullopt for a value that can't be read.
    struct Case {
        std::optional<QString> value;
        std::optional<std::chrono::milliseconds> wait;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("  "), std::nullopt},
        {QStringLiteral("120"), 120s},
        {QStringLiteral(" 0 "), 0s},
        {QStringLiteral("90000"), 24h},
        {QStringLiteral("999999999999"), 24h},
        {QStringLiteral("1234567890123"), std::nullopt}, // 13 digits: read as a date, which it is not
        {QStringLiteral("-5"), std::nullopt},
        {QStringLiteral("1.5"), std::nullopt},
        {QStringLiteral("soon"), std::nullopt},
        {QStringLiteral("Wed, 01 May 2024 12:02:00 GMT"), 120s},
        {QStringLiteral("Wed, 01 May 2024 11:00:00 GMT"), 0s},
        {QStringLiteral("Fri, 03 May 2024 12:00:00 GMT"), 24h},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(parseRetryAfter(c.value, now), c.wait);
    }
}

// A blank "message" doesn't end the search: the one inside "user_info" is tried too, and "error"
// serves when neither place has a text. Numbers and booleans become text, but an object does not,
// and a body whose root is no object has no message.
TEST(ServerText, ReadsTheMessageOfJsonErrorBodies)
{
    using http_detail::xtreamErrorMessage;
    struct Case {
        const char *body;
        std::optional<QString> message;
    } cases[] = {
        {R"({"message":"Invalid key"})", some("Invalid key")},
        {R"({"message":"  ","user_info":{"message":"Banned"}})", some("Banned")},
        {R"({"user_info":{"auth":0},"error":"Wrong login"})", some("Wrong login")},
        {R"({"error":404})", some("404")},
        {R"({"error":true})", some("true")},
        {R"({"error":{"code":1}})", std::nullopt},
        {R"(["message"])", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(xtreamErrorMessage(QString::fromUtf8(c.body)), c.message);
    }
}
