// The cancellable byte reader, the look at an M3U source's start, and the
// stored M3U files.

#include "frame/http/xtream_error.h"
#include "sources/cancellable_byte_reader.h"
#include "sources/m3u_head.h"
#include "sources/m3u_store.h"
#include "sources/m3u_text.h"
#include "sources/playlist.h"
#include "sources/playlist_probe.h"

#include "support/fake_provider.h"
#include "support/file_mode.h"
#include "support/m3u_feed.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace torvel {
namespace {

using Bytes = QCoro::AsyncGenerator<QByteArray>;

// A source that counts what was pulled from it, notes when it is released,
// and optionally fails after some chunks.
struct SourceLog {
    // Raised just before each yield, so it counts chunks handed out, not chunks the reader has
    // finished with.
    int pulled = 0;
    bool finished = false; // ran to its end
    // Set when the generator's frame unwinds or is destroyed, which can happen only once its body
    // has started; a source that was never advanced leaves it false.
    bool released = false;
};

// A coroutine, so it takes its arguments by value: they must live in its frame between pulls. With
// failAfter = n it hands out n chunks and throws on the next pull. For example, 5000 bytes in
// chunks of 1000 with failAfter 2 gives 2000 bytes and then the error. The default of -1 never
// equals the count, so nothing fails.
Bytes loggedChunks(std::shared_ptr<SourceLog> log, QByteArray bytes, qsizetype chunk, int failAfter = -1)
{
    // A local guard, because its destructor runs on every way out: the normal end, the throw, and
    // the destruction of a generator still suspended at its yield. The raw pointer stays valid
    // since the shared_ptr parameter outlives the frame's locals.
    struct Release {
        SourceLog *log;
        ~Release() { log->released = true; }
    } release{log.get()};
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        if (log->pulled == failAfter)
            throw std::runtime_error("source failed");
        ++log->pulled;
        co_yield bytes.mid(at, chunk);
    }
    // Covers a failure that falls after the last chunk, such as five chunks with failAfter 5,
    // where the loop ends before its own check could match. An empty source with failAfter 0 also
    // throws here.
    if (log->pulled == failAfter)
        throw std::runtime_error("source failed");
    // Reached only when the consumer asks again after the last chunk. A reader that stops right at
    // that chunk leaves this false.
    log->finished = true;
}

struct Drained {
    QByteArray bytes;
    int chunks = 0;
    QString error;
};

// Reads a stream to its end and turns an exception into text, so a test can check both the bytes
// that came before a failure and the failure itself. The hook runs after the totals are updated
// and while the source is suspended, which lets a test stop the reader between two chunks.
QCoro::Task<Drained> drain(Bytes stream, std::function<void(Drained &)> afterChunk = {})
{
    Drained d;
    try {
        QCORO_FOREACH(const QByteArray &chunk, stream)
        {
            d.bytes += chunk;
            ++d.chunks;
            if (afterChunk)
                afterChunk(d);
        }
    } catch (const std::exception &e) {
        d.error = QString::fromUtf8(e.what());
    }
    co_return d;
}

// Runs one reader per row and checks that, however the stream ends, the reader is closed and the
// source released. With the 1 MiB the row names give, the first row takes ten chunks of 100000
// bytes and only 48576 bytes of the eleventh. The second row reaches the limit with its only
// chunk, so the source is not pulled again and never marks itself finished.
TEST(CancellableByteReader, LimitsEndsAndErrors)
{
    const qint64 mib = CancellableByteReader::kLimit;
    struct Case {
        const char *name;
        qint64 size;
        qsizetype chunk;
        int failAfter;
        qint64 expectBytes;
        bool expectFinished; // the source ran to its end
        bool expectError;
    } cases[] = {
        {"3 MiB is cut at 1 MiB", 3 * mib, 100000, -1, mib, false, false},
        {"exactly 1 MiB in one chunk stops at once", mib, mib, -1, mib, false, false},
        {"short source ends with it", 5000, 1000, -1, 5000, true, false},
        {"error once, then end", 5000, 1000, 2, 2000, false, true},
    };
    for (const Case &c : cases) {
        auto log = std::make_shared<SourceLog>();
        CancellableByteReader reader(loggedChunks(log, QByteArray(c.size, 'x'), c.chunk, c.failAfter));
        const Drained d = test::runTask(drain(reader.stream()));
        EXPECT_EQ(d.bytes.size(), c.expectBytes) << c.name;
        EXPECT_EQ(log->finished, c.expectFinished) << c.name;
        EXPECT_EQ(!d.error.isEmpty(), c.expectError) << c.name;
        EXPECT_TRUE(reader.closed()) << c.name;
        EXPECT_TRUE(log->released) << c.name;
    }
}

