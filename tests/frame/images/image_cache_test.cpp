// The image file service and the disk cache against the loopback test
// server: per-playlist clients, private headers, six downloads at a time,
// closing, conditional requests, limits and clearing.

#include "frame/async/delay.h"
#include "frame/images/image_cache.h"
#include "frame/images/image_file_service.h"
#include "frame/state_error.h"

#include "frame/support/qt_printers.h"
#include "support/file_mode.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"
#include "support/undeletable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

using namespace std::chrono_literals;
using namespace torvel;
using torvel::test::modeOf;
using torvel::test::runTask;
using torvel::test::ScopedUmask;
using torvel::test::TempDir;
using torvel::test::TestHttpServer;
using torvel::test::TestResponse;
using torvel::test::UndeletableFile;
using torvel::test::waitUntil;

namespace {

// Checks picture downloads at two levels. ImageFileService comes first, alone: it takes the
// playlist id from a private header, picks the client for it and limits how many downloads run
// together. ImageCache follows on top of it, joined by CacheFixture, which passes downloads to
// service.get and supplies the clock, so tests age records by moving now instead of waiting. A
// stored and a downloaded picture look alike, so the server's request count mostly tells them
// apart. The picture is a PNG signature with filler, as these tests compare bytes and decode
// nothing.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'p');

// Playlists by id as the playlists store would give them; 99 was deleted.
ImageClientKeyLookup lookupOf(std::map<qint64, ImageClientKey> playlists, int *lookups = nullptr)
{
    // A coroutine lambda keeps its captures in the closure and not in its own frame, so the lookup
    // has to outlive a suspended call. This one never awaits, so it is done when the call returns.
    return [playlists, lookups](qint64 id) -> QCoro::Task<std::optional<ImageClientKey>> {
        if (lookups)
            ++*lookups;
        // Inside a coroutine the exception is stored in the task and reaches whoever awaits it, as
        // a failing database query would.
        if (id == 7)
            throw std::runtime_error("database closed");
        const auto it = playlists.find(id);
        co_return it == playlists.end() ? std::nullopt : std::optional<ImageClientKey>(it->second);
    };
}

// Playlists 1 and 2 have equal keys on purpose, to show that clients are shared by key and not by
// playlist. Playlist 3 has no user agent of its own but accepts invalid certificates. 7 and 99 are
// left out: the first fails its lookup, the second is not found.
const std::map<qint64, ImageClientKey> kPlaylists{
    {1, {QStringLiteral("Box/1"), false}},
    {2, {QStringLiteral("Box/1"), false}},
    {3, {std::nullopt, true}},
};

// Takes the id as text, so that tests can also send values that are no valid id.
HttpHeaders playlistHeader(const char *id) { return {{"X-Torvel-Image-Playlist", id}}; }

} // namespace

