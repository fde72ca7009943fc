// Planning a restore: matches, which item applies, uids, passwords and the
// playlist files to write.

#include "backup/restore_plan.h"

#include "backup/support/backup_fixture.h"
#include "frame/support/qt_printers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace torvel;
using namespace torvel::test;

namespace {

// Plans restores against a make-believe device and checks the resulting items; no database, disk
// or credential store is involved. Device holds secrets and file paths in memory and hands them to
// the planner as callbacks, while incoming() and existing() build the two sides to be matched.
// plan() joins these and runs the planning coroutine to its end. The items come back in the order
// of the backup's playlists, which is what lets the tests check them by index.
const QString kFolder = QStringLiteral("/support/playlists");

// An Xtream login is derived from the uid exactly as in existing(), so equal uids also mean equal
// server and user name. A test that wants the two to differ has to change the data afterwards.
BackupPlaylist incoming(const QString &uid, PlaylistKind kind, std::optional<QString> password = {},
                        std::optional<BackupM3uFile> file = {})
{
    BackupPlaylist::Data d;
    d.uid = uid;
    d.kind = kind;
    d.name = uid;
    if (kind == PlaylistKind::xtream) {
        d.server = QStringLiteral("http://127.0.0.1:8080");
        d.username = QStringLiteral("user-") + uid;
    }
    d.password = std::move(password);
    d.m3uFile = std::move(file);
    return BackupPlaylist(std::move(d));
}

// passwordRef is the key under which Device::secrets holds the password, not the password itself.
Playlist existing(qint64 id, const QString &uid, PlaylistKind kind, std::optional<QString> passwordRef = {},
                  std::optional<QString> filePath = {})
{
    Playlist p;
    p.id = id;
    p.uid = uid;
    p.kind = kind;
    if (kind == PlaylistKind::xtream) {
        p.baseUrl = QStringLiteral("http://127.0.0.1:8080");
        p.username = QStringLiteral("user-") + uid;
    }
    p.passwordRef = std::move(passwordRef);
    p.m3uFilePath = std::move(filePath);
    return p;
}

// The callbacks made by context() capture this object, so it has to outlive the planning run.
struct Device {
    std::map<QString, QString> secrets;
    std::set<QString> files;
    int nextUid = 0;

