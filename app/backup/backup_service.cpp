/*
 * Runs export, preview, restore and undo as coroutines over the catalog database, settings,
 * credentials and parental control. The guarded public methods wrap private bodies in one shared
 * guard, which turns raised errors into failures, and then log a failed result. Opening a file
 * yields a preview whose token holds the decoded backup; restoring accepts that token only from
 * the same service and within its lifetime. A replace leaves a snapshot that undo later reads
 * back. Tasks keep using the service after their waits, so it must outlive them.
 */
#include "backup/backup_service.h"

#include "backup/restore_plan.h"
#include "backup/snapshot_store.h"
#include "frame/async/pool_run.h"
#include "frame/credential_crypto.h"
#include "frame/device_profile.h"
#include "frame/log.h"
#include "parental/parental_controller.h"
#include "sources/playlists_dao.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <atomic>
#include <cstring>
#include <exception>
#include <limits>

namespace torvel {

namespace {

// A later service can be allocated at the address of a destroyed one, so a preview is tied to this
// number as well as to the pointer. Counting starts at 1, which keeps 0, the token's default,
// unused.
std::atomic<quint64> nextBackupServiceInstance{1};

BackupFailure backupFailure(BackupError kind, std::optional<QString> message = std::nullopt)
{
    return BackupFailure{kind, std::move(message)};
}

// "torvel-backup-2025-01-31.json" for the local date of `time`.
QString exportFileNameAt(UtcTime time)
{
    // The day depends on the device's time zone: 23:30 UTC on 31 January 2025 gives 2025-02-01 on
    // a device one hour ahead.
    const QDate date = QDateTime::fromMSecsSinceEpoch(floorMillisSinceEpoch(time), Qt::LocalTime).date();
    return QStringLiteral("torvel-backup-%1-%2-%3.json")
        .arg(date.year(), 4, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.day(), 2, 10, QChar(u'0'));
}

RestoreSummary summaryOf(RestoreMode mode, const RestoreCounts &counts, std::optional<QString> snapshotId)
{
    return RestoreSummary{mode,
                          counts.playlistsAdded,
                          counts.playlistsMatched,
                          counts.favoritesAdded,
                          counts.historyRestored,
                          counts.settingsRestored,
                          counts.parentalRestored,
                          std::move(snapshotId)};
}

// The snapshot's data with the content of every playlist file it left out
// that was kept beside it (uid → path).
BackupData withReplacedFiles(const BackupData &data, const QHash<QString, QString> &kept)
{
    if (kept.isEmpty())
        return data;
    BackupData::Data filled = data.data();
    for (BackupPlaylist &playlist : filled.playlists) {
        const auto file = kept.constFind(playlist->uid);
        // Content already in the snapshot wins over a kept file; playlists of other kinds and
        // those with nothing kept pass through unchanged.
        if (playlist->m3uFile || playlist->kind != PlaylistKind::m3uFile || file == kept.constEnd())
            continue;
        // A file that cannot be read throws rather than leaving the playlist without content.
        // undoBody fills the data before its runner starts, so such an error ends the undo with
        // nothing restored.
        QFile f(*file);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot open a kept playlist file");
        QByteArray bytes = f.readAll();
        // readAll gives back whatever it got even when reading fails, so only the error state
        // tells a cut-off file from a whole one.
        if (f.error() != QFileDevice::NoError)
            throw std::runtime_error("cannot read a kept playlist file");
        BackupPlaylist::Data p = playlist.data();
        p.m3uFile = BackupM3uFile(playlist->uid + QStringLiteral(".m3u"), std::move(bytes));
        playlist = BackupPlaylist(std::move(p));
    }
    return BackupData(std::move(filled));
}

template <typename T>
void logBackupFailure(const char *operation, const BackupResult<T> &result)
{
    if (!result.ok())
        logLine(QStringLiteral("[backup] ") + QString::fromLatin1(operation) + QStringLiteral(" failed: ") +
                result.failure().toString());
}

} // namespace

QString BackupWarning::toString() const
{
    return QStringLiteral("BackupWarning(%1, %2)").arg(enumText(kind)).arg(count);
}

QString ExportResult::toString() const
{
    return QStringLiteral("ExportResult(%1, %2 bytes, encrypted: %3)")
        .arg(fileName)
        .arg(bytes.size())
        .arg(encrypted ? QStringLiteral("true") : QStringLiteral("false"));
}

QString RestorePreview::toString() const
{
    return QStringLiteral("RestorePreview(playlists: %1, matched: %2)").arg(playlists).arg(matched);
}

QString RestoreSummary::toString() const
{
    return QStringLiteral("RestoreSummary(%1, added: %2, matched: %3)")
        .arg(enumText(mode))
        .arg(playlistsAdded)
        .arg(playlistsMatched);
}

QString UndoInfo::toString() const
{
    return QStringLiteral("UndoInfo(%1, %2 bytes)").arg(microsSinceEpoch(createdAt)).arg(bytes);
}

BackupAppInfo backupAppInfoOf(const QString &packageVersion)
{
    BackupAppInfo app;
    // The package information reads "<version>+<build number>".
    const QString version = packageVersion.section(u'+', 0, 0).trimmed();
    // For example, "1.4.2+37" gives "1.4.2", while "+37" or blank text leaves nothing and gives
    // "0.0.0".
    app.version = version.isEmpty() ? QStringLiteral("0.0.0") : version;
    app.platform = enumText(currentPlatform());
    return app;
}

int secureBackupRandom(int bound)
{
    // A bound of 1 has a single outcome, and returning here for 0 also keeps the remainders
    // further down from dividing by zero.
    if (bound <= 1)
        return 0;
    // Rejection keeps every value equally likely.
    const quint32 limit = std::numeric_limits<quint32>::max() - std::numeric_limits<quint32>::max() % quint32(bound);
    // The limit is a multiple of the bound. For bound 10, 4294967295 % 10 is 5, so the limit is
    // 4294967290 and the six values from there up are drawn again; without that, remainders 0 to 5
    // would come up slightly more often.
    for (;;) {
        const QByteArray raw = secureRandomBytes(4);
        quint32 value = 0;
        std::memcpy(&value, raw.constData(), sizeof value);
        if (value < limit)
            return int(value % quint32(bound));
    }
}

BackupService::BackupService(CatalogDatabase &db, SettingsStore &settings, CredentialStore &credentials,
                             ParentalController &parental, BackupServiceConfig config)
    : db_(db), settings_(settings), credentials_(credentials), parental_(parental), config_(std::move(config)),
      instance_(nextBackupServiceInstance++)
{
    // Missing functions are filled in here so that later code can call them unchecked. The support
    // folder function has no default and must come from the caller.
    if (!config_.elapsedMicros) {
        // A stopwatch rather than `clock` measures a preview's age, so changing the system time
        // neither expires nor prolongs a preview.
        auto stopwatch = std::make_shared<QElapsedTimer>();
        stopwatch->start();
        config_.elapsedMicros = [stopwatch] { return stopwatch->nsecsElapsed() / 1000; };
    }
    if (!config_.newUid)
        config_.newUid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    if (!config_.random)
        config_.random = secureBackupRandom;
}

qint64 BackupService::elapsedNow() const { return config_.elapsedMicros(); }

RestoreRunner BackupService::runnerOn(const QString &supportFolder)
{
    return RestoreRunner(db_, settings_, credentials_, supportFolder, config_.newUid, config_.restoreFiles);
}

QCoro::Task<BackupResult<ExportResult>> BackupService::exportBackup(std::optional<QString> password)
{
    // The lambda passes the password on by value, so the body's own frame holds it across the
    // waits. A `busy` answer is logged as a failure too.
    auto running = guard_.run([this, password] { return exportBody(password); });
    BackupResult<ExportResult> result = co_await running;
    logBackupFailure("export", result);
    co_return result;
}

QCoro::Task<BackupResult<RestorePreview>> BackupService::openForRestore(QByteArray bytes,
                                                                        std::optional<QString> password)
{
    auto running = guard_.run([this, bytes, password] { return openBody(bytes, password); });
    BackupResult<RestorePreview> result = co_await running;
    logBackupFailure("open for restore", result);
    co_return result;
}

QCoro::Task<BackupResult<RestoreSummary>> BackupService::restore(RestorePreview preview, RestoreMode mode,
                                                                 bool includeSettings)
{
    auto running =
        guard_.run([this, preview, mode, includeSettings] { return restoreBody(preview, mode, includeSettings); });
    BackupResult<RestoreSummary> result = co_await running;
    logBackupFailure("restore", result);
    co_return result;
}

QCoro::Task<BackupResult<RestoreSummary>> BackupService::undoLastRestore()
{
    auto running = guard_.run([this] { return undoBody(); });
    BackupResult<RestoreSummary> result = co_await running;
    logBackupFailure("undo", result);
    co_return result;
}

QCoro::Task<BackupResult<ExportResult>> BackupService::exportBody(std::optional<QString> password)
{
    // Code points, not UTF-16 units; an empty password is a given one.
    if (password && password->toUcs4().size() < kBackupMinPasswordCodePoints)
        co_return backupFailure(BackupError::passwordTooShort);

    std::optional<BackupCollection> collection;
    std::exception_ptr error;
    try {
        auto collecting = collectBackup(db_, credentials_, settings_, config_.playlistFiles);
        collection.emplace(co_await collecting);
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        co_return backupFailure(BackupError::storage, QStringLiteral("collect: ") + exceptionTypeName(error));

    // Errors from encoding are not caught here. They reach the guard, which keeps the kind of a
    // codec error and reports others as `storage`.
    auto encoding = encodeBackup(std::move(collection->data), config_.appInfo(), config_.deviceName,
                                 config_.exportIterations, config_.clock, std::move(password), config_.random);
    const EncodedBackup encoded = co_await encoding;

    ExportResult out;
    out.bytes = encoded.bytes;
    out.fileName = exportFileNameAt(config_.clock());
    out.encrypted = encoded.encrypted;
    // Files can be left out while collecting and again while encoding, and both lists end up as
    // warnings. Only `data` was moved out of the collection, so its `omitted` list is still
    // intact.
    for (const QString &name : std::as_const(collection->omitted))
        out.warnings.append(BackupWarning{BackupWarningKind::m3uFileOmitted, name, 1});
    for (const QString &name : encoded.omittedM3uFiles)
        out.warnings.append(BackupWarning{BackupWarningKind::m3uFileOmitted, name, 1});
    co_return out;
}

QCoro::Task<BackupResult<RestorePreview>> BackupService::openBody(QByteArray bytes, std::optional<QString> password)
{
    std::optional<DecodedBackup> decoded;
    std::exception_ptr error;
    try {
        auto decoding = decodeBackup(std::move(bytes), std::move(password));
        decoded.emplace(co_await decoding);
    } catch (const BackupCodecException &) {
        throw; // the guard answers the codec's own kind
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        co_return backupFailure(BackupError::invalidContent, exceptionTypeName(error));

    const BackupData &data = decoded->data;
    qint64 matched = 0;
    try {
        PlaylistsDao playlists(db_);
        auto listing = playlists.listPlaylists();
        const QList<Playlist> existing = co_await listing;
        // Only the number of matches goes into the preview. restoreBody hands the runner the data
        // alone, so after a change to the library the summary's count may differ.
        const QMap<QString, Playlist> matches = matchExistingPlaylists(incomingPlaylistsOf(data->playlists), existing);
        for (const BackupPlaylist &p : data->playlists)
            matched += matches.contains(p->uid) ? 1 : 0;
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        co_return backupFailure(BackupError::storage, QStringLiteral("match: ") + exceptionTypeName(error));

    QList<BackupWarning> warnings;
    if (decoded->skippedInvalid > 0)
        warnings.append(BackupWarning{BackupWarningKind::itemSkipped, std::nullopt, decoded->skippedInvalid});
    qint64 m3uFiles = 0;
    for (const BackupPlaylist &p : data->playlists) {
        if (p->m3uFile)
            ++m3uFiles;
        else if (p->kind == PlaylistKind::m3uFile)
            warnings.append(BackupWarning{BackupWarningKind::m3uFileOmitted, p->name, 1});
    }

    // The lifetime starts after decoding and matching, so slow work on a large file does not use
    // it up.
    const qint64 madeAt = elapsedNow();
    // `data` refers into `decoded`, which is moved from here, so the preview is filled from `kept`
    // instead. Copies of the preview share this one decoded backup, which stays in memory until
    // the last of them is gone.
    auto kept = std::make_shared<const DecodedBackup>(std::move(*decoded));
    const BackupHeader &header = kept->header;
    const BackupData &content = kept->data;
    // The values are placed by position and must follow the field order of RestorePreview; several
    // neighbours are `qint64`, so a swap would still compile.
    RestorePreview preview{header.createdAt,
                           header.appVersion,
                           header.device,
                           header.encrypted,
                           qint64(content->playlists.size()),
                           matched,
                           qint64(content->favorites.size()),
                           qint64(content->history.size()),
                           !content->parental->pinHash.isEmpty() || !content->parental->locks.isEmpty(),
                           content->settings.size() > 0,
                           m3uFiles,
                           kept->skippedInvalid,
                           warnings,
                           PreviewToken(kept, this, instance_, madeAt)};
    co_return preview;
}

QCoro::Task<BackupResult<RestoreSummary>> BackupService::restoreBody(RestorePreview preview, RestoreMode mode,
                                                                     bool includeSettings)
{
    // 1. Only a preview of this very instance, at most 600 s old.
    const PreviewToken &token = preview.token;
    const qint64 age = elapsedNow() - token.madeAt_;
    // An age of exactly 600,000,000 µs still passes and one more microsecond does not. The
    // instance number catches a token from an earlier service whose address this one has reused.
    if (token.service_ != this || token.instance_ != instance_ || !token.backup_ || age < 0 ||
        age > kPreviewLifetimeMicros)
        co_return backupFailure(BackupError::previewExpired);
    // 2. Parental control.
    if (!parental_.isRestoreUnlocked())
        co_return backupFailure(BackupError::pinRequired);

    // 3. Where it happens.
    auto locating = config_.supportFolder();
    const QString support = co_await locating;
    RestoreRunner runner = runnerOn(support);
    SnapshotStore snapshots(support, credentials_, config_.clock, config_.random, config_.writer);

    // 4. A replace first keeps what the device has now.
    const bool replace = mode == RestoreMode::replace;
    std::optional<SnapshotMeta> snapshot;
    // Taking the snapshot lies outside the `try` below: if it fails, the error goes straight to
    // the guard and the replace never starts without its way back.
    if (replace) {
        auto taking = snapshots.take(db_, settings_, config_.appInfo(), config_.deviceName, config_.snapshotIterations,
                                     config_.playlistFiles);
        snapshot = co_await taking;
    }

    // 5-6. The run; a failed one leaves no snapshot behind.
    RestoreCounts counts;
    std::exception_ptr failure;
    try {
        // A playlist file the restore writes over stays beside the snapshot.
        RestoreRunner::FileKeeper keep;
        if (snapshot)
            keep = [snapshots, id = snapshot->id](const QString &uid, const QString &path) {
                snapshots.keepReplacedFile(id, uid, path);
            };
        auto running =
            runner.run(token.backup_->data, replace, includeSettings, ParentalApply::deviceRule, std::move(keep));
        counts = co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    // `co_await` is not allowed inside a `catch` block, so the exception is held until here.
    // Removing the snapshot keeps undo from offering a state saved for a restore that failed;
    // rethrowing lets the guard choose the failure's kind and message.
    if (failure) {
        if (snapshot) {
            auto removing = runOnPool([snapshots, id = snapshot->id] { snapshots.remove(id); });
            co_await removing;
        }
        std::rethrow_exception(failure);
    }

    // 7. Tidy the snapshots and the playlist files nothing needs.
    auto cleaning = cleanupAfterRestore(snapshots, db_, support, counts.removedUids);
    co_await cleaning;

    std::optional<QString> snapshotId;
    if (snapshot)
        snapshotId = snapshot->id;
    const RestoreSummary summary = summaryOf(mode, counts, snapshotId);
    co_return summary;
}

// A missing snapshot is reported before the parental check, so nobody is asked to unlock when
// there is nothing to undo. The snapshot is read and decoded in full before the runner starts.
QCoro::Task<BackupResult<RestoreSummary>> BackupService::undoBody()
{
    auto locating = config_.supportFolder();
    const QString support = co_await locating;
    SnapshotStore snapshots(support, credentials_, config_.clock, config_.random, config_.writer);

    // 1-2. The snapshots there are.
    QList<SnapshotMeta> listed;
    std::exception_ptr error;
    try {
        auto listing = runOnPool([snapshots] { return snapshots.list(); });
        listed = co_await listing;
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        co_return backupFailure(BackupError::storage, exceptionTypeName(error));
    if (listed.isEmpty())
        co_return backupFailure(BackupError::noSnapshot);
    // 3. Parental control.
    if (!parental_.isRestoreUnlocked())
        co_return backupFailure(BackupError::pinRequired);

    // 4. The newest, opened with the kept key (never a new one).
    const SnapshotMeta newest = listed.constFirst();
    std::optional<DecodedBackup> decoded;
    try {
        auto keying = snapshots.snapshotKey(false);
        const QString key = co_await keying;
        auto reading = runOnPool([snapshots, id = newest.id] { return snapshots.readBytes(id); });
        QByteArray bytes = co_await reading;
        // Unlike in openBody, a codec error does not keep its own kind: the user typed no password
        // here, so it becomes `storage` with "snapshot unreadable".
        auto decoding = decodeBackup(std::move(bytes), key);
        decoded.emplace(co_await decoding);
        // The snapshot may lack playlist files that were kept beside it; their content goes back
        // into the data so the runner receives it with the rest.
        auto filling = runOnPool([snapshots, id = newest.id, data = decoded->data] {
            return withReplacedFiles(data, snapshots.replacedFiles(id));
        });
        decoded->data = co_await filling;
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        co_return backupFailure(BackupError::storage,
                                QStringLiteral("snapshot unreadable: ") + exceptionTypeName(error));

    // 5. Everything back as it was, the PIN included.
    RestoreRunner runner = runnerOn(support);
    // No new snapshot is taken and no file keeper is passed, so an undo cannot itself be undone.
    // `exact` stands in place of the `deviceRule` that restoreBody uses for parental data.
    auto running = runner.run(decoded->data, true, true, ParentalApply::exact);
    const RestoreCounts counts = co_await running;

    // 6-7. The used snapshot goes; then the tidy-up.
    auto removing = runOnPool([snapshots, id = newest.id] { snapshots.remove(id); });
    co_await removing;
    QSet<QString> candidates = counts.removedUids;
    for (const QString &uid : newest.uids)
        candidates.insert(uid);
    auto cleaning = cleanupAfterRestore(snapshots, db_, support, candidates);
    co_await cleaning;

    const RestoreSummary summary = summaryOf(RestoreMode::replace, counts, std::nullopt);
    co_return summary;
}

// Runs outside the guard, so it can answer while another operation is pending, and must therefore
// turn errors into failures itself.
QCoro::Task<BackupResult<std::optional<UndoInfo>>> BackupService::undoInfo()
{
    std::optional<QList<SnapshotMeta>> listed;
    std::exception_ptr error;
    try {
        auto locating = config_.supportFolder();
        const QString support = co_await locating;
        SnapshotStore snapshots(support, credentials_, config_.clock, config_.random, config_.writer);
        auto listing = runOnPool([snapshots] { return snapshots.list(); });
        listed = co_await listing;
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        const BackupResult<std::optional<UndoInfo>> failed =
            backupFailure(BackupError::storage, exceptionTypeName(error));
        co_return failed;
    }
    // An empty value is a successful answer meaning there is nothing to undo, distinct from the
    // failure above. The first entry is taken as the newest, as in undoBody.
    std::optional<UndoInfo> info;
    if (!listed->isEmpty())
        info = UndoInfo{listed->constFirst().createdAt, listed->constFirst().bytes};
    const BackupResult<std::optional<UndoInfo>> out(info);
    co_return out;
}

} // namespace torvel
