#pragma once
// The playlist record: one source of the user's catalog (an Xtream login, an
// M3U link or a stored M3U file) and the account information of the last
// Xtream login. A playlist never holds a password, only the key under which
// the credential store keeps it (`passwordRef`).

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "data/value_support.h"
#include "sources/m3u_text.h" // TextEncoding, toString(TextEncoding)

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>

namespace torvel {

// Points in time are UtcMicros (data/value_support.h): utcFromStoredMicros,
// utcTimeText, utcFromDateTime and toDateTime.

// Stored texts: "xtream", "m3u_url", "m3u_file"; "ts", "m3u8"; "path",
// "php"; "utf8", "cp1256", "latin1"; the account state's name.
enum class PlaylistKind { xtream, m3uUrl, m3uFile };
TORVEL_ENUM_TABLE(PlaylistKind, {xtream, u"xtream"}, {m3uUrl, u"m3u_url", u"m3uUrl"},
                  {m3uFile, u"m3u_file", u"m3uFile"});
enum class LiveFormat { ts, m3u8 };
TORVEL_ENUM_TABLE(LiveFormat, {ts, u"ts"}, {m3u8, u"m3u8"});
enum class CatchupStyle { path, php };
TORVEL_ENUM_TABLE(CatchupStyle, {path, u"path"}, {php, u"php"});
enum class AccountState { active, expired, banned, disabled, unknown };
TORVEL_ENUM_TABLE(AccountState, {active, u"active"}, {expired, u"expired"}, {banned, u"banned"},
                  {disabled, u"disabled"}, {unknown, u"unknown"});

inline QString storedText(PlaylistKind kind) { return enumText(kind); }
inline QString storedText(LiveFormat format) { return enumText(format); }
inline QString storedText(CatchupStyle style) { return enumText(style); }
inline QString storedText(TextEncoding encoding) { return enumText(encoding); }
inline QString storedText(AccountState state) { return enumText(state); }

// Text forms: "PlaylistKind.xtream", "LiveFormat.ts", ...
inline QString toString(PlaylistKind kind) { return qualifiedEnumText(kind); }
inline QString toString(LiveFormat format) { return qualifiedEnumText(format); }
inline QString toString(CatchupStyle style) { return qualifiedEnumText(style); }
inline QString toString(AccountState state) { return qualifiedEnumText(state); }

std::optional<PlaylistKind> playlistKindOf(const std::optional<QString> &text);
std::optional<LiveFormat> liveFormatOf(const std::optional<QString> &text);
std::optional<CatchupStyle> catchupStyleOf(const std::optional<QString> &text);
TextEncoding textEncodingOf(const QString &text);
// The status text trimmed and lower-cased against the state names; no
// match gives unknown.
AccountState accountStateOf(const std::optional<QString> &status);

struct AccountInfo;
struct Playlist;
// Hashes that agree with equality.
size_t accountInfoHash(const AccountInfo &account, size_t seed);
size_t playlistHash(const Playlist &playlist, size_t seed);

struct AccountInfo {
    std::optional<QString> username;
    std::optional<QString> status;
    std::optional<UtcMicros> expDate;
    bool isTrial = false;
    std::optional<std::int64_t> activeConnections;
    std::optional<std::int64_t> maxConnections;
    std::optional<UtcMicros> createdAt;
    QStringList allowedOutputFormats;
    std::optional<QString> message;
    std::optional<UtcMicros> serverTimestampNow;
    std::optional<std::int64_t> serverOffsetMin;
    std::optional<QString> serverTimezone;
    std::optional<UtcMicros> fetchedAt;

    AccountState state() const { return accountStateOf(status); }

    bool operator==(const AccountInfo &) const = default;
    friend size_t qHash(const AccountInfo &account, size_t seed = 0) { return accountInfoHash(account, seed); }

    nlohmann::ordered_json toJson() const;
    static std::optional<AccountInfo> fromJson(const nlohmann::ordered_json &value);
    // "AccountInfo(state: ..., expires: ..., connections: a/b)"; no user
    // name, no message.
    QString toString() const;
};

struct Playlist {
    std::int64_t id = 0;
    QString uid;
    PlaylistKind kind = PlaylistKind::m3uUrl;
    QString name;
    std::optional<QString> baseUrl;
    std::optional<QString> username;
    std::optional<QString> passwordRef;
    std::optional<QString> m3uUrl;
    std::optional<QString> m3uFilePath;
    QStringList epgUrls;
    QStringList headerEpgUrls;
    std::optional<QString> userAgent;
    bool allowBadCert = false;
    LiveFormat liveFormat = LiveFormat::ts;
    double catchupCorrectionH = 0.0;
    CatchupStyle catchupStyle = CatchupStyle::path;
    TextEncoding encoding = TextEncoding::utf8;
    std::optional<std::int64_t> refreshHours;
    std::int64_t sort = 0;
    bool isActive = false;
    std::optional<AccountInfo> account;
    std::optional<std::int64_t> serverOffsetMin;
    bool authBlocked = false;
    std::optional<UtcMicros> lastEpgSync;

    bool operator==(const Playlist &) const = default;
    friend size_t qHash(const Playlist &playlist, size_t seed = 0) { return playlistHash(playlist, seed); }

    // The 24 JSON keys in field order.
    nlohmann::ordered_json toJson() const;
    // "Playlist(id: 1, uid: ..., kind: xtream, name: ...)": never an
    // address, a user name or a password key.
    QString toString() const;
};

// Whether the account has expired at `now`: account information is present
// and either its status reads as expired or its expiry date is not later
// than `now`. No account, or an account without an expiry date whose status
// is not expired, has not expired.
bool isAccountExpired(const std::optional<AccountInfo> &account, UtcMicros now);

// The credential-store key of the playlist's password: its passwordRef, else
// "pw:" and its uid.
QString passwordKeyOf(const Playlist &playlist);

// The content of the columns epg_urls and header_epg_urls.
QStringList epgUrlListOf(const std::optional<QString> &text);
// The stored text of such a list: a JSON array of texts.
QString epgUrlListText(const QStringList &urls);

// The order of playlist lists: sort ascending, then id ascending.
int comparePlaylistOrder(const Playlist &a, const Playlist &b);

// The identity of a playlist's source: "xtream|host:port|user" or
// "m3u_url|scheme://[userinfo@]host[:port]/path[?query]"; none for a file
// playlist or an unusable address.
std::optional<QString> playlistIdentityKey(PlaylistKind kind, const std::optional<QString> &baseUrl,
                                           const std::optional<QString> &m3uUrl,
                                           const std::optional<QString> &username);

// What matching needs to know of a playlist that comes from elsewhere (a
// backup being restored).
struct IncomingPlaylist {
    QString uid;
    PlaylistKind kind = PlaylistKind::m3uUrl;
    std::optional<QString> baseUrl;
    std::optional<QString> m3uUrl;
    std::optional<QString> username;
};

// Incoming uid → the stored playlist it stands for: by uid first, then by
// identity key; the first stored playlist in list order wins a key.
QMap<QString, Playlist> matchExistingPlaylists(const QList<IncomingPlaylist> &incoming,
                                               const QList<Playlist> &existing);

} // namespace torvel