    RestorePlanContext context(QList<Playlist> playlists, bool replace)
    {
        RestorePlanContext c;
        c.existing = std::move(playlists);
        c.replace = replace;
        c.playlistsFolder = kFolder;
        // The key is taken by value so that the coroutine frame owns a copy and does not depend on
        // the caller's string while suspended.
        c.readSecret = [this](QString key) -> QCoro::Task<std::optional<QString>> {
            const auto it = secrets.find(key);
            // An unknown key gives nullopt, whereas a stored but empty password gives an empty
            // string. The merge test has one of the latter.
            co_return it == secrets.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        c.fileExists = [this](const QString &path) { return files.count(path) > 0; };
        // Counts up from fresh-0, so a uid in the result also shows how many were requested before
        // it.
        c.newUid = [this] { return QStringLiteral("fresh-%1").arg(nextUid++); };
        return c;
    }
};

QList<RestorePlanItem> plan(Device &device, QList<BackupPlaylist> in, QList<Playlist> on, bool replace = false)
{
    return runTask(buildRestorePlan(std::move(in), device.context(std::move(on), replace)));
}

// The accepted names use lowercase ASCII letters, digits, dot, underscore and hyphen, and do not
// start with a dot. Windows device names are refused with or without an extension, as in "nul" and
// "lpt9.m3u", but "com10" and "console" merely begin like one and pass.
TEST(RestorePlan, SafeFileNames)
{
    const struct {
        const char16_t *text;
        bool safe;
    } cases[] = {
        {u"3f1c2a9e-0b7d-4c1e-9a55-1d2e3f4a5b6c", true},
        {u"a.b_c-1", true},
        {u"_x", true},
        {u"con.x", false},
        {u"nul", false},
        {u"com1", false},
        {u"lpt9.m3u", false},
        {u"com10", true},
        {u"console", true},
        {u"Abc", false},
        {u"a/b", false},
        {u".hidden", false},
        {u"..", false},
        {u"", false},
        {u"caf\u00E9", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(isSafeFileName(QString::fromUtf16(c.text)), c.safe);
    }
    // The length limit is inclusive: 128 characters pass, 129 do not.
    EXPECT_TRUE(isSafeFileName(QString(128, u'a')));
    EXPECT_FALSE(isSafeFileName(QString(129, u'a')));
}

TEST(RestorePlan, MergeKeepsTheDevicesPasswordAndAppliesTheFirstOfTwoMatches)
{
    Device device;
    device.secrets[QStringLiteral("pw:a")] = QStringLiteral("device secret");
    // A reference whose stored password is empty counts as having none, so the backup may fill it.
    device.secrets[QStringLiteral("pw:b")] = QString();
    const QList<Playlist> on{existing(1, QStringLiteral("a"), PlaylistKind::xtream, QStringLiteral("pw:a")),
                             existing(2, QStringLiteral("b"), PlaylistKind::xtream, QStringLiteral("pw:b"))};
    // The third matches "a" by identity (same server and user name).
    BackupPlaylist::Data sameLogin = incoming(QStringLiteral("other"), PlaylistKind::xtream).data();
    // The uid "other" is unknown to the device, so the login alone has to lead this one to
    // playlist 1.
    sameLogin.username = QStringLiteral("user-a");
    sameLogin.password = QStringLiteral("third");
    const QList<RestorePlanItem> items =
        plan(device,
             {incoming(QStringLiteral("a"), PlaylistKind::xtream, QStringLiteral("backup a")),
              incoming(QStringLiteral("b"), PlaylistKind::xtream, QStringLiteral("backup b")),
              BackupPlaylist(sameLogin), incoming(QStringLiteral("new"), PlaylistKind::xtream, QStringLiteral(""))},
             on);
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].match->id, 1);
    EXPECT_TRUE(items[0].apply);
    EXPECT_EQ(items[0].password, std::nullopt); // the device's stays
    EXPECT_EQ(items[1].password, u"backup b");  // an empty stored one is filled
    ASSERT_TRUE(items[2].match);
    EXPECT_EQ(items[2].match->id, 1);
    // The first item has already claimed playlist 1, so this one keeps its match and the device's
    // uid but is not applied, and its password "third" is dropped.
    EXPECT_FALSE(items[2].apply);
    EXPECT_EQ(items[2].uid, u"a");
    EXPECT_EQ(items[2].password, std::nullopt);
    EXPECT_FALSE(items[3].match);
    EXPECT_EQ(items[3].password, std::nullopt); // an empty password is not written
}

// The device has "keep-me" too, but replace leaves the match empty. That uid is still kept,
// because it is safe as a file name.
TEST(RestorePlan, ReplaceMatchesNothingAndUnsafeUidsAreRenewed)
{
    Device device;
    const QList<Playlist> on{existing(1, QStringLiteral("keep-me"), PlaylistKind::m3uUrl)};
    QList<BackupPlaylist> in;
    for (const char16_t *uid : {u"keep-me", u"con.x", u"nul", u"Abc", u"a/b", u"ok_1"})
        in.append(incoming(QString::fromUtf16(uid), PlaylistKind::m3uUrl));
    const QList<RestorePlanItem> items = plan(device, in, on, /*replace=*/true);
    QStringList uids;
    for (const RestorePlanItem &item : items) {
        EXPECT_FALSE(item.match);
        uids.append(item.uid);
    }
    // Fresh uids are drawn just for the four unsafe names, in backup order: con.x, nul, Abc and
    // a/b become fresh-0 to fresh-3, and ok_1 passes through without using one.
    EXPECT_EQ(uids, (QStringList{"keep-me", "fresh-0", "fresh-1", "fresh-2", "fresh-3", "ok_1"}));
}

TEST(RestorePlan, PlaylistFilesAreNamedAfterTheUidOnly)
{
    Device device;
    // A carried name that climbs out of its folder, to show that it plays no part in the target
    // path.
    const BackupM3uFile file(QStringLiteral("../../x"), "#EXTM3U\n");
    // Of the three paths in play, nofile.m3u and kept.m3u exist on this device, while gone.m3u is
    // known to a playlist but is not there.
    device.files.insert(kFolder + QStringLiteral("/nofile.m3u"));
    device.files.insert(QStringLiteral("/elsewhere/kept.m3u"));
    const QList<Playlist> on{
        existing(1, QStringLiteral("has-file"), PlaylistKind::m3uFile, {}, QStringLiteral("/elsewhere/kept.m3u")),
        existing(2, QStringLiteral("lost-file"), PlaylistKind::m3uFile, {}, QStringLiteral("/elsewhere/gone.m3u"))};
    const QList<RestorePlanItem> items = plan(device,
                                              {incoming(QStringLiteral("new"), PlaylistKind::m3uFile, {}, file),
                                               incoming(QStringLiteral("nofile"), PlaylistKind::m3uFile),
                                               incoming(QStringLiteral("has-file"), PlaylistKind::m3uFile, {}, file),
                                               incoming(QStringLiteral("lost-file"), PlaylistKind::m3uFile, {}, file),
                                               incoming(QStringLiteral("Unsafe"), PlaylistKind::m3uFile, {}, file),
                                               incoming(QStringLiteral("link"), PlaylistKind::m3uUrl, {}, file)},
                                              on);
    ASSERT_EQ(items.size(), 6);
    // A new playlist's carried file goes to <folder>/<uid>.m3u, whatever its name.
    EXPECT_EQ(items[0].targetPath, kFolder + QStringLiteral("/new.m3u"));
    EXPECT_EQ(items[0].m3uBytes, QByteArray("#EXTM3U\n"));
    // No file carried, but one is there already: it is kept as the target.
    EXPECT_EQ(items[1].targetPath, kFolder + QStringLiteral("/nofile.m3u"));
    EXPECT_EQ(items[1].m3uBytes, std::nullopt);
    // A matched playlist whose file exists keeps it.
    EXPECT_EQ(items[2].targetPath, std::nullopt);
    EXPECT_EQ(items[2].m3uBytes, std::nullopt);
    // One whose file is gone gets the carried one.
    EXPECT_EQ(items[3].targetPath, kFolder + QStringLiteral("/lost-file.m3u"));
    EXPECT_TRUE(items[3].m3uBytes.has_value());
    // A fresh uid for the unsafe one, and its file under that uid.
    EXPECT_EQ(items[4].uid, u"fresh-0");
    EXPECT_EQ(items[4].targetPath, kFolder + QStringLiteral("/fresh-0.m3u"));
    // Only M3U-file playlists get files.
    EXPECT_EQ(items[5].targetPath, std::nullopt);
    // Checks every planned target once more for the folder prefix, so an item added to the list
    // above is covered without a check of its own.
    for (const RestorePlanItem &item : items) {
        if (item.targetPath) {
            EXPECT_TRUE(item.targetPath->startsWith(kFolder + u'/')) << item.targetPath->toStdString();
        }
    }
    // The text form is the type's name around the message, with no further detail.
    EXPECT_EQ(RestoreStorageException(QStringLiteral("plan: DatabaseError")).toString(),
              u"RestoreStorageException(plan: DatabaseError)");
}

} // namespace
