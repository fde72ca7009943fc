/*
 * Checks how the player's settings follow from its inputs: decoder mode and platform give the
 * decoder options, and the device facts give the display size class, the buffer and the low-memory
 * flag. Most tests walk a table of inputs with expected results, so a changed rule shows up as a
 * failing row. The results also feed each other, as when the display check supplies the size
 * argument of the decoder configuration. The last test covers the value types that carry engine
 * state and notices, whose equality and text must stay stable.
 */
#include "player/engine_config.h"

#include "frame/stream_schemes.h"
#include "player/player_engine.h"

#include <gtest/gtest.h>

using namespace torvel;

namespace {

// The first three fields are the input, the rest the expected result. An empty `vo` means that no
// video output is named at all, which differs from an empty string.
struct DecoderCase {
    DecoderMode mode;
    DevicePlatform platform;
    bool large;
    std::optional<QString> vo;
    QString hwdec;
    bool hw;
};

// Three modes on three platforms make nine rows. Performance on Android is the one row with its
// own video output and decoder; on Windows and Linux it gives the same as automatic.
TEST(DecoderConfigTest, EveryModeOnEveryPlatform)
{
    const std::optional<QString> none;
    const QString gpu = QStringLiteral("gpu");
    const DecoderCase cases[] = {
        {DecoderMode::automatic, DevicePlatform::windows, false, none, "auto-safe", true},
        {DecoderMode::performance, DevicePlatform::windows, false, none, "auto-safe", true},
        {DecoderMode::software, DevicePlatform::windows, false, none, "no", false},
        {DecoderMode::automatic, DevicePlatform::linux_, false, none, "auto-safe", true},
        {DecoderMode::performance, DevicePlatform::linux_, true, none, "auto-safe", true},
        {DecoderMode::software, DevicePlatform::linux_, false, none, "no", false},
        {DecoderMode::automatic, DevicePlatform::android, false, gpu, "auto-safe", true},
        {DecoderMode::performance, DevicePlatform::android, true, QStringLiteral("mediacodec_embed"), "mediacodec",
         true},
        {DecoderMode::software, DevicePlatform::android, false, gpu, "no", false},
    };
    for (const auto &c : cases) {
        const DecoderConfig cfg = buildDecoderConfig(c.mode, c.platform, c.large);
        SCOPED_TRACE(cfg.toString().toStdString());
        EXPECT_EQ(cfg.vo, c.vo);
        EXPECT_EQ(cfg.hwdec, c.hwdec);
        EXPECT_EQ(cfg.hw, c.hw);
        // The size follows the `large` flag alone: the Linux performance row is capped at 1920 ×
        // 1080 just like the Android one, and the other rows leave it unset.
        EXPECT_EQ(cfg.width, c.large ? std::optional<int>(1920) : std::nullopt);
        EXPECT_EQ(cfg.height, c.large ? std::optional<int>(1080) : std::nullopt);
    }
}

TEST(DecoderConfigTest, LargeDisplayFromTheLargestMode)
{
    struct Case {
        int w, h;
        bool large;
    };
    // Either side is enough: 3840 × 1600 is large by its width and 2560 × 2160 by its height. A
    // size of 0 × 0, with nothing known, is not large.
    const Case cases[] = {
        {3840, 2160, true}, {3840, 1600, true}, {2560, 2160, true}, {1920, 1080, false}, {0, 0, false}};
    for (const auto &c : cases) {
        PlayerDeviceFacts d;
        d.largestDisplayWidth = c.w;
        d.largestDisplayHeight = c.h;
        EXPECT_EQ(isLargeDisplay(d), c.large) << c.w << "x" << c.h;
    }
    PlayerDeviceFacts tv4k;
    tv4k.largestDisplayWidth = 3840;
    tv4k.largestDisplayHeight = 2160;
    // Runs both steps together: a 3840 × 2160 display counts as large, so the picture width is
    // held to 1920.
    EXPECT_EQ(buildDecoderConfig(DecoderMode::automatic, DevicePlatform::android, isLargeDisplay(tv4k)).width, 1920);
}

TEST(EngineConfigTest, MemoryDecidesBufferAndLowRam)
{
    struct Case {
        bool flag;
        qint64 memory;
        qint64 buffer;
        bool lowRam;
    };
    // The limit is 1.5 GiB and belongs to the low side: 1610612736 bytes give 32 MiB, one byte
    // more gives 64 MiB. The flag alone is enough, and a total of 0 without the flag does not
    // count as low memory.
    const Case cases[] = {
        {true, 0, 33554432, true},
        {false, 1073741824LL, 33554432, true},
        {false, 1610612736LL, 33554432, true},
        {false, 1610612737LL, 67108864, false},
        {false, 0, 67108864, false},
    };
    for (const auto &c : cases) {
        PlayerDeviceFacts d;
        d.lowMemory = c.flag;
        d.totalMemoryBytes = c.memory;
        const auto cfg = buildPlayerEngineConfig(d);
        EXPECT_EQ(cfg.bufferSize, c.buffer) << c.memory;
        EXPECT_EQ(cfg.lowRam, c.lowRam) << c.memory;
    }
}

TEST(EngineConfigTest, ProtocolListInOrderWithoutDuplicates)
{
    const auto cfg = buildPlayerEngineConfig({});
    // The joined text fixes the order as well as the content, so a new protocol must be added here
    // in its place.
    EXPECT_EQ(cfg.protocols.join(','), QStringLiteral("udp,rtp,tcp,tls,data,file,http,https,crypto,rtmp,rtsp"));
    EXPECT_EQ(cfg.protocols.count(QStringLiteral("rtmp")), 1);
    EXPECT_EQ(cfg.protocols.count(QStringLiteral("rtsp")), 1);
    // The player opens every scheme that a playlist entry may have.
    for (const QString &scheme : playableNetworkSchemes())
        EXPECT_EQ(cfg.protocols.count(scheme), 1) << scheme.toStdString();
}

TEST(DecoderModeTest, StoredNamesStepDownAndNormalising)
{
    EXPECT_EQ(storedModeName(DecoderMode::automatic), QStringLiteral("default"));
    EXPECT_EQ(decoderModeFromStoredName(QStringLiteral("performance")), DecoderMode::performance);
    // The stored name of automatic is "default", while "auto" appears in its display text. An
    // unknown name gives no value instead of a fallback mode.
    EXPECT_EQ(decoderModeFromStoredName(QStringLiteral("auto")), std::nullopt);
    EXPECT_EQ(decoderModeText(DecoderMode::automatic), QStringLiteral("DecoderMode.auto"));
    EXPECT_EQ(stepDownTarget(DecoderMode::automatic, DevicePlatform::windows), DecoderMode::software);
    EXPECT_EQ(stepDownTarget(DecoderMode::software, DevicePlatform::windows), std::nullopt);
    // Android performance has a step of its own before software; from software there is nowhere
    // left to go.
    EXPECT_EQ(stepDownTarget(DecoderMode::performance, DevicePlatform::android), DecoderMode::automatic);
    // A stored "performance" off Android behaves as automatic.
    EXPECT_EQ(stepDownTarget(DecoderMode::performance, DevicePlatform::linux_), DecoderMode::software);
    EXPECT_EQ(normaliseDecoderMode(DecoderMode::performance, DevicePlatform::windows), DecoderMode::automatic);
}

TEST(EngineValuesTest, SnapshotsAndNoticesCompareByValue)
{
    PlayerEngineSnapshot a;
    a.state = PlayerState::playing;
    a.videoHeight = 1080;
    PlayerEngineSnapshot b = a;
    EXPECT_EQ(a, b);
    b.videoHeight = 720;
    EXPECT_NE(a, b);
    b = a;
    // The smallest change of position already makes two snapshots differ.
    b.position = Duration(1);
    EXPECT_NE(a, b);

    const EngineNotice down{EngineNotice::Type::decoderSteppedDown, DecoderMode::automatic, DecoderMode::software};
    const EngineNotice offer{EngineNotice::Type::stepDownOffered, DecoderMode::automatic, DecoderMode::software};
    EXPECT_NE(down, offer);
    EXPECT_EQ(down.toString(), QStringLiteral("DecoderSteppedDown(default -> software)"));
    // For this type the two modes play no part in the comparison: different modes still compare
    // equal.
    EXPECT_EQ((EngineNotice{EngineNotice::Type::performanceSuggested, DecoderMode::software, DecoderMode::automatic}),
              (EngineNotice{EngineNotice::Type::performanceSuggested, {}, {}}));
    EXPECT_EQ(PlayerFailure({PlayerFailureKind::connectionLimit, QStringLiteral("2 of 2 in use")}).toString(),
              QStringLiteral("PlayerFailure(connectionLimit, 2 of 2 in use)"));
}

} // namespace
