#pragma once
// The way a new or edited playlist comes in, for every form that adds one
// (the playlist form, a phone's form over the LAN): takeInPlaylist() runs it
// in order, the copy of a sent M3U file made under the application's folder,
// the check of the draft by its kind, the save, and the clean-up after each
// way it ends, in which a copy that no playlist took goes unless its owner
// keeps it for another check. The caller says, through its hooks, whether it
// still wants the playlist and what the check's result leads to, and shows
// the one outcome in its own way. The steps are offered on their own too.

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
    // An intake ended before its save: a copy that nobody keeps and no
    // running save may store goes.
    void release();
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

// ---- the intake ----

// What the intake reaches outside itself.
struct PlaylistIntakeSteps {
    std::shared_ptr<PlaylistProber> prober;
    // The application's folder (stored playlist files live in its
    // "playlists" folder).
    std::function<QCoro::Task<QString>()> supportFolder;
    // Stores the draft with the check's result (none for a save without one).
    std::function<QCoro::Task<SavePlaylistResult>(PlaylistDraft, std::optional<PlaylistProbeResult>)> save;
};

// The file of an edited M3U file playlist: a new copy is moved onto `file`
// once the save succeeded, when that lies in the playlists folder (only such
// a file is ever replaced); else it goes to "<playlists>/<name>.m3u".
struct EditedM3uFile {
    QString file;
    QString name;
};

// One playlist to take in.
struct PlaylistIntake {
    // As checked; as saved unless the `checked` hook gives another.
    PlaylistDraft draft;
    // The login's password for the check.
    QString password;
    bool allowBadCert = false;
    // False: saved without a check (the user chose to save it anyway).
    bool check = true;
    // An M3U file draft's file: `upload`, copied to "<fileName>.m3u" for the
    // check unless `staged` holds a copy already, else `storedFile`. The
    // save stores the copy's path or `storedFile` in the draft.
    std::optional<M3uUpload> upload;
    QString fileName;
    std::optional<QString> storedFile;
    std::optional<EditedM3uFile> edited;
    // The copy's state, kept by a caller that checks again with the same
    // copy; the intake makes one of its own without it.
    std::shared_ptr<StagedM3u> staged;
    CancelToken cancel;
};

// What the caller decides on the way.
struct PlaylistIntakeHooks {
    // Asked after each wait before the save: false ends the intake there
    // (the caller went, or wants another playlist now). Always yes without it.
    std::function<bool()> wanted;
    // Told the check's result: the draft to save, or none to save nothing.
    // Without it a check that is ok saves the intake's draft.
    std::function<std::optional<PlaylistDraft>(const PlaylistProbeResult &result)> checked;
};

// How an intake ended.
struct PlaylistIntakeOutcome {
    enum class Kind {
        saved,           // `save` says which playlist
        duplicate,       // the save met another playlist of the same source (`save.existing`)
        notSaved,        // the check's result led to no save
        stopped,         // the caller no longer wanted it
        notStaged,       // the file could not be copied (`why`)
        checkFailed,     // the check failed (`why`)
        gone,            // the edited playlist is no longer stored
        fileNotReplaced, // the edited playlist's file could not be replaced (`why`)
        saveFailed,      // the save failed (`why`)
    };
    Kind kind = Kind::stopped;
    std::optional<PlaylistProbeResult> probe; // once checked
    SavePlaylistResult save;                  // saved, duplicate
    QString why;                              // for the log; may be empty
};

// Takes `intake` in: stages its file, checks it, saves it and cleans up.
// However it ends, a staged copy belongs to the saved playlist, stays with
// the owner who keeps it, or is deleted. Never throws.
QCoro::Task<PlaylistIntakeOutcome> takeInPlaylist(PlaylistIntakeSteps steps, PlaylistIntake intake,
                                                  PlaylistIntakeHooks hooks = {});

} // namespace torvel
