/*
 * Checks which wire texts a category selector can be read from, and how it prints, serializes,
 * compares and hashes.
 */
#include "data/category_selector.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

TEST(CategorySelectorWire, ReadsBackWordsAndPositiveIds)
{
    struct Case {
        const char *text;
        std::optional<CategorySelector> expected;
    };
    // A number may have spaces around it, must be positive and has at most eighteen digits: the
    // nineteen-digit one would still fit in 64 bits, yet gives nullopt. Words match by case, so
    // "All" is no selector.
    const Case cases[] = {
        {"all", CategorySelector::all()},
        {"recent", CategorySelector::recent()},
        {"favorites", CategorySelector::favorites()},
        {"42", CategorySelector::category(42)},
        {" 7 ", CategorySelector::category(7)},
        {"999999999999999999", CategorySelector::category(999999999999999999LL)},
        {"0", std::nullopt},
        {"-3", std::nullopt},
        {"4a", std::nullopt},
        {"1234567890123456789", std::nullopt}, // nineteen digits
        {"All", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CategorySelector::fromWire(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(CategorySelectorWire, TextJsonEqualityAndHash)
{
    EXPECT_EQ(CategorySelector::category(12).toString(), QStringLiteral("CategorySelector(12)"));
    EXPECT_EQ(CategorySelector::favorites().toJson().dump(), R"({"wire":"favorites"})");
    EXPECT_NE(CategorySelector::category(1), CategorySelector::category(2));
    EXPECT_EQ(qHash(CategorySelector::category(5)), qHash(CategorySelector::category(5)));
    // Ties the hash to the wire text: all() hashes as the string "all" does.
    EXPECT_EQ(qHash(CategorySelector::all()), qHash(QStringLiteral("all")));
    // Zero is refused both ways: fromWire() gives nullopt, the factory throws.
    EXPECT_THROW(CategorySelector::category(0), std::invalid_argument);
}

} // namespace
} // namespace torvel