TEST(ImageFileService, ClientsByPlaylist)
{
    TestHttpServer server;
    server.route(QStringLiteral("/logo.png"), TestResponse::text(200, kPng, "image/png"));
    ImageFileService service(lookupOf(kPlaylists));
    struct Case {
        const char *name;
        HttpHeaders headers;
        QByteArray userAgent;
    };
    // The first five rows all end at the default client: a missing, invalid or unknown playlist,
    // or a failed lookup, must not cost the user the picture. The last two show that the header's
    // name is matched in any case and that blanks around the id do not matter.
    const Case cases[] = {
        {"no private header", {}, kDefaultUserAgent.toUtf8()},
        {"zero", playlistHeader("0"), kDefaultUserAgent.toUtf8()},
        {"not a number", playlistHeader("abc"), kDefaultUserAgent.toUtf8()},
        {"deleted playlist", playlistHeader("99"), kDefaultUserAgent.toUtf8()},
        {"failed lookup", playlistHeader("7"), kDefaultUserAgent.toUtf8()},
        {"playlist's user agent", playlistHeader(" 1 "), "Box/1"},
        {"same agent, other playlist; own user agent dropped",
         {{"x-torvel-image-playlist", "2"}, {"User-Agent", "Mine/9"}, {"Accept", "image/*"}},
         "Box/1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = runTask(service.get(server.url(QStringLiteral("/logo.png")), c.headers));
        EXPECT_EQ(r.status(), 200);
        EXPECT_EQ(r.body(), kPng);
        const auto seen = server.lastRequest();
        ASSERT_TRUE(seen);
        // The private header is meant for the service alone; a picture host must not learn which
        // playlist asked.
        EXPECT_FALSE(seen->hasHeader("x-torvel-image-playlist"));
        EXPECT_EQ(seen->header("user-agent"), c.userAgent);
    }
    // The last request is still that of the last row. Its Accept header went through, while its
    // own User-Agent gave way to the playlist's.
    EXPECT_EQ(server.lastRequest()->header("accept"), QByteArray("image/*"));
    // Seven requests, two clients: five rows used the default key, and playlists 1 and 2 share one
    // because their keys are equal.
    EXPECT_EQ(service.clientCount(), 2); // the default one and "Box/1"
}

TEST(ImageFileService, CertificatesAreAcceptedOnlyForPlaylistsThatAllowThem)
{
    TestHttpServer server(TestHttpServer::Options{.tls = true});
    server.route(QStringLiteral("/a.png"), TestResponse::text(200, kPng, "image/png"));
    ImageFileService service(lookupOf(kPlaylists));
    const auto url = server.url(QStringLiteral("/a.png"));
    // The tolerant playlist asks first, so its client and connection already exist when the strict
    // ones follow. They must not be served through it.
    EXPECT_EQ(runTask(service.get(url, playlistHeader("3"))).body(), kPng);
    // 1 is a known playlist with strict checking, 99 falls back to the default client; both have
    // to refuse.
    for (const char *id : {"1", "99"}) {
        SCOPED_TRACE(id);
        try {
            runTask(service.get(url, playlistHeader(id)));
            // Reached only when the download did not throw; without this line a missing exception
            // would pass unnoticed.
            ADD_FAILURE() << "an invalid certificate was accepted";
        } catch (const HttpError &e) {
            EXPECT_EQ(e.kind(), TransportErrorKind::badCertificate);
        }
    }
}

TEST(ImageFileService, AFailedStatusComesBackWithAnEmptyBody)
{
    TestHttpServer server;
    ImageFileService service(lookupOf(kPlaylists));
    // No route exists, so the server answers 404. The service returns that as a normal response
    // instead of throwing; it is the cache that turns it into an ImageLoadError.
    const auto r = runTask(service.get(server.url(QStringLiteral("/gone.png")), {}));
    EXPECT_EQ(r.status(), 404);
    EXPECT_TRUE(r.body().isEmpty());
    EXPECT_EQ(r.address, server.url(QStringLiteral("/gone.png")));
    EXPECT_TRUE(r.receivedAt.isValid());
}

TEST(ImageFileService, SixDownloadsAtATimeAndCloseStopsEverything)
{
    TestHttpServer server;
    // A route that never answers keeps each started download in its place, so the limit can be
    // seen for as long as the test needs.
    server.route(QStringLiteral("/slow.png"), TestResponse::hang());
    ImageFileService service(lookupOf(kPlaylists));
    // A task starts when get is called, not when it is awaited, so all nine compete for a place
    // from here on. Their queries differ, so they are nine addresses, while the server counts them
    // under one path.
    std::vector<QCoro::Task<ImageHttpResponse>> tasks;
    for (int i = 0; i < 9; ++i)
        tasks.push_back(service.get(server.url(QStringLiteral("/slow.png?n=%1").arg(i)), {}));
    ASSERT_TRUE(server.waitForRequests(QStringLiteral("/slow.png"), 6));
    // Six requests have arrived; the pause gives a seventh time to show up if the limit did not
    // hold.
    runTask(delayFor(300ms));
    EXPECT_EQ(server.requestCount(QStringLiteral("/slow.png")), 6);
    EXPECT_EQ(service.fetching(), 6);

    // Has to end the six downloads under way as well as the three still waiting for a place.
    service.close();
    EXPECT_EQ(service.clientCount(), 0);
    int failed = 0;
    for (auto &t : tasks) {
        // Either error will do: cancel for a download that was cut off, StateError for one that
        // met the closed service. The limit of 5 s turns a task that never ends into a failure.
        try {
            runTask(std::move(t), 5s);
        } catch (const HttpError &e) {
            EXPECT_EQ(e.kind(), TransportErrorKind::cancel);
            ++failed;
        } catch (const StateError &e) {
            EXPECT_EQ(std::string(e.what()), "ImageFileService is closed");
            ++failed;
        }
    }
    // All nine must have thrown, since a task that returned normally is not counted.
    EXPECT_EQ(failed, 9);
    // The places freed by closing were not given to the three waiting downloads, so no further
    // request went out.
    EXPECT_EQ(server.requestCount(QStringLiteral("/slow.png")), 6);
    // A closed service stays closed: a new request is refused with the same error instead of
    // opening a client again.
    try {
        runTask(service.get(server.url(QStringLiteral("/slow.png")), {}));
        ADD_FAILURE() << "a closed service downloaded";
    } catch (const StateError &e) {
        EXPECT_EQ(std::string(e.what()), "ImageFileService is closed");
    }
}

namespace {

// A cache over a folder of the test, downloading through a file service.
struct CacheFixture {
    TempDir dir;
    ImageFileService service{lookupOf(kPlaylists)};
    // The cache's idea of the present. It stands still unless a test moves it, so the age of a
    // record is exact and does not depend on how long the test runs.
    QDateTime now = QDateTime::currentDateTimeUtc();

    ImageCacheConfig config(int maxObjects = 3000) const
    {
        ImageCacheConfig c;
        c.directory = dir.file(QStringLiteral("torvelImages"));
        // Beside the image folder and not in it, so files() does not count it.
        c.recordFile = dir.file(QStringLiteral("torvelImages.json"));
        c.maxObjects = maxObjects;
        return c;
    }
    // Both functions given to the cache refer to this fixture, so it must outlive each cache it
    // opens. A second open on the same folder acts as a restart of the program; the cache before
    // it has to be closed first, so that its records are written.
    std::unique_ptr<ImageCache> open(int maxObjects = 3000)
    {
        return std::make_unique<ImageCache>(
            config(maxObjects), [this](QUrl u, HttpHeaders h) { return service.get(std::move(u), std::move(h)); },
            [this] { return now; });
    }
    QStringList files() const { return QDir(config().directory).entryList(QDir::Files); }
};

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, which then fails a comparison with the picture
    // instead of needing a check of its own.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ImageCache, FreshFromDiskAndStaleAskedAgainWithItsValidatorsAfterARestart)
{
    TestHttpServer server;
    // Answers like a real host: 304 without a body when the request brings the current ETag,
    // otherwise the picture. The 304 carries a longer lifetime, to be seen in the last step.
    server.route(QStringLiteral("/poster"), [](const auto &request) {
        if (request.header("if-none-match") == "\"v1\"")
            return TestResponse::text(304, {}).withHeader("Cache-Control", "max-age=86400");
        return TestResponse::text(200, kPng, "image/png")
            .withHeader("ETag", "\"v1\"")
            .withHeader("Cache-Control", "max-age=3600");
    });
    CacheFixture f;
    const auto url = server.url(QStringLiteral("/poster"));
    QString first;
    {
        auto cache = f.open();
        first = runTask(cache->file(url, playlistHeader("1")));
        // The address has no extension, so ".png" can only come from the content type.
        EXPECT_TRUE(first.endsWith(QStringLiteral(".png")));
        EXPECT_EQ(contentOf(first), kPng);
        // Fresh: no request.
        EXPECT_EQ(runTask(cache->file(url)), first);
        EXPECT_EQ(server.requestCount(QStringLiteral("/poster")), 1);
    }
    // Two hours are past the lifetime of 3600 s, so the record is stale but still there with its
    // ETag.
    f.now = f.now.addSecs(2 * 3600);
    auto cache = f.open();
    // The new cache knows the picture before any request, so the record was read back from the
    // record file.
    EXPECT_EQ(cache->objectCount(), 1);
    EXPECT_EQ(runTask(cache->file(url)), first);
    // The same path with one more request: the server was asked, and its 304 let the stored file
    // stay.
    EXPECT_EQ(server.requestCount(QStringLiteral("/poster")), 2);
    EXPECT_EQ(server.lastRequest()->header("if-none-match"), QByteArray("\"v1\""));
    EXPECT_EQ(contentOf(first), kPng);
    // The 304 gave a new lifetime (a day).
    EXPECT_EQ(runTask(cache->file(url)), first);
    // The clock still stands two hours after the download. With the old lifetime of one hour the
    // record would be stale and this call would be a third request.
    EXPECT_EQ(server.requestCount(QStringLiteral("/poster")), 2);
}

TEST(ImageCache, FailuresLimitsAndClearing)
{
    TestHttpServer server;
    server.routePrefix(QStringLiteral("/img/"),
                       [](const auto &) { return TestResponse::text(200, kPng, "application/octet-stream"); });
    CacheFixture f;
    auto cache = f.open(3);
    try {
        runTask(cache->file(server.url(QStringLiteral("/missing.png"))));
        ADD_FAILURE() << "a 404 gave a picture";
    } catch (const ImageLoadError &e) {
        // The status is handed on in the error, so a caller can tell a missing picture from a
        // broken connection.
        EXPECT_EQ(e.status(), 404);
    }
    // A failed download must leave no record, or the next call could take the failure for a stored
    // picture.
    EXPECT_EQ(cache->objectCount(), 0);

    // Past the object limit the least recently used one goes with its file.
    QStringList paths;
    for (const char *name : {"/img/a.jpg", "/img/b.jpg", "/img/c.jpg"}) {
        paths << runTask(cache->file(server.url(QString::fromLatin1(name))));
        // One second between the uses gives each record its own last use; equal times would leave
        // the order of removal open.
        f.now = f.now.addSecs(1);
    }
    // Using a again at second 3 leaves b, used at second 1, as the oldest. The fourth picture at
    // second 4 then pushes out b and not a.
    runTask(cache->file(server.url(QStringLiteral("/img/a.jpg"))));
    f.now = f.now.addSecs(1);
    runTask(cache->file(server.url(QStringLiteral("/img/d"))));
    EXPECT_EQ(cache->objectCount(), 3);
    EXPECT_FALSE(QFile::exists(paths[1]));
    EXPECT_TRUE(QFile::exists(paths[0]));
    EXPECT_EQ(f.files().size(), 3);

    // Objects unused for the stale period are removed on opening, and so are
    // files that no record names.
    cache.reset();
    // Written while no cache is open, so no record names it, and the next opening has to find it.
    QFile stray(f.config().directory + QStringLiteral("/stray.png"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    // More than the default stale period, so the three records are too old when the cache opens
    // and go together with their files.
    f.now = f.now.addDays(15);
    cache = f.open(3);
    EXPECT_EQ(cache->objectCount(), 0);
    EXPECT_TRUE(f.files().isEmpty());

    // Clearing empties the folder; the next display downloads again.
    const int before = server.requestCount();
    // The cache was just opened empty, so this is the first of the two downloads counted below;
    // the one after the clear is the second.
    runTask(cache->file(server.url(QStringLiteral("/img/a.jpg"))));
    runTask(cache->clear());
    EXPECT_EQ(cache->objectCount(), 0);
    EXPECT_TRUE(f.files().isEmpty());
    runTask(cache->file(server.url(QStringLiteral("/img/a.jpg"))));
    EXPECT_EQ(server.requestCount(), before + 2);
}

// The least recently used record goes first, however it was last used: a
// download, a copy still fresh on disk, a revalidation (304), and after a
// restart, in the order the record store kept.
TEST(ImageCache, TrimmingFollowsTheLastUseThroughRevalidationsAndRestarts)
{
    TestHttpServer server;
    // Every picture lives 60 s and has the same ETag, so moving the clock by more than a minute
    // turns the next use into a revalidation.
    server.routePrefix(QStringLiteral("/img/"), [](const auto &request) {
        if (request.header("if-none-match") == "\"v\"")
            return TestResponse::text(304, {}).withHeader("Cache-Control", "max-age=60");
        return TestResponse::text(200, kPng, "image/png")
            .withHeader("ETag", "\"v\"")
            .withHeader("Cache-Control", "max-age=60");
    });
    CacheFixture f;
    const auto url = [&](char name) { return server.url(QStringLiteral("/img/%1.png").arg(QLatin1Char(name))); };
    std::map<char, QString> paths;
    // Steps the clock after each use, so the order of the calls is also the order of last use.
    const auto use = [&](ImageCache &cache, char name) {
        paths[name] = runTask(cache.file(url(name)));
        f.now = f.now.addSecs(1);
    };
    // Goes through the map, so the names come out in alphabetical order and say which pictures are
    // left, not when they were used.
    const auto kept = [&] {
        QString names;
        for (const auto &[name, path] : paths) {
            if (QFile::exists(path))
                names += QLatin1Char(name);
        }
        return names;
    };
    auto cache = f.open(4);
    for (const char name : {'a', 'b', 'c', 'd'})
        use(*cache, name);
    // Four seconds after its download a is still fresh, so this use reaches no server and must be
    // recorded all the same.
    use(*cache, 'a'); // fresh on disk
    f.now = f.now.addSecs(120);
    use(*cache, 'c'); // revalidated
    // Four downloads and the 304 for c. The use of a from disk added none.
    EXPECT_EQ(server.requestCount(), 5);
    // The order is b, d, a, c, and e is the fifth record with room for four, so b has to go. If
    // only downloads counted as use, a would have gone instead.
    use(*cache, 'e');
    EXPECT_EQ(kept(), QStringLiteral("acde")) << "b was used last before all the others";

    // Order now: d, a, c, e. Opened again with room for two.
    cache.reset();
    cache = f.open(2);
    // Trimming happens while opening, without waiting for a download: d and a are the two oldest
    // and go with their files.
    EXPECT_EQ(cache->objectCount(), 2);
    EXPECT_EQ(kept(), QStringLiteral("ce"));
    EXPECT_EQ(f.files().size(), 2);
    use(*cache, 'f');
    // c is older than e in the order read back from the record file, so f pushes out c. Had the
    // restart lost the order, e might have gone.
    EXPECT_EQ(kept(), QStringLiteral("ef"));
    EXPECT_EQ(cache->objectCount(), 2);
}

// A clear takes the records, the record store and what lies directly in the
// folder when it is asked for: files, and links as links (what they point
// at stays); folders inside stay, and so does a file written after the
// clear began. A file that cannot be deleted fails the clear; the others go.
TEST(ImageCache, ClearTakesOnlyTheFolderItListedAndReportsAFailedDeletion)
{
    TestHttpServer server;
    server.route(QStringLiteral("/img/a.jpg"), TestResponse::text(200, kPng, "image/jpeg"));
    server.route(QStringLiteral("/img/b.jpg"), TestResponse::text(200, kPng, "image/jpeg"));
    CacheFixture f;
    auto cache = f.open();
    runTask(cache->file(server.url(QStringLiteral("/img/a.jpg"))));
    runTask(cache->file(server.url(QStringLiteral("/img/b.jpg"))));
    // Writes the record file now instead of later in the background, so that its removal by the
    // clear can be checked.
    cache->flush();
    ASSERT_TRUE(QFile::exists(f.config().recordFile));
    const QDir folder(f.config().directory);
    ASSERT_TRUE(folder.mkpath(QStringLiteral("inner")));
    const auto write = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    ASSERT_TRUE(write(folder.filePath(QStringLiteral("inner/kept.png"))));
    const QString outside = f.dir.file(QStringLiteral("outside.bin"));
    ASSERT_TRUE(write(outside));
    ASSERT_TRUE(QFile::link(outside, folder.filePath(QStringLiteral("link.png"))));

    // Not awaited yet: the call itself drops the records and fixes what is to be deleted, so the
    // file written next lies outside this clear.
    auto clearing = cache->clear();
    EXPECT_EQ(cache->objectCount(), 0) << "the records go at once";
    const QString later = folder.filePath(QStringLiteral("later.png"));
    ASSERT_TRUE(write(later));
    runTask(std::move(clearing));
    // System and Hidden are added so that a link whose target is missing, or a hidden leftover,
    // would be listed too.
    EXPECT_EQ(QDir(f.config().directory).entryList(QDir::Files | QDir::System | QDir::Hidden),
              QStringList{QStringLiteral("later.png")});
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("inner/kept.png"))));
    EXPECT_TRUE(QFile::exists(outside)) << "the link was removed, not what it named";
    // isSymLink looks at the link itself, so it would still be true if the link had stayed.
    EXPECT_FALSE(QFileInfo(folder.filePath(QStringLiteral("link.png"))).isSymLink());
    EXPECT_FALSE(QFile::exists(f.config().recordFile));

    // One file refuses to go: the clear fails, the other file is gone.
    ASSERT_TRUE(write(folder.filePath(QStringLiteral("other.png"))));
    // later.png outlived the first clear and is now the file that cannot be deleted. The guard is
    // declared after the fixture and so ends before the temporary folder is removed.
    UndeletableFile stuck(later);
    if (!stuck.made())
        GTEST_SKIP() << "no file can be made undeletable here";
    auto failing = cache->clear();
    EXPECT_THROW(runTask(std::move(failing)), ImageCacheClearError);
    EXPECT_TRUE(QFile::exists(later));
    // The other file can be expected to go only where later.png alone is blocked and the rest of
    // the folder is not.
    if (stuck.alone()) {
        EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("other.png"))));
    }
}

