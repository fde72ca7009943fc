#pragma once
// Value types shared by the playback engine, its media backend and the player
// controller: playable media, failures, tracks, decoder settings.

#include "data/catalog_values.h"
#include "data/item_key.h"
#include "frame/device_profile.h"
#include "frame/settings/setting_descriptors.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <utility>

namespace torvel {

using Duration = Micros;

// Stream headers as the player sends them, in the order given.
using StreamHeaders = QList<std::pair<QString, QString>>;
StreamHeaders streamHeadersOf(const TextMap &headers);

// A live channel that is not replayed from its archive.
inline bool isLiveWithoutCatchup(const PlayableMedia &media)
{
    return media->kind == MediaKind::live && !media->catchupBase;
}
// Only such items get resume decisions and progress records: not DRM-marked,
// a movie or an episode, not replayed through catch-up.
inline bool isResumable(const PlayableMedia &media)
{
    return !media->drm && (media->kind == MediaKind::movie || media->kind == MediaKind::episode) && !media->catchupBase;
}
// Same address, same headers (as maps) and the same catch-up window: the
// player plays the same stream, whatever the title or the resume position.
bool sameStream(const PlayableMedia &a, const PlayableMedia &b);

enum class PlayerState { idle, opening, buffering, playing, paused, ended, error };
TORVEL_ENUM_TABLE(PlayerState, {idle, u"idle"}, {opening, u"opening"}, {buffering, u"buffering"}, {playing, u"playing"},
                  {paused, u"paused"}, {ended, u"ended"}, {error, u"error"});
enum class PlayerFailureKind { network, connectionLimit, notAvailable, drm, decoder, unknown };
TORVEL_ENUM_TABLE(PlayerFailureKind, {network, u"network"}, {connectionLimit, u"connectionLimit"},
                  {notAvailable, u"notAvailable"}, {drm, u"drm"}, {decoder, u"decoder"}, {unknown, u"unknown"});
enum class EngineOpenResult { opened, refusedDrm };

inline QString playerStateName(PlayerState s) { return enumText(s); }
inline QString playerFailureKindName(PlayerFailureKind k) { return enumText(k); }

struct PlayerFailure {
    PlayerFailureKind kind = PlayerFailureKind::unknown;
    std::optional<QString> message;
    bool operator==(const PlayerFailure &) const = default;
    QString toString() const;
};
// Hashes agree with equality: the fields compared, in order.
inline size_t qHash(const PlayerFailure &v, size_t seed = 0) { return value::hashFields(seed, v.kind, v.message); }

enum class PlayerTrackType { audio, subtitle };
TORVEL_ENUM_TABLE(PlayerTrackType, {audio, u"audio"}, {subtitle, u"subtitle"});

struct PlayerTrack {
    QString id;
    PlayerTrackType type = PlayerTrackType::audio;
    std::optional<QString> title;
    std::optional<QString> language;
    std::optional<QString> codec;
    std::optional<int> channels;
    bool isDefault = false;
    bool operator==(const PlayerTrack &) const = default;
    QString toString() const;
};
inline size_t qHash(const PlayerTrack &v, size_t seed = 0)
{
    return value::hashFields(seed, v.id, v.type, v.title, v.language, v.codec, v.channels, v.isDefault);
}

// What the engine needs of the device profile.
struct PlayerDeviceFacts {
    DevicePlatform platform = DevicePlatform::linux_;
    qint64 totalMemoryBytes = 0; // 0: not reported
    bool lowMemory = false;
    int largestDisplayWidth = 0; // 0: not reported
    int largestDisplayHeight = 0;
};

// Settings of the video output.
struct DecoderConfig {
    std::optional<QString> vo;
    QString hwdec;
    std::optional<int> width;
    std::optional<int> height;
    bool hw = false;
    bool operator==(const DecoderConfig &) const = default;
    QString toString() const;
};
inline size_t qHash(const DecoderConfig &v, size_t seed = 0)
{
    return value::hashFields(seed, v.vo, v.hwdec, v.width, v.height, v.hw);
}

// Settings of the player.
struct PlayerEngineConfig {
    qint64 bufferSize = 0;
    QStringList protocols;
    bool lowRam = false;
    bool operator==(const PlayerEngineConfig &) const = default;
    QString toString() const;
};
inline size_t qHash(const PlayerEngineConfig &v, size_t seed = 0)
{
    return value::hashFields(seed, v.bufferSize, v.protocols, v.lowRam);
}

} // namespace torvel
