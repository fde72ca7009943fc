#pragma once
// Saving and removing playlists. A save turns checked input (a draft) into a
// stored playlist: duplicates are refused, the Xtream password goes to the
// credential store under "pw:" + the playlist's uid (never into the row), the
// first playlist becomes active, and a catalog sync is asked for when the
// catalog has to be (re)loaded. A removal deletes the row, hands the active
// flag on and cleans up the password and the stored M3U files.

#include "sources/playlist.h"
#include "sources/playlist_draft.h"
#include "sources/playlist_probe.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace torvel {

class CatalogDatabase;
class CredentialStore;

struct SavePlaylistResult {
    enum class Case {
        saved,     // inserted (created) or updated
        duplicate, // another stored playlist has the same source; nothing was written
    };
    Case outcome = Case::saved;
    qint64 id = 0;                    // saved
    bool created = false;             // saved
    std::optional<Playlist> existing; // duplicate

    static SavePlaylistResult saved(qint64 id, bool created) { return {Case::saved, id, created, std::nullopt}; }
    static SavePlaylistResult duplicate(Playlist existing) { return {Case::duplicate, 0, false, std::move(existing)}; }
    bool operator==(const SavePlaylistResult &) const = default;
};

class PlaylistService {
public:
    // Asks for a catalog sync of a playlist and returns at once.
    using SyncRequester = std::function<void(qint64 playlistId)>;
    using UidSource = std::function<QString()>;

    // Without `newUid`, uids are random version-4 UUIDs.
    PlaylistService(CatalogDatabase &database, CredentialStore &credentials, SyncRequester syncRequester,
                    UidSource newUid = {});

    // Adds the draft (no existingId) or replaces the stored playlist of
    // existingId with it. `probe` is the probe's ok outcome, or none when the
    // user saved without one (any other case counts as none). `uid` names a
    // new playlist whose M3U file was already stored under it; otherwise a
    // fresh one is made.
    //
    // Fails with StateError "Playlist <id> does not exist" for an unknown
    // existingId, with StateError when `uid` already names a stored
    // playlist, with std::invalid_argument for a new Xtream draft without a
    // password, and with the credential store's or the database's failure.
    // A failed add leaves no row and no password behind; a failed password
    // write while editing puts the previous row back. A failure never asks
    // for a sync.
    QCoro::Task<SavePlaylistResult> savePlaylist(PlaylistDraft draft, std::optional<PlaylistProbeResult> probe,
                                                 std::optional<qint64> existingId, std::optional<QString> uid);

private:
    QCoro::Task<Playlist> addPlaylist(const PlaylistDraft &draft, const PlaylistProbeResult *probe,
                                      std::optional<QString> uid, const QList<Playlist> &stored);
    QCoro::Task<Playlist> replacePlaylist(const PlaylistDraft &draft, const Playlist &existing,
                                          const PlaylistProbeResult *probe);
    void requestSync(qint64 playlistId) const;

    CatalogDatabase &database_;
    CredentialStore &credentials_;
    SyncRequester syncRequester_;
    UidSource newUid_;
};

// The playlist a save stores: the draft's fields, the probe's login results,
// and, when editing, what the user does not edit (order, active flag, guide
// links of the file header, last guide sync; the account without a probe).
// Every save clears authBlocked.
Playlist playlistFromDraft(const PlaylistDraft &draft, const PlaylistProbeResult *probe, const Playlist *existing,
                           std::optional<QString> passwordRef, QString uid);

// The name typed, else one taken from the source: the file's base name
// without its extension (paths split at "/" and "\"), the server's host, or
// the link's host; "M3U" or "Xtream" when there is none.
QString draftDisplayName(const PlaylistDraft &draft);

// Whether saving the draft over `stored` changes where or how the catalog is
// read: base address, user name, a new password, M3U link or file (or a
// replaced file), user agent, certificate choice or text encoding. Name,
// guide links, live format, catch-up and refresh interval do not.
bool playlistNeedsResync(const PlaylistDraft &draft, const Playlist &stored, const PlaylistProbeResult *probe);

// Removes a playlist: the row (in one transaction that first hands the
// active flag to the first other playlist in list order), then its password
// keys and, for a file playlist, its stored file and a leftover replacement
// "<uid>.new.m3u", only inside the playlists folder. Cleanup failures are
// logged, never raised. Returns whether any playlist remains (also for an
// unknown id).
using AppSupportFolderSource = std::function<QCoro::Task<QString>()>;
QCoro::Task<bool> removePlaylist(CatalogDatabase &database, CredentialStore &credentials,
                                 AppSupportFolderSource appSupportFolder, qint64 playlistId);

} // namespace torvel
