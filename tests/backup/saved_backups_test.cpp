// The saved backups folder over a real temporary folder.

#include "backup/saved_backups.h"

#include "backup/restore_runner.h"
#include "frame/support/recording_sync_probe.h"

#include "frame/support/qt_printers.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using namespace torvel;
using namespace torvel::test;

namespace {

void touch(const QString &path, qint64 secondsSinceEpoch)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.close();
    utimbuf times{secondsSinceEpoch, secondsSinceEpoch};
    ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0);
}

QStringList namesOf(const QList<SavedBackup> &list)
{
    QStringList names;
    for (const SavedBackup &b : list)
        names.append(b.name);
    return names;
}

TEST(SavedBackups, ListsJsonFilesNewestFirstAndNothingElse)
{
    TempDir support;
    const SavedBackupsFolder folder(support.path());
    EXPECT_EQ(folder.directory(), support.path() + QStringLiteral("/backups/exports"));
    EXPECT_TRUE(folder.list().isEmpty()); // missing folder
    ASSERT_TRUE(QDir().mkpath(folder.directory()));
    EXPECT_TRUE(folder.list().isEmpty()); // empty folder

    const QString dir = folder.directory() + u'/';
    touch(dir + QStringLiteral("old.json"), 1'700'000'000);
    touch(dir + QStringLiteral("NEW.JSON"), 1'700'000'500);
    touch(dir + QStringLiteral("half.json.tmp"), 1'700'000'900);
    touch(dir + QStringLiteral("notes.txt"), 1'700'000'900);
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("folder.json")));
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("sub")));
    touch(dir + QStringLiteral("sub/deep.json"), 1'700'000'900);
    const QList<SavedBackup> listed = folder.list();
    EXPECT_EQ(namesOf(listed), (QStringList{"NEW.JSON", "old.json"}));
    EXPECT_EQ(listed[0].path, dir + QStringLiteral("NEW.JSON"));
    EXPECT_EQ(listed[0].size, 0);

    // An entry that cannot be read fails the whole listing.
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("nowhere"), dir + QStringLiteral("broken.json")));
    EXPECT_TRUE(folder.list().isEmpty());
}

TEST(SavedBackups, SavingTheSameNameTwiceNumbersTheSecond)
{
    TempDir support;
    const SavedBackupsFolder folder(support.path());
    const auto first = folder.save("{\"a\":1}", QStringLiteral("torvel-backup-2025-01-31.json"));
    ASSERT_TRUE(first);
    touch(*first, 1'700'000'000);
    const auto second = folder.save("{\"a\":2}", QStringLiteral("torvel-backup-2025-01-31.json"));
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, folder.directory() + QStringLiteral("/torvel-backup-2025-01-31-2.json"));
    EXPECT_EQ(namesOf(folder.list()),
              (QStringList{"torvel-backup-2025-01-31-2.json", "torvel-backup-2025-01-31.json"}));
    QFile f(*second);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("{\"a\":2}"));
    EXPECT_FALSE(QFile::exists(*second + QStringLiteral(".tmp")));
    // A suggested name is a name only.
    const auto escaped = folder.save("x", QStringLiteral("../../evil.json"));
    ASSERT_TRUE(escaped);
    EXPECT_EQ(*escaped, folder.directory() + QStringLiteral("/evil.json"));

    const SavedBackupsFolder failing(
        support.path(), [](const QString &, const QByteArray &) { throw std::runtime_error("disk full"); });
    EXPECT_EQ(failing.save("x", QStringLiteral("b.json")), std::nullopt);
}

TEST(SavedBackups, AtomicWriteLeavesNoTemporaryFileAndReplaces)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("a/b/file.json"));
    writeFileAtomically(path, "one");
    writeFileAtomically(path, "two");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("two"));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
    // Only its owner reads it, whatever the process's file mode mask allows.
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A target that is a folder cannot be replaced: the old one stays, no temporary file is left.
    const QString folderPath = dir.file(QStringLiteral("taken"));
    ASSERT_TRUE(QDir().mkpath(folderPath + QStringLiteral("/inside")));
    EXPECT_THROW(writeFileAtomically(folderPath, "x"), std::runtime_error);
    EXPECT_TRUE(QFileInfo(folderPath).isDir());
    EXPECT_FALSE(QFile::exists(folderPath + QStringLiteral(".tmp")));
}

// A saved backup and a restored playlist file reach the disk before they
// take their place, and their folder after: what a power cut finds is the
// old file or the new one, whole.
TEST(SavedBackups, SavedAndRestoredFilesAreSyncedBesideTheirPlaceThenRenamedIntoIt)
{
    TempDir dir;
    RecordingSyncProbe probe;
    const SavedBackupsFolder folder(dir.path());
    const std::optional<QString> saved = folder.save("backup", QStringLiteral("torvel-backup-2025-01-31.json"));
    ASSERT_TRUE(saved);
    const std::vector<SyncEvent> afterSave = probe.events();
    ASSERT_GE(afterSave.size(), 2u);
    EXPECT_EQ(afterSave[afterSave.size() - 2], fileSync(*saved + QStringLiteral(".tmp")));
    EXPECT_EQ(afterSave.back(), folderSync(folder.directory()));

    const RestoreFiles files = RestoreFiles::local();
    const QString target = dir.file(QStringLiteral("playlists/p.m3u"));
    const QString staged = target + QStringLiteral(".restore-tmp");
    files.writeFlushed(staged, "#EXTM3U\n");
    EXPECT_EQ(probe.events().back(), fileSync(staged));
    ASSERT_TRUE(files.rename(staged, target));
    EXPECT_EQ(probe.events().back(), folderSync(dir.file(QStringLiteral("playlists"))));
    // The copy that stands in for a rename replaces the file the same way.
    files.writeFlushed(staged, "#EXTM3U\nnewer\n");
    ASSERT_TRUE(files.copy(staged, target));
    const std::vector<SyncEvent> all = probe.events();
    EXPECT_EQ(all[all.size() - 2], fileSync(target + QStringLiteral(".tmp")));
    EXPECT_EQ(all.back(), folderSync(dir.file(QStringLiteral("playlists"))));
}

} // namespace
