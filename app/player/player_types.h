#pragma once
// Value types shared by the playback engine, its media backend and the player
// controller: playable media, failures, tracks, decoder settings.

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

using Duration = std::chrono::microseconds;

// A past programme played through catch-up.
struct CatchupBase {
    qint64 programmeStartUtcMs = 0;
    Duration programmeDuration{0};
    Duration offset{0};
    bool operator==(const CatchupBase &) const = default;
};

// Stream headers keep their order: the first header of a name wins.
using StreamHeaders = QList<std::pair<QString, QString>>;

// What a screen hands to the player.
struct PlayableMedia {
    QString url;
    StreamHeaders headers;
    MediaKind kind = MediaKind::movie;
    qint64 playlistId = 0;
    ItemKey itemKey = ItemKey::fromValidText(QString());
    std::optional<QString> title;
    std::optional<QString> image;
    std::optional<QString> seriesKey;
    bool isRadio = false;
    bool drm = false;
    std::optional<CatchupBase> catchupBase;
    std::optional<Duration> resumePosition;
    std::optional<Duration> durationHint;

    bool operator==(const PlayableMedia &o) const;
    // A live channel that is not replayed from its archive.
    bool isLiveWithoutCatchup() const { return kind == MediaKind::live && !catchupBase; }
};

// Headers compared as maps: the same pairs in any order.
bool sameHeaders(const StreamHeaders &a, const StreamHeaders &b);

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

// Settings of the player.
struct PlayerEngineConfig {
    qint64 bufferSize = 0;
    QStringList protocols;
    bool lowRam = false;
    bool operator==(const PlayerEngineConfig &) const = default;
    QString toString() const;
};

} // namespace torvel
