#pragma once
// Duplicate detection before a playlist is saved or a phone's playlist is
// offered: the input is reduced to keys that are compared with the keys of
// the stored playlists. An Xtream login is identified by host, port and user
// name ("x:host:port", a line feed, the user name), an M3U link by its
// normalised address ("m:" and the address); a file playlist is never a
// duplicate. The address is read as the playlist identity key reads it
// (playlistIdentityKey), so both agree on what one address is; text that
// does not read as an address is compared as typed.

#include "sources/playlist.h"
#include "sources/playlist_draft.h"

#include <QCoroTask>
#include <QSet>

#include <optional>

namespace torvel {

class PlaylistsDao;

// "x:" + host:port + line feed + the trimmed user name (case kept); an
// address without a host gives "x:" + the trimmed address in lower case
// instead of host:port.
QString xtreamAccountKey(const QString &address, const QString &username);
// "m:" + the link without its fragment: scheme and host in lower case, a
// default port dropped, user information, path and query as typed; a link
// that does not read as an address keeps its text. None for an empty link.
std::optional<QString> m3uLinkKey(const QString &link);
// The keys of checked input: none for a file, one for a link, one or two
// for an Xtream login (the https form too when the scheme was inferred).
QSet<QString> draftIdentityKeys(const PlaylistDraft &draft);
// The key of a stored playlist; none for a file or an incomplete login.
std::optional<QString> storedDuplicateKey(const Playlist &playlist);
// The first playlist of `ordered` (in list order) that is not `excludeId`
// and whose key is among the draft's keys.
std::optional<Playlist> duplicateAmong(const PlaylistDraft &draft, const QList<Playlist> &ordered,
                                       std::optional<qint64> excludeId);
// The same over the store; the store is not read when the draft has no key.
// `excludeId` is the playlist being edited, never its own duplicate.
QCoro::Task<std::optional<Playlist>> findDuplicatePlaylist(PlaylistsDao &playlists, PlaylistDraft draft,
                                                           std::optional<qint64> excludeId);

} // namespace torvel
