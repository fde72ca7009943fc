// Item keys and the catalog enums: parse rules and stored texts.

#include "data/catalog_enums.h"
#include "data/item_key.h"

#include <gtest/gtest.h>

using namespace torvel;

TEST(ItemKey, ParseRules)
{
    struct Case {
        QString text;
        QString error; // empty: valid
    };
    const Case cases[] = {
        {QStringLiteral("x:"), QStringLiteral("Invalid ItemKey: x:")},
        {QStringLiteral("x"), QStringLiteral("Invalid ItemKey: x")},
        {QStringLiteral(""), QStringLiteral("Invalid ItemKey: ")},
        {QStringLiteral("xy:1"), QStringLiteral("Invalid ItemKey: xy:1")},
        {QStringLiteral("x:0"), {}},
        {QStringLiteral("t:news.us|news"), {}},
        {QStringLiteral("u:0123456789abcdef0123456789abcdef01234567"), {}},
        {QStringLiteral("g:show|group  "), {}},
        {QStringLiteral("y:1"), QStringLiteral("Invalid ItemKey prefix: y:1")},
        {QStringLiteral("X:1"), QStringLiteral("Invalid ItemKey prefix: X:1")},
    };
    for (const Case &c : cases) {
        if (c.error.isEmpty()) {
            const ItemKey key = parseItemKey(c.text);
            EXPECT_EQ(key.text(), c.text) << "kept unchanged";
            EXPECT_EQ(tryParseItemKey(c.text), key);
        } else {
            try {
                parseItemKey(c.text);
                ADD_FAILURE() << c.text.toStdString() << " parsed";
            } catch (const ItemKeyFormatError &e) {
                EXPECT_EQ(e.message(), c.error);
            }
            EXPECT_EQ(tryParseItemKey(c.text), std::nullopt);
        }
    }
}

TEST(ItemKey, EqualityAndHashFollowTheText)
{
    EXPECT_EQ(parseItemKey(QStringLiteral("x:12")), ItemKey::make('x', u"12"));
    EXPECT_NE(parseItemKey(QStringLiteral("x:12")), parseItemKey(QStringLiteral("x:012")));
    EXPECT_EQ(qHash(ItemKey::make('g', u"a|b")), qHash(parseItemKey(QStringLiteral("g:a|b"))));
}

TEST(CatalogEnums, StoredTexts)
{
    EXPECT_EQ(parseSection(u" live "), Section::live);
    EXPECT_EQ(parseSection(u"Live"), std::nullopt);
    EXPECT_EQ(parseSection(u"series"), Section::series);
    EXPECT_EQ(parseMediaKind(u"episode"), MediaKind::episode);
    EXPECT_EQ(parseMediaKind(u"film"), std::nullopt);
    EXPECT_EQ(sectionName(sectionOf(MediaKind::episode)), QStringLiteral("series"));
    EXPECT_EQ(mediaKindName(MediaKind::movie), QStringLiteral("movie"));
}
