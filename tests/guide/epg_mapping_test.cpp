// The guide-mapping screen's data on a real database file (sources named by
// the playlist or only by its links, preferred entries, visible channels)
// and the suggestions by name similarity.

#include "guide/epg_mapping.h"
#include "guide/epg_mapping_source.h"

#include "data/epg_dao.h"
#include "data/support/db_support.h"
#include "guide/support/guide_channels.h"
#include "sources/playlists_dao.h"

#include <cmath>

using namespace torvel;
using namespace torvel::test;

namespace {

EpgMatchChannel live(const QString &nameKey) { return EpgMatchChannel(parseItemKey("x:1"), "N", nameKey); }
QStringList idsOf(const QList<EpgCandidate> &list)
{
    QStringList out;
    for (const EpgCandidate &c : list)
        out << QString::number(c.sourceId) + "/" + c.xmlId;
    return out;
}

struct MappingData : DatabaseFixture {
    PlaylistsDao playlists{db};
    qint64 playlist = 0;

    void SetUp() override
    {
        Playlist p;
        p.uid = "uid-m";
        p.name = "List";
        p.m3uUrl = "http://127.0.0.1:9/list.m3u";
        p.epgUrls = {"http://guide.example/a.xml", "file-without-host.xml", "http://unknown.example/x.xml"};
        playlist = runTask(playlists.insertPlaylist(p));
        exec("INSERT INTO epg_sources (id, url) VALUES (1, 'http://guide.example/a.xml'), "
             "(2, 'file-without-host.xml'), (3, 'http://only-links.example/g.xml'), (4, 'http://other.example/g')");
        exec("INSERT INTO epg_channels (source_id, xml_id, display_names, icon) VALUES "
             "(1, 'b', '[\"Bee\"]', NULL), (1, 'a', '[\"Ay\", \"A\"]', 'http://i/a'), (3, 'z', '[]', NULL)");
        exec("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule, manual) VALUES "
             "(?, 'x:1', 1, 'a', 1, 0), (?, 'x:1', 3, 'z', 0, 1), (?, 'x:2', 1, 'b', 1, 0), (?, 'x:3', 2, 'q', 1, 0)",
             {playlist, playlist, playlist, playlist});
        exec("UPDATE playlist_sections SET cur_gen = 2, max_gen = 2 WHERE playlist_id = ? AND section = 'live'",
             {playlist});
        exec("INSERT INTO categories (id, playlist_id, section, ext_id, hidden) VALUES (10, ?, 'live', 'v', 0), "
             "(11, ?, 'live', 'h', 1)",
             {playlist, playlist});
        // x:b again in a newer generation, an old generation, a hidden-only channel.
        const char *channels[][4] = {{"1", "x:b", "beta", "2"},  {"2", "x:a", "Alpha", "2"},
                                     {"3", "x:b", "beta", "3"},  {"4", "x:c", "alpha", "2"},
                                     {"5", "x:old", "Old", "1"}, {"6", "x:h", "Hidden", "2"}};
        for (const auto &c : channels)
            exec("INSERT INTO channels (id, playlist_id, key, url, gen, name, epg_name_key) VALUES (?, ?, ?, 'u', ?, "
                 "?, 'k')",
                 {QString(c[0]).toLongLong(), playlist, QString(c[1]), QString(c[3]).toLongLong(), QString(c[2])});
        exec(
            "INSERT INTO channel_categories (channel_id, category_id, gen, position) VALUES (1, 10, 2, 0), (2, 10, 2, 1), "
            "(3, 10, 3, 2), (4, 10, 2, 3), (5, 10, 1, 4), (6, 11, 2, 5)");
    }
};

TEST_F(MappingData, SourcesEntriesAndChannelsOfThePlaylist)
{
    EXPECT_EQ(runTask(loadEpgMappingData(db, 999)), std::nullopt);
    const auto data = runTask(loadEpgMappingData(db, playlist));
    ASSERT_TRUE(data);
    QList<qint64> sources;
    for (const EpgSourceChannels &s : data->sourceChannels())
        sources << s.sourceId;
    EXPECT_EQ(sources, (QList<qint64>{1, 3, 2})) << "named sources first, then those only links use";
    const QMap<qint64, QString> labels{{1, "guide.example"}, {2, "file-without-host.xml"}, {3, "only-links.example"}};
    EXPECT_EQ(data->sourceLabels(), labels);
    EXPECT_EQ(data->sourceChannels()[0].channels.size(), 2);
    EXPECT_EQ(data->sourceChannels()[0].channels[0]->id, "a") << "by xml id";
    EXPECT_EQ(data->displayName(1, "a"), "Ay");
    EXPECT_EQ(data->displayName(3, "z"), std::nullopt);

    EXPECT_EQ(data->entries().size(), 3);
    EXPECT_TRUE(data->entries().value("x:1").manual) << "the manual row wins over an earlier automatic one";
    EXPECT_EQ(data->entries().value("x:1").sourceId, 3);
    EXPECT_EQ(data->entries().value("x:2").xmlId, "b");

    QStringList keys;
    for (const MappingChannel &c : data->channels())
        keys << c.key + "=" + c.name;
    EXPECT_EQ(keys, (QStringList{"x:a=Alpha", "x:c=alpha", "x:b=beta"}));
    EXPECT_EQ(data->channels()[0].nameKey, "k");
    EXPECT_EQ(data->channels()[0].xmlId, std::nullopt);

    EXPECT_EQ(sourceLabel("not a url at all"), "not a url at all");
    EXPECT_EQ(sourceLabel("https://Guide.Example:8443/x"), "guide.example");
    EXPECT_EQ(sourceLabel("http://bob:s3cret@guide.example/xmltv.php"), "guide.example");
    const QString hostless = sourceLabel("xmltv.php?username=bob&password=s3cret");
    EXPECT_FALSE(hostless.contains("s3cret")) << hostless.toStdString();
    EXPECT_TRUE(data->hasGuideChannels());
    EXPECT_EQ(data->guideChannelLabel(1, "a"), "Ay");
    EXPECT_EQ(data->guideChannelLabel(3, "z"), "z") << "no display name: the xml id";
}

// The screen lists what the guide sync matches: a channel of hidden
// categories only while it holds a manual link, so that the user can see
// the link and give the channel back to the automatic match.
TEST_F(MappingData, AChannelOfHiddenCategoriesIsListedWhileItHoldsAManualLink)
{
    const auto channelKeys = [&] {
        QStringList keys;
        for (const MappingChannel &c : runTask(loadEpgMappingData(db, playlist))->channels())
            keys << c.key;
        return keys;
    };
    exec("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule, manual) VALUES "
         "(?, 'x:h', 1, 'b', 1, 0), (?, 'x:old', 1, 'a', 0, 1)",
         {playlist, playlist});
    EXPECT_EQ(channelKeys(), (QStringList{"x:a", "x:c", "x:b"})) << "an automatic row is not enough";
    EpgDao dao(db);
    runTask(dao.setManualLink(playlist, "x:h", 1, "b"));
    EXPECT_EQ(channelKeys(), (QStringList{"x:a", "x:c", "x:b", "x:h"}));
    runTask(dao.resetToAutomatic(playlist, "x:h", {{"x:h", 1, "b", 1}}));
    EXPECT_EQ(channelKeys(), (QStringList{"x:a", "x:c", "x:b"})) << "back to the automatic match";
}

TEST_F(MappingData, APlaylistWithoutGuideChannelsHasNone)
{
    exec("DELETE FROM epg_channels");
    const auto data = runTask(loadEpgMappingData(db, playlist));
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->hasGuideChannels());
}

