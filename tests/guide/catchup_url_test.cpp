// Archive addresses: every mode, both placeholder forms, the Flussonic and
// Xtream forms, inline headers, corrections and the text forms.

#include "guide/catchup_url.h"
#include "sources/xtream_format_error.h"
#include "sources/xtream_urls.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace torvel;
using namespace std::chrono_literals;

namespace {

// 2024-03-09T21:05:00Z
constexpr qint64 kStart = 1710018300;
const UtcTime kStartUtc = utcFromMicros(kStart * 1'000'000);

using test::s;

struct UrlCase {
    const char *name;
    CatchupMode mode;
    const char *stream;
    std::optional<QString> source;
    std::optional<std::string> expected; // none: no archive address
    std::set<QString> unknown = {};
    double correctionH = 0.0;
    bool correctEpochs = false;
    Micros duration = 60min;
    qint64 endPadMin = 0;
    std::optional<QString> catchupId = std::nullopt;
};

QString n(qint64 v) { return QString::number(v); }

TEST(CatchupUrlTable, EveryModeAndPlaceholder)
{
    const QString S = n(kStart), N = n(kStart + 1800), E = n(kStart + 3600);
    const std::vector<UrlCase> cases = {
        {"corrected epochs shift utc only",
         CatchupMode::vod,
         "http://h/live.ts",
         "http://a/x?t={utc}-{lutc}",
         ("http://a/x?t=" + n(kStart + 5400) + "-" + N).toStdString(),
         {},
         1.5,
         true},
        {"uncorrected epochs, shifted fields",
         CatchupMode::vod,
         "http://h/live.ts",
         "http://a/{utc}/{H}{M}",
         ("http://a/" + S + "/2235").toStdString(),
         {},
         1.5,
         false},
        {"offset in both forms",
         CatchupMode::append,
         "http://h/live.m3u8",
         "&o=${offset}&p={offset}",
         "http://h/live.m3u8?o=1800&p={offset}",
         {"{offset}"}},
        {"begin and end patterns",
         CatchupMode::vod,
         "http://h/l",
         "http://h/a/${(b)yyyyMMdd-HHmm}/${(b)yyy}/${(e)HHmm}/${(b)yy}/{(b)yyyy}/${(b)}",
         "http://h/a/20240309-2105/yyy/2205/24/{(b)yyyy}/${(b)}",
         {"{(b)yyyy}", "${(b)}"}},
        {"duration divisor",
         CatchupMode::vod,
         "http://h/l",
         "http://h/d?a={duration:60}&b={duration:0}&c=${duration:60}&o={offset:7}&x={duration:}",
         "http://h/d?a=45&b={duration:0}&c=${duration:60}&o=257&x={duration:}",
         {"{duration:0}", "${duration:60}", "{duration:}"},
         0.0,
         false,
         45min},
        {"plain and dollar values",
         CatchupMode::vod,
         "http://h/l",
         "http://h/s?x={now}&y=${utc}&z=${lutc}&w=${now}&e={end}&ue={utcend}&E=${end}&U=${utcend}&t={timestamp}&"
         "T=${timestamp}&l={lutc}&s=${start}&d={duration}&D=${duration}",
         ("http://h/s?x={now}&y=${utc}&z=${lutc}&w=" + N + "&e=" + E + "&ue=" + E + "&E=" + E + "&U=${utcend}&t=" + N +
          "&T=" + N + "&l=" + N + "&s=" + S + "&d=3600&D=3600")
             .toStdString(),
         {"{now}", "${utc}", "${lutc}", "${utcend}"}},
        {"formatted instants",
         CatchupMode::vod,
         "http://h/l",
         "http://h/s?d={start:Y-m-d}&t={utc:Y/m/d H:M:S}&n=${now:H-M}&e={end:HM}&l={lutc:M}&q=${lutc:M}&k={(b):Y}",
         "http://h/s?d=2024-03-09&t=2024/03/09 21:05:00&n=21-35&e=2205&l=35&q=${lutc:M}&k={(b):Y}",
         {"${lutc:M}", "{(b):Y}"}},
        {"date fields", CatchupMode::vod, "http://h/l", "http://h/{Y}{m}{d}{H}{M}{S}/${Y}${m}",
         "http://h/20240309210500/202403"},
        {"broken braces are copied",
         CatchupMode::vod,
         "http://h/l",
         "http://h/a{b{utc}$x${}{",
         ("http://h/a{b" + S + "$x${}{").toStdString(),
         {"${}"}},
        {"append turns & into ?", CatchupMode::append, "http://h/live", "&start={utc}",
         ("http://h/live?start=" + S).toStdString()},
        {"append turns ? into &", CatchupMode::append, "http://h/live?tok=1", "?start={utc}",
         ("http://h/live?tok=1&start=" + S).toStdString()},
        {"default appends a query template", CatchupMode::defaultMode, "http://h/live", "?s={utc}",
         ("http://h/live?s=" + S).toStdString()},
        {"default takes a whole template", CatchupMode::defaultMode, "http://h/live", "  https://arc/{utc}  ",
         ("https://arc/" + S).toStdString()},
        {"default without a template", CatchupMode::defaultMode, "http://h/live", "  ", std::nullopt},
        {"template needs the catch-up id", CatchupMode::vod, "http://h/l", "http://h/c/{catchup-id}", std::nullopt},
        {"catch-up id encoded",
         CatchupMode::vod,
         "http://h/l",
         "http://h/c/{catchup-id}",
         "http://h/c/a%20b%2Fc",
         {},
         0.0,
         false,
         60min,
         0,
         " a b/c "},
        {"local file template", CatchupMode::vod, "http://h/l", "file:///etc/{utc}", std::nullopt},
        {"player protocol template", CatchupMode::defaultMode, "http://h/l", "av://lavfi:{utc}", std::nullopt},
        {"rtmp template", CatchupMode::vod, "http://h/l", "rtmp://h/{utc}", ("rtmp://h/" + S).toStdString()},
        {"shift keeps the stream headers", CatchupMode::shift, "http://h/live?x=1|User-Agent=Box", std::nullopt,
         ("http://h/live?x=1&utc=" + S + "&lutc=" + N + "|User-Agent=Box").toStdString()},
        {"template with its own headers", CatchupMode::append, "http://h/s|Referer=r", "?u={utc}|User-Agent=T",
         ("http://h/s?u=" + S + "|User-Agent=T").toStdString()},
        {"template without headers keeps the stream's", CatchupMode::append, "http://h/s|Referer=r", "?u={utc}",
         ("http://h/s?u=" + S + "|Referer=r").toStdString()},
        {"flussonic index drops the prefix", CatchupMode::flussonic, "http://fs.example/ch1/index.m3u8", std::nullopt,
         "http://fs.example/ch1/timeshift_rel-1800.m3u8"},
        {"flussonic named prefix", CatchupMode::flussonic, "http://fs.example/ch1/video.m3u8?token=abc", std::nullopt,
         "http://fs.example/ch1/video-timeshift_rel-1800.m3u8?token=abc"},
        {"flussonic mpegts absolute epoch",
         CatchupMode::flussonic,
         "http://fs.example/ch1/mpegts",
         std::nullopt,
         ("http://fs.example/ch1/timeshift_abs-" + n(kStart + 5400) + ".ts").toStdString(),
         {},
         1.5,
         true},
        {"flussonic needs its address", CatchupMode::flussonic, "http://fs.example/ch1.ts", std::nullopt, std::nullopt},
        {"xc from the live address",
         CatchupMode::xc,
         "http://xc.example:8080/live/user/pass/42.m3u8",
         std::nullopt,
         "http://xc.example:8080/timeshift/user/pass/60/2024-03-09:22-35/42.m3u8",
         {},
         1.5},
        {"xc without extension",
         CatchupMode::xc,
         "http://xc.example/user/pass/42",
         std::nullopt,
         "http://xc.example/timeshift/user/pass/51/2024-03-09:21-05/42.ts",
         {},
         0.0,
         false,
         45min + 30s,
         5},
        {"xc needs its address", CatchupMode::xc, "http://xc.example/a/b/c/d/e.ts", std::nullopt, std::nullopt},
        {"end pad clamped",
         CatchupMode::vod,
         "http://h/l",
         "http://h/{duration}",
         "http://h/90000",
         {},
         0.0,
         false,
         60min,
         5000},
        {"mode none", CatchupMode::none, "http://h/l", "http://h/{utc}", std::nullopt},
    };
    for (const UrlCase &c : cases) {
        SCOPED_TRACE(c.name);
        const CatchupRequest request{.mode = c.mode,
                                     .streamUrl = c.stream,
                                     .source = c.source,
                                     .startUtc = kStartUtc,
                                     .duration = c.duration,
                                     .nowUtc = kStartUtc + 30min,
                                     .correctionH = c.correctionH,
                                     .endPadMin = c.endPadMin,
                                     .correctEpochs = c.correctEpochs,
                                     .catchupId = c.catchupId};
        const std::optional<CatchupUrl> url = buildCatchupUrl(request);
        ASSERT_EQ(url.has_value(), c.expected.has_value()) << (url ? s(url->url) : "");
        if (!url)
            continue;
        EXPECT_EQ(s(url->url), *c.expected);
        EXPECT_FALSE(url->isLive);
        EXPECT_EQ(url->unknownTokens, c.unknown);
    }
}

TEST(CatchupUrlTable, NotStartedGivesTheLiveAddressAndXcCutsToTheMinute)
{
    const CatchupRequest live{.mode = CatchupMode::shift,
                              .streamUrl = "http://h/live|User-Agent=Box",
                              .startUtc = kStartUtc,
                              .duration = 60min,
                              .nowUtc = kStartUtc + 999ms};
    const std::optional<CatchupUrl> url = buildCatchupUrl(live);
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, (CatchupUrl{.url = "http://h/live|User-Agent=Box", .isLive = true, .urlStartUtc = kStartUtc}));

