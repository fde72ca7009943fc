// The catalog sync of M3U playlists through a run on a real database file:
// links fetched over HTTP from a loopback server and stored files, the three
// sections flipped together, episodes numbered and replaced, the previous
// catalog kept whole after a failure or a cancel, replies and files that
// fail, the encoding restart, and download progress.

#include "sync/m3u_import.h"

#include "data/support/db_support.h"
#include "frame/http/xtream_error.h"
#include "sources/m3u_parser.h"
#include "sources/playlist_draft.h"
#include "support/gzip_writer.h"
#include "support/test_http_server.h"

#include <QFile>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

// The add form's mode and the import's opened bytes are different things
// under different names (one program holds both).
static_assert(std::is_enum_v<M3uSource> && std::is_class_v<M3uPlaylistBytes>);

namespace {

constexpr qint64 kPlaylist = 3;
const QString kPath = QStringLiteral("/list.m3u");

QByteArray extinf(const QByteArray &attributes, const QByteArray &title, const QByteArray &url)
{
    return "#EXTINF:-1" + (attributes.isEmpty() ? QByteArray() : " " + attributes) + "," + title + "\n" + url + "\n";
}

// `count` episodes of "Show X" without numbers, from stream id `from`.
QByteArray unnumberedEpisodes(int from, int count, const QByteArray &group = "Shows")
{
    QByteArray out;
    for (int i = from; i < from + count; ++i)
        out +=
            extinf("group-title=\"" + group + "\"", "Show X", "http://h/series/u/p/" + QByteArray::number(i) + ".mp4");
    return out;
}

// Two live channels (one listed in two groups, one without a group), a
// movie listed twice, 2500 episodes of one series without numbers and one
// numbered episode of another.
QByteArray firstCatalog()
{
    QByteArray m3u = "#EXTM3U url-tvg=\"http://g/a.xml\" x-tvg-url=\"http://g/b.xml.gz\"\n";
    m3u += extinf("tvg-id=\"news.tv\" group-title=\"News\"", "News One", "http://h/live/u/p/1.ts");
    m3u += extinf("tvg-id=\"news.tv\" group-title=\"Sport\"", "News One", "http://h/live/u/p/1.ts");
    m3u += extinf("", "Loose", "http://h/live/u/p/2.ts");
    m3u += extinf("group-title=\"Films\"", "Film A", "http://h/movie/u/p/10.mkv");
    m3u += extinf("group-title=\"Classics\"", "Film A", "http://h/movie/u/p/10.mkv");
    m3u += unnumberedEpisodes(1000, 2500);
    m3u += extinf("group-title=\"Shows\"", "Other S02E05", "http://h/series/u/p/9000.mp4");
    return m3u;
}

struct M3uImportTest : DatabaseFixture {
    TempDir dir;
    TestHttpServer server;
    std::vector<SyncProgress> progress;
    std::vector<Section> committed;
    QStringList logLines;
    std::function<void(CatalogSyncRun &, const SyncProgress &)> onProgress;

    void SetUp() override
    {
        exec("INSERT INTO playlists (id, uid, kind) VALUES (?, 'p3', 'm3u_url')", {kPlaylist});
        exec("INSERT INTO playlists (id, uid, kind) VALUES (4, 'p4', 'm3u_url')");
        exec("INSERT INTO episodes (playlist_id, series_key, key, season, episode) VALUES (4, 'g:o|', 'x:1', 1, 1)");
    }