// The shared snapshot: loading, then the value; a reload shows loading and
// delivers once more; a load overtaken by a reload is dropped; a failure is
// the error state; a missing playlist is nothing.
TEST_F(MappingData, TheSharedSourceReloadsAndDropsLateLoads)
{
    EpgMappingSource source(playlist, [this] { return loadEpgMappingData(db, playlist); });
    EXPECT_EQ(source.state(), EpgMappingSource::State::loading);
    source.ensureLoaded();
    source.ensureLoaded();
    ASSERT_TRUE(waitUntil([&] { return source.state() != EpgMappingSource::State::loading; }));
    EXPECT_EQ(source.state(), EpgMappingSource::State::value);
    EXPECT_EQ(source.loads(), 1) << "a second ensureLoaded loads nothing";
    ASSERT_TRUE(source.data());
    EXPECT_EQ(source.data()->channels().size(), 3);

    exec("DELETE FROM epg_map WHERE playlist_id = ?", {playlist});
    source.reload();
    source.reload();
    EXPECT_EQ(source.state(), EpgMappingSource::State::loading);
    EXPECT_EQ(source.data(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return source.state() != EpgMappingSource::State::loading; }));
    EXPECT_EQ(source.loads(), 2) << "the overtaken load is dropped";
    EXPECT_TRUE(source.data()->entries().isEmpty());

    EpgMappingSource failing(playlist, []() -> QCoro::Task<std::optional<EpgMappingData>> {
        throw std::runtime_error("disk gone");
        co_return std::nullopt;
    });
    failing.ensureLoaded();
    ASSERT_TRUE(waitUntil([&] { return failing.state() != EpgMappingSource::State::loading; }));
    EXPECT_EQ(failing.state(), EpgMappingSource::State::error);
    EXPECT_EQ(failing.error(), "disk gone");

    EpgMappingSource gone(999, [this] { return loadEpgMappingData(db, 999); });
    gone.ensureLoaded();
    ASSERT_TRUE(waitUntil([&] { return gone.state() != EpgMappingSource::State::loading; }));
    EXPECT_EQ(gone.state(), EpgMappingSource::State::nothing);
}

