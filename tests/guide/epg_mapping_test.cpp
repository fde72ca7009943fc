// The guide-mapping screen's data on a real database file (sources named by
// the playlist or only by its links, preferred entries, visible channels)
// and the suggestions by name similarity.

#include "guide/epg_mapping.h"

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
