#pragma once
// The content of a backup: the user's playlists with their logins, M3U files,
// category preferences and manual guide mappings; the time shifts of guide
// sources; favorites; watch history; parental control with its locks; and
// the portable settings. Each record is an immutable value with equality
// over all its fields, a hash over the same fields and its JSON object
// (keys in field order, none written as null). importBackupSections reads a
// decoded data object tolerantly: damaged and duplicate items are left out
// and counted, only a wrong overall shape is refused.

#include "data/item_key.h"
#include "data/value_support.h"
#include "frame/json.h"
#include "frame/settings/setting_descriptors.h"
#include "sources/playlist.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace torvel {

// A stored playlist file. JSON: "name", "size", then "text" when the bytes
// are strict UTF-8 and writing them as a JSON text costs no more than base64,
// else "b64" (standard alphabet, padded).
class BackupM3uFile {
public:
    BackupM3uFile() = default;
    BackupM3uFile(QString name, QByteArray bytes) : name_(std::move(name)), bytes_(std::move(bytes)) {}
    const QString &name() const { return name_; }
    const QByteArray &bytes() const { return bytes_; }
    qsizetype size() const { return bytes_.size(); }
    bool operator==(const BackupM3uFile &) const = default;
    // "BackupM3uFile(12 bytes)"
    QString toString() const;
    Json toJson() const;
    friend size_t qHash(const BackupM3uFile &v, size_t seed = 0) { return qHashMulti(seed, v.name_, v.bytes_); }

private:
    QString name_;
    QByteArray bytes_;
};

// True when the bytes go into a backup as "text" rather than "b64".
bool m3uFileWritesAsText(const QByteArray &bytes);

#define TORVEL_BACKUP_CATEGORY_FIELDS(F) \
    F(Section, section)                  \
    F(QString, extId)                    \
    F(QString, name)                     \
    F(qint64, userOrder)                 \
    F(bool, hidden)
// "BackupCategory(live)"
TORVEL_VALUE_RECORD(BackupCategory, TORVEL_BACKUP_CATEGORY_FIELDS)

#define TORVEL_BACKUP_EPG_MAPPING_FIELDS(F) \
    F(ItemKey, channelKey)                  \
    F(QString, source)                      \
    F(QString, xmlId)
// "BackupEpgMapping()"
TORVEL_VALUE_RECORD(BackupEpgMapping, TORVEL_BACKUP_EPG_MAPPING_FIELDS)

#define TORVEL_BACKUP_PLAYLIST_FIELDS(F)     \
    F(QString, uid)                          \
    F(PlaylistKind, kind)                    \
    F(QString, name)                         \
    F(std::optional<QString>, server)        \
    F(std::optional<QString>, username)      \
    F(std::optional<QString>, password)      \
    F(std::optional<QString>, url)           \
    F(std::optional<BackupM3uFile>, m3uFile) \
    F(QStringList, epgUrls)                  \
    F(std::optional<QString>, userAgent)     \
    F(bool, allowBadCert)                    \
    F(LiveFormat, liveFormat)                \
    F(double, catchupCorrectionH)            \
    F(CatchupStyle, catchupStyle)            \
    F(TextEncoding, encoding)                \
    F(std::optional<qint64>, refreshHours)   \
    F(qint64, sort)                          \
    F(bool, active)                          \
    F(QList<BackupCategory>, categories)     \
    F(QList<BackupEpgMapping>, epgMap)
// "BackupPlaylist(xtream)": the kind only, never a login.
TORVEL_VALUE_RECORD(BackupPlaylist, TORVEL_BACKUP_PLAYLIST_FIELDS)

#define TORVEL_BACKUP_EPG_SOURCE_FIELDS(F) \
    F(QString, url)                        \
    F(qint64, shiftMin)
// "BackupEpgSource(shiftMin: 60)"
TORVEL_VALUE_RECORD(BackupEpgSource, TORVEL_BACKUP_EPG_SOURCE_FIELDS)

#define TORVEL_BACKUP_FAVORITE_FIELDS(F) \
    F(QString, playlist)                 \
    F(Section, type)                     \
    F(ItemKey, key)                      \
    F(QString, name)                     \
    F(std::optional<QString>, image)     \
    F(UtcMicros, addedAt)
// "BackupFavorite(movie)"
TORVEL_VALUE_RECORD(BackupFavorite, TORVEL_BACKUP_FAVORITE_FIELDS)