// A snapshot of two sources for the search.
EpgMappingData searchData(QList<EpgSourceChannels> sources)
{
    return EpgMappingData(7, {}, std::move(sources), {}, {});
}

TEST(GuideSearch, SubstringHitsFirstThenTheRanking)
{
    const EpgMappingData data = searchData({
        {1,
         {guideChannel("bbc.one", {"BBC One"}), guideChannel("cnn", {"CNN International"}), guideChannel("noname.news"),
          guideChannel("", {"Blank Id News"})}},
        {2, {guideChannel("bbc.one", {"BBC One HD"}), guideChannel("arte.fr", {"Arte"})}},
    });
    const EpgMatchChannel channel(parseItemKey("x:1"), "BBC One");
    struct Case {
        const char *name;
        QString query;
        QStringList expected;
    };
    const Case cases[] = {
        {"spaces only: nothing", "   ", {}},
        {"one hit in both the id and the name: listed once", "cnn", {"1/cnn"}},
        {"the same xml id under two sources: one each", " BBC ", {"1/bbc.one", "2/bbc.one"}},
        {"no display name: no name, found by the id", "noname", {"1/noname.news"}},
        {"an empty xml id is never offered", "blank id", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList got;
        for (const EpgCandidate &e : searchCandidates(data, channel, c.query))
            got << QString::number(e.sourceId) + "/" + e.xmlId;
        // Ranked candidates may follow the substring hits.
        EXPECT_EQ(got.mid(0, c.expected.size()), c.expected);
        EXPECT_FALSE(got.contains("1/")) << "no candidate without an xml id";
    }
    const auto noname = searchCandidates(data, channel, "noname");
    ASSERT_FALSE(noname.isEmpty());
    EXPECT_EQ(noname[0].name, std::nullopt);
    EXPECT_EQ(noname[0].score, 1.0);
    EXPECT_EQ(data.guideChannelLabel(1, "noname.news"), "noname.news");
    EXPECT_TRUE(data.hasGuideChannels());
    EXPECT_FALSE(searchData({}).hasGuideChannels()) << "no guide source";
    EXPECT_FALSE(searchData({{1, {}}}).hasGuideChannels()) << "a source without channels";

    // No substring hit: the ranking by the raw query fills in ("Arte" ~ "arts").
    const auto ranked = searchCandidates(data, channel, "Arts");
    ASSERT_FALSE(ranked.isEmpty());
    EXPECT_EQ(ranked[0].xmlId, "arte.fr");
    EXPECT_LT(ranked[0].score, 1.0);
}

TEST(GuideSearch, FortySubstringHitsAddNoRankedOne)
{
    QList<XmltvChannel> many;
    for (int i = 0; i < 45; ++i)
        many << guideChannel(QString("sport.%1").arg(i, 2, 10, QChar('0')), {QString("Sport %1").arg(i)});
    QList<XmltvChannel> few;
    for (int i = 0; i < 3; ++i)
        few << guideChannel(QString("sport.%1").arg(i), {QString("Sport %1").arg(i)});
    const EpgMatchChannel channel(parseItemKey("x:1"), "Sport");
    const auto full = searchCandidates(searchData({{1, many}}), channel, "sport");
    ASSERT_EQ(full.size(), kSearchCandidateLimit);
    EXPECT_EQ(full.back().xmlId, "sport.39") << "the walk stops at 40";
    for (const EpgCandidate &c : full)
        EXPECT_EQ(c.score, 1.0) << "no ranked candidate";

    // Three hits, then the ranking tops up with what is not yet listed.
    const auto topped =
        searchCandidates(searchData({{1, few}, {2, {guideChannel("spirt", {"Spirt"})}}}), channel, "sport");
    ASSERT_EQ(topped.size(), 4);
    EXPECT_EQ(topped[3].xmlId, "spirt");
    EXPECT_LT(topped[3].score, 1.0);
}

TEST(GuideSuggestions, ScoresOrderAndLimits)
{
    const EpgMatcher matcher(indexGuideChannelsBySource({
        {1,
         {guideChannel("canal.fr", {"Canal"}), guideChannel("bbc1.uk"), guideChannel("tie.one", {"abcdx"}),
          guideChannel("noname")}},
        {2, {guideChannel("tie.two", {"abcdy"}), guideChannel("abcd.x", {"Abcd"})}},
    }));
    auto got = rankGuideChannels(matcher, live("canalplus"), 5);
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got[0].xmlId, "canal.fr");
    EXPECT_NEAR(got[0].score, 1.0 - 4.0 / 9.0, 1e-12);
    EXPECT_EQ(got[0].name, "Canal");

    got = rankGuideChannels(matcher, live("bbc1uk"), 1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].score, 1.0) << "the guide id is a key of its own";
    EXPECT_EQ(got[0].name, std::nullopt);

    // abcd: 1.0 for abcd.x (its name), 0.8 for the ties (earlier source first).
    got = rankGuideChannels(matcher, live("abcd"), 3);
    EXPECT_EQ(idsOf(got), (QStringList{"2/abcd.x", "1/tie.one", "2/tie.two"}));
    got = rankGuideChannels(matcher, live("abcd"), 2);
    EXPECT_EQ(idsOf(got), (QStringList{"2/abcd.x", "1/tie.one"}));
    for (const EpgCandidate &c : rankGuideChannels(matcher, live("abcd"), 50))
        EXPECT_GT(c.score, 0) << "a score of 0 never enters";

    EXPECT_TRUE(rankGuideChannels(matcher, live(""), 5).isEmpty());
    EXPECT_TRUE(rankGuideChannels(matcher, live("abcd"), 0).isEmpty());
    EXPECT_EQ(idsOf(rankGuideChannels(matcher, live(""), 1, QString("BBC 1 UK"))), QStringList{"1/bbc1.uk"})
        << "a typed query replaces the channel's key";

    EXPECT_EQ(EpgCandidate({2, "a.b", QString("A"), 0.5}).toString(), "EpgCandidate(2, a.b, A, 0.5)");
}

