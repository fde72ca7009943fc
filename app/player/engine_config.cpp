/*
 * Works out decoder and engine settings from a mode, the platform and facts about the device,
 * without keeping any state. Modes are normalised before a choice is made on them, so performance
 * off Android behaves as automatic throughout.
 */
#include "player/engine_config.h"

#include "frame/stream_schemes.h"

namespace torvel {

DecoderMode normaliseDecoderMode(DecoderMode mode, DevicePlatform platform)
{
    if (mode == DecoderMode::performance && platform != DevicePlatform::android)
        return DecoderMode::automatic;
    return mode;
}

std::optional<DecoderMode> stepDownTarget(DecoderMode mode, DevicePlatform platform)
{
    // Normalising first avoids a step that changes nothing: off Android, performance would
    // otherwise go to automatic, which it already counts as.
    switch (normaliseDecoderMode(mode, platform)) {
    case DecoderMode::performance: return DecoderMode::automatic;
    case DecoderMode::automatic: return DecoderMode::software;
    case DecoderMode::software: return std::nullopt;
    }
    return std::nullopt;
}

bool isLargeDisplay(const PlayerDeviceFacts &device)
{
    // One side is enough, so 3840 by 1600 is large by its width alone.
    return device.largestDisplayWidth >= 3840 || device.largestDisplayHeight >= 2160;
}

DecoderConfig buildDecoderConfig(DecoderMode mode, DevicePlatform platform, bool largeDisplay)
{
    DecoderConfig c;
    // Otherwise the size stays unset and the backend gives the video output no fixed size.
    if (largeDisplay) {
        c.width = 1920;
        c.height = 1080;
    }
    mode = normaliseDecoderMode(mode, platform);
    const bool android = platform == DevicePlatform::android;
    switch (mode) {
    case DecoderMode::software:
        // Off Android the output stays unset, and the backend then uses libmpv.
        if (android)
            c.vo = QStringLiteral("gpu");
        c.hwdec = QStringLiteral("no");
        c.hw = false;
        break;
    case DecoderMode::performance:
        // Needs no platform test: after normalising, only Android gets here.
        c.vo = QStringLiteral("mediacodec_embed");
        c.hwdec = QStringLiteral("mediacodec");
        c.hw = true;
        break;
    case DecoderMode::automatic:
        if (android)
            c.vo = QStringLiteral("gpu");
        c.hwdec = QStringLiteral("auto-safe");
        c.hw = true;
        break;
    }
    return c;
}

PlayerEngineConfig buildPlayerEngineConfig(const PlayerDeviceFacts &device)
{
    PlayerEngineConfig c;
    // A total of 0 does not count as low by itself; exactly 1.5 GiB does. Low memory halves the
    // buffer from 64 to 32 MiB.
    c.lowRam = device.lowMemory || (device.totalMemoryBytes > 0 && device.totalMemoryBytes <= 1610612736LL);
    c.bufferSize = c.lowRam ? 33554432LL : 67108864LL;
    c.protocols = {QStringLiteral("udp"),  QStringLiteral("rtp"),   QStringLiteral("tcp"),
                   QStringLiteral("tls"),  QStringLiteral("data"),  QStringLiteral("file"),
                   QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("crypto")};
    // Every scheme a playlist entry may have (rtmp, rtsp), each once.
    for (const QString &scheme : playableNetworkSchemes())
        if (!c.protocols.contains(scheme))
            c.protocols << scheme;
    return c;
}

} // namespace torvel