// Stopping must work both before the first pull and from inside the consumer's loop. In either
// case the stream simply ends, with no further pull from the source.
TEST(CancellableByteReader, StopBeforeAndDuringReading)
{
    {
        auto log = std::make_shared<SourceLog>();
        CancellableByteReader reader(loggedChunks(log, QByteArray(10000, 'x'), 1000));
        reader.stop();
        // The second call checks that stopping twice is harmless.
        reader.stop();
        // The source's body may never have started, in which case its guard does not exist and the
        // log cannot show the release. The reader's own flag covers that case.
        EXPECT_TRUE(log->released || reader.released());
        const Drained d = test::runTask(drain(reader.stream()));
        EXPECT_EQ(d.chunks, 0);
        EXPECT_EQ(log->pulled, 0);
    }
    {
        auto log = std::make_shared<SourceLog>();
        CancellableByteReader reader(loggedChunks(log, QByteArray(10000, 'x'), 1000));
        // The hook calls stop() while the consumer still holds the second chunk, so the stop
        // arrives in the middle of the stream's own iteration.
        const Drained d = test::runTask(drain(reader.stream(), [&](Drained &got) {
            if (got.chunks == 2)
                reader.stop();
        }));
        EXPECT_EQ(d.chunks, 2);
        // Equal to the chunks received: the reader did not fetch a third one ahead of the stop.
        EXPECT_EQ(log->pulled, 2);
        EXPECT_TRUE(log->released);
        reader.stop(); // a later stop changes nothing
        EXPECT_FALSE(log->finished);
    }
}

// Feeds bytes to sniffM3uHead through a real reader in chunks of the given size. A caller can pass
// stops to count the calls of the stop callback, and its own log to see how far the source was
// read.
M3uHeadCheck sniff(const QByteArray &bytes, qsizetype chunk, CancelToken cancel = {}, int *stops = nullptr,
                   std::shared_ptr<SourceLog> log = std::make_shared<SourceLog>())
{
    // Shared with the stop callback, so the reader lives as long as anything may still call stop
    // on it.
    auto reader = std::make_shared<CancellableByteReader>(loggedChunks(log, bytes, chunk));
    auto check = test::runTask(sniffM3uHead(reader->stream(), cancel, [reader, stops] {
        if (stops)
            ++*stops;
        reader->stop();
    }));
    return check;
}