    Playlist linkPlaylist(TextEncoding encoding = TextEncoding::utf8) const
    {
        return Playlist{.id = kPlaylist,
                        .kind = PlaylistKind::m3uUrl,
                        .m3uUrl = "  " + server.urlText(kPath) + " ",
                        .encoding = encoding};
    }
    Playlist filePlaylist(std::optional<QString> path) const
    {
        return Playlist{.id = kPlaylist, .kind = PlaylistKind::m3uFile, .m3uFilePath = path};
    }
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(dir.file(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    void serve(TestResponse response) { server.route(kPath, std::move(response)); }

    // Imports as the run does: the previous categories first, and whatever is
    // left pending discarded at the end. Returns the import's failure.
    std::exception_ptr import(const Playlist &playlist, M3uSourceOpener open = {})
    {
        progress.clear();
        committed.clear();
        logLines.clear();
        std::unique_ptr<CatalogSyncRun> run;
        run = std::make_unique<CatalogSyncRun>(
            db, CatalogSyncRequest{.playlist = playlist},
            [this, &run](const SyncProgress &p) {
                progress.push_back(p);
                if (onProgress)
                    onProgress(*run, p);
            },
            [this](const SectionSyncReport &r) { committed.push_back(r.section); },
            [this](const QString &line) { logLines << line; });
        std::exception_ptr failure;
        try {
            runTask(run->loadCategoriesBefore());
            runTask(importM3uPlaylist(*run, std::move(open)), 60s);
        } catch (...) {
            failure = std::current_exception();
        }
        runTask(run->discardPending());
        EXPECT_TRUE(run->pendingGenerations().empty());
        return failure;
    }

    // The visible rows of a section's table, one text per row.
    QStringList visible(const QString &table, const QString &section, const QString &columns)
    {
        return texts(QStringLiteral("SELECT %1 FROM %2 t JOIN playlist_sections s ON s.playlist_id = t.playlist_id "
                                    "AND s.section = '%3' AND t.gen = s.cur_gen WHERE t.playlist_id = ? ORDER BY t.id")
                         .arg(columns, table, section),
                     {kPlaylist});
    }
    QStringList visibleMemberships()
    {
        return texts("SELECT c.name, g.ext_id FROM channel_categories cc JOIN channels c ON c.id = cc.channel_id "
                     "JOIN categories g ON g.id = cc.category_id JOIN playlist_sections s ON s.playlist_id = "
                     "c.playlist_id AND s.section = 'live' AND cc.gen = s.cur_gen WHERE c.playlist_id = ? "
                     "ORDER BY c.name, g.ext_id",
                     {kPlaylist});
    }
    // Episodes of the visible series: series name, then how many.
    QStringList visibleEpisodeCounts()
    {
        return texts("SELECT t.name, (SELECT COUNT(*) FROM episodes e WHERE e.playlist_id = t.playlist_id AND "
                     "e.series_key = t.key) FROM series t JOIN playlist_sections s ON s.playlist_id = t.playlist_id "
                     "AND s.section = 'series' AND t.gen = s.cur_gen WHERE t.playlist_id = ? ORDER BY t.name",
                     {kPlaylist});
    }
    qint64 episodeCount() { return scalar("SELECT COUNT(*) FROM episodes WHERE playlist_id = ?", {kPlaylist}); }
    // A snapshot of everything the screens show of the playlist.
    QStringList shown()
    {
        QStringList all = visible("channels", "live", "t.name") + visibleMemberships() +
                          visible("movies", "movie", "t.name, t.category_ext_id") +
                          visible("series", "series", "t.name") + visibleEpisodeCounts();
        all << QString::number(episodeCount());
        return all;
    }
};

// The failure as an E; a test failure when there is none or another one.
template <typename E>
std::optional<E> failureOf(const std::exception_ptr &failure)
{
    if (!failure) {
        ADD_FAILURE() << "no failure";
        return std::nullopt;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const E &e) {
        return e;
    } catch (const std::exception &e) {
        ADD_FAILURE() << "another failure: " << e.what();
    } catch (...) {
        ADD_FAILURE() << "another failure";
    }
    return std::nullopt;
}

} // namespace

TEST_F(M3uImportTest, LinkWritesThreeSectionsEpisodesAndGuideLinks)
{
    serve(TestResponse::text(200, firstCatalog(), "audio/x-mpegurl").inChunks(16384, 5ms));
    Playlist playlist = linkPlaylist();
    playlist.userAgent = "TestBox/2";
    ASSERT_EQ(import(playlist), nullptr);
    ASSERT_EQ(server.requestCount(kPath), 1);
    EXPECT_EQ(server.lastRequest()->header("User-Agent"), "TestBox/2");

    EXPECT_EQ(committed, (std::vector<Section>{Section::live, Section::movie, Section::series}));
    EXPECT_EQ(visible("channels", "live", "t.name"), (QStringList{"News One", "Loose"}));
    EXPECT_EQ(visibleMemberships(), (QStringList{"Loose|__uncategorized__", "News One|News", "News One|Sport"}))
        << "a channel in two groups is one row in both";
    EXPECT_EQ(visible("movies", "movie", "t.name, t.category_ext_id, t.ext"), QStringList{"Film A|Films|mkv"})
        << "a movie listed twice is written once, in its first group";
    EXPECT_EQ(visibleEpisodeCounts(), (QStringList{"Other|1", "Show X|2500"}));
    EXPECT_EQ(texts("SELECT season, episode FROM episodes WHERE playlist_id = ? ORDER BY id LIMIT 3", {kPlaylist}),
              (QStringList{"1|1", "1|2", "1|3"}))
        << "unnumbered episodes count up in file order, season 1";
    EXPECT_EQ(texts("SELECT season, episode FROM episodes WHERE key = 'x:9000'"), QStringList{"2|5"});
    EXPECT_EQ(texts("SELECT MAX(episode) FROM episodes WHERE playlist_id = ? AND season = 1", {kPlaylist}),
              QStringList{"2500"});
    EXPECT_EQ(texts("SELECT header_epg_urls FROM playlists WHERE id = ?", {kPlaylist}),
              QStringList{R"(["http://g/b.xml.gz","http://g/a.xml"])"});
    EXPECT_TRUE(logLines.contains("M3U entries: 2506, invalid: 0")) << logLines.join('\n').toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM episodes WHERE playlist_id = 4"), 1) << "other playlists keep theirs";

    // Progress while downloading: known length, so numbers that never go
    // down and stay at most 0.95 until the first commit.
    std::optional<double> last = 0.0;
    int downloading = 0;
    for (const SyncProgress &p : progress) {
        ASSERT_TRUE(p.fraction.has_value());
        EXPECT_GE(*p.fraction, *last);
        last = p.fraction;
        if (p.flipped.empty()) {
            EXPECT_LE(*p.fraction, 0.95);
            downloading += *p.fraction > 0.0 ? 1 : 0;
        }
    }
    EXPECT_GE(downloading, 3) << "progress follows the chunks";
    EXPECT_DOUBLE_EQ(*last, 0.95);
}

TEST_F(M3uImportTest, UnknownLengthReportsNoProgress)
{
    serve(TestResponse::text(200, firstCatalog()).inChunks(8192).withChunkedEncoding());
    ASSERT_EQ(import(linkPlaylist()), nullptr);
    ASSERT_FALSE(progress.empty());
    for (const SyncProgress &p : progress)
        EXPECT_EQ(p.fraction, std::nullopt);
    EXPECT_EQ(committed.size(), 3u);
}

TEST_F(M3uImportTest, SuccessKeepsOnlyThisImportsEpisodes)
{
    ASSERT_EQ(import(filePlaylist(writeFile("a.m3u", firstCatalog()))), nullptr);
    const qint64 before = scalar("SELECT MAX(id) FROM episodes");

    // Episodes 1000-1999 again (replaced), 2000-3499 gone, 5000-5099 new.
    QByteArray second = "#EXTM3U\n" + unnumberedEpisodes(1000, 1000) + unnumberedEpisodes(5000, 100);
    second += extinf("", "Loose", "http://h/live/u/p/2.ts");
    ASSERT_EQ(import(filePlaylist(writeFile("b.m3u", second))), nullptr);

    EXPECT_EQ(visibleEpisodeCounts(), QStringList{"Show X|1100"});
    EXPECT_EQ(episodeCount(), 1100);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM episodes WHERE playlist_id = ? AND id <= ?", {kPlaylist, before}), 0);
    EXPECT_EQ(visible("channels", "live", "t.name"), QStringList{"Loose"});
    EXPECT_EQ(visible("movies", "movie", "t.name"), QStringList{});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM episodes WHERE playlist_id = 4"), 1);
    EXPECT_TRUE(logLines.contains("M3U entries: 1101, invalid: 0"));
}

TEST_F(M3uImportTest, FailureOrCancelKeepsThePreviousCatalog)
{
    const QByteArray first = firstCatalog();
    serve(TestResponse::text(200, first));
    ASSERT_EQ(import(linkPlaylist()), nullptr);
    const QStringList before = shown();
    ASSERT_EQ(before.last(), "2501");
    const qint64 lastId = scalar("SELECT MAX(id) FROM episodes");

    // The same playlist cut short after 2000 of its episodes were written
    // again: the rows it replaced belong to the visible series and stay.
    serve(TestResponse::text(200, first).inChunks(4096).truncatedAfter(first.size() * 9 / 10));
    const auto cut = failureOf<XtreamNetworkError>(import(linkPlaylist()));
    EXPECT_TRUE(cut.has_value());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM episodes WHERE id > ?", {lastId}), 2000);
    EXPECT_EQ(shown(), before);
    EXPECT_TRUE(committed.empty());

    // The same playlist gzip-coded and its compressed stream cut inside
    // complete framing (its Content-Length met, or a final chunk), at a
    // tenth, half and nearly all of it: a network failure; nothing of the
    // shown catalog changes.
    const QByteArray packed = gzip(first);
    for (const bool chunked : {false, true}) {
        for (const int percent : {10, 50, 99}) {
            SCOPED_TRACE(std::to_string(percent) + (chunked ? " %, chunked" : " %"));
            TestResponse response = TestResponse::text(200, packed.left(packed.size() * percent / 100))
                                        .withHeader("Content-Encoding", "gzip")
                                        .inChunks(4096);
            if (chunked)
                response.withChunkedEncoding();
            serve(response);
            EXPECT_TRUE(failureOf<XtreamNetworkError>(import(linkPlaylist())).has_value());
            EXPECT_EQ(shown(), before);
            EXPECT_TRUE(committed.empty());
        }
    }

    // An HTML page with status 200.
    serve(TestResponse::html(200, "<!DOCTYPE html><html><head><title>Login</title></head><body>x</body></html>"));
    const auto page = failureOf<M3uRejected>(import(linkPlaylist()));
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->reason(), M3uRejectReason::notPlaylist);
    EXPECT_EQ(shown(), before);

    // Cancelled once the download is under way.
    serve(TestResponse::text(200, first).inChunks(4096, 5ms));
    onProgress = [](CatalogSyncRun &run, const SyncProgress &p) {
        if (p.fraction && *p.fraction > 0.2)
            run.cancel();
    };
    EXPECT_TRUE(failureOf<SyncCancelled>(import(linkPlaylist())).has_value());
    onProgress = {};
    EXPECT_EQ(shown(), before);
    EXPECT_FALSE(logLines.join('\n').contains("M3U entries"));
}

TEST_F(M3uImportTest, FailedRepliesAndLinks)
{
    serve(TestResponse::text(429, "slow down").withHeader("Retry-After", "120"));
    const auto limited = failureOf<XtreamRateLimitedError>(import(linkPlaylist()));
    ASSERT_TRUE(limited.has_value());
    EXPECT_EQ(limited->retryAfter(), std::optional<std::chrono::milliseconds>(120s));

    serve(TestResponse::text(403, ""));
    const auto forbidden = failureOf<XtreamHttpStatusError>(import(linkPlaylist()));
    ASSERT_TRUE(forbidden.has_value());
    EXPECT_EQ(forbidden->statusCode(), 403);
    EXPECT_EQ(forbidden->hint(), XtreamHint::uaBlocked);

    serve(TestResponse::text(404, "gone"));
    const auto gone = failureOf<XtreamHttpStatusError>(import(linkPlaylist()));
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(gone->statusCode(), 404);

    serve(TestResponse::text(200, ""));
    EXPECT_TRUE(failureOf<XtreamEmptyResponseError>(import(linkPlaylist())).has_value()) << "no body";
    serve(TestResponse::text(200, "#EXTM3U\n#EXTINF:-1,Only a tag\n"));
    EXPECT_TRUE(failureOf<XtreamEmptyResponseError>(import(linkPlaylist())).has_value()) << "no entry";

    Playlist none = linkPlaylist();
    none.m3uUrl = "   ";
    const auto missing = failureOf<XtreamUnexpectedResponseError>(import(none));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->description(), "missing M3U URL");

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM channels"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM playlist_sections WHERE cur_gen > 0"), 0);
}