TEST(ImageCache, RequestsForOneAddressAtOnceShareOneDownload)
{
    TestHttpServer server;
    // Slow, so that the second request comes while the first is being served.
    server.route(QStringLiteral("/poster.png"),
                 TestResponse::text(200, kPng, "image/png").withDelay(100ms).inChunks(16, 20ms));
    server.route(QStringLiteral("/gone.png"), TestResponse::text(404, "no").withDelay(100ms));
    struct Case {
        const char *name;
        const char *path;
        int status; // 0: both get the picture
    };
    const Case cases[] = {{"picture", "/poster.png", 0}, {"refused", "/gone.png", 404}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder and cache for each case, while the server is shared; that is why its
        // requests are cleared at the end of the loop.
        CacheFixture f;
        auto cache = f.open();
        const QUrl url = server.url(QString::fromLatin1(c.path));
        // Both tasks start when called, before either is awaited. The 72 bytes of the picture come
        // after 100 ms in five chunks of at most 16, so the second call finds the first still
        // under way.
        auto plain = cache->file(url, playlistHeader("1"));
        auto blurred = cache->file(url, playlistHeader("1"));
        QStringList paths;
        QList<int> statuses;
        // A task can only be moved, so the loop goes over pointers and moves each one out when it
        // is run.
        for (auto *task : {&plain, &blurred}) {
            try {
                paths << runTask(std::move(*task));
            } catch (const ImageLoadError &e) {
                statuses << e.status();
            }
        }
        EXPECT_EQ(server.requestCount(QString::fromLatin1(c.path)), 1);
        if (c.status == 0) {
            ASSERT_EQ(paths.size(), 2);
            EXPECT_EQ(paths[0], paths[1]);
            EXPECT_EQ(contentOf(paths[0]), kPng);
            EXPECT_EQ(f.files(), QStringList{QFileInfo(paths[0]).fileName()});
        } else {
            // The caller that joined gets the same error as the one that began the download,
            // instead of starting a second request for a picture just refused.
            EXPECT_EQ(statuses, (QList<int>{c.status, c.status}));
            EXPECT_EQ(cache->objectCount(), 0);
        }
        server.clearRequests();
    }
}

