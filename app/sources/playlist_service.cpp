/*
 * Saves playlist drafts as new or replaced rows and removes stored playlists, keeping the row, its
 * password in the credential store and its M3U files in step. A save first looks for a duplicate,
 * then adds or replaces, and both ways build the row with playlistFromDraft. Adding stores the
 * password before the row, replacing stores the row before the password, and each tries to undo
 * its first step when the second fails. A catalog refresh is requested only after the row is
 * stored. Removal deletes the row first; the cleanup after it logs its failures and does not raise
 * them.
 */
#include "sources/playlist_service.h"

#include "data/catalog_database.h"
#include "frame/credential_store.h"
#include "frame/json.h"
#include "frame/log.h"
#include "frame/state_error.h"
#include "frame/uri.h"
#include "sources/m3u_store.h"
#include "sources/playlist_duplicates.h"
#include "sources/playlists_dao.h"

#include <algorithm>
#include <stdexcept>

namespace torvel {

namespace {

StateError doesNotExist(qint64 id) { return StateError("Playlist " + std::to_string(id) + " does not exist"); }

// The failure of a step that ran to its end; empty when it succeeded.
struct StepFailure {
    std::exception_ptr error;
    explicit operator bool() const { return bool(error); }
};

// Turns an exception into a value and drops the step's result. C++ forbids co_await inside a catch
// handler, so cleanup that must itself be awaited runs through this and is judged afterwards.
template <typename T>
QCoro::Task<StepFailure> failureOf(QCoro::Task<T> step)
{
    StepFailure failure;
    try {
        co_await std::move(step);
    } catch (...) {
        failure.error = std::current_exception();
    }
    co_return failure;
}

// The password the draft carries; an empty one counts as none.
std::optional<QString> draftPassword(const PlaylistDraft &draft)
{
    if (draft.password && !draft.password->isEmpty())
        return draft.password;
    return std::nullopt;
}

// The last segment of a path split at "/" and "\", trailing separators
// dropped, without its extension (a name that starts with its only dot has
// none).
QString playlistNameOfPath(QString path)
{
    while (path.endsWith(u'/') || path.endsWith(u'\\'))
        path.chop(1);
    // With neither separator both searches give -1, and the whole text is the base. For
    // "C:\lists\Sport.uk.m3u8/" the trailing slash is gone by now, the cut is at 8, and cutting
    // "Sport.uk.m3u8" at its last dot leaves "Sport.uk".
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    QString base = path.mid(cut + 1);
    const qsizetype dot = base.lastIndexOf(u'.');
    if (dot > 0)
        base.truncate(dot);
    return base.trimmed();
}

// Tries the key made from the uid and, when the row names a different one, that key too, because
// replacePlaylist keeps an existing reference. Each removal is caught by itself, so a failure on
// the first key doesn't skip the second.
QCoro::Task<void> removeCredentials(CredentialStore &credentials, const Playlist &playlist)
{
    QStringList keys{passwordKey(playlist.uid)};
    if (playlist.passwordRef && !playlist.passwordRef->isEmpty() && *playlist.passwordRef != keys.first())
        keys.append(*playlist.passwordRef);
    for (const QString &key : keys) {
        const StepFailure failure = co_await failureOf(credentials.remove(key));
        if (failure)
            logLine(QStringLiteral("Playlist ") + QString::number(playlist.id) +
                    QStringLiteral(" removed; credential cleanup failed: ") + failureText(failure.error));
    }
}

// Deletes `path` when it is a stored M3U file of the folder; a failure is
// logged, never raised.
void deleteFileInside(const QString &appSupportFolder, const std::optional<QString> &path)
{
    if (!path || path->isEmpty())
        return;
    if (const std::optional<QString> failure = deleteStoredM3u(*path, appSupportFolder))
        logLine(QStringLiteral("Could not delete playlist file: ") + *failure);
}

// Deletes the playlist's own file and the ".new.m3u" file named after its uid. When the support
// folder can't be found neither is tried; the failure is logged, since the row is already gone.
QCoro::Task<void> removePlaylistFiles(const Playlist &playlist, AppSupportFolderSource appSupportFolder)
{
    std::exception_ptr failure;
    try {
        const QString support = co_await appSupportFolder();
        deleteFileInside(support, playlist.m3uFilePath);
        deleteFileInside(support, storedM3uFolder(support) + u'/' + playlist.uid + QStringLiteral(".new.m3u"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logLine(QStringLiteral("Playlist ") + QString::number(playlist.id) +
                QStringLiteral(" removed; file cleanup failed: ") + failureText(failure));
}

} // namespace

// An empty `newUid` falls back to random UUIDs. An empty `syncRequester` is allowed: requestSync
// then does nothing.
PlaylistService::PlaylistService(CatalogDatabase &database, CredentialStore &credentials, SyncRequester syncRequester,
                                 UidSource newUid)
    : database_(database), credentials_(credentials), syncRequester_(std::move(syncRequester)),
      newUid_(newUid ? std::move(newUid) : UidSource(newUuidV4))
{}

// Replaces the row `existingId` names, or adds a new one when it is absent; `uid` matters only for
// a new one. An `existingId` without a row throws.
QCoro::Task<SavePlaylistResult> PlaylistService::savePlaylist(PlaylistDraft draft,
                                                              std::optional<PlaylistProbeResult> probe,
                                                              std::optional<qint64> existingId,
                                                              std::optional<QString> uid)
{
    // A probe that did not end in ok counts as no probe. The pointer leads into the parameter,
    // which lives in the coroutine frame, so it stays valid across the awaits.
    const PlaylistProbeResult *ok = probe && probe->kind == PlaylistProbeResult::Kind::ok ? &*probe : nullptr;
    PlaylistsDao playlists(database_);
    std::optional<Playlist> existing;
    if (existingId) {
        existing = co_await playlists.getPlaylist(*existingId);
        if (!existing)
            throw doesNotExist(*existingId);
    }
    // Checked before anything is written, so a duplicate leaves the rows and passwords untouched.
    std::optional<Playlist> duplicate = co_await findDuplicatePlaylist(playlists, draft, existingId);
    if (duplicate)
        co_return SavePlaylistResult::duplicate(std::move(*duplicate));

    if (!existing) {
        // Read before the insert, as it answers two questions: whether the uid is taken, and
        // whether this is the first playlist, which then becomes the active one.
        const QList<Playlist> before = co_await playlists.listPlaylists();
        const Playlist added = co_await addPlaylist(draft, ok, std::move(uid), before);
        if (before.isEmpty())
            co_await playlists.setActivePlaylist(added.id);
        requestSync(added.id);
        co_return SavePlaylistResult::saved(added.id, true);
    }
    // The block is read from the row as it was, because playlistFromDraft writes it back as false.
    // Saving a blocked playlist therefore requests a refresh even when nothing else changed.
    const bool resync = existing->authBlocked || playlistNeedsResync(draft, *existing, ok);
    const Playlist replaced = co_await replacePlaylist(draft, *existing, ok);
    if (resync)
        requestSync(replaced.id);
    co_return SavePlaylistResult::saved(replaced.id, false);
}

// The references must outlive the task; savePlaylist awaits it at once and owns what they refer
// to.
QCoro::Task<Playlist> PlaylistService::addPlaylist(const PlaylistDraft &draft, const PlaylistProbeResult *probe,
                                                   std::optional<QString> uid, const QList<Playlist> &stored)
{
    const QString playlistUid = uid && !uid->isEmpty() ? *uid : newUid_();
    // The password key is made from the uid: a uid that is taken would
    // overwrite, then delete, the other playlist's password.
    if (std::any_of(stored.begin(), stored.end(), [&](const Playlist &p) { return p.uid == playlistUid; }))
        throw StateError("A playlist with uid " + playlistUid.toStdString() + " exists");
    // Stays empty for the M3U kinds, which tells the failure path that there is no password to
    // take back.
    std::optional<QString> key;
    if (draft.kind == PlaylistKind::xtream) {
        const std::optional<QString> password = draftPassword(draft);
        if (!password)
            throw std::invalid_argument("draft.password: a new Xtream playlist needs a password");
        key = passwordKey(playlistUid);
        // Stored ahead of the row: if this throws, no row exists that refers to a missing
        // password.
        co_await credentials_.write(*key, *password);
    }
    PlaylistsDao playlists(database_);
    std::exception_ptr failure;
    try {
        const qint64 id = co_await playlists.insertPlaylist(playlistFromDraft(draft, probe, nullptr, key, playlistUid));
        // Read back so that the caller gets the id the database assigned.
        std::optional<Playlist> row = co_await playlists.getPlaylist(id);
        if (!row)
            throw StateError("Playlist " + std::to_string(id) + " was not inserted");
        co_return std::move(*row);
    } catch (...) {
        failure = std::current_exception();
    }
    if (key) {
        const StepFailure cleanup = co_await failureOf(credentials_.remove(*key));
        if (cleanup)
            logLine(QStringLiteral("Playlist not added; credential cleanup failed: ") + failureText(cleanup.error));
    }
    // The insert's own failure goes on, even when the cleanup failed as well.
    std::rethrow_exception(failure);
}

QCoro::Task<Playlist> PlaylistService::replacePlaylist(const PlaylistDraft &draft, const Playlist &existing,
                                                       const PlaylistProbeResult *probe)
{
    std::optional<QString> key;
    // A reference the row already has is kept, so the password stored under it stays reachable
    // when the draft brings no new one.
    if (draft.kind == PlaylistKind::xtream)
        key = existing.passwordRef && !existing.passwordRef->isEmpty() ? *existing.passwordRef
                                                                       : passwordKey(existing.uid);
    PlaylistsDao playlists(database_);
    const bool updated =
        co_await playlists.updatePlaylist(playlistFromDraft(draft, probe, &existing, key, existing.uid));
    if (!updated)
        throw doesNotExist(existing.id);
    // A draft without a password leaves the stored one as it is.
    const std::optional<QString> password = draftPassword(draft);
    if (key && password) {
        // The row and the password change together: when the password cannot
        // be stored, the previous row comes back and the failure goes on.
        const StepFailure failure = co_await failureOf(credentials_.write(*key, *password));
        if (failure) {
            const StepFailure restore = co_await failureOf(playlists.updatePlaylist(existing));
            if (restore)
                logLine(QStringLiteral("Playlist ") + QString::number(existing.id) +
                        QStringLiteral(": the previous row could not be put back: ") + failureText(restore.error));
            std::rethrow_exception(failure.error);
        }
    }
    std::optional<Playlist> row = co_await playlists.getPlaylist(existing.id);
    if (!row)
        throw doesNotExist(existing.id);
    co_return std::move(*row);
}

void PlaylistService::requestSync(qint64 playlistId) const
{
    // The request runs on by itself; its failures never reach the save.
    try {
        if (syncRequester_)
            syncRequester_(playlistId);
    } catch (...) {
        logLine(QStringLiteral("Catalog refresh request failed: ") + failureText(std::current_exception()));
    }
}

// Merges the draft, a successful probe (or null) and the stored row (null for a new playlist).
// Touches no storage; the id 0 of a new playlist is a placeholder until the insert.
Playlist playlistFromDraft(const PlaylistDraft &draft, const PlaylistProbeResult *probe, const Playlist *existing,
                           std::optional<QString> passwordRef, QString uid)
{
    Playlist p;
    p.id = existing ? existing->id : 0;
    p.uid = std::move(uid);
    p.kind = draft.kind;
    p.name = draftDisplayName(draft);
    if (draft.kind == PlaylistKind::xtream) {
        // The address the probe settled on wins over the typed one, and the stored one is the last
        // resort.
        if (probe && probe->baseUrl)
            p.baseUrl = probe->baseUrl;
        else if (draft.server)
            p.baseUrl = draft.server->baseUrl;
        else if (existing)
            p.baseUrl = existing->baseUrl;
        p.username = draft.username;
        p.passwordRef = std::move(passwordRef);
    }
    // Fields of the other kinds stay empty, so changing the kind drops the old link or path.
    if (draft.kind == PlaylistKind::m3uUrl)
        p.m3uUrl = draft.m3uUrl;
    if (draft.kind == PlaylistKind::m3uFile)
        p.m3uFilePath = draft.m3uFilePath;
    p.epgUrls = draft.epgUrls;
    // On an edit the stored list stays, even when the probe found another.
    if (existing)
        p.headerEpgUrls = existing->headerEpgUrls;
    else if (probe)
        p.headerEpgUrls = probe->headerEpgUrls;
    p.userAgent = draft.userAgent;
    p.allowBadCert = draft.allowBadCert;
    p.liveFormat = draft.liveFormat;
    p.catchupCorrectionH = draft.catchupCorrectionH;
    p.catchupStyle = draft.catchupStyle;
    p.encoding = draft.encoding;
    p.refreshHours = draft.refreshHours;
    p.sort = existing ? existing->sort : 0;
    p.isActive = existing && existing->isActive;
    // Account and server offset are taken as a pair from one source, so an offset is never
    // combined with another account.
    if (probe && probe->account) {
        p.account = *probe->account;
        p.serverOffsetMin = probe->account->serverOffsetMin;
    } else if (existing) {
        p.account = existing->account;
        p.serverOffsetMin = existing->serverOffsetMin;
    }
    p.authBlocked = false;
    if (existing)
        p.lastEpgSync = existing->lastEpgSync;
    return p;
}

// Never empty: the typed name, else one from the file or host, else a fixed word.
QString draftDisplayName(const PlaylistDraft &draft)
{
    const QString typed = draft.name.trimmed();
    if (!typed.isEmpty())
        return typed;
    switch (draft.kind) {
    case PlaylistKind::m3uFile: {
        const QString base = draft.m3uFilePath ? playlistNameOfPath(*draft.m3uFilePath) : QString();
        return base.isEmpty() ? QStringLiteral("M3U") : base;
    }
    case PlaylistKind::xtream:
        return draft.server && !draft.server->host.isEmpty() ? draft.server->host : QStringLiteral("Xtream");
    case PlaylistKind::m3uUrl: {
        const std::optional<QUrl> url = draft.m3uUrl ? parseUri(*draft.m3uUrl) : std::nullopt;
        return url && !url->host().isEmpty() ? url->host() : QStringLiteral("M3U");
    }
    }
    return QStringLiteral("M3U");
}

// Compares only what can change the fetched catalog or access to it. A new name, guide list or
// refresh interval alone gives false.
bool playlistNeedsResync(const PlaylistDraft &draft, const Playlist &stored, const PlaylistProbeResult *probe)
{
    // The stored password isn't at hand to compare, so a typed one counts as a change even if it
    // is the same.
    if (draft.fileReplaced || draftPassword(draft))
        return true;
    std::optional<QString> baseUrl;
    if (draft.kind == PlaylistKind::xtream) {
        if (probe && probe->baseUrl)
            baseUrl = probe->baseUrl;
        else if (draft.server)
            baseUrl = draft.server->baseUrl;
    }
    // A field the draft leaves out keeps the stored value.
    auto changed = [](const std::optional<QString> &given, const std::optional<QString> &kept) {
        return given && given != kept;
    };
    // `baseUrl` is empty for the M3U kinds: it equals a stored M3U row without one, but differs
    // after a change from Xtream.
    return baseUrl != stored.baseUrl || changed(draft.username, stored.username) ||
           changed(draft.m3uUrl, stored.m3uUrl) || changed(draft.m3uFilePath, stored.m3uFilePath) ||
           draft.userAgent != stored.userAgent || draft.allowBadCert != stored.allowBadCert ||
           draft.encoding != stored.encoding;
}

// Returns whether any playlist is left. An id without a row skips the cleanup and still gets that
// answer.
QCoro::Task<bool> removePlaylist(CatalogDatabase &database, CredentialStore &credentials,
                                 AppSupportFolderSource appSupportFolder, qint64 playlistId)
{
    PlaylistsDao playlists(database);
    const std::optional<Playlist> removed = co_await playlists.removePlaylistRecord(playlistId);
    if (removed) {
        co_await removeCredentials(credentials, *removed);
        if (removed->kind == PlaylistKind::m3uFile)
            co_await removePlaylistFiles(*removed, std::move(appSupportFolder));
    }
    const QList<Playlist> left = co_await playlists.listPlaylists();
    co_return !left.isEmpty();
}

} // namespace torvel
