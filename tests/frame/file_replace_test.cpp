// Replacing a file over a real folder: the new content is synced beside the
// target before the rename and the folder after it; a rename that fails, or
// a process killed before it, leaves the old file whole.

#include "frame/file_replace.h"

#include "frame/support/recording_sync_probe.h"
#include "support/build_folder.h"
#include "support/read_only_folder.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace torvel;
using namespace torvel::test;

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// What the disk holds at each sync: the target's content and whether the
// temporary file is still there.
struct Seen {
    SyncEvent event;
    QByteArray target;
    bool temporary = false;
    bool operator==(const Seen &) const = default;
};

TEST(FileReplace, SyncsTheNewContentBeforeTheRenameAndTheFolderAfterIt)
{
    TempDir dir;
    const QString folder = dir.file(QStringLiteral("made/inner"));
    const QString target = folder + QStringLiteral("/backup.json");
    const QString temporary = target + QStringLiteral(".tmp");
    RecordingSyncProbe probe;
    std::vector<Seen> seen;
    probe.onSync = [&](const SyncEvent &e) { seen.push_back({e, contentOf(target), QFileInfo::exists(temporary)}); };

    // Into folders that do not exist yet: each one made is synced into its parent.
    replaceFileSynced(target, "first");
    const QByteArray none("<missing>");
    EXPECT_EQ(seen, (std::vector<Seen>{{folderSync(dir.path()), none, false},
                                       {folderSync(dir.file(QStringLiteral("made"))), none, false},
                                       {fileSync(temporary), none, true},
                                       {folderSync(folder), "first", false}}));

    // Over a file: it is whole until the rename replaces it.
    seen.clear();
    replaceFileSynced(target, "second");
    EXPECT_EQ(seen, (std::vector<Seen>{{fileSync(temporary), "first", true}, {folderSync(folder), "second", false}}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("backup.json")});
}

TEST(FileReplace, TheFileHasTheModeAskedForAndOtherwiseIsTheOwnersOnly)
{
    TempDir dir;
    const QString target = dir.file(QStringLiteral("list.m3u"));
    const QFileDevice::Permissions shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    put(target, "old");
    ASSERT_TRUE(QFile::setPermissions(target, shared | QFileDevice::ReadOther));
    const auto mode = [&] {
        return QFile::permissions(target) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    replaceFileSynced(target, "new");
    EXPECT_EQ(mode(), kPrivateFileMode);
    replaceFileSynced(target, "newer", shared);
    EXPECT_EQ(mode(), shared);
    // A temporary file left behind with another mode does not pass it on.
    put(target + QStringLiteral(".tmp"), "stale");
    ASSERT_TRUE(QFile::setPermissions(target + QStringLiteral(".tmp"), shared | QFileDevice::WriteOther));
    replaceFileSynced(target, "newest");
    EXPECT_EQ(mode(), kPrivateFileMode);
    EXPECT_EQ(contentOf(target), "newest");
}

TEST(FileReplace, AFolderThatRefusesTheWriteOrTheRenameLeavesTheOldFileWhole)
{
    const struct {
        const char *name;
        bool beforeTheWrite;
        FileReplaceError::Step step;
    } cases[] = {
        {"read-only from the start", true, FileReplaceError::Step::write},
        {"read-only once the new content is synced", false, FileReplaceError::Step::rename},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString target = dir.file(QStringLiteral("snapshot.json"));
        put(target, "the old backup");
        std::optional<ReadOnlyFolder> readOnly;
        if (c.beforeTheWrite)
            readOnly.emplace(dir.path());
        bool armed = !c.beforeTheWrite;
        RecordingSyncProbe probe;
        probe.onSync = [&](const SyncEvent &e) {
            if (e.kind == SyncEvent::Kind::file && armed) {
                armed = false;
                readOnly.emplace(dir.path());
            }
        };
        try {
            replaceFileSynced(target, "the new backup");
            ADD_FAILURE() << "the replacement succeeded";
        } catch (const FileReplaceError &e) {
            EXPECT_EQ(e.step(), c.step) << e.what();
        }
        ASSERT_TRUE(readOnly && readOnly->made());
        EXPECT_EQ(contentOf(target), "the old backup");
        readOnly.reset();
        // Once the folder takes writes again, the next replacement goes through.
        replaceFileSynced(target, "the new backup");
        EXPECT_EQ(contentOf(target), "the new backup");
    }
}

TEST(FileReplace, AProcessKilledBetweenTheSyncAndTheRenameLeavesTheOldFileWhole)
{
    TempDir dir;
    const QString target = dir.file(QStringLiteral("playlist.m3u"));
    const QByteArray old(300'000, 'o');
    put(target, old);
    QProcess child;
    child.start(buildFolder() + QStringLiteral("/tests/torvel_replace_file_child"),
                {target, QString::number(1'000'000)});
    ASSERT_TRUE(child.waitForStarted(60'000)) << child.errorString().toStdString();
    QByteArray said;
    while (!said.contains("synced\n") && child.state() == QProcess::Running && child.waitForReadyRead(60'000))
        said += child.readAllStandardOutput();
    ASSERT_TRUE(said.contains("synced\n")) << said.toStdString() << child.readAllStandardError().toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(60'000));

    EXPECT_EQ(contentOf(target), old);
    EXPECT_EQ(contentOf(target + QStringLiteral(".tmp")), QByteArray(1'000'000, 'n'))
        << "the new content was whole beside it";
    // The next replacement writes over what the killed one left.
    replaceFileSynced(target, "after");
    EXPECT_EQ(contentOf(target), "after");
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".tmp")));
}

} // namespace