TEST(ImageCache, ARequestAfterClearingDoesNotWaitForTheClearedDownload)
{
    TestHttpServer server;
    server.route(QStringLiteral("/poster.png"), TestResponse::text(200, kPng, "image/png").withDelay(100ms));
    CacheFixture f;
    auto cache = f.open();
    const QUrl url = server.url(QStringLiteral("/poster.png"));
    auto before = cache->file(url);
    // Makes sure that the first download has reached the server; cleared any earlier, it might
    // never have been sent and the count of two below would not hold.
    ASSERT_TRUE(server.waitForRequests(QStringLiteral("/poster.png"), 1));
    auto clearing = cache->clear();
    // Asked while the first download may still be running. Joining it would end in the same
    // failure, so the clear must also stop new requests from sharing it.
    auto after = cache->file(url);
    runTask(std::move(clearing));
    try {
        runTask(std::move(before));
        ADD_FAILURE() << "a download from before clearing was kept";
    } catch (const ImageLoadError &e) {
        // Status 0 means that no HTTP status was behind the failure: the server did not refuse,
        // the clear ended the request.
        EXPECT_EQ(e.status(), 0);
    }
    const QString path = runTask(std::move(after));
    EXPECT_EQ(contentOf(path), kPng);
    EXPECT_EQ(server.requestCount(QStringLiteral("/poster.png")), 2);
    // Only the second download left a record; the answer to the first must not slip into the cache
    // after the clear.
    EXPECT_EQ(cache->objectCount(), 1);
}