TEST_F(M3uImportTest, StoredFiles)
{
    const QString path = writeFile("gone.m3u", firstCatalog());
    ASSERT_TRUE(QFile::remove(path));
    for (const std::optional<QString> &missing :
         {std::optional<QString>(path), std::optional<QString>(), std::optional<QString>(QString()),
          std::optional<QString>(dir.path())}) {
        const auto e = failureOf<CatalogSyncException>(import(filePlaylist(missing)));
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->kind(), CatalogSyncError::fileMissing);
    }

    // Relative addresses are invalid in a stored file: nothing valid is left.
    const QString relative = writeFile("relative.m3u", "#EXTM3U\n" + extinf("", "A", "a/1.ts") +
                                                           extinf("", "B", "../b/2.ts") + extinf("", "C", "c.mp4"));
    EXPECT_TRUE(failureOf<XtreamEmptyResponseError>(import(filePlaylist(relative))).has_value());
    EXPECT_FALSE(logLines.join('\n').contains("M3U entries")) << "no line for a failed import";

    const QString mixed = writeFile("mixed.m3u", "#EXTM3U\n" + extinf("", "A", "a/1.ts") +
                                                     extinf("group-title=\"G\"", "Fine", "http://h/live/u/p/7.ts"));
    ASSERT_EQ(import(filePlaylist(mixed)), nullptr);
    EXPECT_EQ(logLines, QStringList{"M3U entries: 2, invalid: 1"});
    EXPECT_EQ(visibleMemberships(), QStringList{"Fine|G"});
}

