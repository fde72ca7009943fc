// Stored rows of M3U entries: the file extension rule and the episode row.

#include "sync/catalog_rows.h"

#include <gtest/gtest.h>

using namespace torvel;

TEST(CatalogRows, UrlFileExtension)
{
    struct Case {
        const char *address;
        std::optional<QString> ext;
    };
    // The pairs mark the edges of the rule. Query and fragment do not count, nor does a dot in a
    // folder or the host. Eight characters are accepted and nine are not; the case is kept. An
    // empty ending, a character such as "-", an encoded dot in the file name and an address that
    // does not parse give none.
    const Case cases[] = {
        {"http://h/series/u/p/1234.mp4?token=a.b.c", QStringLiteral("mp4")},
        {"http://h/movie/u/p/5.mkv#part.two", QStringLiteral("mkv")},
        {"http://h/dir.v2/stream", std::nullopt},
        {"http://h/a/clip.abcdefghi", std::nullopt},
        {"http://h/a/clip.abcdefgh", QStringLiteral("abcdefgh")},
        {"http://h/a/CLIP.MKV", QStringLiteral("MKV")},
        {"http://h/a/clip.", std::nullopt},
        {"http://h/a/clip.m-4", std::nullopt},
        {"http://h/a/clip%2Emp4", std::nullopt},
        {"http://h/a%2Eb/clip.mp4", QStringLiteral("mp4")},
        {"http://h", std::nullopt},
        {"http://h.tv/", std::nullopt},
        {"http://[::1/a.mp4", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(urlFileExtension(QString::fromUtf8(c.address)), c.ext) << c.address;
}

namespace {

M3uEntry episodeEntry(std::optional<int> season, std::optional<int> episode)
{
    M3uEntry e;
    e.key = ItemKey::make('u', u"http://h/s/1.mkv");
    e.kind = MediaKind::episode;
    e.name = QStringLiteral("Show S01");
    e.url = QStringLiteral("http://h/s/1.mkv");
    // The order matters: the row's JSON is expected to list User-Agent before Referer, as set here
    // and not sorted by name.
    e.headers.set(QStringLiteral("User-Agent"), QStringLiteral("Box"));
    e.headers.set(QStringLiteral("Referer"), QStringLiteral("http://r/"));
    e.episode = M3uEpisodeInfo{ItemKey::make('t', u"show"), QStringLiteral("Show"), season, episode};
    return e;
}

} // namespace

TEST(CatalogRows, EpisodeRowFromM3uEntry)
{
    struct Case {
        std::optional<int> season;
        std::optional<int> episode;
        int ordinal;
        qint64 wantSeason;
        qint64 wantEpisode;
    };
    // The third number is the ordinal, which stands in only for a missing episode number: without
    // one, ordinal 3 gives episode 3, while 2/5 ignores its ordinal 9. A missing season becomes 1.
    const Case cases[] = {{std::nullopt, std::nullopt, 3, 1, 3}, {2, 5, 9, 2, 5}, {std::nullopt, 4, 1, 1, 4}};
    for (const Case &c : cases) {
        const EpisodesCompanion row = episodeRowFromM3uEntry(7, episodeEntry(c.season, c.episode), c.ordinal);
        EXPECT_EQ(row.season.get(), c.wantSeason);
        EXPECT_EQ(row.episode.get(), c.wantEpisode);
        EXPECT_EQ(row.playlistId.get(), 7);
        EXPECT_EQ(row.seriesKey.get(), QStringLiteral("t:show"));
        EXPECT_EQ(row.key.get(), QStringLiteral("u:http://h/s/1.mkv"));
    }
    const EpisodesCompanion row = episodeRowFromM3uEntry(7, episodeEntry(std::nullopt, std::nullopt), 1);
    EXPECT_EQ(row.title.get(), QStringLiteral("Show S01"));
    EXPECT_EQ(row.ext.get(), QStringLiteral("mkv"));
    EXPECT_EQ(row.url.get(), QStringLiteral("http://h/s/1.mkv"));
    EXPECT_EQ(row.headersJson.get(), QStringLiteral(R"({"User-Agent":"Box","Referer":"http://r/"})"));
    // A companion field can be absent or present with null. The image must be present, so that
    // null is really written.
    ASSERT_TRUE(row.image.present()) << "no logo is stored as null";
    EXPECT_EQ(row.image.get(), std::nullopt);
    EXPECT_EQ(row.drm.get(), false);
    // These fields must stay absent, not null: the entry says nothing about them.
    EXPECT_FALSE(row.extId.present());
    EXPECT_FALSE(row.durationSec.present());
    EXPECT_FALSE(row.addedAt.present());
    EXPECT_FALSE(row.id.present());
}
