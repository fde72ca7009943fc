// Text rules of guide files: references, cleaning, byte limits, language
// choice, XMLTV times and episode numbers.

#include "guide/xmltv_text.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace torvel;

namespace {
using test::s;
QString q(const char *utf8) { return QString::fromUtf8(utf8); }
} // namespace

// A reference that can't be decoded stays in the text as written, so nothing is lost from a bare &
// or an unknown name. Numbers differ by kind: zero and the surrogate D800 become U+FFFD, while
// 110000, past the last Unicode code point, is left as it stands. Leading zeros don't count
// against a number.
TEST(XmltvText, ReferencesDecodeOnlyTheFiveNamesAndNumbers)
{
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"a &amp; b &lt;&gt; &quot;&apos;", "a & b <> \"'"},
        {"&#65;&#x42;&#X43;&#x1F600;", "ABC\U0001F600"},
        {"&nbsp; & bare &unknown; &amp", "&nbsp; & bare &unknown; &amp"},
        {"&#x110000; &#; &#x; &#12a;", "&#x110000; &#; &#x; &#12a;"},
        {"&#0;&#xD800;", "\uFFFD\uFFFD"},
        {"&lol9; &xxe;", "&lol9; &xxe;"}, // declared entities never expand
        {"&&amp;;", "&&;"},
        {"&#0000000000000065;", "A"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeXmlReferences(q(c.in)).toStdString(), c.out) << c.in;
    // Bytes are read as UTF-8 and references decoded as well: C3 A9 gives one é, FF can't occur in
    // UTF-8 and turns into U+FFFD, and &amp; becomes &.
    EXPECT_EQ(decodeAttributeBytes("caf\xC3\xA9 \xFF&amp;").toStdString(), "caf\u00E9 \uFFFD&");
}

