#pragma once
// The store of the table playlists: every read of a playlist goes through it
// and gets Playlist values; every write of a whole row goes through it. It
// keeps two rules: a new playlist gets its three section rows in the same
// transaction, and at most one playlist is active. Lists are ordered by
// sort, then id. Failures of the database layer reach the caller unchanged.
//
// ActivePlaylistId follows the active playlist's id for the screens.

#include "data/catalog_database.h"
#include "data/stream_login.h"
#include "frame/images/image_file_service.h"
#include "sources/input_validation.h"
#include "sources/playlist.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QObject>
#include <QVariant>

#include <functional>
#include <optional>

namespace torvel {

class PlaylistsDao {
public:
    explicit PlaylistsDao(CatalogDatabase &db) : db_(db) {}

    QCoro::Task<QList<Playlist>> listPlaylists();
    QCoro::Task<std::optional<Playlist>> getPlaylist(qint64 id);
    // Inserts the row (the database assigns the id) and the playlist's
    // section rows in one transaction; returns the new id. A uid that exists
    // fails with the table's constraint error and writes nothing.
    QCoro::Task<qint64> insertPlaylist(Playlist playlist);
    // Every column but the id, for the row of the playlist's id; false when
    // there is no such row.
    QCoro::Task<bool> updatePlaylist(Playlist playlist);
    // Return the number of rows changed.
    QCoro::Task<qint64> setLastEpgSync(qint64 id, std::optional<UtcMicros> time);
    QCoro::Task<qint64> markAuthBlocked(qint64 id);
    // The account's JSON text and server offset and, when given, a new base
    // address; no other column changes.
    QCoro::Task<qint64> updateAccount(qint64 id, AccountInfo account, std::optional<QString> baseUrl);
    // Makes the playlist the only active one; an unknown id changes nothing.
    QCoro::Task<void> setActivePlaylist(qint64 id);
    // The name rule of validatePlaylistName without a fallback: an issue, or
    // an empty cleaned text (required), writes nothing; otherwise only the
    // name column is set to the cleaned text (a concurrent write of another
    // column survives) and the accepted result comes back once written.
    QCoro::Task<Validated<QString>> renamePlaylist(qint64 id, QString text);
    // Deletes the playlist (its catalog rows follow) and returns it as it
    // was; when it was active, the first other playlist in list order becomes
    // active. The search index has no triggers: the playlist's entries leave
    // it in the same transaction, before their rows go. An unknown id gives
    // none and changes nothing.
    QCoro::Task<std::optional<Playlist>> removePlaylistRecord(qint64 id);
    // The active playlist's id (the lowest when several rows are marked),
    // none when no playlist is active: now, and again whenever it changes.
    QCoro::AsyncGenerator<std::optional<qint64>> watchActivePlaylistId();
    // The playlist with that id, none when no row has it: now, and again
    // whenever it changes (an equal value is not delivered twice).
    QCoro::AsyncGenerator<std::optional<Playlist>> playlistByIdWatch(qint64 id);

    // Worker side.
    static QList<Playlist> listPlaylists(SqlConnection &c);
    static std::optional<Playlist> getPlaylist(SqlConnection &c, qint64 id);
    static qint64 insertPlaylist(SqlConnection &c, const Playlist &playlist);
    static bool updatePlaylist(SqlConnection &c, const Playlist &playlist);
    static void setActivePlaylist(SqlConnection &c, qint64 id);
    static std::optional<Playlist> removePlaylistRecord(SqlConnection &c, qint64 id);
    static qint64 deletePlaylistRow(SqlConnection &c, qint64 id);

    static const QString selectAllOrdered;

private:
    CatalogDatabase &db_;
};

// The allowed connection count of the playlist's account; none when the
// playlist is unknown, has no account (M3U) or the read fails.
QCoro::Task<std::optional<qint64>> maxConnectionsOf(PlaylistsDao &playlists, qint64 playlistId);

// The playlist's user name and, for an Xtream playlist, its password from
// `readSecret`, for masking what is written while its media plays; empty
// values left out. Empty when the playlist is unknown or a read fails.
QCoro::Task<QStringList> playlistSecretsOf(PlaylistsDao &playlists,
                                           std::function<QCoro::Task<std::optional<QString>>(QString key)> readSecret,
                                           qint64 playlistId);

// The login of an Xtream playlist for the address that plays: its trimmed
// server address and user name and its password from `readSecret`; none for
// an unknown playlist, another kind, a missing part or a failed read.
QCoro::Task<std::optional<StreamLogin>>
streamLoginOf(PlaylistsDao &playlists, std::function<QCoro::Task<std::optional<QString>>(QString key)> readSecret,
              qint64 playlistId);

// The playlist's user agent and certificate choice for its pictures; none
// when the playlist does not exist. A failed read reaches the caller.
QCoro::Task<std::optional<ImageClientKey>> imageClientKeyOf(PlaylistsDao &playlists, qint64 playlistId);

// The id of the active playlist, for the screens: the watch of the store
// feeds it. `id` is null while no playlist is active (and until the first
// read has answered, see `known`).
class ActivePlaylistId : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant id READ id NOTIFY idChanged)
    Q_PROPERTY(bool known READ known NOTIFY knownChanged)
public:
    explicit ActivePlaylistId(CatalogDatabase &db, QObject *parent = nullptr);

    std::optional<qint64> value() const { return value_; }
    QVariant id() const { return value_ ? QVariant(*value_) : QVariant(); }
    // The first answer of the store has arrived.
    bool known() const { return known_; }

signals:
    void idChanged();
    void knownChanged();

private:
    void apply(std::optional<qint64> value);

    std::optional<qint64> value_;
    bool known_ = false;
};

} // namespace torvel
