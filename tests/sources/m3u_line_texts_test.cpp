#include "sources/m3u_line_texts.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace torvel;

namespace {

bool terminated(const QString &s) { return s.utf16()[s.size()] == 0; }

} // namespace

// The texts of one block behave as texts of their own: each is its copy,
// terminated, and a change to one, shared or not, touches no other.
TEST(M3uLineTexts, TextsOfOneBlockAreIndependent)
{
    const QString line = QStringLiteral("tvg-id=\"a.fr\" tvg-name=\"Alpha\" tvg-logo=\"http://l/a.png\"");
    std::optional<m3u::LineTexts> texts(std::in_place, line.size());
    const auto cut = [&](const char16_t *part) {
        return QStringView(line).sliced(line.indexOf(QStringView(part)), QStringView(part).size());
    };
    QString id = texts->copy(cut(u"a.fr"));
    QString name = texts->copy(cut(u"Alpha"));
    QString logo = texts->copy(cut(u"http://l/a.png"));
    texts.reset(); // the texts keep the block
    EXPECT_EQ(id, QStringLiteral("a.fr"));
    EXPECT_EQ(name, QStringLiteral("Alpha"));
    EXPECT_EQ(logo, QStringLiteral("http://l/a.png"));
    for (const QString *s : {&id, &name, &logo})
        EXPECT_TRUE(terminated(*s)) << s->toStdString();

    const QString shared = name;
    name.append(QStringLiteral(" HD")); // shared: copied first
    EXPECT_EQ(name, QStringLiteral("Alpha HD"));
    EXPECT_EQ(shared, QStringLiteral("Alpha"));
    EXPECT_EQ(logo, QStringLiteral("http://l/a.png"));
    id.append(QStringLiteral("-long-enough-to-pass-the-next-text")); // the block is shared with logo
    id.prepend(u'x');
    id[1] = u'A';
    EXPECT_EQ(id, QStringLiteral("xA.fr-long-enough-to-pass-the-next-text"));
    EXPECT_EQ(logo, QStringLiteral("http://l/a.png"));
    EXPECT_EQ(shared, QStringLiteral("Alpha"));
    EXPECT_TRUE(terminated(id) && terminated(logo) && terminated(shared));

    // The last holder of the block changes it in place or grows it.
    QString last = std::move(logo);
    id = QString();
    last.append(QString(500, u'z'));
    last.remove(0, 7);
    EXPECT_EQ(last, QStringLiteral("l/a.png") + QString(500, u'z'));
    EXPECT_TRUE(terminated(last));
}

TEST(M3uLineTexts, EmptyAndOverflowingTextsGetTheirOwn)
{
    m3u::LineTexts texts(8);
    EXPECT_TRUE(texts.copy(QStringView()).isNull());
    const QString empty = texts.copy(QStringView(u""));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    const QString a = texts.copy(u"abc");       // 4 of 8
    const QString b = texts.copy(u"defghijkl"); // does not fit: its own
    const QString c = texts.copy(u"mno");       // 8 of 8
    const QString d = texts.copy(u"p");         // full: its own
    EXPECT_EQ(a + b + c + d, QStringLiteral("abcdefghijklmnop"));
    for (const QString *s : {&a, &b, &c, &d})
        EXPECT_TRUE(terminated(*s));
}

// A joined text takes one place in the block; a new block leaves the texts of
// the old one as they are, and one of no room gives every text its own memory.
TEST(M3uLineTexts, JoinedTextsAndNewBlocks)
{
    m3u::LineTexts texts(12);
    const QString key = texts.copyJoined(u"x:", u"1234"); // 7 of 12
    const QString bare = texts.copyJoined({}, u"ab");     // 10 of 12
    const QString over = texts.copyJoined(u"x:", u"99");  // does not fit: its own
    EXPECT_EQ(key, QStringLiteral("x:1234"));
    EXPECT_EQ(bare, QStringLiteral("ab"));
    EXPECT_EQ(over, QStringLiteral("x:99"));
    EXPECT_TRUE(texts.copyJoined({}, {}).isEmpty());

    texts.reset(6);
    const QString next = texts.copy(u"next!");
    texts.reset(0);
    const QString own = texts.copyJoined(u"u:", u"z");
    EXPECT_EQ(next, QStringLiteral("next!"));
    EXPECT_EQ(own, QStringLiteral("u:z"));
    EXPECT_EQ(key + bare, QStringLiteral("x:1234ab"));
    for (const QString *s : {&key, &bare, &over, &next, &own})
        EXPECT_TRUE(terminated(*s)) << s->toStdString();

    // Heads and tails of every length up to a few words of four units, one
    // after another in one block: each joined text is whole and leaves the
    // one before it as it was.
    const QString units = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
    texts.reset(4096);
    QString before = texts.copy(u"-");
    QString beforeText = QStringLiteral("-");
    for (qsizetype h = 0; h <= 5; ++h) {
        for (qsizetype t = 0; t <= 17; ++t) {
            const QStringView head = QStringView(units).first(h);
            const QStringView tail = QStringView(units).sliced(h, t);
            const QString joined = texts.copyJoined(head, tail);
            ASSERT_EQ(joined, head.toString() + tail.toString()) << h << " " << t;
            EXPECT_TRUE(terminated(joined));
            if (!before.isEmpty()) {
                EXPECT_EQ(before, beforeText) << h << " " << t;
                EXPECT_TRUE(terminated(before)) << h << " " << t;
            }
            before = joined;
            beforeText = head.toString() + tail.toString();
        }
    }
}

// Texts copied in place into null texts hold their units whatever their length
// (the short ones are moved in overlapping words), end at their terminator
// without touching the texts after them, and get their own memory once the
// block is full.
TEST(M3uLineTexts, TextsCopiedInPlaceHoldEveryLength)
{
    QString source;
    for (int i = 0; i < 90; ++i)
        source.append(QChar(u'A' + i % 26 + (i / 26) * 0x100));
    qsizetype units = 0;
    for (qsizetype n = 0; n <= 90; ++n)
        units += n + 1;
    m3u::LineTexts texts(units - 50); // the longest texts do not fit
    std::vector<QString> copies(91);
    for (qsizetype n = 0; n <= 90; ++n)
        texts.copyInto(copies[size_t(n)], QStringView(source).first(n));
    for (qsizetype n = 0; n <= 90; ++n) {
        const QString &copy = copies[size_t(n)];
        EXPECT_EQ(copy, source.first(n)) << n;
        EXPECT_FALSE(copy.isNull()) << n;
        EXPECT_TRUE(terminated(copy)) << n;
    }
    QString fromNull;
    texts.copyInto(fromNull, QStringView());
    EXPECT_TRUE(fromNull.isNull());
}
