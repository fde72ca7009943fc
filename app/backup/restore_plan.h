#pragma once
// The first stage of a restore: for each playlist of a backup, whether it
// stands for a playlist already on the device, whether its content applies,
// the uid it will have, the password to store and the M3U file to write.
// Paths never come from the backup: a restored playlist file is
// "<uid>.m3u" in the stored playlists folder, and only for a uid that is a
// safe file name.

#include "backup/backup_data.h"
#include "sources/playlist.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace torvel {

// A failing stage of a restore; the message names the stage and the type of
// the error only ("credentials: CryptoError"), never its text.
class RestoreStorageException : public std::runtime_error {
public:
    explicit RestoreStorageException(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message)
    {}
    const QString &message() const { return message_; }
    // "RestoreStorageException(plan: DatabaseError)"
    QString toString() const { return QStringLiteral("RestoreStorageException(") + message_ + u')'; }

private:
    QString message_;
};

// How the parental settings of a backup meet the device's: `deviceRule`
// keeps a PIN the device has, `exact` takes the backup's as they are.
enum class ParentalApply { deviceRule, exact };
TORVEL_ENUM_TABLE(ParentalApply, {deviceRule, u"deviceRule"}, {exact, u"exact"});

// What a restore did.
struct RestoreCounts {
    qint64 playlistsAdded = 0;
    qint64 playlistsMatched = 0;
    qint64 favoritesAdded = 0;
    qint64 historyRestored = 0;
    bool settingsRestored = false;
    bool parentalRestored = false;
    QSet<QString> removedUids;
    bool operator==(const RestoreCounts &) const = default;
};

struct RestorePlanItem {
    BackupPlaylist incoming;
    std::optional<Playlist> match;
    // False only for a second or later incoming playlist matching an
    // existing playlist that an earlier one already claimed.
    bool apply = true;
    QString uid;
    std::optional<QString> password;
    std::optional<QByteArray> m3uBytes;
    std::optional<QString> targetPath;
    PlaylistKind kind = PlaylistKind::m3uUrl;
    bool operator==(const RestorePlanItem &) const = default;
};

// True for a text of the pattern [a-z0-9_-][a-z0-9._-]{0,127} whose part
// before the first "." is no reserved device name of Windows (con, prn, aux,
// nul, com1-com9, lpt1-lpt9).
bool isSafeFileName(const QString &text);

// "<folder>/<uid>.m3u": the stored playlist file of a uid.
QString restoredM3uPath(const QString &playlistsFolder, const QString &uid);

// The identities by which incoming playlists match the device's.
QList<IncomingPlaylist> incomingPlaylistsOf(const QList<BackupPlaylist> &incoming);

// What planning asks of the device.
struct RestorePlanContext {
    QList<Playlist> existing;
    bool replace = false;
    QString playlistsFolder;
    // The password stored under a key, or none.
    std::function<QCoro::Task<std::optional<QString>>(QString key)> readSecret;
    std::function<bool(const QString &path)> fileExists;
    std::function<QString()> newUid;
};

// One item per incoming playlist, in the backup's order.
QCoro::Task<QList<RestorePlanItem>> buildRestorePlan(QList<BackupPlaylist> incoming, RestorePlanContext context);

} // namespace torvel