TEST(SniffM3uHead, MarkerAndLimits)
{
    const QByteArray header = "#EXTM3U url-tvg=\"http://g.example/a.xml,http://g.example/b.xml\"\n";
    const QByteArray rest = QByteArray("#EXTINF:-1,One\nhttp://s.example/1\n").repeated(5000);
    {
        // Reading stops once the header line is complete (the decoder looks at
        // up to 64 KiB before it hands on any text); the rest is never read.
        auto log = std::make_shared<SourceLog>();
        int stops = 0;
        // The header is 64 bytes, so the 68-byte chunks put all of it and four bytes of the next
        // line into the first pull. The whole source is about 170000 bytes, far more than the
        // bound below allows to be read.
        const M3uHeadCheck c = sniff(header + rest, header.size() + 4, {}, &stops, log);
        EXPECT_TRUE(c.isPlaylist);
        EXPECT_EQ(stops, 1);
        // Room for 64 KiB plus the chunk that crosses it: 964 pulls of 68 bytes make 65552.
        EXPECT_LE(log->pulled * (header.size() + 4), 70000);
        EXPECT_FALSE(log->finished);
        EXPECT_TRUE(log->released);
        EXPECT_EQ(headerEpgUrlsOf(c.head),
                  QStringList({QStringLiteral("http://g.example/a.xml"), QStringLiteral("http://g.example/b.xml")}));
    }
    {
        // "#EXT" ends one chunk, "M3U" starts the next.
        const QByteArray bytes = "xx#EXT" + QByteArray("m3U\n#EXTINF:-1,A\nhttp://a/1\n");
        // Chunks of six bytes split the marker after "#EXT". The case also shows that the marker
        // may follow other text on its line and that the lower-case "m" still matches.
        EXPECT_TRUE(sniff(bytes, 6).isPlaylist);
    }
    {
        auto log = std::make_shared<SourceLog>();
        // Text without a marker or a line break. The search gives up after 64 KiB, and that is a
        // plain "no", not a read failure.
        const M3uHeadCheck c = sniff(QByteArray(70000, 'a'), 1000, {}, nullptr, log);
        EXPECT_FALSE(c.isPlaylist);
        EXPECT_FALSE(c.readFailed);
        EXPECT_LE(log->pulled * 1000, 67000);
        // Together the two bounds allow only 66 or 67 pulls: 65 chunks would be 65000 bytes, short
        // of the 65536 that must be looked at.
        EXPECT_GE(log->pulled * 1000, 65536);
    }
    {
        // The header starts at byte 60000 and ends at 60064, still inside the first 64 KiB, so a
        // late marker counts and its addresses are complete.
        const M3uHeadCheck c = sniff(QByteArray(59999, 'a') + '\n' + header + rest, 4096);
        EXPECT_TRUE(c.isPlaylist);
        EXPECT_EQ(headerEpgUrlsOf(c.head).size(), 2);
    }
    {
        // The source ends long before the limit. Running out of text without a marker sets none of
        // the failure flags.
        const M3uHeadCheck c = sniff("<html><body>Not found</body></html>\n", 8);
        EXPECT_FALSE(c.isPlaylist || c.readFailed || c.cancelled);
    }
    {
        // The explicit length keeps the bytes as given. Binary content is reported as a failed
        // read, and contentRejected() tells it apart from a source that broke.
        const M3uHeadCheck c = sniff(QByteArray("PK\x03\x04", 4) + QByteArray(100, '\0'), 50);
        EXPECT_TRUE(c.readFailed);
        EXPECT_TRUE(c.contentRejected());
    }
    {
        CancelToken cancel;
        cancel.cancel();
        // The token is cancelled before the first read, and that wins even though the bytes hold a
        // valid header.
        EXPECT_TRUE(sniff(header, 4, cancel).cancelled);
    }
    EXPECT_TRUE(headerEpgUrlsOf(QStringLiteral("no header")).isEmpty());
}

// Gives each test its own temporary folder, with helpers to plant, store and read files under its
// "playlists" subfolder, where the store keeps its copies.
class M3uStore : public ::testing::Test {
protected:
    test::TempDir dir;
    // The base name of a stored file; the store adds ".m3u" itself.
    const QString uid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

    QString stored(const QString &name) const { return dir.path() + QStringLiteral("/playlists/") + name; }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        // A marker text instead of an empty array, so a missing file cannot pass for an empty one
        // in a comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        // Lets a test plant a file in the playlists folder before the store has created it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A fatal assertion needs a void function and leaves only this helper; the calling test
        // goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString storeBytes(QByteArray bytes, const QString &name, int failAfter = -1)
    {
        M3uUpload upload;
        upload.displayName = QStringLiteral("list.m3u");
        // Each call of open builds a new generator. The chunks are 10 bytes, so failAfter 4 breaks
        // the copy after 40 bytes.
        upload.open = [bytes, failAfter] { return loggedChunks(std::make_shared<SourceLog>(), bytes, 10, failAfter); };
        return test::runTask(storeM3uUpload(upload, dir.path(), name));
    }
};

// An upload gives its bytes either as a path or through open, and both must end in the same place
// under the requested name. The name may be the plain id or the id with ".new".
TEST_F(M3uStore, CopiesFromPathAndStream)
{
    write(dir.file(QStringLiteral("picked.m3u")), "#EXTM3U\n");
    M3uUpload upload;
    upload.sourcePath = dir.file(QStringLiteral("picked.m3u"));
    const QString path = test::runTask(storeM3uUpload(upload, dir.path(), uid));
    EXPECT_EQ(path, stored(uid + QStringLiteral(".m3u")));
    EXPECT_EQ(read(path), QByteArray("#EXTM3U\n"));

    EXPECT_EQ(storeBytes("#EXTM3U\nnew\n", uid + QStringLiteral(".new")), stored(uid + QStringLiteral(".new.m3u")));
    EXPECT_EQ(read(stored(uid + QStringLiteral(".new.m3u"))), QByteArray("#EXTM3U\nnew\n"));

    upload.sourcePath = dir.file(QStringLiteral("absent.m3u"));
    try {
        test::runTask(storeM3uUpload(upload, dir.path(), uid));
        ADD_FAILURE() << "a missing source must fail";
    } catch (const PlaylistFileImportException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("open failed"));
    }
    // The failed upload used the same target name, so this shows that a source that cannot be
    // opened leaves the stored copy as it was.
    EXPECT_EQ(read(path), QByteArray("#EXTM3U\n"));
}

