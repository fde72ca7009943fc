/*
 * Decides, before the database is written, what each incoming playlist will become. The playlists
 * are first matched against the device's, then walked in backup order, and two sets remember which
 * device playlists and which file names earlier items have claimed. The order therefore matters:
 * the first claimant gets the content. The device is asked only through the callbacks of the
 * context, and nothing is stored here.
 */
#include "backup/restore_plan.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

namespace torvel {

bool isSafeFileName(const QString &text)
{
    // The first character may not be a dot, so "." and ".." fail, and no slash is allowed, so the
    // text cannot lead into another folder.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9_-][a-z0-9._-]{0,127}$"));
    if (!pattern.match(text).hasMatch())
        return false;
    static const QSet<QString> reserved = [] {
        QSet<QString> names{QStringLiteral("con"), QStringLiteral("prn"), QStringLiteral("aux"), QStringLiteral("nul")};
        for (int i = 1; i <= 9; ++i) {
            names.insert(QStringLiteral("com%1").arg(i));
            names.insert(QStringLiteral("lpt%1").arg(i));
        }
        return names;
    }();
    // Only the part before the first dot counts: "con.list.a" is refused because of "con", while
    // "console" passes. Lower case is enough, as the pattern has already refused capitals.
    return !reserved.contains(text.section(u'.', 0, 0));
}

QString restoredM3uPath(const QString &playlistsFolder, const QString &uid)
{
    return QDir(playlistsFolder).filePath(uid + QStringLiteral(".m3u"));
}

QList<IncomingPlaylist> incomingPlaylistsOf(const QList<BackupPlaylist> &incoming)
{
    QList<IncomingPlaylist> identities;
    for (const BackupPlaylist &p : incoming)
        identities.append(IncomingPlaylist{p->uid, p->kind, p->server, p->url, p->username});
    return identities;
}

QCoro::Task<QList<RestorePlanItem>> buildRestorePlan(QList<BackupPlaylist> incoming, RestorePlanContext context)
{
    // Keyed by the incoming uid. In a replace it stays empty, so each playlist is planned as a new
    // one.
    QMap<QString, Playlist> matches;
    if (!context.replace)
        matches = matchExistingPlaylists(incomingPlaylistsOf(incoming), context.existing);

    QList<RestorePlanItem> plan;
    QSet<qint64> claimedPlaylists;
    QSet<QString> claimedFiles;
    for (const BackupPlaylist &p : incoming) {
        RestorePlanItem item;
        item.incoming = p;
        if (const auto m = matches.constFind(p->uid); m != matches.constEnd())
            item.match = *m;
        // Must be read before the claim below is recorded, or an item would block itself. When two
        // incoming playlists match device id 3, the first applies and the second does not.
        item.apply = !item.match || !claimedPlaylists.contains(item.match->id);
        if (item.match)
            claimedPlaylists.insert(item.match->id);
        // A matched playlist keeps the device's uid. A new one keeps the backup's if it can serve
        // as a file name, and otherwise gets a fresh one.
        item.uid = item.match ? item.match->uid : isSafeFileName(p->uid) ? p->uid : context.newUid();

        if (item.apply && p->password && !p->password->isEmpty()) {
            bool deviceHasOne = false;
            if (item.match && item.match->passwordRef) {
                auto reading = context.readSecret(*item.match->passwordRef);
                const std::optional<QString> stored = co_await std::move(reading);
                // A reference whose secret is missing or empty counts as no password, so the
                // backup's is used.
                deviceHasOne = stored && !stored->isEmpty();
            }
            if (!deviceHasOne)
                item.password = p->password;
        }
        item.kind = item.match ? item.match->kind : p->kind;

        if (item.apply && item.kind == PlaylistKind::m3uFile && isSafeFileName(item.uid)) {
            const QString candidate = restoredM3uPath(context.playlistsFolder, item.uid);
            const bool carried = p->m3uFile.has_value();
            if (!item.match) {
                // For a new playlist the carried file comes first. If it carries none, or an
                // earlier item claimed the name, a file already at that path is adopted without
                // bytes to write.
                if (carried && !claimedFiles.contains(item.uid)) {
                    claimedFiles.insert(item.uid);
                    item.targetPath = candidate;
                    item.m3uBytes = p->m3uFile->bytes();
                } else if (context.fileExists(candidate)) {
                    item.targetPath = candidate;
                }
            } else {
                // A recorded path whose file is gone counts as no file, so the carried copy can
                // take its place.
                const bool deviceFile = item.match->m3uFilePath && context.fileExists(*item.match->m3uFilePath);
                if (!deviceFile && carried && !claimedFiles.contains(item.uid)) {
                    claimedFiles.insert(item.uid);
                    item.targetPath = candidate;
                    item.m3uBytes = p->m3uFile->bytes();
                }
            }
        }
        plan.append(std::move(item));
    }
    co_return plan;
}

} // namespace torvel
