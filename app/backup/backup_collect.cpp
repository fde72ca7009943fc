/*
 * Assembles one BackupData from the user tables, the credential store, the settings and the stored
 * M3U files. collectBackup reads the tables first and works from that result; it then measures the
 * files and lets a size budget decide which are loaded, before building the playlists in table
 * order. Favourites and locks are gathered in the same playlist loop, and history, guide sources,
 * parental data and settings follow it. Table rows point to playlists by database id, while the
 * entries written here use the uid.
 */
#include "backup/backup_collect.h"

#include "backup/backup_values.h"
#include "data/user_daos.h"
#include "frame/async/pool_run.h"
#include "frame/credential_store.h"
#include "frame/settings/settings_store.h"
#include "sources/playlist_row.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace torvel {

namespace {

// The position is an index into tables.playlists; it survives the sort by size and links the file
// back to its playlist.
struct FileCandidate {
    qsizetype position = 0;
    qint64 size = 0;
    QString path;
};

// Any other interval is left out of the backup, so 8 hours is not carried over.
bool isRefreshHours(qint64 hours) { return hours == 6 || hours == 12 || hours == 24 || hours == 48; }

} // namespace

QString BackupCollection::toString() const
{
    return QStringLiteral("BackupCollection(omitted: ") + QString::number(omitted.size()) + u')';
}

BackupFileAccess BackupFileAccess::local()
{
    BackupFileAccess access;
    access.size = [](const QString &path) -> std::optional<qint64> {
        const QFileInfo info(path);
        // A directory counts as unreadable, just like a missing path.
        if (!info.exists() || !info.isFile())
            return std::nullopt;
        return info.size();
    };
    access.read = [](const QString &path) -> std::optional<QByteArray> {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        QByteArray bytes = f.readAll();
        // readAll returns what it got before a failure, so the error state must be checked or a
        // truncated file would be stored.
        if (f.error() != QFileDevice::NoError)
            return std::nullopt;
        return bytes;
    };
    return access;
}