// A stored playlist may hold a login in its addresses: its file and the
// folder the program makes for it are the user's alone, whatever the umask.
TEST_F(M3uStore, TheStoredFileAndItsFolderAreTheUsersAlone)
{
    {
        // Under 022, files created with the usual 0666 and folders with 0777 would end up as 0644
        // and 0755. The exact 0600 and 0700 below therefore have to come from the store itself.
        test::ScopedUmask umask(022);
        storeBytes("#EXTM3U\nhttp://example.test/u/p/1\n", uid);
    }
    EXPECT_EQ(test::modeOf(dir.path() + QStringLiteral("/playlists")), mode_t(0700));
    EXPECT_EQ(test::modeOf(stored(uid + QStringLiteral(".m3u"))), mode_t(0600));
}

// A copy that breaks off must not touch the file it was to replace, and must clean up what it had
// written.
TEST_F(M3uStore, FailedCopyLeavesNoPartAndKeepsTheOlderFile)
{
    write(stored(uid + QStringLiteral(".m3u")), "older");
    try {
        // Fails after four of the ten chunks, when part of the data has already been handed over.
        storeBytes(QByteArray(100, 'n'), uid, 4);
        ADD_FAILURE() << "expected a failure";
    } catch (const PlaylistFileImportException &e) {
        EXPECT_EQ(e.toString(), QStringLiteral("PlaylistFileImportException: copy failed"));
    }
    EXPECT_EQ(read(stored(uid + QStringLiteral(".m3u"))), QByteArray("older"));
    EXPECT_FALSE(QFile::exists(stored(QStringLiteral(".") + uid + QStringLiteral(".m3u.part"))));
    // Hidden files are listed too, so a leftover with a leading dot would be counted whatever its
    // name. The one file expected is the older playlist.
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/playlists")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(M3uStore, RefusesNamesAndPathsOutsideTheFolder)
{
    // The last name has no path parts and is refused as well: a name has to have the form of a
    // stored id, not merely stay inside the folder.
    for (const QString &name : {QStringLiteral("../evil"), QStringLiteral("a/b"), QStringLiteral(""),
                                uid + QStringLiteral("/../../x"), QStringLiteral("name")}) {
        EXPECT_THROW(storeBytes("#EXTM3U\n", name), PlaylistFileImportException) << name.toStdString();
    }
    // Where "../evil" would land when resolved from the playlists folder.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("evil.m3u"))));

    const QString outside = dir.file(QStringLiteral("keep.m3u"));
    // The right kind of name in the wrong folder; the next one is the right folder with the wrong
    // kind of name. A path must satisfy both conditions before it is deleted.
    const QString outsideUid = dir.file(uid + QStringLiteral(".m3u"));
    const QString other = stored(QStringLiteral("notes.m3u"));
    write(outside, "k");
    write(outsideUid, "k");
    write(other, "k");
    // The last two paths start in the playlists folder but resolve through ".." to the two planted
    // files outside it, so comparing only the start of the path would not be enough.
    for (const QString &path : {outside, outsideUid, other, stored(QStringLiteral("../keep.m3u")),
                                stored(QStringLiteral("x/../../") + uid + QStringLiteral(".m3u"))})
        discardStoredM3u(path, dir.path());
    // Having no stored path is a valid call and does nothing.
    discardStoredM3u(std::nullopt, dir.path());
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(outsideUid));
    EXPECT_TRUE(QFile::exists(other));

    // A folder is never deleted, even under a stored file's name.
    const QString folderNamedLikeAFile = stored(uid + QStringLiteral(".new.m3u"));
    // The name is one the store itself would use, so only the check for a regular file can keep
    // the folder.
    ASSERT_TRUE(QDir().mkpath(folderNamedLikeAFile));
    EXPECT_EQ(deleteStoredM3u(folderNamedLikeAFile, dir.path()), std::nullopt);
    EXPECT_TRUE(QFileInfo(folderNamedLikeAFile).isDir());

    const QString mine = storeBytes("#EXTM3U\n", uid);
    discardStoredM3u(mine, dir.path());
    EXPECT_FALSE(QFile::exists(mine));
    discardStoredM3u(mine, dir.path()); // already gone: nothing happens
}

} // namespace
} // namespace torvel