// The record store is written in the background after a change; a clear
// drops a write still to come, and the cache closed after it leaves no
// record store behind.
TEST(ImageCache, TheRecordStoreFollowsChangesAndAClearIsNotUndone)
{
    TestHttpServer server;
    server.routePrefix(QStringLiteral("/img/"),
                       [](const auto &) { return TestResponse::text(200, kPng, "image/png"); });
    CacheFixture f;
    auto cache = f.open();
    const QUrl a = server.url(QStringLiteral("/img/a.png"));
    runTask(cache->file(a));
    const QString record = f.config().recordFile;
    // No flush here: waiting for the address to appear in the file shows that the cache writes its
    // records without being asked.
    ASSERT_TRUE(waitUntil([&] { return contentOf(record).contains(a.toString(QUrl::FullyEncoded).toUtf8()); }));

    // Changes the records just before the clear, so a background write may still be due when the
    // record file is deleted.
    runTask(cache->file(server.url(QStringLiteral("/img/b.png"))));
    runTask(cache->clear());
    EXPECT_FALSE(QFile::exists(record));
    cache.reset();
    // Closing a cache writes records that are still due. After a clear there are none, and an old
    // list written here would bring back pictures whose files are gone.
    EXPECT_FALSE(QFile::exists(record));
    cache = f.open();
    EXPECT_EQ(cache->objectCount(), 0);
}

// The pictures a user's playlists show are the user's alone: the cache's
// folder, its pictures and its record file, whatever the umask (the cache
// lives in the shared temporary folder).
TEST(ImageCache, ItsFolderPicturesAndRecordFileAreTheUsersAlone)
{
    TestHttpServer server;
    server.route(QStringLiteral("/poster"),
                 [](const auto &) { return TestResponse::text(200, kPng, "image/png").withHeader("ETag", "\"v1\""); });
    CacheFixture f;
    {
        // With umask 022 files made the usual way would be 0644 and folders 0755, readable by
        // others, so the stricter modes below must be set by the cache itself. The cache is
        // declared after the umask and closes before it is restored.
        ScopedUmask umask(022);
        auto cache = f.open();
        const QString picture = runTask(cache->file(server.url(QStringLiteral("/poster")), playlistHeader("1")));
        cache->flush();
        EXPECT_EQ(modeOf(picture), mode_t(0600));
    }
    // Checked after the cache has closed, so the modes also hold for whatever closing still wrote.
    EXPECT_EQ(modeOf(f.config().directory), mode_t(0700));
    EXPECT_EQ(modeOf(f.config().recordFile), mode_t(0600));
}
