/*
 * Checks how a media item and the player's settings become the address, headers and options that
 * libmpv opens a stream with. Most tests run a table of inputs through one builder and look
 * results up by option name with optionValue, so the position of an option doesn't matter there.
 * Headers split off an address must also pass checkStreamHeaders, which a separate test shows
 * refusing malformed ones. Picture modes are checked in both directions, from mode to options and
 * from reported values back to the mode. The tests share no changing state, just the constant
 * protocol list, and can run in any order.
 */
#include "player/open_options.h"

#include "player/engine_config.h"

#include <gtest/gtest.h>

using namespace torvel;

namespace {

// Builds an item from the fields these tests vary; the rest keep their defaults. The default
// address is a network one, so tests that don't care about the address can leave it out.
PlayableMedia media(MediaKind kind, TextMap headers = {}, QString url = QStringLiteral("http://h/live/1.ts"),
                    std::optional<CatchupBase> catchup = std::nullopt)
{
    return PlayableMedia(
        {.url = std::move(url), .headers = std::move(headers), .kind = kind, .catchupBase = std::move(catchup)});
}

TEST(MediaAsPlayedTest, InlineHeadersAreSplitOffAndTheLoginGoesBack)
{
    // The password holds a non-ASCII letter and three characters with a meaning in URLs. In the
    // played address ë becomes its UTF-8 bytes %C3%AB, and "/" becomes %2F, as a bare slash would
    // start a new path segment.
    const StreamLogin login{"tester", "t\u00ebst/p@ss#q", "http://127.0.0.1:9"};
    struct Case {
        QString url;
        TextMap headers;
        std::optional<StreamLogin> login;
        QString playedUrl;
        TextMap playedHeaders;
    };
    // In the replay case the inline User-Agent replaces the item's own "user-agent" although the
    // case differs, and X-Token survives because the tail doesn't name it. In the last case the
    // "!" before Referer leaves its value undecoded, so a%2Fb stays as it is, while X-A is decoded
    // and then loses its line break: 1%0D%0AX-B:%202 ends as "1X-B: 2". The space before "|" goes
    // too.
    const Case cases[] = {
        {"http://127.0.0.1:9/live/5.ts", {}, login, "http://127.0.0.1:9/live/tester/t%C3%ABst%2Fp%40ss%23q/5.ts", {}},
        {"http://127.0.0.1:9/live/5.ts", {}, std::nullopt, "http://127.0.0.1:9/live/5.ts", {}},
        // The replay template's tail: both headers, decoded; the address without "|".
        {"http://127.0.0.1:9/arch/5.ts?utc=1|User-Agent=Box&Referer=http%3A%2F%2Fx",
         {{"user-agent", "Channel/1"}, {"X-Token", "t"}},
         login,
         "http://127.0.0.1:9/arch/5.ts?utc=1",
         {{"User-Agent", "Box"}, {"Referer", "http://x"}, {"X-Token", "t"}}},
        // A tail that is no header list stays part of the address.
        {"http://127.0.0.1:9/live/5.ts|foo", {}, std::nullopt, "http://127.0.0.1:9/live/5.ts|foo", {}},
        // Header values lose CR and LF, names that are no token go.
        {"http://h/a.ts |!Referer=a%2Fb&X-A=1%0D%0AX-B:%202&Bad Name=v",
         {},
         std::nullopt,
         "http://h/a.ts",
         {{"Referer", "a%2Fb"}, {"X-A", "1X-B: 2"}}},
    };
    for (const Case &c : cases) {
        // Works on a copy of the item's data so that a title can be set, which media() has no
        // parameter for. The title then shows that fields unrelated to the address pass through
        // unchanged.
        auto d = media(MediaKind::live, c.headers, c.url).data();
        d.title = QStringLiteral("News");
        const PlayableMedia given(d);
        const PlayableMedia played = mediaAsPlayed(given, c.login);
        EXPECT_EQ(played->url, c.playedUrl) << c.url.toStdString();
        EXPECT_EQ(played->headers, c.playedHeaders) << c.url.toStdString();
        EXPECT_EQ(played->title, given->title);
        // Whatever the tail contained, the resulting headers have to be acceptable to the check
        // that guards a request.
        EXPECT_NO_THROW(checkStreamHeaders(streamHeadersOf(played->headers)));
    }
}

// Taken from the engine configuration, so the restriction is tested against the list the player is
// set up with. Built once, before the tests run.
const QStringList kProtocols = buildPlayerEngineConfig({}).protocols;

TEST(NetworkOptionsTest, UserAgentAndReferrerFromHeaders)
{
    struct Case {
        TextMap headers;
        QString ua;
        QString referrer;
    };
    // Names match regardless of case and of spaces around them, and an empty User-Agent counts as
    // none, which brings the default back. In the case with two names, "User-Agent" wins though
    // written second, because "U" sorts before "u". Both spellings, Referer and referrer, fill the
    // same option.
    const Case cases[] = {
        {{}, "Torvel Player/1.0", ""},
        {{{" User-Agent ", "VLC/3"}}, "VLC/3", ""},
        {{{"USER-AGENT", ""}}, "Torvel Player/1.0", ""},
        // Headers are a map: the first matching name in key order wins.
        {{{"user-agent", "lower"}, {"User-Agent", "upper"}}, "upper", ""},
        {{{"Referer", "http://r/"}}, "Torvel Player/1.0", "http://r/"},
        {{{"referrer", "http://s/"}}, "Torvel Player/1.0", "http://s/"},
    };
    for (const auto &c : cases) {
        const auto o = buildNetworkOptions(media(MediaKind::movie, c.headers), false, std::nullopt);
        EXPECT_EQ(optionValue(o, "user-agent"), c.ua);
        EXPECT_EQ(optionValue(o, "referrer"), c.referrer);
    }
}

TEST(NetworkOptionsTest, LiveVodLowRamAndConnections)
{
    struct Case {
        MediaKind kind;
        bool catchup;
        bool lowRam;
        std::optional<int> max;
        const char *cacheSecs;
        const char *readahead;
        const char *back;
        const char *streamed;
    };
    // A live item with a catch-up base is buffered like a movie: 60 and 30 seconds instead of 20
    // and 10. Low memory cuts the back buffer to a quarter, from 32 to 8 MiB for live and from 64
    // to 16 MiB otherwise, and leaves the seconds alone. The last column is "0" just where the
    // connection limit is 1; no limit, 2 and 3 give "1".
    const Case cases[] = {
        {MediaKind::live, false, false, std::nullopt, "20", "10", "33554432", "1"},
        {MediaKind::live, false, true, 1, "20", "10", "8388608", "0"},
        {MediaKind::live, true, false, 2, "60", "30", "67108864", "1"},
        {MediaKind::movie, false, true, 1, "60", "30", "16777216", "0"},
        {MediaKind::episode, false, false, 3, "60", "30", "67108864", "1"},
    };
    for (const auto &c : cases) {
        // The one-hour programme is there only so that a catch-up base exists.
        const auto m =
            media(c.kind, {}, QStringLiteral("http://h/live/1.ts"),
                  c.catchup ? std::optional(CatchupBase({.programmeDuration = std::chrono::hours(1)})) : std::nullopt);
        const auto o = buildNetworkOptions(m, c.lowRam, c.max);
        EXPECT_EQ(optionValue(o, "cache-secs"), c.cacheSecs);
        EXPECT_EQ(optionValue(o, "demuxer-readahead-secs"), c.readahead);
        EXPECT_EQ(optionValue(o, "demuxer-max-back-bytes"), c.back);
        EXPECT_EQ(optionValue(o, "stream-lavf-o"),
                  QStringLiteral("reconnect=1,reconnect_streamed=%1,reconnect_delay_max=5").arg(c.streamed));
        // These three are the same for every kind, memory size and connection limit in the table.
        EXPECT_EQ(optionValue(o, "network-timeout"), "15");
        EXPECT_EQ(optionValue(o, "hls-bitrate"), "max");
        EXPECT_EQ(optionValue(o, "cache"), "yes");
    }
}

TEST(NetworkOptionsTest, LocalFilesOnlyForLocalAddresses)
{
    // The restriction belongs to the load alone, never to the options
    // written ahead of it.
    EXPECT_EQ(optionValue(buildNetworkOptions(media(MediaKind::live), false, std::nullopt), "demuxer-lavf-o"), "");
    // An empty address is treated like a network one, so the file protocol has to be asked for by
    // a local address.
    for (const QString &url : {QStringLiteral("http://h/live/1.ts"), QString()}) {
        const QString r = protocolRestrictionFor(kProtocols, url);
        // Compares the whole text, order included. The brackets keep the commas inside the
        // protocol list apart from those that separate the options.
        EXPECT_EQ(r, "seg_max_retry=5,strict=experimental,"
                     "protocol_whitelist=[udp,rtp,tcp,tls,data,http,https,crypto,rtmp,rtsp]");
    }
    for (const QString &url : {QStringLiteral("/tmp/a.m3u8"), QStringLiteral("file:///tmp/a.m3u8")}) {
        const QString l = protocolRestrictionFor(kProtocols, url);
        EXPECT_TRUE(l.contains("allowed_extensions=ALL")) << l.toStdString();
        // The comma on each side shows that file is an entry of its own and not part of a longer
        // name.
        EXPECT_TRUE(l.contains(",file,")) << l.toStdString();
    }
    // The scheme has to match as a whole, so a longer one that starts with "file" isn't local.
    // Upper and lower case make no difference.
    EXPECT_FALSE(isLocalFileAddress(QStringLiteral("FILEX://a")));
    EXPECT_TRUE(isLocalFileAddress(QStringLiteral("FILE:///a")));
}

TEST(StreamHeadersTest, HeadersThatCouldSplitARequestAreRefused)
{
    // In order: a line break in the value, one in the name, a NUL in the value, an empty name, and
    // a colon in the name. The NUL is appended as a QChar because a C string would end at it.
    const StreamHeaders bad[] = {
        {{"X-A", "v\r\nX-Injected: 1"}},
        {{"X-A\n", "v"}},
        {{"X-A", QString("v") + QChar(0)}},
        {{"", "v"}},
        {{"X:A", "v"}},
    };
    for (const auto &h : bad) {
        // Caught by hand rather than with EXPECT_THROW, as the exception's headerName is checked
        // too. ADD_FAILURE lets the loop go on to the remaining headers.
        try {
            checkStreamHeaders(h);
            ADD_FAILURE() << "accepted " << h.first().first.toStdString();
        } catch (const InvalidStreamHeader &e) {
            EXPECT_EQ(e.headerName, h.first().first);
        }
    }
    // Spaces, brackets, semicolons and equals signs are ordinary in header values and must not be
    // refused.
    EXPECT_NO_THROW(checkStreamHeaders({{"User-Agent", "Mozilla/5.0 (X11; Linux)"}, {"Cookie", "a=b; c=d"}}));
}

TEST(OpenOptionsTest, SameItemCarriesChoicesOverOtherItemsStartFresh)
{
    // One set of inputs serves the whole test and is changed step by step, so each build below
    // also sees the earlier changes.
    OpenOptionInputs in;
    in.audioOverride = QStringLiteral("2");
    in.subtitleOverride = QStringLiteral("3");
    // Id "3" is the one subtitleOverride names, so the carried choice refers to a track that
    // exists. Its codec is a bitmap format, written with stray spaces and capitals.
    in.currentSubtitles = {
        PlayerTrack{"3", PlayerTrackType::subtitle, {}, {}, QStringLiteral(" HDMV_PGS_SUBTITLE "), {}, false}};
    in.speed = 1.5;
    in.aspect = AspectMode::stretch;
    in.firstDisplay = QSize(1920, 1080);
    in.audioLang = "fra";
    in.subLang = "ara";

    in.sameItem = true;
    auto o = buildOpenOptions(media(MediaKind::movie), in);
    EXPECT_EQ(optionValue(o, "aid"), "2");
    EXPECT_EQ(optionValue(o, "sid"), "3");
    EXPECT_EQ(optionValue(o, "sub-visibility"), "yes");
    EXPECT_EQ(optionValue(o, "speed"), "1.5");
    EXPECT_EQ(optionValue(o, "video-aspect-override"), "1.7778");
    EXPECT_EQ(optionValue(o, "alang"), "fra");
    EXPECT_EQ(optionValue(o, "slang"), "ara");

    // Only this flag changes, the overrides, speed and aspect are still set. The expected defaults
    // thus show that they are ignored for another item.
    in.sameItem = false;
    o = buildOpenOptions(media(MediaKind::movie), in);
    EXPECT_EQ(optionValue(o, "aid"), "auto");
    EXPECT_EQ(optionValue(o, "sid"), "no");
    EXPECT_EQ(optionValue(o, "sub-visibility"), "no");
    EXPECT_EQ(optionValue(o, "speed"), "1");
    EXPECT_EQ(optionValue(o, "video-aspect-override"), "-1");
    // With subtitles on by default, sid goes from "no" to "auto" and not to the "3" still held in
    // subtitleOverride.
    in.subsDefaultOn = true;
    in.audioOutput = AudioOutput::stereo;
    o = buildOpenOptions(media(MediaKind::movie), in);
    EXPECT_EQ(optionValue(o, "sid"), "auto");
    EXPECT_EQ(optionValue(o, "audio-channels"), "stereo");

    // Live always plays at normal speed.
    in.sameItem = true;
    // speed is still 1.5 and the item counts as the same, which gave "1.5" for the movie above, so
    // the "1" comes from the live kind.
    o = buildOpenOptions(media(MediaKind::live), in);
    EXPECT_EQ(optionValue(o, "speed"), "1");
}

TEST(OpenOptionsTest, EachModeLaysThePictureIntoTheViewItsOwnWayAndReadsBackAsItself)
{
    struct Case {
        AspectMode mode;
        const char *keepAspect, *panscan, *unscaled;
    };
    // No two rows are alike, which is what makes reading a mode back possible: original and fit
    // differ in video-unscaled alone, fill in panscan, stretch in keepaspect.
    const Case cases[] = {{AspectMode::original, "yes", "0", "downscale-big"},
                          {AspectMode::fit, "yes", "0", "no"},
                          {AspectMode::fill, "yes", "1", "no"},
                          {AspectMode::stretch, "no", "0", "no"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        const OptionList o = pictureFitOptions(c.mode);
        // Stops the test if an option is added or dropped, since a new one would also have to be
        // read back.
        ASSERT_EQ(o.size(), 3);
        EXPECT_EQ(optionValue(o, "keepaspect"), c.keepAspect);
        EXPECT_EQ(optionValue(o, "panscan"), c.panscan);
        EXPECT_EQ(optionValue(o, "video-unscaled"), c.unscaled);
        // As libmpv reports them back, with the override it is given for the mode.
        const PictureFitValues back{c.keepAspect, c.mode == AspectMode::fill ? "1.000000" : "0.000000", c.unscaled,
                                    videoAspectOverride(c.mode, QSize(1920, 1080))};
        // The panscan text differs from the one written, "1.000000" against "1", so it has to be
        // read as a number and not compared as text.
        EXPECT_EQ(pictureModeOf(back), c.mode);
    }
    // A stretching override alone stretches; missing or foreign values tell nothing.
    EXPECT_EQ(pictureModeOf({"yes", "0.000000", "no", "1.7778"}), AspectMode::stretch);
    // A missing override is the exception: the other three values are enough to tell fit.
    EXPECT_EQ(pictureModeOf({"yes", "0.000000", "no", std::nullopt}), AspectMode::fit);
    EXPECT_EQ(pictureModeOf({std::nullopt, "0", "no", "-1"}), std::nullopt);
    EXPECT_EQ(pictureModeOf({"maybe", "0", "no", "-1"}), std::nullopt);
    // A panscan that is no number gives no mode, rather than being taken as 0.
    EXPECT_EQ(pictureModeOf({"yes", "wide", "no", "-1"}), std::nullopt);
    EXPECT_EQ(pictureModeOf({"yes", "0", "sometimes", "-1"}), std::nullopt);

    // Every open lays the picture out by the item's mode, a new item too.
    OpenOptionInputs in;
    in.aspect = AspectMode::original;
    // Unlike the speed and the aspect override, these options don't depend on sameItem.
    for (bool same : {true, false}) {
        in.sameItem = same;
        const OptionList o = buildOpenOptions(media(MediaKind::movie), in);
        EXPECT_EQ(optionValue(o, "video-unscaled"), "downscale-big") << same;
        EXPECT_EQ(optionValue(o, "keepaspect"), "yes") << same;
        EXPECT_EQ(optionValue(o, "panscan"), "0") << same;
    }
}

TEST(OpenOptionsTest, SpeedAndAspectTexts)
{
    EXPECT_EQ(formatSpeed(1.0), "1");
    EXPECT_EQ(formatSpeed(2.0), "2");
    EXPECT_EQ(formatSpeed(1.5), "1.5");
    EXPECT_EQ(formatSpeed(0.75), "0.75");
    // A mode that doesn't stretch gives -1 whatever the display size, which mpv takes as no
    // override.
    EXPECT_EQ(videoAspectOverride(AspectMode::fit, QSize(800, 600)), "-1");
    EXPECT_EQ(videoAspectOverride(AspectMode::stretch, std::nullopt), "1.7778");
    // A zero width can't give a ratio, so the result is the same 16:9 value as with no display at
    // all. A usable size is divided and rounded to four places: 800 / 600 gives 1.3333.
    EXPECT_EQ(videoAspectOverride(AspectMode::stretch, QSize(0, 600)), "1.7778");
    EXPECT_EQ(videoAspectOverride(AspectMode::stretch, QSize(800, 600)), "1.3333");
    // The ratio is capped: 100000 / 1 comes out as 10.
    EXPECT_EQ(videoAspectOverride(AspectMode::stretch, QSize(100000, 1)), "10.0000");
    // Codec names are matched without regard to case or outer spaces, and an unknown codec counts
    // as not bitmap.
    EXPECT_TRUE(isBitmapSubtitleCodec(QStringLiteral(" DVB_SUBTITLE ")));
    EXPECT_FALSE(isBitmapSubtitleCodec(QStringLiteral("subrip")));
    EXPECT_FALSE(isBitmapSubtitleCodec(std::nullopt));
}

} // namespace