#define TORVEL_BACKUP_HISTORY_FIELDS(F)  \
    F(QString, playlist)                 \
    F(MediaKind, type)                   \
    F(ItemKey, key)                      \
    F(std::optional<ItemKey>, seriesKey) \
    F(QString, name)                     \
    F(std::optional<QString>, image)     \
    F(std::optional<qint64>, positionMs) \
    F(std::optional<qint64>, durationMs) \
    F(UtcMicros, watchedAt)              \
    F(bool, hiddenFromCw)
// "BackupHistory(episode)"
TORVEL_VALUE_RECORD(BackupHistory, TORVEL_BACKUP_HISTORY_FIELDS)

#define TORVEL_BACKUP_LOCK_FIELDS(F) \
    F(QString, playlist)             \
    F(Section, section)              \
    F(QString, extId)                \
    F(QString, name)
// "BackupLock(series)"
TORVEL_VALUE_RECORD(BackupLock, TORVEL_BACKUP_LOCK_FIELDS)

// Parental control. JSON keys "enabled", "pinHash", "autoLockAdult",
// "locked". The default: disabled, no PIN, adult categories locked
// automatically, no locks.
struct BackupParentalData {
    bool enabled = false;
    QString pinHash;
    bool autoLockAdult = true;
    QList<BackupLock> locks;
    bool operator==(const BackupParentalData &) const = default;
};
class BackupParental {
public:
    using Data = BackupParentalData;
    BackupParental() = default;
    explicit BackupParental(Data d) : d_(std::move(d)) {}
    const Data &data() const { return d_; }
    const Data *operator->() const { return &d_; }
    bool operator==(const BackupParental &) const = default;
    // "BackupParental(enabled: true, locks: 2)": never the PIN hash.
    QString toString() const;
    Json toJson() const;
    friend size_t qHash(const BackupParental &v, size_t seed = 0)
    {
        return value::hash(v.d_.locks, qHashMulti(seed, v.d_.enabled, v.d_.pinHash, v.d_.autoLockAdult));
    }

private:
    Data d_;
};

// The carried settings: setting key to its stored JSON value (text, boolean
// or integer), in the order they were added; compared by key and value.
class BackupSettings {
public:
    BackupSettings() = default;
    explicit BackupSettings(JsonObject entries) : entries_(std::move(entries)) {}
    const JsonObject &entries() const { return entries_.get_ref<const JsonObject &>(); }
    const Json *find(const QString &key) const;
    qsizetype size() const { return qsizetype(entries_.size()); }
    bool operator==(const BackupSettings &other) const;
    Json toJson() const { return entries_; }
    size_t hashValue(size_t seed) const;
    friend size_t qHash(const BackupSettings &v, size_t seed = 0) { return v.hashValue(seed); }

private:
    // Held as a JSON object, which (unlike its map) can be assigned.
    Json entries_ = Json::object();
};

// The 22 portable settings a backup carries in "settings", in the order of
// the descriptor list (the portable "parental." ones travel in "parental").
const QList<const SettingDescriptor *> &carriedSettingDescriptors();

struct BackupDataData {
    QList<BackupPlaylist> playlists;
    QList<BackupEpgSource> epgSources;
    QList<BackupFavorite> favorites;
    QList<BackupHistory> history;
    BackupParental parental;
    BackupSettings settings;
    bool operator==(const BackupDataData &) const = default;
};
class BackupData {
public:
    using Data = BackupDataData;
    BackupData() = default;
    explicit BackupData(Data d) : d_(std::move(d)) {}
    const Data &data() const { return d_; }
    const Data *operator->() const { return &d_; }
    bool operator==(const BackupData &) const = default;
    // "BackupData(3 playlists)"
    QString toString() const;
    Json toJson() const;
    size_t hashValue(size_t seed) const;
    friend size_t qHash(const BackupData &v, size_t seed = 0) { return v.hashValue(seed); }

private:
    Data d_;
};

// What the reader kept, and how many damaged or duplicate items it left out.
struct BackupDataParse {
    BackupData data;
    qint64 skipped = 0;
    bool operator==(const BackupDataParse &) const = default;
    // "BackupDataParse(skipped: 2)"
    QString toString() const;
};

// Reads a decoded data object (null pointer: absent). Throws
// BackupCodecException(invalidContent) when it is not an object, has no
// "playlists" array, or has a present "epgSources", "favorites" or "history"
// that is not an array or a present "parental" or "settings" that is not an
// object; every other defect is counted in skipped.
BackupDataParse importBackupSections(const Json *data);

} // namespace torvel