    // A start 30 s into the minute: the archive starts at the minute in the
    // corrected frame (here +1.5 h, a whole number of minutes).
    CatchupRequest xc{.mode = CatchupMode::xc,
                      .streamUrl = "http://xc.example/live/u/p/7.ts",
                      .startUtc = kStartUtc + 30s,
                      .duration = 10min,
                      .nowUtc = kStartUtc + 30min,
                      .correctionH = 1.5};
    EXPECT_EQ(buildCatchupUrl(xc)->urlStartUtc, kStartUtc);
    EXPECT_EQ(buildCatchupUrl(xc)->durationMin, 10);
    xc.mode = CatchupMode::shift;
    EXPECT_EQ(buildCatchupUrl(xc)->urlStartUtc, kStartUtc + 30s);
}

TEST(CatchupUrlTable, TokenValuesAndTextFormsHideAddresses)
{
    const CatchupRequest r{.mode = CatchupMode::vod,
                           .streamUrl = "http://secret/live",
                           .source = "http://secret/{catchup-id}",
                           .startUtc = kStartUtc + 500ms,
                           .duration = 0s,
                           .nowUtc = kStartUtc + 30min,
                           .correctionH = -0.5,
                           .endPadMin = 0,
                           .catchupId = "id"};
    const CatchupTokenValues v = catchupTokenValues(r);
    EXPECT_EQ(s(v.toString()), "CatchupTokenValues(startEpoch: " + std::to_string(kStart) + ", endEpoch: " +
                                   std::to_string(kStart + 60) + ", nowEpoch: " + std::to_string(kStart + 1800) +
                                   ", durSec: 60, offSec: 1800, corrMin: -30, correctEpochs: false)");
    EXPECT_EQ(v.shiftedStart, kStartUtc + 500ms - 30min);
    EXPECT_EQ(v.shiftedEnd, kStartUtc + 500ms - 29min);

    const QString request = r.toString();
    EXPECT_TRUE(request.startsWith("CatchupRequest(vod, startUtc: ")) << s(request);
    EXPECT_TRUE(request.endsWith("correctionH: -0.5, endPadMin: 0, correctEpochs: false, hasSource: true, "
                                 "hasCatchupId: true)"))
        << s(request);
    EXPECT_FALSE(request.contains("secret"));
    const CatchupUrl url = *buildCatchupUrl(r);
    EXPECT_EQ(s(url.toString()), "CatchupUrl(isLive: false, durationMin: 1, urlStartUtc: 2024-03-09T21:05:00.500Z, "
                                 "unknownTokens: {})");
}

