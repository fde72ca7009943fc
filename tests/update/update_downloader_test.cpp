/*
 * Tests the update downloader against a local server: fresh and resumed downloads, server answers
 * that do not fit, redirects, reuse of an earlier file, cleanup and cancelling. The fixture serves
 * one file of 300,000 bytes and describes it in `file`; a test changes that description or adds a
 * route, then calls `run`. During a run the downloader reports records of its progress, which land
 * in `records`. Handing such a record to a later `run` plays the part of a restart.
 */
#include "update/update_downloader.h"

#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace update_downloader_tests {

using torvel::DownloadError;
using torvel::DownloadResult;
using torvel::PartialDownload;
using torvel::UpdateDownloader;
using torvel::UpdateFile;
using torvel::test::RecordedRequest;
using torvel::test::TestHttpServer;
using torvel::test::TestResponse;

// The bytes depend on their position, so a part resumed at the wrong place does not match. Without
// the i / 13 term they would repeat every 256 bytes, and a shift by 256 would go unnoticed.
QByteArray content(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919 + i / 13) & 0xFF);
    return bytes;
}

// Creates missing parent folders and replaces what the file held. The file is closed on return, so
// its full length is on disk before a test goes on. A failed open ends only this helper, not the
// test that called it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a comparison with the expected bytes fails
// without a crash.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The loopback TLS server serving the release's file (with Range support),
// its certificate the only root; the updates folder in a temporary folder.
class Download : public ::testing::Test {
protected:
    // `file` describes the very bytes that are served, with their true size and digest. Tests that
    // need a mismatch change either the route or this description.
    Download()
    {
        writeFile(source.file(QStringLiteral("setup.exe")), bytes);
        server.route(QStringLiteral("/setup.exe"), TestResponse::file(source.file(QStringLiteral("setup.exe"))));
        file.arch = QStringLiteral("x64");
        file.kind = QStringLiteral("installer");
        file.url = server.url(QStringLiteral("/setup.exe"));
        file.size = bytes.size();
        file.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
    // Made on first use and then kept, so the runs of one test share a downloader. The folder and
    // log callbacks refer to the fixture; `downloader_` is declared last and so is destroyed
    // before the members they use.
    UpdateDownloader &downloader()
    {
        if (!downloader_) {
            torvel::UpdateDownloaderSettings s;
            s.updatesFolder = [this] { return updates(); };
            s.log = [this](const QString &line) { lines.append(line); };
            s.trust = QSslConfiguration::defaultConfiguration();
            s.trust.setCaCertificates({server.certificate()});
            downloader_ = std::make_unique<UpdateDownloader>(std::move(s));
        }
        return *downloader_;
    }
    QString updates() const { return home.file(QStringLiteral("updates")); }
    // Clears `records` first, so they describe the latest run only; a record needed afterwards
    // must be copied out before the next call. `lines` is not cleared and grows over the whole
    // test. The current `file` is used, so a changed URL or digest applies from the next run.
    DownloadResult run(std::optional<PartialDownload> stored = std::nullopt)
    {
        records.clear();
        return torvel::test::runTask(downloader().download(
            7, torvel::CancelToken(), file, QStringLiteral("torvel-player-1.2.3-x64.exe"), {},
            [this](std::optional<PartialDownload> r) { records.append(r); }, stored));
    }
    // A part file of the first `length` bytes in an attempt folder.
    PartialDownload partOf(qsizetype length, const QString &attempt = QStringLiteral("0123456789abcdef"))
    {
        const QString path =
            updates() + QLatin1Char('/') + attempt + QStringLiteral("/torvel-player-1.2.3-x64.exe.part");
        writeFile(path, bytes.left(length));
        return {7, file.sha256, path, false};
    }
    QStringList attemptFolders() const { return QDir(updates()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

    const QByteArray bytes = content(300000);
    torvel::test::TempDir home;
    torvel::test::TempDir source;
    TestHttpServer server{TestHttpServer::Options{.tls = true}};
    UpdateFile file;
    QStringList lines;
    QList<std::optional<PartialDownload>> records;

private:
    std::unique_ptr<UpdateDownloader> downloader_;
};

TEST_F(Download, AFreshDownloadEndsVerifiedInAnAttemptFolder)
{
    const DownloadResult r = run();
    ASSERT_TRUE(r.done());
    EXPECT_EQ(readFile(*r.file), bytes);
    EXPECT_TRUE(r.file->endsWith(QStringLiteral("/torvel-player-1.2.3-x64.exe")));
    EXPECT_TRUE(downloader().isOwnAttemptPath(*r.file));
    // One record comes for the part and one for the finished file, so a stop in between leaves
    // something to resume. Only the second is verified, and its path has lost the ".part" ending.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0]->path, *r.file + QStringLiteral(".part"));
    EXPECT_FALSE(records[0]->verified);
    EXPECT_EQ(*records[1], (PartialDownload{7, file.sha256, *r.file, true}));
    EXPECT_FALSE(QFileInfo::exists(*r.file + QStringLiteral(".part")));
    EXPECT_FALSE(server.lastRequest()->hasHeader("Range"));
}

TEST_F(Download, ARestartResumesFromThePartsLength)
{
    const PartialDownload stored = partOf(1000);
    const DownloadResult r = run(stored);
    ASSERT_TRUE(r.done());
    // The part holds bytes 0 to 999, so the next one needed is byte 1000. The other 299,000 are
    // appended to it.
    EXPECT_EQ(server.lastRequest()->header("Range"), "bytes=1000-");
    EXPECT_EQ(readFile(*r.file), bytes);
    EXPECT_EQ(QFileInfo(*r.file).absolutePath(), QFileInfo(stored.path).absolutePath()) << "the same attempt folder";
}

TEST_F(Download, AnswersThatDoNotFitTheRange)
{
    const QByteArray whole = bytes;
    server.route(QStringLiteral("/ignores-range"), TestResponse::text(200, whole, "application/octet-stream"));
    int asked = 0;
    // Answers a request for byte 5000 onwards with bytes 0 to 9. Appending those would spoil the
    // part, so the downloader has to notice the start and ask again for the whole file.
    server.route(QStringLiteral("/wrong-start"), [&asked, whole](const RecordedRequest &req) {
        ++asked;
        if (req.hasHeader("Range"))
            return TestResponse::text(206, whole.left(10), "application/octet-stream")
                .withHeader("Content-Range", "bytes 0-9/300000");
        return TestResponse::text(200, whole, "application/octet-stream");
    });
    server.route(QStringLiteral("/refuses"), TestResponse::text(416, "", "text/plain"));

    file.url = server.url(QStringLiteral("/ignores-range"));
    DownloadResult r = run(partOf(5000));
    ASSERT_TRUE(r.done()) << "200 rewrites the part from the start";
    EXPECT_EQ(readFile(*r.file), bytes);

    file.url = server.url(QStringLiteral("/wrong-start"));
    // Each part gets its own attempt folder, so the result of one case cannot be picked up by the
    // next.
    r = run(partOf(5000, QStringLiteral("1111111111111111")));
    ASSERT_TRUE(r.done());
    EXPECT_EQ(asked, 2) << "one fresh request without a range";
    EXPECT_FALSE(server.lastRequest()->hasHeader("Range"));

    file.url = server.url(QStringLiteral("/refuses"));
    server.clearRequests();
    r = run(partOf(5000, QStringLiteral("2222222222222222")));
    EXPECT_FALSE(r.done());
    EXPECT_EQ(r.error, DownloadError::network);
    // The first request has a range and the second has none. When that is refused too, the run
    // ends with a network error and does not go on asking.
    EXPECT_EQ(server.requestCount(QStringLiteral("/refuses")), 2);
}

TEST_F(Download, APartLongerThanTheFileIsDeletedFirst)
{
    const PartialDownload stored = partOf(1000);
    // The part is now 300,010 bytes long, 10 more than the file. No range could complete it, so
    // the download starts again from byte 0.
    writeFile(stored.path, bytes + QByteArray(10, 'x'));
    const DownloadResult r = run(stored);
    ASSERT_TRUE(r.done());
    EXPECT_FALSE(server.lastRequest()->hasHeader("Range"));
    EXPECT_EQ(readFile(*r.file), bytes);
}

TEST_F(Download, OneByteTooManyIsDamaged)
{
    // The body is 300,001 bytes long against the 300,000 in `file`. Its first part is correct, so
    // the extra byte is the only fault.
    server.route(QStringLiteral("/long"), TestResponse::text(200, bytes + "x", "application/octet-stream"));
    file.url = server.url(QStringLiteral("/long"));
    const DownloadResult r = run();
    EXPECT_FALSE(r.done());
    EXPECT_EQ(r.error, DownloadError::damaged);
    EXPECT_TRUE(attemptFolders().isEmpty()) << "the attempt folder is gone";
    ASSERT_FALSE(records.isEmpty());
    // An empty record tells the caller to drop what it stored, since the folder it pointed to no
    // longer exists.
    EXPECT_EQ(records.last(), std::nullopt);

    // The length is right this time, so only the digest can reveal the mismatch. It has to lead to
    // the same error and the same removal as a wrong length.
    file.sha256 = QString(64, QLatin1Char('0'));
    file.url = server.url(QStringLiteral("/setup.exe"));
    EXPECT_EQ(run().error, DownloadError::damaged) << "a digest that does not match";
    EXPECT_TRUE(attemptFolders().isEmpty());
}

TEST_F(Download, RedirectsOnlyOverHttpsAndAtMostFive)
{
    // /r1 to /r6 each send on to the next, /r6 to the file.
    for (int i = 1; i < 6; ++i)
        server.route(QStringLiteral("/r%1").arg(i),
                     TestResponse::redirect(302, QStringLiteral("/r%1").arg(i + 1).toUtf8()));
    server.route(QStringLiteral("/r6"), TestResponse::redirect(302, "/setup.exe"));
    // From /r2 the way is /r3, /r4, /r5, /r6 and then the file, which makes five redirects.
    // Starting at /r1 adds one more and goes over the limit.
    file.url = server.url(QStringLiteral("/r2"));
    const DownloadResult five = run();
    ASSERT_TRUE(five.done()) << "five redirects are followed: " << lines.join(QLatin1Char('|')).toStdString() << " "
                             << int(five.error);

    file.url = server.url(QStringLiteral("/r1"));
    const DownloadResult six = run();
    EXPECT_EQ(six.error, DownloadError::network);
    EXPECT_TRUE(lines.contains(QStringLiteral("update download: too many redirects")));

    TestHttpServer plain;
    plain.route(QStringLiteral("/setup.exe"), TestResponse::text(200, bytes));
    server.route(QStringLiteral("/to-http"), TestResponse::redirect(302, plain.urlText("/setup.exe").toUtf8()));
    file.url = server.url(QStringLiteral("/to-http"));
    EXPECT_EQ(run().error, DownloadError::network);
    EXPECT_TRUE(lines.contains(QStringLiteral("update download: refused a non-https hop")));
    // The server without TLS saw no request, so the redirect was refused before anything was sent
    // to it.
    EXPECT_EQ(plain.requestCount(), 0);
}

TEST_F(Download, ABodyThatStopsHalfWayIsResumedByTheNextRun)
{
    // A request without a range gets only half of the body, 150,000 bytes. A request with one is
    // served from the file, so the second run can finish.
    server.route(QStringLiteral("/cut"), [this](const RecordedRequest &req) {
        if (req.hasHeader("Range"))
            return TestResponse::file(source.file(QStringLiteral("setup.exe")));
        return TestResponse::text(200, bytes, "application/octet-stream").truncatedAfter(bytes.size() / 2);
    });
    file.url = server.url(QStringLiteral("/cut"));
    const DownloadResult first = run();
    EXPECT_EQ(first.error, DownloadError::network);
    // A broken connection leaves the record of the part in place and no empty record follows,
    // unlike damaged content, which is thrown away.
    ASSERT_EQ(records.size(), 1);
    const PartialDownload kept = *records[0];
    EXPECT_FALSE(kept.verified);
    // Read from disk because not all the bytes sent need to have been written when the connection
    // broke. The next range must start at exactly this length.
    const qint64 have = QFileInfo(kept.path).size();
    EXPECT_GT(have, 0);

    const DownloadResult second = run(kept);
    ASSERT_TRUE(second.done());
    EXPECT_EQ(server.lastRequest()->header("Range"), "bytes=" + QByteArray::number(have) + "-");
    EXPECT_EQ(readFile(*second.file), bytes);
}

TEST_F(Download, AnEarlierFileIsReusedOnlyWhileItMatches)
{
    const DownloadResult first = run();
    ASSERT_TRUE(first.done());
    const PartialDownload verified = *records.last();
    server.clearRequests();
    const DownloadResult again = run(verified);
    ASSERT_TRUE(again.done());
    EXPECT_EQ(*again.file, *first.file);
    EXPECT_EQ(server.requestCount(), 0) << "no request";

    // The replacement has the same length as the real file, so the size alone would still pass.
    // The earlier "verified" mark must not be relied on; the content has to be hashed again.
    writeFile(verified.path, QByteArray(bytes.size(), 'z'));
    const DownloadResult altered = run(verified);
    ASSERT_TRUE(altered.done());
    EXPECT_NE(QFileInfo(*altered.file).absolutePath(), QFileInfo(verified.path).absolutePath()) << "a new folder";
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(verified.path).absolutePath()));
    // The stale record is withdrawn before the new attempt reports its own, so a stop in between
    // does not leave a record of a deleted folder.
    EXPECT_EQ(records.first(), std::nullopt);
    EXPECT_EQ(readFile(*altered.file), bytes);
}

TEST_F(Download, ARecordOutsideTheUpdatesFolderIsLeftAlone)
{
    // The folder name, file name and digest would all fit. Only the place is wrong: beside the
    // updates folder and not inside it. Such a file must be neither resumed nor deleted.
    const QString foreign = home.file(QStringLiteral("0123456789abcdef/torvel-player-1.2.3-x64.exe.part"));
    writeFile(foreign, bytes.left(10));
    const DownloadResult r = run(PartialDownload{7, file.sha256, foreign, false});
    ASSERT_TRUE(r.done());
    EXPECT_TRUE(QFileInfo::exists(foreign));
    EXPECT_FALSE(downloader().isOwnAttemptPath(foreign));
    EXPECT_FALSE(server.lastRequest()->hasHeader("Range"));
}

TEST_F(Download, CleanupKeepsTheResumableFolderAndOtherNames)
{
    const PartialDownload resumable = partOf(10, QStringLiteral("aaaaaaaaaaaaaaaa"));
    partOf(10, QStringLiteral("bbbbbbbbbbbbbbbb"));
    QDir().mkpath(updates() + QStringLiteral("/notes"));
    QDir().mkpath(updates() + QStringLiteral("/BBBBBBBBBBBBBBBB"));
    writeFile(updates() + QStringLiteral("/cccccccccccccccc"), "a file, not a folder");
    // Of the five entries only the folder of b's goes. The folder of a's is named as one to keep,
    // the upper-case name and "notes" do not have the form of an attempt folder, and the entry of
    // c's is a file.
    downloader().cleanup({QFileInfo(resumable.path).absolutePath()});
    QStringList left = QDir(updates()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("BBBBBBBBBBBBBBBB"), QStringLiteral("aaaaaaaaaaaaaaaa"),
                                 QStringLiteral("cccccccccccccccc"), QStringLiteral("notes")}));
}

