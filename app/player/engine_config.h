#pragma once
// Decoder modes and the configurations with which the backend creates the player.

#include "player/player_types.h"

#include <optional>

namespace torvel {

// Stored names (the setting's texts): "default", "performance", "software".
inline QString storedModeName(DecoderMode mode) { return enumText(mode); }
inline std::optional<DecoderMode> decoderModeFromStoredName(const QString &name)
{
    return parseEnum<DecoderMode>(name);
}
inline QString decoderModeText(DecoderMode mode) { return qualifiedEnumText(mode); } // "DecoderMode.auto" and so on

// Off Android the performance path does not exist: it counts as automatic.
DecoderMode normaliseDecoderMode(DecoderMode mode, DevicePlatform platform);
std::optional<DecoderMode> stepDownTarget(DecoderMode mode, DevicePlatform platform);

bool isLargeDisplay(const PlayerDeviceFacts &device);
DecoderConfig buildDecoderConfig(DecoderMode mode, DevicePlatform platform, bool largeDisplay);
PlayerEngineConfig buildPlayerEngineConfig(const PlayerDeviceFacts &device);

} // namespace torvel
