// Stream information parsed from the engine's property texts, and the
// picture-in-picture ratio and channel service.

#include "player/picture_in_picture.h"
#include "player/stream_stats.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

// This helper takes the width first, but parseStreamStats takes the height first. Both are
// optional ints, so the compiler would not notice a swap.
StreamStats parse(StreamProperties p, std::optional<int> fallbackWidth = std::nullopt,
                  std::optional<int> fallbackHeight = std::nullopt)
{
    return parseStreamStats(p, DecoderMode::automatic, fallbackHeight, fallbackWidth);
}

// Wraps a literal as a property that is present; a missing one is written as std::nullopt.
std::optional<QString> t(const char *text) { return QString::fromUtf8(text); }

TEST(StreamStatsTest, CodecNamesFromTheVideoAndTrackTables)
{
    struct Case {
        std::optional<QString> in;
        std::optional<QString> out;
    };
    // Known names get a fixed label whatever their case, and a part in brackets after the name is
    // cut off. Other names are put in capitals and lose spaces and punctuation except the hyphen,
    // so "dts-hd ma" becomes DTS-HDMA. If nothing is left, as with "!!!", there is no label.
    const Case cases[] = {
        {t("h264 (High)"), t("H.264")},
        {t("HEVC"), t("HEVC")},
        {t("h265"), t("HEVC")},
        {t("mpeg2video"), t("MPEG-2")},
        {t("vc1"), t("VC-1")},
        {t("aac_latm"), t("AAC")},
        {t("pcm_s16le"), t("PCM")},
        {t("dts-hd ma"), t("DTS-HDMA")},
        {t("abcdefghijklmnopqrst"), t("ABCDEFGHIJKLMNOP")}, // 20 letters: the first 16
        {t("vp9 (Profile 0)"), t("VP9")},
        {t(" (x)"), t("X")}, // trimmed first, so no cut; the brackets go
        {t("  "), std::nullopt},
        {std::nullopt, std::nullopt},
        {t("!!!"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(codecLabel(c.in), c.out) << c.in.value_or(QStringLiteral("(none)")).toStdString();
}

TEST(StreamStatsTest, NumbersAreBoundedRoundedAndFallBack)
{
    EXPECT_EQ(parsePositiveInt(t(" 1920 ")), 1920);
    // Rounding comes before the test for positive: 0.5 becomes 1 and passes, 0.49 becomes 0 and is
    // refused.
    EXPECT_EQ(parsePositiveInt(t("0.5")), 1);
    EXPECT_EQ(parsePositiveInt(t("0.49")), std::nullopt);
    // The upper bound also applies after rounding: this drops to 2147483647, the largest 32-bit
    // int, and just fits.
    EXPECT_EQ(parsePositiveInt(t("2147483647.4")), 2147483647);
    EXPECT_EQ(parsePositiveInt(t("2147483648")), std::nullopt); // the bound, in 64 bits
    EXPECT_EQ(parsePositiveInt(t("inf")), std::nullopt);
    EXPECT_EQ(parsePositiveInt(t("nan")), std::nullopt);
    EXPECT_EQ(parsePositiveInt(t("wide")), std::nullopt);
    // Rates are rounded to one decimal: 29.97 gives 299.7 tenths, so 300 and 30.0, while 59.94
    // gives 599.4, so 599 and 59.9.
    EXPECT_EQ(parseFrameRate(t("29.97")), 30.0);
    EXPECT_EQ(parseFrameRate(t("59.94")), 59.9);
    EXPECT_EQ(parseFrameRate(t("1000")), 1000.0);
    EXPECT_EQ(parseFrameRate(t("1200")), std::nullopt);
    EXPECT_EQ(parseFrameRate(t("0.04")), std::nullopt); // rounds to 0
    EXPECT_EQ(formatFrameRate(30.0), u"30");
    EXPECT_EQ(formatFrameRate(59.9), u"59.9");

    // Bitrates add up in kbit/s; 0 or none is no bitrate; a sum past 2^31 bits stays exact.
    EXPECT_EQ(parse({{"video-bitrate", t("4500000")}, {"audio-bitrate", t("128000")}}).bitrateKbps, 4628);
    EXPECT_EQ(parse({{"video-bitrate", t("0")}}).bitrateKbps, std::nullopt);
    // The sum is 4294966000, too large for a signed 32-bit int, so it must be added in a wider
    // type before the division by 1000.
    EXPECT_EQ(parse({{"video-bitrate", t("2147483000")}, {"audio-bitrate", t("2147483000")}}).bitrateKbps, 4294966);

    // The frame rate falls back to the filter's estimate; the codec to the format.
    const StreamStats s = parse({{"container-fps", t("0")},
                                 {"estimated-vf-fps", t("24.99")},
                                 {"video-codec", t("")},
                                 {"video-format", t("hevc")},
                                 {"hwdec-current", t("no")},
                                 {"audio-params/channel-count", t("6")}},
                                1280, 720);
    // A container rate of 0 is no rate, so 24.99 is used and rounds to 25.0. The decoder text "no"
    // means none is active, and the size comes from the fallbacks because no video-params are
    // given.
    EXPECT_EQ(s.fps, 25.0);
    EXPECT_EQ(s.videoCodec, u"HEVC");
    EXPECT_EQ(s.hwdec, std::nullopt);
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.height, 720);
    EXPECT_EQ(s.audioChannels, 6);
    EXPECT_EQ(parse({{"hwdec-current", t("d3d11va")}}).hwdec, u"d3d11va");
    // A fallback of 0 is no size.
    EXPECT_EQ(parse({}, 0, 0).width, std::nullopt);
    // A width reported by the stream wins over the fallback.
    EXPECT_EQ(parse({{"video-params/w", t("640")}}, 1280).width, 640);
    EXPECT_EQ(streamInfoProperties().size(), 11);
}

TEST(PictureInPictureTest, RatiosSentWithEnterAndAutoEnter)
{
    using R = std::pair<int, int>;
    // 3840:1600 is 2.4, above the limit of 2.39, so it is clamped to 239:100; the tall 1080:3840
    // is clamped to the inverse.
    EXPECT_EQ(pictureInPictureAspect(3840, 1600), (R{239, 100}));
    EXPECT_EQ(pictureInPictureAspect(1920, 1080), (R{16, 9}));
    EXPECT_EQ(pictureInPictureAspect(1440, 1080), (R{4, 3}));
    EXPECT_EQ(pictureInPictureAspect(std::nullopt, 1080), (R{16, 9}));
    EXPECT_EQ(pictureInPictureAspect(0, 1080), (R{16, 9}));
    // The width itself is refused before any clamping, otherwise this would give 239:100 instead
    // of the default.
    EXPECT_EQ(pictureInPictureAspect(200000, 1080), (R{16, 9}));
    EXPECT_EQ(pictureInPictureAspect(1080, 3840), (R{100, 239}));
    // No common factor shortens this pair, so the larger side becomes 1000 and the other 1001 *
    // 1000 / 1999 = 500.75, rounded to 501.
    EXPECT_EQ(pictureInPictureAspect(1999, 1001), (R{1000, 501})); // coprime, scaled to 1000
}

// A platform side that records calls and answers as told.
class FakePipChannel : public PipMethodChannel {
public:
    // Both lists grow by one per invoke, so the same index belongs to the same call.
    QStringList calls;
    QList<QVariant> arguments;
    // While this is unset, invoke drops the reply unanswered.
    std::function<void(const QString &, std::function<void(std::optional<QVariant>)>)> answer;
    // Tests call this to play the platform's part; it is empty again once the service has let go
    // of it.
    std::function<void(const QString &, const QVariant &)> handler;
    void invoke(const QString &method, const QVariant &args,
                std::function<void(std::optional<QVariant>)> reply) override
    {
        calls << method;
        arguments << args;
        if (answer)
            answer(method, std::move(reply));
    }
    void setCallHandler(std::function<void(const QString &, const QVariant &)> h) override { handler = std::move(h); }
};

TEST(PictureInPictureTest, TheInertServiceSendsNothingAndIsNeverSupported)
{
    PictureInPictureService inert;
    EXPECT_FALSE(test::runTask(inert.isSupported()));
    EXPECT_FALSE(test::runTask(inert.enter(16, 9)));
    test::runTask(inert.setAutoEnter(true));
    EXPECT_FALSE(inert.isActive());
}

TEST(PictureInPictureTest, TheChannelServiceAnswersOnlyExactTruthAndGivesUpAfterItsLimit)
{
    auto channel = std::make_shared<FakePipChannel>();
    channel->answer = [](const QString &method, auto reply) {
        if (method == u"isSupported")
            reply(QVariant(true));
        else if (method == u"enter")
            reply(QVariant(QStringLiteral("true"))); // not exactly true
        else
            reply(std::nullopt);
    };
    // The limit is kept short because the test below waits it out in full.
    ChannelPictureInPicture pip(channel, std::chrono::milliseconds(200));
    EXPECT_TRUE(test::runTask(pip.isSupported()));
    EXPECT_FALSE(test::runTask(pip.enter(239, 100)));
    test::runTask(pip.setAutoEnter(true));
    EXPECT_EQ(channel->calls, (QStringList{"isSupported", "enter", "setAutoEnter"}));
    EXPECT_EQ(channel->arguments[1].toMap().value("aspectNum"), 239);
    EXPECT_EQ(channel->arguments[2].toMap().value("aspectDen"), 9); // the default 16:9
    EXPECT_EQ(channel->arguments[2].toMap().value("enabled"), true);

    // The platform's window changes; anything but exactly true is inactive.
    int changes = 0;
    QObject::connect(&pip, &PictureInPictureService::activeChanged, [&] { ++changes; });
    channel->handler(QStringLiteral("pipChanged"), QVariant(true));
    EXPECT_TRUE(pip.isActive());
    channel->handler(QStringLiteral("other"), QVariant(false));
    EXPECT_TRUE(pip.isActive());
    channel->handler(QStringLiteral("pipChanged"), QVariant(1));
    EXPECT_FALSE(pip.isActive());
    // Only the change to active and the change back count; the unrelated method in between
    // announces nothing.
    EXPECT_EQ(changes, 2);

    // No answer within the limit counts as unsupported; a late answer changes nothing.
    std::function<void(std::optional<QVariant>)> late;
    // The reply is kept but not called, so the task can end only through the 200 ms limit.
    channel->answer = [&](const QString &, auto reply) { late = std::move(reply); };
    EXPECT_FALSE(test::runTask(pip.isSupported()));
    late(QVariant(true));

    // After disposal nothing is sent.
    channel->handler(QStringLiteral("pipChanged"), QVariant(true));
    // The service was made active just before, so this shows that disposal itself resets the
    // state.
    pip.dispose();
    EXPECT_FALSE(pip.isActive());
    // Disposal must clear the handler, because the channel is shared and can outlive the service.
    EXPECT_FALSE(channel->handler);
    const qsizetype sent = channel->calls.size();
    EXPECT_FALSE(test::runTask(pip.isSupported()));
    EXPECT_EQ(channel->calls.size(), sent);
}

} // namespace
} // namespace torvel