// The database, stores and settings are held by reference across suspensions, so they must outlive
// the returned task.
QCoro::Task<BackupCollection> collectBackup(CatalogDatabase &db, CredentialStore &credentials,
                                            const SettingsStore &settings, BackupFileAccess files)
{
    auto reading = readUserTablesForExport(db);
    const UserTablesExport tables = co_await std::move(reading);

    QHash<qint64, QString> sourceUrls;
    for (const EpgSourceRow &source : tables.epgSources)
        sourceUrls.insert(source.id, source.url);
    QHash<qint64, QString> uids;
    for (const PlaylistRow &row : tables.playlists)
        uids.insert(row.id, row.uid);

    // M3U files: sizes first, the smallest kept while the budget lasts.
    QList<FileCandidate> candidates;
    QSet<qsizetype> omittedPositions;
    // Dereferences the path, so it may be called only for positions that passed the kind and path
    // check in the loop below.
    const auto fileName = [&](qsizetype position) {
        return QFileInfo(*tables.playlists[std::size_t(position)].m3uFilePath).fileName();
    };
    for (qsizetype i = 0; i < qsizetype(tables.playlists.size()); ++i) {
        const PlaylistRow &row = tables.playlists[std::size_t(i)];
        if (row.kind != u"m3u_file" || !row.m3uFilePath)
            continue;
        auto sizing = runOnPool([size = files.size, path = *row.m3uFilePath] { return size(path); });
        const std::optional<qint64> size = co_await std::move(sizing);
        // A file of unknown size cannot be budgeted and is left out at once.
        if (!size || *size < 0)
            omittedPositions.insert(i);
        else
            candidates.append(FileCandidate{i, *size, *row.m3uFilePath});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const FileCandidate &a, const FileCandidate &b) { return a.size < b.size; });
    qint64 total = 0;
    QList<FileCandidate> kept;
    for (const FileCandidate &c : candidates) {
        // Sizes ascend, so once a file does not fit, no later one does either. With 4, 5 and 8 MiB
        // the first two make 9 and the third would reach 17, over the 15 MiB budget.
        if (total + c.size <= kBackupMaxM3uBytes) {
            kept.append(c);
            total += c.size;
        } else {
            omittedPositions.insert(c.position);
        }
    }
    QHash<qsizetype, BackupM3uFile> keptFiles;
    for (const FileCandidate &c : kept) {
        // The total still reserves the measured sizes of the files not yet read. This file's
        // reservation is replaced by its real size: with 4, 5 and 6 MiB reserved, a first file
        // grown to 5 gives 11 + 5 = 16 and is left out, which frees its 4 MiB.
        total -= c.size;
        auto loading = runOnPool([read = files.read, path = c.path] { return read(path); });
        const std::optional<QByteArray> bytes = co_await std::move(loading);
        if (!bytes || total + bytes->size() > kBackupMaxM3uBytes) {
            omittedPositions.insert(c.position); // unreadable, or it grew
            continue;
        }
        total += bytes->size();
        keptFiles.insert(c.position, BackupM3uFile(fileName(c.position), *bytes));
    }

    BackupData::Data out;
    // Collected across all playlists, because locks belong to the parental section and not to the
    // playlist.
    QList<BackupLock> locks;
    for (qsizetype i = 0; i < qsizetype(tables.playlists.size()); ++i) {
        const PlaylistRow &row = tables.playlists[std::size_t(i)];
        const Playlist p = playlistFromRow(row);
        BackupPlaylist::Data b;
        b.uid = p.uid;
        b.kind = p.kind;
        b.name = p.name;
        b.server = p.baseUrl;
        b.username = p.username;
        if (p.passwordRef) {
            // A failure here ends the whole collection.
            auto secret = credentials.readChecked(*p.passwordRef);
            b.password = co_await std::move(secret);
        }
        b.url = p.m3uUrl;
        // A playlist whose file was left out is still exported, only without the file.
        if (const auto file = keptFiles.constFind(i); file != keptFiles.constEnd())
            b.m3uFile = *file;
        for (const QString &url : p.epgUrls) {
            if (isHttpUrl(std::optional<QString>(url)))
                b.epgUrls.append(url);
        }
        b.userAgent = p.userAgent;
        b.allowBadCert = p.allowBadCert;
        b.liveFormat = p.liveFormat;
        // JSON has no form for infinity or NaN, so such a correction is stored as 0.
        b.catchupCorrectionH = std::isfinite(p.catchupCorrectionH) ? p.catchupCorrectionH : 0.0;
        b.catchupStyle = p.catchupStyle;
        b.encoding = p.encoding;
        if (p.refreshHours && isRefreshHours(*p.refreshHours))
            b.refreshHours = *p.refreshHours;
        b.sort = p.sort;
        b.active = p.isActive;
        for (const CategoryRow &c : tables.categories) {
            if (c.playlistId != row.id)
                continue;
            if (const auto section = parseSection(c.section))
                b.categories.append(BackupCategory({*section, c.extId, c.name, c.userOrder, c.hidden}));
        }
        for (const EpgMapRow &m : tables.manualLinks) {
            const auto source = sourceUrls.constFind(m.sourceId);
            // A manual link is stored with the guide source's URL in place of its database id, so
            // a link whose source is gone has nothing to refer to. The key is checked before
            // fromValidText is called on it.
            if (m.playlistId != row.id || !isItemKeyText(m.channelKey) || source == sourceUrls.constEnd())
                continue;
            b.epgMap.append(BackupEpgMapping({ItemKey::fromValidText(m.channelKey), *source, m.xmlId}));
        }
        out.playlists.append(BackupPlaylist(std::move(b)));

        for (const FavoriteRow &f : tables.favoritesOf(row.id)) {
            const auto type = parseSection(f.type);
            const auto addedAt = utcFromStoredMicros(f.addedAt);
            // Type, time and key must all be usable, otherwise the favourite is skipped while the
            // rest of the playlist goes on.
            if (!type || !addedAt || !isItemKeyText(f.itemKey))
                continue;
            out.favorites.append(
                BackupFavorite({p.uid, *type, ItemKey::fromValidText(f.itemKey), f.name, f.image, *addedAt}));
        }
        for (const ParentalLockRow &l : tables.parentalLocksOf(row.id)) {
            if (const auto section = parseSection(l.section))
                locks.append(BackupLock({p.uid, *section, l.categoryExtId, l.name}));
        }
    }

    // History, newest first, at most 500 entries of each playlist.
    QHash<qint64, int> taken;
    // Keeps the order in which the rows were read, so the limit retains the first entries of each
    // playlist.
    for (const HistoryRow &h : tables.history) {
        const auto uid = uids.constFind(h.playlistId);
        if (uid == uids.constEnd() || taken.value(h.playlistId) >= kBackupHistoryPerPlaylist)
            continue;
        const auto kind = parseMediaKind(h.type);
        const auto watchedAt = utcFromStoredMicros(h.watchedAt);
        if (!kind || !watchedAt || !isItemKeyText(h.itemKey) || (h.seriesKey && !isItemKeyText(*h.seriesKey)))
            continue;
        // Counted only after the checks, so skipped rows do not use up any of the 500 places.
        ++taken[h.playlistId];
        // A negative position or duration becomes absent, and the entry itself is kept.
        auto nonNegative = [](const std::optional<qint64> &v) { return v && *v >= 0 ? v : std::optional<qint64>(); };
        out.history.append(BackupHistory(
            {*uid, *kind, ItemKey::fromValidText(h.itemKey),
             h.seriesKey ? std::optional<ItemKey>(ItemKey::fromValidText(*h.seriesKey)) : std::nullopt, h.name, h.image,
             nonNegative(h.positionMs), nonNegative(h.durationMs), *watchedAt, h.hiddenFromCw}));
    }

    for (const EpgSourceRow &source : tables.epgSources) {
        // Only a shift is recorded for a source, so one with a shift of 0 has nothing to carry.
        if (source.shiftMin == 0 || !isHttpUrl(std::optional<QString>(source.url)))
            continue;
        // Limits the shift to a day either way: 2000 minutes becomes 1440, and -2000 becomes
        // -1440.
        out.epgSources.append(
            BackupEpgSource({source.url, std::clamp(source.shiftMin, -kBackupMaxShiftMin, kBackupMaxShiftMin)}));
    }

    BackupParental::Data parental;
    parental.pinHash = settings.read(settings::parentalPinHash);
    // The lock counts as enabled only with a PIN hash, so a backup never claims protection without
    // a PIN to lift it.
    parental.enabled = !parental.pinHash.isEmpty() && settings.read(settings::parentalEnabled);
    parental.autoLockAdult = settings.read(settings::parentalAutoLockAdult);
    parental.locks = std::move(locks);
    out.parental = BackupParental(std::move(parental));

    JsonObject carried;
    // Values are taken in their stored form under the descriptor's own key; only the settings
    // listed as carried are included.
    for (const SettingDescriptor *descriptor : carriedSettingDescriptors())
        carried[descriptor->key.toStdString()] = settings.readStoredForm(*descriptor);
    out.settings = BackupSettings(std::move(carried));

    QStringList omitted;
    // Walking the playlists again puts the names in playlist order, which the unordered set cannot
    // give.
    for (qsizetype i = 0; i < qsizetype(tables.playlists.size()); ++i) {
        if (omittedPositions.contains(i))
            omitted.append(fileName(i));
    }
    co_return BackupCollection{BackupData(std::move(out)), omitted};
}

} // namespace torvel