namespace {

// 4000 episodes of a series whose name is UTF-8 ("Série"), then channels
// named in Windows-1256 Arabic, enough of them for the UTF-8 reading to fail
// after the first 64 KiB.
QByteArray utf8ThenCp1256()
{
    QByteArray m3u = "#EXTM3U\n";
    for (int i = 0; i < 4000; ++i)
        m3u += extinf("group-title=\"Shows\"", "S\xC3\xA9rie", "http://h/series/u/p/" + QByteArray::number(i) + ".mp4");
    for (int i = 0; i < 300; ++i)
        m3u += extinf("group-title=\"\xC7\xE1\xC3\xCE\xC8\xC7\xD1\"", QByteArray(40, '\xC7'),
                      "http://h/live/u/p/" + QByteArray::number(i) + ".ts");
    return m3u;
}

QCoro::AsyncGenerator<QByteArray> restartingBytes()
{
    co_yield QByteArray("#EXTM3U\n#EXTINF:-1,A\nhttp://h/live/u/p/1.ts\n");
    throw EncodingRestart();
}

} // namespace

TEST_F(M3uImportTest, EncodingRestart)
{
    const QByteArray bytes = utf8ThenCp1256();
    ASSERT_GT(bytes.size(), 2 * 65536);
    // Paced so that the reader keeps up on a busy machine: bytes that pile up
    // are decoded together, and the Windows-1256 tail would then restart the
    // reading before the first batch of episodes was written.
    serve(TestResponse::text(200, bytes).inChunks(8192, 20ms));

    // Read as UTF-8, found to be Windows-1256 past the first 64 KiB: read
    // again. The first reading had written at least 2000 episodes under the
    // UTF-8 series name; they go with the stale pass.
    int opens = 0;
    qint64 writtenBeforeRestart = 0;
    auto counting = [&](CatalogSyncRun &run, HttpClient *client) -> QCoro::Task<M3uPlaylistBytes> {
        if (++opens == 2) {
            const SqlResult rows = co_await db.execute("SELECT COUNT(*) FROM episodes WHERE playlist_id = 3");
            writtenBeforeRestart = rows.rows.at(0).at(0).toInt();
        }
        co_return co_await openM3uSource(run, client);
    };
    ASSERT_EQ(import(linkPlaylist(), counting), nullptr);
    EXPECT_EQ(server.requestCount(kPath), 2);
    EXPECT_GE(writtenBeforeRestart, 2000);
    const QString cp1256Name = QStringLiteral("S\u0623\u00A9rie");
    EXPECT_EQ(visibleEpisodeCounts(), QStringList{cp1256Name + "|4000"});
    EXPECT_EQ(episodeCount(), 4000);
    EXPECT_EQ(visible("channels", "live", "t.name").value(0), QString(40, QChar(0x0627)));

    // Forced Latin-1 never starts over.
    server.clearRequests();
    ASSERT_EQ(import(linkPlaylist(TextEncoding::latin1)), nullptr);
    EXPECT_EQ(server.requestCount(kPath), 1);
    EXPECT_EQ(visibleEpisodeCounts(), QStringList{QStringLiteral("S\u00C3\u00A9rie|4000")});
    EXPECT_EQ(episodeCount(), 4000);

    // A second restart ends the import.
    int opened = 0;
    auto restarting = [&opened](CatalogSyncRun &, HttpClient *) -> QCoro::Task<M3uPlaylistBytes> {
        ++opened;
        co_return M3uPlaylistBytes{restartingBytes(), std::nullopt};
    };
    const auto second = failureOf<XtreamUnexpectedResponseError>(import(linkPlaylist(), restarting));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->description(), "second encoding restart");
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(visibleEpisodeCounts(), QStringList{QStringLiteral("S\u00C3\u00A9rie|4000")});
}