TEST(GuideSuggestions, AHigherSixthPushesOutTheFifthAndLongKeysAreCut)
{
    QList<XmltvChannel> channels;
    for (const char *n : {"abcdefgx1", "abcdefgx2", "abcdefgx3", "abcdefgx4", "abcdefgx5", "abcdefgh"})
        channels << guideChannel(QString(n));
    const EpgMatcher matcher(indexGuideChannelsBySource({{1, channels}}));
    const auto got = rankGuideChannels(matcher, live("abcdefgh"), 5);
    EXPECT_EQ(idsOf(got), (QStringList{"1/abcdefgh", "1/abcdefgx1", "1/abcdefgx2", "1/abcdefgx3", "1/abcdefgx4"}));

    // 70 letters against a guide name of the same first 64 and another tail.
    const QString base = QString(64, QChar('a'));
    const EpgMatcher longOnes(indexGuideChannelsBySource({{1, {guideChannel("long.one", {base + "zzzzzz"})}}}));
    const auto cut = rankGuideChannels(longOnes, live(base + "bbbbbb"), 5);
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut[0].score, 1.0) << "only the first 64 code points are compared";

    EXPECT_EQ(levenshteinDistance(QString("kitten").toUcs4(), QString("sitting").toUcs4()), 3);
    EXPECT_EQ(guideSimilarity(QString("ab").toUcs4(), QString("abcdef").toUcs4(), 0.5), 0) << "bound 1/3";
}

} // namespace
