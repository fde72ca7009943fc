// Guide text rules and the channel record: ids from the file, the database
// and the user meet in one form.

#include "guide/xmltv_records.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace torvel;

namespace {
using test::s;
} // namespace

TEST(GuideTextRules, NormaliseIdAndTrimToNull)
{
    struct Case {
        const char16_t *in;
        const char *id;
        const char *trimmed;
    } cases[] = {
        {u"  BBC1.UK \t", "bbc1.uk", "BBC1.UK"},
        {u"bbc1.uk", "bbc1.uk", "bbc1.uk"},
        {u"\u00A0\u3000\uFEFF\u0085Ch\u2028", "ch", "Ch"}, // the whole white-space set
        {u"\u00C9COLE.fr", "\u00E9cole.fr", "\u00C9COLE.fr"},
        {u"A\u200BB", "a\u200Bb", "A\u200BB"}, // a zero-width space is no white space
        {u" \r\n\v\f\u2000\u200A\u202F\u205F\u1680 ", "<none>", "<none>"},
        {u"", "<none>", "<none>"},
    };
    for (const Case &c : cases) {
        const QString in = QString::fromUtf16(c.in);
        EXPECT_EQ(s(normaliseGuideId(in)), QString::fromUtf8(c.id).toStdString()) << s(in);
        EXPECT_EQ(s(trimToNull(in)), QString::fromUtf8(c.trimmed).toStdString()) << s(in);
    }
    EXPECT_EQ(normaliseGuideId(std::optional<QString>()), std::nullopt);
    EXPECT_EQ(trimToNull(std::optional<QString>()), std::nullopt);
    // Only the end is cut: U+3000 and the space before it go, while the two leading spaces stay.
    EXPECT_EQ(trimGuideSpaceEnd(u"  a b \u3000"), u"  a b");
}

TEST(GuideTextRules, ChannelRecordNormalisesItsIdAndPrints)
{
    // The second name has no language and so must print as null, not as an empty string.
    const XmltvChannel ch(
        {.id = QStringLiteral(" News.EXAMPLE "),
         .displayNames = {XmltvDisplayName({.text = QStringLiteral("News"), .lang = QStringLiteral("en")}),
                          XmltvDisplayName({.text = QStringLiteral("Nouvelles")})},
         .icon = QStringLiteral("http://i.example/n.png")});
    EXPECT_EQ(ch->id, u"news.example");
    // Building from data whose id is already normalised must change nothing, otherwise a record
    // read back would differ from the one stored.
    EXPECT_EQ(ch, XmltvChannel(ch.data())); // stored data comes back equal
    EXPECT_EQ(ch.toString(), u"XmltvChannel(news.example, [XmltvDisplayName(News, en), "
                             u"XmltvDisplayName(Nouvelles, null)], http://i.example/n.png)");
    // With only an id given, the name list prints as [] and the missing icon as null.
    EXPECT_EQ(XmltvChannel({.id = QStringLiteral("a")}).toString(), u"XmltvChannel(a, [], null)");
}