TEST(CatchupCorrection, RoundsClampsAndSaturates)
{
    const struct {
        double hours;
        qint64 extra;
        qint64 minutes;
    } cases[] = {{1.5, 0, 90},        {0.025, 0, 2},         {-0.025, 0, -2},
                 {168.0, 0, 10080},   {168.02, 0, 0},        {std::nan(""), 45, 45},
                 {0.0, 30000, 20160}, {168.0, 20160, 20160}, {-168.0, -20160, -20160},
                 {INFINITY, -5, -5},  {1.0, 180, 240}};
    for (const auto &c : cases)
        EXPECT_EQ(correctionMinutes(c.hours, c.extra), c.minutes) << c.hours << " " << c.extra;

    EXPECT_EQ(microsSinceEpoch(addSaturated(utcFromMicros(kMaxTimeMicros - 1), 10s)), kMaxTimeMicros);
    EXPECT_EQ(microsSinceEpoch(addSaturated(utcFromMicros(kMinTimeMicros), Micros::min())), kMinTimeMicros);
    EXPECT_EQ(floorToMinuteShifted(kStartUtc + 59s, 30), kStartUtc);
}

TEST(XtreamTimeshift, BothStylesWithServerOffsetAndPad)
{
    const XtreamUrls urls("http://xt.example:80/", "us er", "p@ss");
    XtreamTimeshift shift{.remaining = 120min,
                          .endPadMin = 5,
                          .liveFormat = LiveFormat::m3u8,
                          .at = kStartUtc,
                          .streamId = "0042",
                          .style = CatchupStyle::php};
    EXPECT_EQ(s(xtreamTimeshiftUrl(urls, shift)), "http://xt.example:80/streaming/timeshift.php?username=us%20er&"
                                                  "password=p%40ss&stream=42&start=2024-03-09:21-05&duration=125");
    shift.style = CatchupStyle::path;
    EXPECT_EQ(s(xtreamTimeshiftUrl(urls, shift)),
              "http://xt.example:80/timeshift/us%20er/p%40ss/125/2024-03-09:21-05/42.m3u8");
    shift.serverOffsetMin = 180;
    shift.correctionH = 1.0;
    shift.remaining = 0s;
    shift.endPadMin = 0;
    shift.liveFormat = LiveFormat::ts;
    EXPECT_EQ(s(xtreamTimeshiftUrl(urls, shift)),
              "http://xt.example:80/timeshift/us%20er/p%40ss/1/2024-03-10:01-05/42.ts");
    shift.streamId = "  ";
    EXPECT_THROW(xtreamTimeshiftUrl(urls, shift), XtreamFormatError);

    const qint64 day = daysFromCivil(-5, 1, 2);
    EXPECT_EQ(s(xtreamStartText(utcFromMicros((day * 86400 + 3 * 3600 + 4 * 60 + 59) * 1'000'000))),
              "-0005-01-02:03-04");
}

} // namespace
