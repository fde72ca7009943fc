// The shared list: copies, cuts and continuations share the values, read the
// same as a plain list of those values, and compare by value.

#include "data/shared_list.h"

#include <gtest/gtest.h>

#include <QString>

using namespace torvel;

namespace {

std::vector<QString> texts(std::initializer_list<const char *> items)
{
    std::vector<QString> out;
    for (const char *t : items)
        out.push_back(QString::fromLatin1(t));
    return out;
}

TEST(SharedList, CutsAndContinuationsShareTheValuesAndReadAsOneList)
{
    const SharedList<QString> ab(texts({"a", "b"}));
    const SharedList<QString> abcd = ab.appended(texts({"c", "d"}));
    const SharedList<QString> abcdef = abcd.appended(texts({"e"})).appended({}).appended(texts({"f"}));
    EXPECT_EQ(abcdef.toVector(), texts({"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(abcdef.size(), 6);
    EXPECT_EQ(abcdef.at(4), "e");
    EXPECT_EQ(abcdef.back(), "f");
    // The longer list holds the shorter one's values, not copies of them.
    EXPECT_EQ(&abcdef[1], &ab[1]);
    EXPECT_EQ(&abcdef[3], &abcd[3]);
    EXPECT_EQ(ab.toVector(), texts({"a", "b"}));

    // A cut ends inside a block; a continuation of the cut leaves the rest
    // of that block out.
    const SharedList<QString> abc = abcdef.first(3);
    EXPECT_EQ(abc.toVector(), texts({"a", "b", "c"}));
    const SharedList<QString> abcx = abc.appended(texts({"x"}));
    EXPECT_EQ(abcx.toVector(), texts({"a", "b", "c", "x"}));
    EXPECT_EQ(abcx[3], "x");
    EXPECT_EQ(&abcx[2], &abcd[2]);
    EXPECT_EQ(abcdef.first(99).size(), 6);
    EXPECT_TRUE(abcdef.first(0).empty());
    EXPECT_EQ(abcdef.first(0).begin(), abcdef.first(0).end());

    // Equal when the values are, however they are held.
    EXPECT_EQ(abcd, SharedList<QString>(texts({"a", "b", "c", "d"})));
    EXPECT_EQ(abcdef.first(4), abcd);
    EXPECT_NE(abcx, abcdef.first(4));
    EXPECT_NE(abc, abcd);
    EXPECT_EQ(SharedList<QString>(), abcdef.first(0));
}

} // namespace

namespace {

TEST(SharedList, ALongerListContinuesAShorterOneOnlyWhenItHoldsItsBlocks)
{
    const SharedList<QString> ab(texts({"a", "b"}));
    const SharedList<QString> abcd = ab.appended(texts({"c", "d"}));
    const SharedList<QString> abc = abcd.first(3);
    const SharedList<QString> abcx = abc.appended(texts({"x"}));
    const SharedList<QString> apart(texts({"a", "b", "c", "d"}));
    const struct {
        const char *name;
        const SharedList<QString> &longer;
        const SharedList<QString> &shorter;
        bool continues;
    } cases[] = {
        {"abcd after ab", abcd, ab, true},
        {"abcd after itself", abcd, abcd, true},
        {"abcd after its cut", abcd, abc, true},
        {"abcx after abc", abcx, abc, true},
        {"abcx after abcd (the cut block ends sooner)", abcx, abcd, false},
        {"ab after abcd (shorter)", ab, abcd, false},
        {"equal values in blocks of their own", apart, ab, false},
        {"anything after the empty list", ab, SharedList<QString>(), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.longer.continues(c.shorter), c.continues) << c.name;
    EXPECT_EQ(apart, abcd); // still equal by value
}

} // namespace
