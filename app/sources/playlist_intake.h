#pragma once
// The way a new or edited playlist comes in, for every form that adds one
// (the playlist form, a phone's form over the LAN): the copy of a sent M3U
// file made under the application's folder, the check of the draft by its
// kind, and the save, after which a copy that no playlist took goes unless
// its owner keeps it for another check.

#include "sources/m3u_store.h"
#include "sources/playlist_draft.h"
#include "sources/playlist_probe.h"
#include "sources/playlist_service.h"

#include "frame/async/cancel_token.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace torvel {

// The copy of an M3U file made for the check; shared with a running save,
// which may outlive the one that asked for it.
struct StagedM3u {
    std::optional<QString> path;
    QString folder;      // the application's folder it lies under
    bool saved = false;  // it belongs to a saved playlist now
    bool saving = false; // a save may still store it
    bool kept = false;   // its owner keeps it for another check
    // Deletes a copy that no playlist took.
    void discard();
    // A save ended: a copy that nobody keeps goes.
    void endSave();
};

// Copies `upload` to "<playlists>/<name>.m3u" under the application's
// folder and keeps it in `staged`; throws when no copy could be made.
QCoro::Task<QString> stageM3uUpload(std::function<QCoro::Task<QString>()> supportFolder, M3uUpload upload, QString name,
                                    std::shared_ptr<StagedM3u> staged);

// The check of `draft` by its kind: the login with `password`, the link, or
// the M3U file at `file` (fileMissing without one). Throws what the prober
// throws.
QCoro::Task<PlaylistProbeResult> probePlaylistDraft(std::shared_ptr<PlaylistProber> prober, PlaylistDraft draft,
                                                    QString password, std::optional<QString> file, bool allowBadCert,
                                                    CancelToken token);

// The staged copy of an edited playlist could not be moved onto its file
// after the save; the copy is gone.
class StagedM3uNotReplaced : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An edited playlist's new file: the staged copy at `from`, moved onto its
// old file at `onto` once the save succeeded.
struct M3uReplacement {
    QString from;
    QString onto;
};

// Runs `save` while `staged` is marked as saving. A saved playlist takes the
// copy (moved by `replacement` first, when given). A save that throws or
// does not save leaves the copy to its owner, or deletes it when nobody
// keeps it. Throws what the save throws, and StagedM3uNotReplaced when the
// move failed.
QCoro::Task<SavePlaylistResult> saveStagedPlaylist(std::function<QCoro::Task<SavePlaylistResult>()> save,
                                                   std::shared_ptr<StagedM3u> staged,
                                                   std::optional<M3uReplacement> replacement = std::nullopt);

} // namespace torvel
