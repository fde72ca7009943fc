#include "frame/private_files.h"

#include "frame/support/recording_sync_probe.h"
#include "support/file_mode.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace torvel;
using torvel::test::modeOf;
using torvel::test::ScopedUmask;
using torvel::test::TempDir;

void writeFile(const QString &path, mode_t mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// Whatever umask the program was started with, what it makes is its user's
// alone; a umask that takes more away does not leave a folder it cannot use.
TEST(PrivateFiles, FoldersAndFilesAreMadeOwnerOnlyWhateverTheUmask)
{
    for (const mode_t mask : {mode_t(000), mode_t(022), mode_t(027), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        TempDir dir;
        const QString top = dir.file(QStringLiteral("data"));
        const QString leaf = top + QStringLiteral("/Torvel/Torvel Player");
        {
            ScopedUmask umask(mask);
            ASSERT_TRUE(makePrivateFolder(leaf));
            ASSERT_TRUE(makePrivateFile(leaf + QStringLiteral("/torvel.sqlite")));
        }
        EXPECT_EQ(modeOf(top), mode_t(0700));
        EXPECT_EQ(modeOf(top + QStringLiteral("/Torvel")), mode_t(0700));
        EXPECT_EQ(modeOf(leaf), mode_t(0700));
        EXPECT_EQ(modeOf(leaf + QStringLiteral("/torvel.sqlite")), mode_t(0600));
    }
}

// Each folder made is synced into its parent, so that it survives a power
// cut with what is then written into it; one that was there is not synced.
TEST(PrivateFiles, EachFolderMadeIsSyncedIntoItsParent)
{
    TempDir dir;
    const QString top = dir.file(QStringLiteral("data"));
    const QString leaf = top + QStringLiteral("/Torvel Player");
    torvel::test::RecordingSyncProbe probe;
    ASSERT_TRUE(makePrivateFolder(leaf));
    ASSERT_TRUE(makePrivateFolder(leaf));
    EXPECT_EQ(probe.events(), (std::vector<torvel::test::SyncEvent>{torvel::test::folderSync(dir.path()),
                                                                    torvel::test::folderSync(top)}));
}

// A folder that was there already keeps its place but becomes the user's
// alone; the folders above it are not the program's and stay as they were.
// An existing file keeps its bytes.
TEST(PrivateFiles, ExistingFolderAndFileAreTightenedNotReplaced)
{
    TempDir dir;
    const QString shared = dir.file(QStringLiteral("share"));
    const QString mine = shared + QStringLiteral("/Torvel");
    ASSERT_TRUE(QDir().mkpath(mine));
    ::chmod(QFile::encodeName(shared).constData(), 0755);
    ::chmod(QFile::encodeName(mine).constData(), 0755);
    writeFile(mine + QStringLiteral("/torvel.sqlite"), 0644);

    ASSERT_TRUE(makePrivateFolder(mine));
    ASSERT_TRUE(makePrivateFile(mine + QStringLiteral("/torvel.sqlite")));
    EXPECT_EQ(modeOf(shared), mode_t(0755));
    EXPECT_EQ(modeOf(mine), mode_t(0700));
    EXPECT_EQ(modeOf(mine + QStringLiteral("/torvel.sqlite")), mode_t(0600));
    QFile f(mine + QStringLiteral("/torvel.sqlite"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("x"));
    EXPECT_FALSE(makePrivateFolder(mine + QStringLiteral("/torvel.sqlite"))) << "a file is no folder";
}

// An earlier installation's tree: every folder and file below the root is
// tightened, and a link is neither followed nor changed (what it points to
// is not the program's).
TEST(PrivateFiles, AnEarlierInstallationsTreeIsTightenedWithoutFollowingLinks)
{
    TempDir dir;
    const QString root = dir.file(QStringLiteral("Torvel"));
    const QString outside = dir.file(QStringLiteral("outside.txt"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/playlists/old")));
    for (const QString &folder : {root, root + QStringLiteral("/playlists"), root + QStringLiteral("/playlists/old")})
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    writeFile(root + QStringLiteral("/torvel.sqlite"), 0644);
    writeFile(root + QStringLiteral("/torvel.sqlite-wal"), 0664);
    writeFile(root + QStringLiteral("/playlists/old/a.m3u"), 0644);
    writeFile(outside, 0644);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(root + QStringLiteral("/link.txt")).constData()),
              0);

    EXPECT_EQ(tightenPrivateTree(root), 6);
    for (const QString &folder : {root, root + QStringLiteral("/playlists"), root + QStringLiteral("/playlists/old")})
        EXPECT_EQ(modeOf(folder), mode_t(0700)) << folder.toStdString();
    for (const QString &file : {root + QStringLiteral("/torvel.sqlite"), root + QStringLiteral("/torvel.sqlite-wal"),
                                root + QStringLiteral("/playlists/old/a.m3u")})
        EXPECT_EQ(modeOf(file), mode_t(0600)) << file.toStdString();
    EXPECT_EQ(modeOf(outside), mode_t(0644)) << "the link's target is left alone";
    EXPECT_EQ(tightenPrivateTree(root), 0) << "a second pass finds nothing to change";
    EXPECT_EQ(tightenPrivateTree(dir.file(QStringLiteral("missing"))), 0);

    writeFile(dir.file(QStringLiteral("record.json")), 0644);
    EXPECT_EQ(tightenPrivateTree(dir.file(QStringLiteral("record.json"))), 1) << "a root that is a file";
    EXPECT_EQ(modeOf(dir.file(QStringLiteral("record.json"))), mode_t(0600));
}

} // namespace