namespace torvel {
namespace {

using ProbeKind = PlaylistProbeResult::Kind;

// Maps each kind of error to the outcome shown to the user. The order of precedence matters: a
// hint that the user agent is blocked gives "blocked" even with status 200, where a plain 404
// gives "not a playlist".
TEST(PlaylistProbe, ErrorsBecomeOutcomes)
{
    using namespace std::chrono_literals;
    const XtreamRateLimitedError limited(429, 120000ms);
    const XtreamAccountStatusError expired(AccountState::expired, QStringLiteral("expired"), nullptr);
    const XtreamAuthRejectedError rejected;
    // Carries the slash hint itself, so its row expects the flag although the password "ab" has no
    // slash. The plain rejection depends on the password alone.
    const XtreamAuthRejectedError slashHint(std::nullopt, XtreamHint::passwordSlash);
    const XtreamHttpStatusError blockedUa(200, std::nullopt, XtreamHint::uaBlocked);
    const XtreamHttpStatusError forbidden(403), unavailable(503), missing(404);
    const XtreamTlsError tls;
    const XtreamNetworkError network(true);
    const XtreamHtmlPageError html;
    const XtreamCancelledError cancelled;
    const XtreamHttpStatusError blockedPage(403, std::nullopt, XtreamHint::uaBlocked);
    struct Case {
        // A pointer, so one table can hold different error classes by their common base. The
        // errors are locals declared before the table and outlive it.
        const XtreamError *error;
        QString password;
        ProbeKind kind;
        bool flag; // passwordHasSlash or certificateProblem
        // Left empty unless a row names a status. The 200 of the blocked user agent is not
        // reported, while the 403 is.
        std::optional<int> httpStatus = std::nullopt;
    } cases[] = {
        {&rejected, QStringLiteral("a/b"), ProbeKind::loginRefused, true},
        {&rejected, QStringLiteral("ab"), ProbeKind::loginRefused, false},
        {&slashHint, QStringLiteral("ab"), ProbeKind::loginRefused, true},
        {&blockedUa, QString(), ProbeKind::blocked, false},
        {&blockedPage, QString(), ProbeKind::blocked, false, 403},
        {&forbidden, QString(), ProbeKind::blocked, false, 403},
        {&unavailable, QString(), ProbeKind::unreachable, false, 503},
        {&missing, QString(), ProbeKind::notPlaylist, false, 404},
        {&tls, QString(), ProbeKind::unreachable, true},
        {&network, QString(), ProbeKind::unreachable, false},
        {&html, QString(), ProbeKind::notPlaylist, false},
        {&cancelled, QString(), ProbeKind::cancelled, false},
        {&expired, QString(), ProbeKind::accountInactive, false},
        {&limited, QString(), ProbeKind::rateLimited, false, 429},
    };
    for (const Case &c : cases) {
        const PlaylistProbeResult r = userMessageForError(*c.error, c.password);
        const std::string name = c.error->what();
        EXPECT_EQ(r.kind, c.kind) << name;
        // One column serves both flags: the slash for refused logins, the certificate for the TLS
        // row.
        EXPECT_EQ(r.passwordHasSlash || r.certificateProblem, c.flag) << name;
        EXPECT_EQ(r.httpStatus, c.httpStatus) << name;
    }
    EXPECT_EQ(userMessageForError(expired, {}).state, AccountState::expired);
    const PlaylistProbeResult wait = userMessageForError(limited, {});
    EXPECT_EQ(wait.retryAfter, std::optional<std::chrono::milliseconds>(120s));
    // is() also accepts the broader outcome: a rate limit counts as unreachable, and a blocked
    // answer as not a playlist. The exact kind stays available for callers that tell them apart.
    EXPECT_TRUE(wait.is(ProbeKind::unreachable));
    EXPECT_TRUE(userMessageForError(forbidden, {}).is(ProbeKind::notPlaylist));
}

TEST(PlaylistProbe, StoredFiles)
{
    test::TempDir dir;
    // The file closes when the lambda returns, so its bytes are on disk before a probe opens it.
    auto fileWith = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.file(name);
    };
    const QString good = fileWith(QStringLiteral("good.m3u"),
                                  "#EXTM3U x-tvg-url=\"http://g.example/e.xml\"\n#EXTINF:-1,A\nhttp://a/1\n");
    const QString empty = fileWith(QStringLiteral("empty.m3u"), "");
    const QString zip = fileWith(QStringLiteral("zip.m3u"), QByteArray("PK\x03\x04", 4) + QByteArray(200, '\1'));
    // An existing path that is not a file; it gets the same outcome as a path that does not exist.
    const QString folder = dir.path();