// Both \r\n and a lone \r end up as \n, tab survives the removal of controls, and br tags in
// either case turn into line breaks while other tags vanish. A < followed by a space or digit is
// plain text. Trimming must also cover what tags leave behind: the final <br/> adds no empty line,
// and <i></i> with white space gives no value.
TEST(XmltvText, CleaningRemovesControlsAndTagsAndKeepsLines)
{
    struct Case {
        const char16_t *in;
        const char *out;
    } cases[] = {
        {u"  a\r\nb\rc\n ", "a\nb\nc"},
        {u"a\x01\x08\x0B\x0C\x1F\x7F\tb", "a\tb"},
        {u"<p>Hello <b>bold</b><br>next<BR />last<br/></p>", "Hello bold\nnext\nlast"},
        {u"1 < 2 and 3 > 2 <3", "1 < 2 and 3 > 2 <3"},
        {u"x\xD800y\xDC00z", "x\uFFFDy\uFFFDz"},
        {u"two  spaces", "two  spaces"},
        {u"<i></i> \u3000", "<none>"},
        {u"", "<none>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(cleanGuideText(QString::fromUtf16(c.in))), c.out) << s(QString::fromUtf16(c.in));
}

// The limit is 2048 bytes of UTF-8, not characters, and a character that would cross it is dropped
// whole.
TEST(XmltvText, LimitCutsAtCharactersAndTrims)
{
    const QString shortText(682, QChar(u'\u20AC')); // 682 × 3 bytes, under the unit bound
    EXPECT_EQ(limitUtf8Bytes(shortText), shortText);
    // 682 signs take 2046 bytes and one more would need 2049, so the cut leaves 2 bytes unused.
    QString euros(1000, QChar(u'\u20AC')); // 3 bytes each
    EXPECT_EQ(limitUtf8Bytes(euros).size(), 682);
    // 2046 letters and the space make 2047 bytes; the 4-byte emoji would reach 2051.
    QString mixed = QString(2046, u'a') + QStringLiteral(" \U0001F600");
    EXPECT_EQ(limitUtf8Bytes(mixed), QString(2046, u'a')); // the emoji does not fit, the space is trimmed
    // 2044 + 4 is exactly 2048, which still fits, so the limit itself is allowed.
    const QString exact = QString(2044, u'a') + QStringLiteral("\U0001F600");
    EXPECT_EQ(limitUtf8Bytes(exact), exact);
    const QString big(5000, u'x');
    EXPECT_EQ(limitUtf8Bytes(big).toUtf8().size(), 2048);
}

TEST(XmltvText, LanguageChoice)
{
    EXPECT_EQ(primaryLanguage(u" EN-gb "), u"en");
    EXPECT_EQ(primaryLanguage(u"en_US"), u"en");
    // The first entry has neither language nor text and must be passed over. fr-CA finds fr by its
    // primary language; ar matches nothing and gets News, the first entry with text.
    const QList<LangText> titles = {
        {std::nullopt, std::nullopt}, {q("en"), q("News")}, {q("fr"), q("Infos")}, {std::nullopt, q("Other")}};
    EXPECT_EQ(s(pickByLanguage(titles, u"fr-CA")), "Infos");
    EXPECT_EQ(s(pickByLanguage(titles, u"ar")), "News");
    // A matching language is no use without text, so the result is no value.
    EXPECT_EQ(s(pickByLanguage({{q("fr"), std::nullopt}}, u"fr")), "<none>");
    EXPECT_EQ(s(pickByLanguage({}, u"fr")), "<none>");
}

// Missing time parts count as zero and a missing zone as UTC. An offset is subtracted to reach
// UTC: 12:30:45 +0100 is 11:30:45, and 12:00 -0500 is 17:00. Offsets end at 14 hours, with minutes
// below 60. The digits must form whole fields, so 9 or 16 of them fail, as do dates that don't
// exist: 2000 was a leap year, 1900 was not.
TEST(XmltvText, Times)
{
    struct Case {
        const char16_t *in;
        const char *utc; // none when absent
    } cases[] = {
        {u"20240301", "2024-03-01T00:00:00.000Z"},
        {u"2024030112", "2024-03-01T12:00:00.000Z"},
        {u"202403011230", "2024-03-01T12:30:00.000Z"},
        {u"20240301123045 +0100", "2024-03-01T11:30:45.000Z"},
        {u" 20240301120000+01:30 ", "2024-03-01T10:30:00.000Z"},
        {u"20240301120000 +0130", "2024-03-01T10:30:00.000Z"},
        {u"20240301120000 -0500", "2024-03-01T17:00:00.000Z"},
        {u"20240301120000 +1400", "2024-02-29T22:00:00.000Z"},
        {u"20240301120000 -1400", "2024-03-02T02:00:00.000Z"},
        {u"20240301120000 gmt", "2024-03-01T12:00:00.000Z"},
        {u"20240301120000utc", "2024-03-01T12:00:00.000Z"},
        {u"20240301120000 z", "2024-03-01T12:00:00.000Z"},
        {u"20240229000000", "2024-02-29T00:00:00.000Z"},
        {u"20000229000000", "2000-02-29T00:00:00.000Z"},
        {u"20230229000000", nullptr},
        {u"19000229000000", nullptr},
        {u"20240230000000", nullptr},
        {u"20241301000000", nullptr},
        {u"20240100000000", nullptr},
        {u"20240301240000", nullptr},
        {u"20240301126000", nullptr},
        {u"20240301120060", nullptr},
        {u"20240301120000 +1401", nullptr},
        {u"20240301120000 +0060", nullptr},
        {u"20240301120000 +100", nullptr},
        {u"20240301120000.5", nullptr},
        {u"202403011", nullptr},
        {u"2024030112000000", nullptr},
        {u"20240301120000 CET", nullptr},
        {u"\u0662\u0660\u0662\u0664\u0660\u0663\u0660\u0661", nullptr}, // Arabic-Indic digits
        {u"", nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<UtcMicros> t = parseXmltvTime(QStringView(c.in));
        EXPECT_EQ(t ? utcTimeText(*t).toStdString() : "<none>", c.utc ? c.utc : "<none>")
            << QString::fromUtf16(c.in).toStdString();
    }
    EXPECT_EQ(parseXmltvTime(std::optional<QString>()), std::nullopt);
}

// The dotted form counts from zero, so 0.4 is season 1, episode 5, and a total after the slash is
// ignored. Its parts stand alone: an empty or overlong season still leaves the episode. The
// onscreen form is taken as printed and needs both S and E, otherwise both numbers stay absent.
TEST(XmltvText, EpisodeNumbers)
{
    struct Case {
        const char16_t *in;
        bool onscreen;
        int season; // -1: none
        int episode;
    } cases[] = {
        {u"0.4.0/1", false, 1, 5},       {u"2/3.11/20.", false, 3, 12},
        {u".5.", false, -1, 6},          {u" 1 . 2 ", false, 2, 3},
        {u"12", false, -1, -1},          {u"a.b", false, -1, -1},
        {u"1234567.1", false, -1, 2},    {u"\u0661.\u0662", false, -1, -1},
        {u"S02E07", true, 2, 7},         {u"s2 e7", true, 2, 7},
        {u"S2.E7", true, 2, 7},          {u"Part S1 - E 12", true, 1, 12},
        {u"Series2E3 S4E5", true, 4, 5}, // "sS" inside a word does not start a match
        {u"S12345E1", true, -1, -1},     {u"E7", true, -1, -1},
    };
    for (const Case &c : cases) {
        const EpisodeNumber n = c.onscreen ? parseOnscreen(QStringView(c.in)) : parseXmltvNs(QStringView(c.in));
        EXPECT_EQ(n.season.value_or(-1), c.season) << QString::fromUtf16(c.in).toStdString();
        EXPECT_EQ(n.episode.value_or(-1), c.episode) << QString::fromUtf16(c.in).toStdString();
    }
}

TEST(XmltvText, ArenaViewsStayValidWhenItFillsUp)
{
    // Texts past the arena's room spill elsewhere; every view handed out
    // before keeps its text, also one built from pieces across the limit.
    TextArena arena;
    // Room for 8 units: abcde and fgh fill it exactly, so spilled is the first text that has to go
    // elsewhere.
    arena.reset(8);
    std::vector<QStringView> views;
    views.push_back(arena.add(u"abcde"));
    views.push_back(arena.add(u"fgh"));
    views.push_back(arena.add(u"spilled"));
    arena.begin();
    for (const char16_t *piece : {u"x", u"yy", u"zzzz"})
        arena.append(QStringView(piece));
    views.push_back(arena.finish());
    views.push_back(arena.add(u""));
    // The views are read only after the last add, so one left pointing at moved or overwritten
    // text would show up here.
    std::string all;
    for (const QStringView v : views)
        all += v.toString().toStdString() + ";";
    EXPECT_EQ(all, "abcde;fgh;spilled;xyyzzzz;;");

    arena.reset(64); // a new element: room again
    EXPECT_EQ(arena.add(u"again").toString(), u"again");
    EXPECT_EQ(decodeXmlReferences(u"a &amp; b", arena).toString(), u"a & b");
    const std::optional<QStringView> cleaned = cleanGuideText(u"  <b>x</b>  ", arena);
    // Stops the test before an empty optional is dereferenced below.
    ASSERT_TRUE(cleaned);
    EXPECT_EQ(cleaned->toString(), u"x");
    EXPECT_EQ(cleanGuideText(u" \u3000 ", arena), std::nullopt);
}
