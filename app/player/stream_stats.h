#pragma once
// What the engine decodes, read from its properties for the player's
// stream information: codec names, decoder, picture size, frame rate, audio
// channels and bitrate, each parsed from the engine's raw text.

#include "data/value_support.h"
#include "frame/settings/setting_descriptors.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace torvel {

struct StreamStats {
    DecoderMode decoderMode = DecoderMode::automatic;
    std::optional<QString> videoCodec;
    std::optional<QString> hwdec; // none when the engine reports "no"
    std::optional<int> width;
    std::optional<int> height;
    std::optional<double> fps; // one decimal
    std::optional<QString> audioCodec;
    std::optional<int> audioChannels;
    std::optional<qint64> bitrateKbps; // video and audio together
    bool operator==(const StreamStats &) const = default;
};
inline size_t qHash(const StreamStats &v, size_t seed = 0)
{
    return value::hashFields(seed, v.decoderMode, v.videoCodec, v.hwdec, v.width, v.height, v.fps, v.audioCodec,
                             v.audioChannels, v.bitrateKbps);
}

// The engine properties of one sample, in the order they are read.
const QStringList &streamInfoProperties();

// The text trimmed; none for none or an empty rest.
std::optional<QString> textOrNull(const std::optional<QString> &value);
// A finite number in [0.5, 2^31), rounded half away from zero.
std::optional<qint64> parsePositiveInt(const std::optional<QString> &value);
// A finite rate in (0, 1000], rounded to one decimal; none when that is 0.
std::optional<double> parseFrameRate(const std::optional<QString> &value);
// "25" or "29.9".
QString formatFrameRate(double fps);
// The display name of a video codec ("h264 (High)" gives "H.264"), else the
// audio and subtitle names of trackCodecLabel.
std::optional<QString> codecLabel(const std::optional<QString> &codec);

using StreamProperties = QHash<QString, std::optional<QString>>;
// One sample from the property texts; the fallback size (the engine
// snapshot's) stands in for a size the properties lack.
StreamStats parseStreamStats(const StreamProperties &properties, DecoderMode mode, std::optional<int> fallbackHeight,
                             std::optional<int> fallbackWidth);

} // namespace torvel