TEST_F(Download, TheServersDateReachesItsClockAndACancelKeepsTheRecord)
{
    // The local time is fixed at 12:00:00 and the server's Date header says 12:00:10, so the
    // offset must come out at 10,000 milliseconds. The clock is shared, so the test can still read
    // it after the settings have moved into the downloader.
    auto serverClock =
        std::make_shared<torvel::ServerClock>([] { return QDateTime(QDate(2026, 12, 19), QTime(12, 0), Qt::UTC); });
    server.route(
        QStringLiteral("/dated"),
        TestResponse::text(200, bytes, "application/octet-stream").withHeader("Date", "Sat, 19 Dec 2026 12:00:10 GMT"));
    torvel::UpdateDownloaderSettings s;
    s.updatesFolder = [this] { return updates(); };
    s.trust = QSslConfiguration::defaultConfiguration();
    s.trust.setCaCertificates({server.certificate()});
    s.serverClock = serverClock;
    UpdateDownloader dated(std::move(s));
    file.url = server.url(QStringLiteral("/dated"));
    const DownloadResult r = torvel::test::runTask(
        dated.download(7, torvel::CancelToken(), file, QStringLiteral("f.exe"), {}, {}, std::nullopt));
    ASSERT_TRUE(r.done());
    EXPECT_EQ(serverClock->offset(QStringLiteral("127.0.0.1")), std::chrono::milliseconds(10000));

    torvel::CancelToken cancel;
    // Cancelled before the download starts, so the outcome does not depend on timing. The run
    // still reports one record, for the part, and no empty record after it.
    cancel.cancel();
    records.clear();
    const DownloadResult cancelled = torvel::test::runTask(downloader().download(
        7, cancel, file, QStringLiteral("f.exe"), {},
        [this](std::optional<PartialDownload> rec) { records.append(rec); }, std::nullopt));
    EXPECT_EQ(cancelled.error, DownloadError::cancelled);
    ASSERT_EQ(records.size(), 1);
    EXPECT_FALSE(records[0]->verified) << "the part stays resumable";
}

TEST(PartialDownloadRecord, ReadsBackOnlyWhatItWrote)
{
    const PartialDownload r{12, QStringLiteral("ab"), QStringLiteral("/x/y.part"), true};
    EXPECT_EQ(PartialDownload::fromJsonText(r.toJsonText()), r);
    EXPECT_EQ(qHash(r), qHash(PartialDownload(r)));
    // A wrong type for the build or digest, or an empty path, refuses the whole record. A
    // "verified" that is not a JSON boolean is only read as false, so the record survives but the
    // file does not count as checked.
    const std::pair<const char *, std::optional<PartialDownload>> cases[] = {
        {"not json", std::nullopt},
        {"[1]", std::nullopt},
        {R"({"build":"12","sha256":"ab","path":"/x"})", std::nullopt},
        {R"({"build":12,"sha256":1,"path":"/x"})", std::nullopt},
        {R"({"build":12,"sha256":"ab","path":""})", std::nullopt},
        {R"({"build":12,"sha256":"ab","path":"/x","verified":"true"})",
         PartialDownload{12, QStringLiteral("ab"), QStringLiteral("/x"), false}},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(PartialDownload::fromJsonText(QString::fromLatin1(text)), expected) << text;
}

} // namespace update_downloader_tests
