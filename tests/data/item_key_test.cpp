#include "data/item_key.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

struct KeyCase {
    const char *text;
    const char *error; // nullptr: valid
};

class ItemKeyParse : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ItemKeyParse, AcceptsTheFourPrefixesAndRejectsTheRest)
{
    const auto &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    if (!c.error) {
        EXPECT_EQ(parseItemKey(text).text(), text);
        EXPECT_TRUE(tryParseItemKey(text).has_value());
        return;
    }
    try {
        parseItemKey(text);
        FAIL() << "accepted " << c.text;
    } catch (const ItemKeyFormatError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.error) + text);
    }
    EXPECT_FALSE(tryParseItemKey(text).has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemKeyParse,
                         ::testing::Values(KeyCase{"x:", "Invalid ItemKey: "}, KeyCase{"x", "Invalid ItemKey: "},
                                           KeyCase{"", "Invalid ItemKey: "}, KeyCase{"x:0", nullptr},
                                           KeyCase{"xx:1", "Invalid ItemKey: "}, KeyCase{"g:show|group  ", nullptr},
                                           KeyCase{"t:id|name", nullptr}, KeyCase{"u:abcdef", nullptr},
                                           KeyCase{"X:1", "Invalid ItemKey prefix: "},
                                           KeyCase{"y:1", "Invalid ItemKey prefix: "}));

TEST(CatalogEnums, StoredTextsReadBackTrimmedAndExact)
{
    EXPECT_EQ(parseSection(QStringLiteral("  live ")), Section::live);
    EXPECT_EQ(parseSection(QStringLiteral("Live")), std::nullopt);
    EXPECT_EQ(parseSection(QStringLiteral("movies")), std::nullopt);
    EXPECT_EQ(parseMediaKind(QStringLiteral("episode")), MediaKind::episode);
    EXPECT_EQ(parseMediaKind(QStringLiteral("series")), std::nullopt);
    EXPECT_EQ(sectionOf(MediaKind::episode), Section::series);
    EXPECT_EQ(toString(CatalogSort::defaultOrder), QStringLiteral("CatalogSort.defaultOrder"));
    EXPECT_EQ(toString(Section::movie), QStringLiteral("Section.movie"));
}

TEST(ItemKeyBuilder, EqualityAndHashFollowTheText)
{
    EXPECT_EQ(parseItemKey(QStringLiteral("x:12")), ItemKey::make('x', u"12"));
    EXPECT_NE(parseItemKey(QStringLiteral("x:12")), parseItemKey(QStringLiteral("x:012")));
    EXPECT_EQ(qHash(ItemKey::make('g', u"a|b")), qHash(parseItemKey(QStringLiteral("g:a|b"))));
}

} // namespace
} // namespace torvel
