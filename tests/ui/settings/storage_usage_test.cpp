// Measuring the application's room in a temporary home: the database with
// and without its journal files, the image folder missing, nested, with a
// link to a large outside file and a file whose length cannot be read, and
// folders that cannot be resolved; the shared figure's loading, reload and
// dropped late answers.

#include "ui/settings/storage_usage.h"

#include "frame/async/async_completer.h"
#include "frame/state_error.h"

#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace torvel {
namespace {

using test::runTask;
using test::TempDir;

// A temporary home: "support" holds the database, "images" the cache.
struct StorageHome {
    TempDir dir;
    QString support() const { return dir.file(QStringLiteral("support")); }
    QString images() const { return dir.file(QStringLiteral("images")); }

    // A file of `bytes` bytes at the path inside the home (folders made).
    void write(const QString &relative, qint64 bytes) const
    {
        const QString path = dir.file(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(bytes));
    }
    StorageFolders folders() const
    {
        const QString s = support();
        const QString i = images();
        return {[s]() -> QCoro::Task<QString> {
                    // A copy: g++ 12 would move the captured text away.
                    const QString path = s;
                    co_return path;
                },
                [i] { return i; }};
    }
};

TEST(StorageUsageReader, ReadsTheDatabaseFilesAndTheImageFolder)
{
    struct Case {
        const char *name;
        std::function<void(const StorageHome &)> seed;
        StorageFileLength length; // the real one when empty
        StorageUsage expected;
    };
    const Case cases[] = {
        {"main file only",
         [](const StorageHome &h) { h.write(QStringLiteral("support/torvel.sqlite"), 4096); },
         {},
         {4096, 0}},
        {"main file with its journal files",
         [](const StorageHome &h) {
             h.write(QStringLiteral("support/torvel.sqlite"), 4096);
             h.write(QStringLiteral("support/torvel.sqlite-wal"), 1000);
             h.write(QStringLiteral("support/torvel.sqlite-shm"), 32768);
             h.write(QStringLiteral("support/other.sqlite"), 999); // not the database
             h.write(QStringLiteral("support/playlists/a.m3u"), 777);
         },
         {},
         {4096 + 1000 + 32768, 0}},
        {"a folder in place of a journal file counts 0",
         [](const StorageHome &h) {
             h.write(QStringLiteral("support/torvel.sqlite"), 10);
             ASSERT_TRUE(QDir().mkpath(h.support() + QStringLiteral("/torvel.sqlite-wal")));
         },
         {},
         {10, 0}},
        {"nested folders are counted",
         [](const StorageHome &h) {
             h.write(QStringLiteral("images/a.jpg"), 100);
             h.write(QStringLiteral("images/.hidden.png"), 5);
             h.write(QStringLiteral("images/inner/b.jpg"), 200);
             h.write(QStringLiteral("images/inner/deeper/c.jpg"), 300);
         },
         {},
         {0, 605}},
        {"a link to a large outside file counts nothing",
         [](const StorageHome &h) {
             h.write(QStringLiteral("images/a.jpg"), 100);
             h.write(QStringLiteral("outside/big.bin"), 50'000'000);
             ASSERT_TRUE(
                 QFile::link(h.dir.file(QStringLiteral("outside/big.bin")), h.images() + QStringLiteral("/big.jpg")));
             // A linked folder is not walked either.
             ASSERT_TRUE(QFile::link(h.dir.file(QStringLiteral("outside")), h.images() + QStringLiteral("/more")));
         },
         {},
         {0, 100}},
        {"a file whose length cannot be read counts 0",
         [](const StorageHome &h) {
             h.write(QStringLiteral("images/a.jpg"), 100);
             h.write(QStringLiteral("images/locked.jpg"), 4000);
             h.write(QStringLiteral("support/torvel.sqlite"), 10);
             h.write(QStringLiteral("support/torvel.sqlite-wal"), 20);
         },
         // As stat answers for a file it may not look at (EACCES).
         [](const std::filesystem::path &p) -> std::optional<qint64> {
             const QString name = QString::fromStdString(p.filename().string());
             if (name == QStringLiteral("locked.jpg") || name == QStringLiteral("torvel.sqlite-wal"))
                 return std::nullopt;
             return storageFileLength(p);
         },
         {10, 100}},
        {"a missing image folder gives 0",
         [](const StorageHome &h) { h.write(QStringLiteral("support/torvel.sqlite"), 1); },
         {},
         {1, 0}},
        {"an image folder that cannot be listed gives 0",
         [](const StorageHome &h) { h.write(QStringLiteral("images"), 12345); },
         {},
         {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StorageHome home;
        ASSERT_TRUE(QDir().mkpath(home.support()));
        c.seed(home);
        StorageFolders folders = home.folders();
        if (c.length)
            folders.fileLength = c.length;
        const StorageUsageReader reader(std::move(folders));
        const std::optional<StorageUsage> usage = runTask(reader.readStorageUsage());
        ASSERT_TRUE(usage.has_value());
        EXPECT_EQ(usage->databaseBytes, c.expected.databaseBytes);
        EXPECT_EQ(usage->imageBytes, c.expected.imageBytes);
    }
}

TEST(StorageUsageReader, AFolderThatCannotBeResolvedGivesNone)
{
    StorageHome home;
    home.write(QStringLiteral("support/torvel.sqlite"), 100);
    StorageFolders noSupport = home.folders();
    noSupport.supportFolder = []() -> QCoro::Task<QString> {
        throw StateError("Unable to get application support directory");
        co_return QString();
    };
    EXPECT_FALSE(runTask(StorageUsageReader(noSupport).readStorageUsage()).has_value());
    StorageFolders noImages = home.folders();
    noImages.imageFolder = [] { return QString(); };
    EXPECT_FALSE(runTask(StorageUsageReader(noImages).readStorageUsage()).has_value());
}

// Loading until the first answer; reload() shows loading again and an
// answer of an earlier load that arrives late is dropped.
TEST(SharedFigure, LoadsOnceReloadsAndDropsALateAnswer)
{
    std::vector<CompleterPtr> pending;
    std::vector<std::optional<qint64>> answers{qint64(5), std::nullopt, qint64(9)};
    int calls = 0;
    SharedFigure<qint64> figure([&]() -> QCoro::Task<std::optional<qint64>> {
        const std::optional<qint64> answer = answers.at(size_t(calls++));
        auto gate = makeCompleter();
        pending.push_back(gate);
        co_await awaitCompleter(gate);
        co_return answer;
    });
    EXPECT_EQ(figure.state(), SharedFigureBase::State::loading);
    figure.ensureLoaded();
    figure.ensureLoaded();
    ASSERT_EQ(calls, 1) << "one load for any number of readers";
    pending[0]->complete();
    ASSERT_TRUE(test::waitUntil([&] { return figure.state() != SharedFigureBase::State::loading; }));
    EXPECT_EQ(figure.value(), std::optional<qint64>(5));

    figure.reload();
    EXPECT_EQ(figure.state(), SharedFigureBase::State::loading);
    EXPECT_FALSE(figure.value().has_value());
    figure.reload(); // the second load makes the first one stale
    ASSERT_EQ(calls, 3);
    pending[2]->complete();
    ASSERT_TRUE(test::waitUntil([&] { return figure.state() == SharedFigureBase::State::ready; }));
    pending[1]->complete(); // the stale "none" arrives late
    QCoreApplication::processEvents();
    EXPECT_EQ(figure.state(), SharedFigureBase::State::ready);
    EXPECT_EQ(figure.value(), std::optional<qint64>(9));
    EXPECT_EQ(figure.loads(), 2);
}

// A loader that fails gives none.
TEST(SharedFigure, AFailedLoadGivesNone)
{
    SharedFigure<qint64> figure([]() -> QCoro::Task<std::optional<qint64>> {
        throw StateError("no volume");
        co_return std::nullopt;
    });
    figure.ensureLoaded();
    ASSERT_TRUE(test::waitUntil([&] { return figure.state() != SharedFigureBase::State::loading; }));
    EXPECT_EQ(figure.state(), SharedFigureBase::State::none);
}

} // namespace
} // namespace torvel