    const PlaylistProbeResult ok = test::runTask(probeM3uFile(good, {}));
    EXPECT_EQ(ok.kind, ProbeKind::ok);
    EXPECT_EQ(ok.headerEpgUrls, QStringList{QStringLiteral("http://g.example/e.xml")});
    EXPECT_EQ(test::runTask(probeM3uFile(dir.file(QStringLiteral("none.m3u")), {})).kind, ProbeKind::fileMissing);
    EXPECT_EQ(test::runTask(probeM3uFile(folder, {})).kind, ProbeKind::fileMissing);
    EXPECT_EQ(test::runTask(probeM3uFile(empty, {})).kind, ProbeKind::notPlaylist);
    EXPECT_EQ(test::runTask(probeM3uFile(zip, {})).kind, ProbeKind::notPlaylist);
    CancelToken cancel;
    cancel.cancel();
    // The same file was accepted above, so the cancelled token alone decides the outcome.
    EXPECT_EQ(test::runTask(probeM3uFile(good, cancel)).kind, ProbeKind::cancelled);
}

} // namespace
} // namespace torvel

namespace torvel {
namespace {

// Probes links against a local server. "/absent" has no route and is answered with 404.
TEST(PlaylistProbe, M3uLinks)
{
    using namespace std::chrono_literals;
    using test::TestResponse;
    test::TestHttpServer server;
    const QByteArray list = "#EXTM3U url-tvg=\"http://g.example/e.xml\"\n#EXTINF:-1,A\nhttp://a/1\n";
    server.route(QStringLiteral("/list.m3u"), TestResponse::text(200, list));
    server.route(QStringLiteral("/page"), TestResponse::html(200, "<html><body>Sign in</body></html>"));
    server.route(QStringLiteral("/busy"), TestResponse::text(503, "busy"));
    server.route(QStringLiteral("/limited"), TestResponse::text(429, "slow down").withHeader("Retry-After", "120"));
    auto probe = [](const QString &link, CancelToken cancel = {}) {
        return test::runTask(probeM3uUrl(link, false, std::nullopt, cancel));
    };

    const PlaylistProbeResult ok = probe(server.urlText(QStringLiteral("/list.m3u")));
    EXPECT_EQ(ok.kind, ProbeKind::ok);
    EXPECT_EQ(ok.headerEpgUrls, QStringList{QStringLiteral("http://g.example/e.xml")});
    EXPECT_EQ(probe(server.urlText(QStringLiteral("/page"))).kind, ProbeKind::notPlaylist);
    EXPECT_EQ(probe(server.urlText(QStringLiteral("/absent"))).kind, ProbeKind::notPlaylist);
    const PlaylistProbeResult busy = probe(server.urlText(QStringLiteral("/busy")));
    EXPECT_EQ(busy.kind, ProbeKind::unreachable);
    EXPECT_FALSE(busy.certificateProblem);
    const PlaylistProbeResult limited = probe(server.urlText(QStringLiteral("/limited")));
    EXPECT_EQ(limited.kind, ProbeKind::rateLimited);
    // The Retry-After header counts in seconds, so "120" becomes 120 s.
    EXPECT_EQ(limited.retryAfter, std::optional<std::chrono::milliseconds>(120s));

    EXPECT_EQ(ok.httpStatus, std::nullopt);
    // A 200 page that is no playlist carries no status: the field is filled only when the status
    // itself was the problem.
    EXPECT_EQ(probe(server.urlText(QStringLiteral("/page"))).httpStatus, std::nullopt);
    EXPECT_EQ(limited.httpStatus, std::optional<int>(429));

    // An error status is the server's answer, whatever its page holds (here
    // a page that even reads like a playlist): the probe keeps it for the
    // screens to tell.
    const struct {
        int status;
        ProbeKind kind;
    } answers[] = {
        {404, ProbeKind::notPlaylist}, {403, ProbeKind::notPlaylist}, {401, ProbeKind::notPlaylist},
        {410, ProbeKind::notPlaylist}, {500, ProbeKind::unreachable}, {503, ProbeKind::unreachable},
    };
    for (const auto &a : answers) {
        const QString path = QStringLiteral("/status/%1").arg(a.status);
        server.route(path, TestResponse::text(a.status, list));
        const PlaylistProbeResult r = probe(server.urlText(path));
        EXPECT_EQ(r.kind, a.kind) << a.status;
        EXPECT_EQ(r.httpStatus, std::optional<int>(a.status)) << a.status;
        // The body has a guide address in its header, so an empty list shows that the body of an
        // error answer is not used.
        EXPECT_TRUE(r.headerEpgUrls.isEmpty()) << a.status;
    }
    EXPECT_EQ(probe(server.urlText(QStringLiteral("/absent"))).httpStatus, std::optional<int>(404));

    const int before = server.requestCount();
    EXPECT_EQ(probe(QStringLiteral("ftp://127.0.0.1/list.m3u")).kind, ProbeKind::notPlaylist);
    EXPECT_EQ(probe(QStringLiteral("not a link")).kind, ProbeKind::notPlaylist);
    // Neither link leads to a request at the server.
    EXPECT_EQ(server.requestCount(), before);

    // A download that never shows the marker, cancelled on its way.
    server.route(QStringLiteral("/slow"), [](const test::RecordedRequest &) {
        TestResponse r = TestResponse::text(200, {});
        r.endless = true;
        // At 64 bytes every 50 ms, only a few hundred bytes have arrived when the cancel comes at
        // 300 ms. That is far from the 64 KiB at which the search would give up by itself.
        r.inChunks(64, 50ms);
        return r;
    });
    CancelToken cancel;
    // The timer fires while runTask runs the event loop. The lambda holds a copy of the token, and
    // cancelling the copy cancels the probe as well.
    QTimer::singleShot(300ms, [cancel] { cancel.cancel(); });
    EXPECT_EQ(probe(server.urlText(QStringLiteral("/slow")), cancel).kind, ProbeKind::cancelled);
    QEventLoop loop;
    // Connections close through the event loop, so the test keeps it turning for up to 50 rounds
    // of 20 ms, about one second, and leaves as soon as none is open.
    for (int i = 0; i < 50 && server.openConnections() > 0; ++i) {
        QTimer::singleShot(20ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_EQ(server.openConnections(), 0);
}

TEST(PlaylistProbe, M3uLinkBodies)
{
    using namespace std::chrono_literals;
    using test::TestResponse;
    const QByteArray header = "#EXTM3U url-tvg=\"http://g.example/e.xml\"\n";
    const QByteArray entries = QByteArray("#EXTINF:-1,A\nhttp://a/1\n").repeated(100);
    test::TestHttpServer server;
    // Four-byte chunks cut the marker into "#EXT" and "M3U ". The body is 2441 bytes, so sending
    // all of it takes 611 chunks, or about three seconds.
    server.route(QStringLiteral("/split"), TestResponse::text(200, header + entries).inChunks(4, 5ms));
    server.route(QStringLiteral("/plain"), TestResponse::text(200, QByteArray(70000, 'a')));
    server.route(QStringLiteral("/late"), TestResponse::text(200, QByteArray(59999, 'a') + '\n' + header + entries));
    // A playlist that never ends: only its start is read.
    server.route(QStringLiteral("/endless"), [header, entries](const test::RecordedRequest &) {
        TestResponse r = TestResponse::text(200, {});
        auto first = std::make_shared<bool>(true);
        // Sends the header once and then entries without end. The flag is shared so that copies of
        // the producer agree on it, and it is created per request so that each download starts
        // with a header.
        r.bodyProducer = [header, entries, first] { return std::exchange(*first, false) ? header + entries : entries; };
        return r;
    });
    const struct {
        const char *path;
        ProbeKind kind;
    } cases[] = {
        {"/split", ProbeKind::ok},
        {"/plain", ProbeKind::notPlaylist},
        {"/late", ProbeKind::ok},
        {"/endless", ProbeKind::ok},
    };
    for (const auto &c : cases) {
        const PlaylistProbeResult r =
            test::runTask(probeM3uUrl(server.urlText(QString::fromLatin1(c.path)), false, std::nullopt, {}), 10s);
        EXPECT_EQ(r.kind, c.kind) << c.path;
        EXPECT_EQ(r.headerEpgUrls,
                  c.kind == ProbeKind::ok ? QStringList{QStringLiteral("http://g.example/e.xml")} : QStringList{})
            << c.path;
    }
    // The endless download ends only if the probe drops its connection, so this shows that nothing
    // is left running.
    EXPECT_TRUE(test::waitUntil([&] { return server.openConnections() == 0; }, 2s));
}

TEST(PlaylistProbe, SelfSignedLink)
{
    test::TestHttpServer server(test::TestHttpServer::Options{true, false});
    server.route(QStringLiteral("/list.m3u"), test::TestResponse::text(200, "#EXTM3U\n"));
    const PlaylistProbeResult r =
        test::runTask(probeM3uUrl(server.urlText(QStringLiteral("/list.m3u")), false, std::nullopt, {}));
    // A certificate problem counts as unreachable, with the flag giving the reason. Passing true
    // as the second argument below lets the same link succeed.
    EXPECT_EQ(r.kind, ProbeKind::unreachable);
    EXPECT_TRUE(r.certificateProblem);
    EXPECT_EQ(test::runTask(probeM3uUrl(server.urlText(QStringLiteral("/list.m3u")), true, std::nullopt, {})).kind,
              ProbeKind::ok);
}

} // namespace
} // namespace torvel

namespace torvel {
namespace {

// Checks a login against a fake provider: accepted, refused, bad address, expired account and
// cancelled.
TEST(PlaylistProbe, XtreamLogins)
{
    auto login = [](const QString &base, const QString &user, const QString &password) {
        return test::runTask(probeXtreamLogin(base, std::nullopt, user, password, std::nullopt, false, {}));
    };
    test::FakeProvider provider;
    const QString user = provider.options().username;
    const PlaylistProbeResult ok = login(provider.baseUrl(), user, provider.options().password);
    EXPECT_EQ(ok.kind, ProbeKind::ok);
    ASSERT_TRUE(ok.account);
    EXPECT_TRUE(ok.baseUrl && ok.baseUrl->startsWith(provider.baseUrl()));
    EXPECT_TRUE(ok.headerEpgUrls.isEmpty());

    // The refused password contains a slash, so the result also raises the flag for it.
    const PlaylistProbeResult slash = login(provider.baseUrl(), user, QStringLiteral("wrong/pass"));
    EXPECT_EQ(slash.kind, ProbeKind::loginRefused);
    EXPECT_TRUE(slash.passwordHasSlash);
    EXPECT_EQ(login(QStringLiteral("ftp://127.0.0.1/"), user, QStringLiteral("p")).kind, ProbeKind::notPlaylist);

    test::FakeProvider::Options expiredOptions;
    expiredOptions.accountStatus = QStringLiteral("Expired");
    test::FakeProvider expired(expiredOptions);
    const PlaylistProbeResult inactive = login(expired.baseUrl(), expiredOptions.username, expiredOptions.password);
    EXPECT_EQ(inactive.kind, ProbeKind::accountInactive);
    EXPECT_EQ(inactive.state, AccountState::expired);

    CancelToken cancel;
    cancel.cancel();
    // The credentials are the ones accepted above; the cancelled token takes precedence.
    EXPECT_EQ(test::runTask(probeXtreamLogin(provider.baseUrl(), std::nullopt, user, provider.options().password,
                                             std::nullopt, false, cancel))
                  .kind,
              ProbeKind::cancelled);
}

} // namespace
} // namespace torvel

namespace torvel {
namespace {

TEST(PlaylistProbe, OneProberPerContainer)
{
    test::TempDir dir;
    QFile file(dir.file(QStringLiteral("list.m3u")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#EXTM3U\n#EXTINF:-1,A\nhttp://a/1\n");
    // Flushes the text to disk; the prober opens the file by its path and would otherwise find it
    // empty or cut short.
    file.close();

    ProviderContainer container;
    const std::shared_ptr<PlaylistProber> prober = container.read(playlistProberProvider());
    ASSERT_TRUE(prober);
    // Reading the provider again must give the same object, not a second prober.
    EXPECT_EQ(container.read(playlistProberProvider()).get(), prober.get());
    EXPECT_EQ(test::runTask(prober->probeM3uFile(file.fileName(), {})).kind, ProbeKind::ok);
    EXPECT_EQ(test::runTask(prober->probeM3uFile(dir.file(QStringLiteral("none.m3u")), {})).kind,
              ProbeKind::fileMissing);
    EXPECT_EQ(test::runTask(prober->probeM3uUrl(QStringLiteral("ftp://127.0.0.1/x.m3u"), false, std::nullopt, {})).kind,
              ProbeKind::notPlaylist);
}

} // namespace
} // namespace torvel
