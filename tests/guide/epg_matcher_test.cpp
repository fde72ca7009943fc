// Guide matching: the rules of one channel against one source, the indexes'
// first-claim order, manual links and the result of a whole list.

#include "data/catalog_values.h"
#include "guide/epg_matcher.h"

#include "support/enum_table_checks.h"

#include "guide/support/guide_channels.h"

#include <gtest/gtest.h>

using namespace torvel;
using torvel::test::guideChannel;

namespace {

EpgMatchChannel channel(const char *key, const char *name, std::optional<QString> xmlId = std::nullopt,
                        std::optional<QString> tvgName = std::nullopt)
{
    return EpgMatchChannel(parseItemKey(key), name, std::nullopt, std::move(xmlId), std::move(tvgName));
}

std::optional<EpgMatchRule> ruleOf(const EpgMatchChannel &ch, const GuideChannelIndex &index, QString *xmlId = nullptr)
{
    const auto m = matchChannelInSource(ch, index);
    if (m && xmlId)
        *xmlId = m->xmlId;
    return m ? std::optional(m->rule) : std::nullopt;
}

TEST(EpgMatchRules, CodesAreFixedDistinctAndOnlyManualIsZero)
{
    test::expectCompleteEnumTable(EpgMatchRule::manual, "EpgMatchRule");
    const std::pair<EpgMatchRule, qint64> codes[] = {{EpgMatchRule::manual, 0},
                                                     {EpgMatchRule::exactId, 1},
                                                     {EpgMatchRule::caseInsensitiveId, 2},
                                                     {EpgMatchRule::tvgName, 3},
                                                     {EpgMatchRule::displayName, 4}};
    for (const auto &[rule, code] : codes) {
        EXPECT_EQ(epgMatchRuleCode(rule), code) << toString(rule).toStdString();
        EXPECT_EQ(epgMatchRuleFromCode(code), rule);
    }
    EXPECT_FALSE(epgMatchRuleFromCode(5));
    EXPECT_EQ(toString(EpgMatchRule::tvgName), "EpgMatchRule.tvgName");
}

TEST(EpgMatchRules, OneChannelAgainstOneSource)
{
    const GuideChannelIndex index(1, {guideChannel("tf1.fr", {"TF1 Guide"}), guideChannel("tf1_hd"),
                                      guideChannel("only.id", {"Only Name"}), guideChannel("france2.a", {"France 2"}),
                                      guideChannel("france2.b", {"France 2"}), guideChannel("bare", {"TF1"}),
                                      guideChannel("tf1fr", {"Other"}), guideChannel("x", {"***"})});
    struct Case {
        EpgMatchChannel ch;
        std::optional<EpgMatchRule> rule;
        const char *xmlId;
    } cases[] = {
        {channel("x:1", "***", QString("TF1.fr")), EpgMatchRule::caseInsensitiveId, "tf1.fr"},
        {channel("x:1", "***", QString("tf1.fr")), EpgMatchRule::exactId, "tf1.fr"},
        {channel("x:1", "***", QString(" tf1.fr")), EpgMatchRule::caseInsensitiveId, "tf1.fr"},
        {channel("x:1", "***", QStringView(u"\uFEFFtf1.fr").toString()), EpgMatchRule::caseInsensitiveId, "tf1.fr"},
        {channel("x:1", "***", QString("  ")), std::nullopt, ""},
        {channel("x:1", "***", std::nullopt, QString("TF1 HD")), EpgMatchRule::tvgName, "tf1_hd"},
        {channel("x:1", "***", std::nullopt, QString(" Only.ID ")), EpgMatchRule::tvgName, "only.id"},
        // A tvg-name is never compared with display names, a name never with ids.
        {channel("x:1", "***", std::nullopt, QString("Only Name")), std::nullopt, ""},
        {channel("x:1", "tf1.fr"), std::nullopt, ""},
        // A tvg-id that misses falls through to the later rules.
        {channel("x:1", "***", QString("nope"), QString("tf1 hd")), EpgMatchRule::tvgName, "tf1_hd"},
        {channel("x:1", "FR: TF1 HD"), EpgMatchRule::displayName, "bare"},
        {channel("x:1", "France 2"), EpgMatchRule::displayName, "france2.a"},
        {channel("x:1", "HD"), std::nullopt, ""},
        {channel("x:1", "***"), std::nullopt, ""},
    };
    for (const Case &c : cases) {
        QString xmlId;
        SCOPED_TRACE(c.ch.name.toStdString() + " / " + c.ch.xmlId.value_or("-").toStdString() + " / " +
                     c.ch.tvgName.value_or("-").toStdString());
        EXPECT_EQ(ruleOf(c.ch, index, &xmlId), c.rule);
        if (c.rule) {
            EXPECT_EQ(xmlId, c.xmlId);
        }
    }
}

TEST(EpgMatchRules, ChannelsDeriveTheirNameKeyUnlessGiven)
{
    EXPECT_EQ(channel("x:1", "FR: Canal+ (Backup) [FHD]").nameKey, "canal");
    EXPECT_EQ(channel("x:1", "  ", std::nullopt, QString("TF1 HD")).nameKey, "tf1");
    EXPECT_EQ(channel("x:1", " ").nameKey, "");
    EXPECT_EQ(EpgMatchChannel(parseItemKey("x:1"), "TF1", QString("")).nameKey, "") << "a stored empty key stays";
    EXPECT_EQ(EpgManualLink(parseItemKey("x:1"), 2, " Hand.PICK ").xmlId, "hand.pick");
    EXPECT_EQ((EpgMatch{parseItemKey("x:1"), 2, "tf1.fr", EpgMatchRule::exactId}).toString(),
              "EpgMatch(x:1, 2, tf1.fr, exactId)");

    const XmltvChannel fromStored = xmltvChannelFromStored(
        EpgChannel({.sourceId = 3, .xmlId = "A", .displayNames = {"One"}, .icon = QString("i")}));
    EXPECT_EQ(fromStored,
              XmltvChannel({.id = "a", .displayNames = {XmltvDisplayName({.text = "One"})}, .icon = QString("i")}));
}

TEST(EpgIndexes, FirstListOfASourceAndFirstChannelOfAnIdWin)
{
    const auto indexes = indexGuideChannelsBySource({
        {7,
         {guideChannel(" ", {"Blank"}), guideChannel("A", {"First"}), guideChannel("a", {"Second"}),
          guideChannel("b", {"First"})}},
        {8, {guideChannel("c")}},
        {7, {guideChannel("z")}},
    });
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(indexes[0].sourceId(), 7);
    EXPECT_EQ(indexes[1].sourceId(), 8);
    ASSERT_EQ(indexes[0].channels().size(), 2);
    EXPECT_EQ(indexes[0].channels()[0]->id, "a");
    EXPECT_EQ(indexes[0].channels()[0]->displayNames.first()->text, "First");
    EXPECT_EQ((*indexes[0].byNameKey("first"))->id, "a") << "the first channel to claim a key keeps it";
    EXPECT_EQ(indexes[0].byNameKey("second"), nullptr) << "the dropped duplicate claims nothing";
    EXPECT_EQ(indexes[0].byNameKey("blank"), nullptr);
    EXPECT_EQ(indexes[0].byId("z"), nullptr);
    EXPECT_EQ((*indexes[0].byLowerId("b"))->id, "b");
}

TEST(EpgMatcherLists, ManualLinksFirstThenEverySourceInOrder)
{
    const EpgMatcher matcher(indexGuideChannelsBySource({
        {1, {guideChannel("news.one", {"News"}), guideChannel("sport", {"Sport"})}},
        {2, {guideChannel("news.two", {"News"})}},
        {3, {}},
    }));
    const QList<EpgMatchChannel> channels{
        channel("x:news", "News"),       channel("x:news", "Sport"), // the same key again: ignored
        channel("x:sport", "Sport"),     channel("x:hand", "News"),    channel("x:blank", "News"),
        channel("x:elsewhere", "Sport"), channel("x:none", "Weather"),
    };
    const QList<EpgManualLink> links{
        EpgManualLink(parseItemKey("x:hand"), 2, "Not.In.Guide"),
        EpgManualLink(parseItemKey("x:hand"), 1, "sport"), // a second link of the key: ignored
        EpgManualLink(parseItemKey("x:blank"), 1, "  "),
        EpgManualLink(parseItemKey("x:elsewhere"), 9, "gone"),
    };
    const EpgMatchResult r = matcher.match(channels, links);
    auto m = [](const char *key, qint64 src, const char *id, EpgMatchRule rule) {
        return EpgMatch{parseItemKey(key), src, id, rule};
    };
    std::vector<std::pair<ItemKey, QList<EpgMatch>>> expected{
        {parseItemKey("x:news"),
         {m("x:news", 1, "news.one", EpgMatchRule::displayName),
          m("x:news", 2, "news.two", EpgMatchRule::displayName)}},
        {parseItemKey("x:sport"), {m("x:sport", 1, "sport", EpgMatchRule::displayName)}},
        {parseItemKey("x:hand"), {m("x:hand", 2, "not.in.guide", EpgMatchRule::manual)}},
        {parseItemKey("x:blank"),
         {m("x:blank", 1, "news.one", EpgMatchRule::displayName),
          m("x:blank", 2, "news.two", EpgMatchRule::displayName)}},
        {parseItemKey("x:elsewhere"), {m("x:elsewhere", 1, "sport", EpgMatchRule::displayName)}},
    };
    EXPECT_EQ(r.matches(), expected);
    EXPECT_EQ(r.matchesFor(parseItemKey("x:hand")).size(), 1);
    EXPECT_TRUE(r.matchesFor(parseItemKey("x:none")).isEmpty());
    const std::map<qint64, QSet<QString>> ids{{1, {"news.one", "sport"}}, {2, {"news.two", "not.in.guide"}}, {3, {}}};
    EXPECT_EQ(r.xmlIdsBySource(), ids);

    const EpgMatchResult empty = EpgMatcher(std::vector<GuideChannelIndex>{}).match(channels);
    EXPECT_TRUE(empty.matches().empty());
    EXPECT_TRUE(empty.xmlIdsBySource().empty());
}

} // namespace
