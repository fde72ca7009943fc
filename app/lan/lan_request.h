#pragma once
// What a paired phone asks for (a playlist, an M3U file, a backup to take
// or one to restore), held by the pairing server until the person at the
// television decides, and the summary the television shows for it.

#include "backup/backup_result.h"
#include "backup/backup_service.h"
#include "frame/enum_table.h"
#include "sources/playlist.h"
#include "sources/playlist_draft.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace torvel {

enum class LanRequestKind { playlist, m3uFile, backupExport, backupImport };
TORVEL_ENUM_TABLE(LanRequestKind, {playlist, u"playlist"}, {m3uFile, u"m3uFile"}, {backupExport, u"backupExport"},
                  {backupImport, u"backupImport"});

// The texts are the ones the status reply sends.
enum class LanRequestState { waitingTv, testing, added, ready, downloaded, rejected, failed, expired };
TORVEL_ENUM_TABLE(LanRequestState, {waitingTv, u"waiting_tv"}, {testing, u"testing"}, {added, u"added"},
                  {ready, u"ready"}, {downloaded, u"downloaded"}, {rejected, u"rejected"}, {failed, u"failed"},
                  {expired, u"expired"});

// A backup ready to be fetched by the phone.
struct LanPreparedFile {
    QByteArray bytes;
    QString fileName;
    bool operator==(const LanPreparedFile &) const = default;
};

struct LanRequestSummary {
    LanRequestKind kind = LanRequestKind::playlist;
    QString peer;
    std::optional<PlaylistKind> playlistKind;
    std::optional<QString> name;
    // Host and port of an Xtream login or of an M3U link.
    std::optional<QString> server;
    // The masked user name of a login.
    std::optional<QString> user;
    bool hasEpg = false;
    bool duplicate = false;
    std::optional<qint64> size;
    bool encrypted = false;
    bool operator==(const LanRequestSummary &) const = default;
};

struct LanRequest {
    QString id;
    LanRequestKind kind = LanRequestKind::playlist;
    QString peer;
    LanRequestSummary summary;
    std::optional<Playlist> duplicate;

    // Payload, dropped once the request is final, when its session ends and
    // when the server stops.
    std::optional<PlaylistDraft> draft;
    QByteArray upload;
    std::optional<QString> password;
    std::optional<LanPreparedFile> prepared;
    // An import's contents, once the television opened it.
    std::optional<RestorePreview> preview;

    LanRequestState state = LanRequestState::waitingTv;
    std::optional<QString> detail;
    std::optional<QString> expires;

    void dropPayload();
    // "LanRequest(playlist, waiting_tv, from 192.168.1.20)"
    QString toString() const;
};

using LanRequestPtr = std::shared_ptr<LanRequest>;

// The summary of a playlist form's draft.
LanRequestSummary playlistFormSummary(const QString &peer, const PlaylistDraft &draft, bool duplicate);

// The wire code of a backup failure and the status it answers at submission.
struct LanBackupWireError {
    int status = 500;
    QString code;
};
LanBackupWireError lanWireErrorOf(BackupError kind);

} // namespace torvel
