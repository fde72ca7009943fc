// Replays of past programmes: the checks before a start, the addresses of
// Xtream and template channels, the media handed to the player, the seek
// rebuild on a clock moved by hand and the pieces the player page shows.

#include "guide/replay_hooks.h"
#include "guide/replay_session.h"

#include "frame/support/qt_printers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace torvel;
using namespace std::chrono_literals;

namespace {

// 2024-03-09T21:05:00Z
const UtcTime kStart = utcFromMicros(1710018300LL * 1'000'000);

using test::s;

// The fixed values are chosen to be visible in results: the correction of 2.0 hours differs from
// the playlist's 0.5 in xtreamSource, and isRadio is true so that its copy into the media can be
// checked. The 3 catch-up days set the 72-hour limit in the issue cases.
Channel channel(CatchupMode mode, const char *url, std::optional<QString> source = std::nullopt,
                std::optional<QString> streamId = std::nullopt)
{
    TextMap headers;
    headers.insert("Referer", "http://r");
    return Channel({.playlistId = 3,
                    .key = parseItemKey("x:9"),
                    .name = "News 24",
                    .logo = "http://logo",
                    .streamId = std::move(streamId),
                    .url = url,
                    .headers = headers,
                    .catchupMode = mode,
                    .catchupDays = 3,
                    .catchupSource = std::move(source),
                    .catchupCorrectionH = 2.0,
                    .isRadio = true});
}

// The stop follows from the length, so a length of 0s gives an empty programme. serverStart is the
// start as the server wrote it; its distance from the UTC start reveals the server's offset.
Programme programme(UtcTime start, Micros length, QString title = "Evening news",
                    std::optional<QString> serverStart = std::nullopt)
{
    return Programme({.startUtc = start,
                      .stopUtc = start + length,
                      .title = std::move(title),
                      .serverStartText = std::move(serverStart)});
}

// The stream id has blanks around it, and the expected addresses contain a bare 42. The 5 minutes
// of end padding are added to each requested duration, so 60 minutes become 65.
ReplaySource xtreamSource(CatchupStyle style = CatchupStyle::php)
{
    Playlist pl;
    pl.kind = PlaylistKind::xtream;
    pl.catchupCorrectionH = 0.5;
    pl.catchupStyle = style;
    pl.serverOffsetMin = 60;
    return ReplaySource{.channel = channel(CatchupMode::xc, "http://xt/live/u/p/42.ts", std::nullopt, " 42 "),
                        .playlist = pl,
                        .xtream = XtreamUrls("http://xt", "u", "p"),
                        .endPadMin = 5};
}

// Has neither playlist nor Xtream client, so everything about the address comes from the channel
// itself.
ReplaySource templateSource()
{
    return ReplaySource{.channel = channel(CatchupMode::append, "http://h/live", "?s={utc}&d={duration}")};
}

// The first row meets two reasons at once, a future start and no catch-up, and must report
// notStarted: the start is checked before the channel's mode. A result of nullopt means the replay
// may begin.
TEST(ReplayIssues, DecidedInOrder)
{
    const UtcTime now = kStart + 4h;
    Channel none = channel(CatchupMode::none, "http://h");
    // Changes a copy of the channel's data and builds a new channel from it, so only the day count
    // differs from the valid one.
    Channel noDays([&] {
        auto d = channel(CatchupMode::shift, "http://h").data();
        d.catchupDays = 0;
        return d;
    }());
    const Channel ok = channel(CatchupMode::shift, "http://h");
    Programme archived = programme(kStart, 30min);
    Programme noArchive([&] {
        auto d = archived.data();
        d.hasArchive = false;
        return d;
    }());
    // The channels are held by reference, so none, noDays and ok have to stay alive as long as
    // this table. The row for the day limit starts 72 hours and 1 second before now, just past the
    // 3 days.
    const struct {
        const char *name;
        const Channel &ch;
        Programme p;
        std::optional<ReplayIssue> issue;
    } cases[] = {
        {"future programme on a channel without catch-up", none, programme(now, 30min), ReplayIssue::notStarted},
        {"mode none", none, archived, ReplayIssue::noCatchup},
        {"no days", noDays, archived, ReplayIssue::noCatchup},
        {"archive marked missing", ok, noArchive, ReplayIssue::unavailable},
        {"within the days", ok, archived, std::nullopt},
        {"older than the days", ok, programme(now - 72h - 1s, 30min), ReplayIssue::unavailable},
        {"empty programme", ok, programme(kStart, 0s), ReplayIssue::unavailable},
    };
    for (const auto &c : cases)
        EXPECT_EQ(replayIssueOf(c.ch, c.p, now), c.issue) << c.name;
    EXPECT_EQ(s(toString(ReplayIssue::unavailable)), "ReplayIssue.unavailable");
}

TEST(ReplaySourceAddress, XtreamUsesServerStartTextAndCutsTheStartToTheMinute)
{
    const ReplaySource src = xtreamSource();
    EXPECT_TRUE(src.isXtreamChannel());
    EXPECT_EQ(src.correctionHours(), 0.5); // the playlist's, never the channel's own

    // The server wrote 00:05 for a 21:05 start: 180 minutes, plus 30 of correction.
    const Programme p = programme(kStart, 120min, "News", "2024-03-10 00:05:00");
    // 00:05 on 10 March is 3 hours after 21:05 on 9 March, so 180 minutes replace the given 60.
    EXPECT_EQ(programmeServerOffsetMin(p, 60), 180);
    // Text that cannot be read falls back to the offset passed in. So does a difference that is
    // too large: 11:06 on the next day is 14 hours and 1 minute away.
    EXPECT_EQ(programmeServerOffsetMin(programme(kStart, 1h, "x", "nonsense"), 60), 60);
    EXPECT_EQ(programmeServerOffsetMin(programme(kStart, 1h, "x", "2024-03-10 11:06:00"), 60), 60);

    // The wanted 21:05:20 is cut to 21:05. Adding 180 minutes of offset and 30 of correction gives
    // 00:35 on 10 March, and 120 minutes plus 5 of padding give a duration of 125.
    const std::optional<ReplayUrl> url = src.replayUrlAt(kStart + 3h, p, kStart + 20s);
    ASSERT_TRUE(url);
    EXPECT_EQ(s(url->url), "http://xt/streaming/timeshift.php?username=u&password=p&stream=42&"
                           "start=2024-03-10:00-35&duration=125");
    // The result reports the start after the cut, not the one asked for. The replay window's
    // offset is counted from this value, so it has to match what the server really plays.
    EXPECT_EQ(url->urlStartUtc, kStart);
    // The address carries the user name and password in its query; the text form must not even
    // contain the host.
    EXPECT_FALSE(url->toString().contains("xt"));

    // Without a server text the playlist's offset is used.
    const std::optional<ReplayUrl> plain = src.replayUrlAt(kStart + 3h, programme(kStart, 60min), kStart);
    ASSERT_TRUE(plain);
    // 21:05 plus 60 minutes of playlist offset and 30 of correction is 22:35.
    EXPECT_TRUE(plain->url.contains("start=2024-03-09:22-35&duration=65")) << s(plain->url);

    ReplaySource noClient = src;
    noClient.xtream.reset();
    EXPECT_FALSE(noClient.replayUrlAt(kStart + 3h, p, kStart));
    // Asked to start at the programme's own stop, so the remaining length is zero and there is no
    // address to build.
    EXPECT_FALSE(src.replayUrlAt(kStart + 3h, p, kStart + 120min)); // nothing left
}

TEST(ReplaySourceAddress, TemplateChannelsAndLiveRefusal)
{
    ReplaySource src = templateSource();
    EXPECT_FALSE(src.isXtreamChannel());
    EXPECT_EQ(src.correctionHours(), 2.0); // the channel's own
    const Programme p = programme(kStart, 60min);
    // Ten minutes in is 1710018300 + 600 = 1710018900, and the 50 minutes left are 3000 seconds.
    // The channel's correction of 2.0 hours does not appear in {utc}.
    const std::optional<ReplayUrl> url = src.replayUrlAt(kStart + 2h, p, kStart + 10min);
    ASSERT_TRUE(url);
    EXPECT_EQ(s(url->url), "http://h/live?s=1710018900&d=3000");
    EXPECT_EQ(url->urlStartUtc, kStart + 10min);
    // A programme that started less than a second ago has no archive yet.
    EXPECT_FALSE(src.replayUrlAt(kStart + 500ms, p, kStart));

    // The filled template is a file address, which must be refused even though programme and time
    // are fine.
    src.channel = channel(CatchupMode::vod, "http://h/live", "file:///tmp/{utc}");
    EXPECT_FALSE(src.replayUrlAt(kStart + 2h, p, kStart));
}

TEST(ReplayMedia, RequestCarriesTheChannelAndTheWindow)
{
    const ReplaySource src = xtreamSource();
    // The address is made by hand with a start 20 seconds into the programme, so the offset in the
    // media can be traced: 20s after kStart.
    const ReplayUrl url{"http://archive", kStart + 20s};
    const PlayableMedia media = buildReplayRequest(src, programme(kStart, 60min, "  Late show "), url);
    EXPECT_EQ(media->url, "http://archive");
    // The media is of the live kind although the programme is over; what marks it as a replay is
    // catchupBase.
    EXPECT_EQ(media->kind, MediaKind::live);
    EXPECT_EQ(media->title, "Late show");
    EXPECT_EQ(media->image, "http://logo");
    EXPECT_EQ(media->headers, src.channel->headers);
    EXPECT_EQ(media->playlistId, 3);
    EXPECT_TRUE(media->isRadio);
    // A replay carries no resume position and no duration hint; its place in time is given by
    // catchupBase alone, and it must not count as resumable.
    EXPECT_FALSE(media->resumePosition);
    EXPECT_FALSE(media->durationHint);
    ASSERT_TRUE(media->catchupBase);
    EXPECT_EQ(*media->catchupBase,
              CatchupBase({.programmeStartUtc = kStart, .programmeDuration = 60min, .offset = 20s}));
    EXPECT_FALSE(isResumable(media));
    // A title of blanks only is empty after trimming, and the channel's name takes its place.
    EXPECT_EQ(buildReplayRequest(src, programme(kStart, 60min, " "), url)->title, "News 24");
}

TEST(ReplaySeek, TargetsAreClampedAndCappedWhileOnAir)
{
    const ReplaySource src = templateSource();
    const Programme p = programme(kStart, 60min);
    const PlayableMedia started = buildReplayRequest(src, p, *src.replayUrlAt(kStart + 20min, p, kStart));
    // Reads through two optionals without a check, so it may be used only where a result is
    // expected.
    const auto offsetOf = [](const std::optional<PlayableMedia> &m) { return (*(*m)->catchupBase)->offset; };

    // On air, begun 20 minutes ago: a seek near the end is held a minute behind now.
    const std::optional<PlayableMedia> capped = src.seekRequest(started, 50min, kStart + 20min, p);
    ASSERT_TRUE(capped);
    // Twenty minutes after the start, a minute behind now is 19 minutes in. The address follows:
    // 1710018300 + 1140 = 1710019440, with 41 minutes or 2460 seconds left.
    EXPECT_EQ(offsetOf(capped), 19min);
    EXPECT_EQ(s((*capped)->url), "http://h/live?s=1710019440&d=2460");
    EXPECT_EQ((*capped)->title, started->title);
    // Already at the cap: nothing newer to reach.
    EXPECT_FALSE(src.seekRequest(*capped, 50min, kStart + 20min, p));
    // The clock moves on by two minutes: the cap moves with it.
    EXPECT_EQ(offsetOf(src.seekRequest(*capped, 50min, kStart + 22min, p)), 21min);

    // Finished: at most one second before the end; negative targets start at 0.
    EXPECT_EQ(offsetOf(src.seekRequest(started, 2h, kStart + 3h, p)), 59min + 59s);
    // The request starts from the capped media, yet the target is measured from the programme's
    // start, so -5s gives 0 and not 18:55.
    EXPECT_EQ(offsetOf(src.seekRequest(*capped, -5s, kStart + 3h, p)), 0s);
    // No window: not a replay.
    EXPECT_FALSE(
        src.seekRequest(copyWith(started, {.catchupBase = std::optional<CatchupBase>()}), 1min, kStart + 3h, p));
}

TEST(ReplaySeek, HooksRebuildOnTheirClock)
{
    auto src = std::make_shared<const ReplaySource>(xtreamSource(CatchupStyle::path));
    const Programme p = programme(kStart, 60min);
    // Captured by reference in the clock below, so changing this variable moves the time the hooks
    // see.
    UtcTime now = kStart + 30min;
    const PlaybackHooks hooks = replayPlaybackHooks([&now] { return now; }, src, true, {}, p);
    ASSERT_TRUE(hooks.onSeekRebuild);
    // Channel steps, digits and next or previous have no meaning inside a replay, so those hooks
    // must stay empty.
    EXPECT_FALSE(hooks.onChannelStep || hooks.onDigit || hooks.onLastChannel || hooks.next || hooks.previous);

    const PlayableMedia media = buildReplayRequest(*src, p, *src->replayUrlAt(now, p, kStart));
    std::optional<PlayableMedia> rebuilt = test::runTask(hooks.onSeekRebuild(media, 45min + 30s));
    ASSERT_TRUE(rebuilt);
    // Capped at 29 minutes in; the Xtream start is whole minutes.
    EXPECT_EQ((*(*rebuilt)->catchupBase)->offset, 29min);
    // 21:05 plus 29 minutes is 21:34; with 60 minutes of offset and 30 of correction the server's
    // time is 23:04. The 31 minutes left plus 5 of padding make 36.
    EXPECT_EQ(s((*rebuilt)->url), "http://xt/timeshift/u/p/36/2024-03-09:23-04/42.ts");
    now = kStart + 2h;
    rebuilt = test::runTask(hooks.onSeekRebuild(media, 45min + 30s));
    ASSERT_TRUE(rebuilt);
    // The programme has ended, so the cap of a minute behind now no longer holds the seek back.
    // The wanted 45:30 is still cut to whole minutes, because the Xtream address cannot express
    // seconds.
    EXPECT_EQ((*(*rebuilt)->catchupBase)->offset, 45min);
}

// A task with nothing to wait for, since the back callback has to return one.
QCoro::Task<void> done() { co_return; }

TEST(ReplayHooks, CaptionUnderTheTitleAndTheButtonBackToTheList)
{
    auto src = std::make_shared<const ReplaySource>(templateSource());
    const Programme p = programme(kStart, 90min);
    int backs = 0;
    const PlaybackHooks hooks = replayPlaybackHooks([] { return kStart + 3h; }, src, true,
                                                    [&backs] {
                                                        ++backs;
                                                        return done();
                                                    },
                                                    p);

    HookView caption = buildHookView(hooks.controlsInfoBuilder, {}, QStringLiteral("controlsInfoBuilder"));
    EXPECT_EQ(caption.source, QUrl(QStringLiteral("qrc:/Torvel/ui/player/ReplayBadge.qml")));
    // The cast gives null when the builder returned another type, hence the assert before use. The
    // pointer belongs to the caption view, which has to stay alive meanwhile.
    const auto *model = qobject_cast<ReplayCaption *>(caption.model.get());
    ASSERT_TRUE(model);
    EXPECT_EQ(model->channelName(), QStringLiteral("News 24"));

    HookView button = buildHookView(hooks.auxiliaryBuilder, {}, QStringLiteral("auxiliaryBuilder"));
    EXPECT_EQ(button.source, QUrl(QStringLiteral("qrc:/Torvel/ui/player/BackToReplayListButton.qml")));
    const auto *back = qobject_cast<ReplayBackControl *>(button.model.get());
    ASSERT_TRUE(back);
    // The counter is read right after this call without waiting, so the callback has to run within
    // activate().
    back->activate();
    EXPECT_EQ(backs, 1);

    // The texts in each language: the range in local times, left to right inside any text.
    const TimeSource clock = [] { return kStart; };
    // U+2066 and U+2069 open and close a left-to-right isolate, which keeps the start time before
    // the stop time in the Arabic text too. 21:05 plus 90 minutes is 22:35.
    const struct {
        AppLanguage language;
        bool clock24h;
        const char16_t *caption;
        const char16_t *back;
    } texts[] = {
        {AppLanguage::en, true, u"Replay · \u206621:05\u201322:35\u2069", u"Back to replay list"},
        {AppLanguage::fr, true, u"Revoir · \u206621:05\u201322:35\u2069", u"Retour à la liste des replays"},
        {AppLanguage::ar, true, u"إعادة · \u206621:05\u201322:35\u2069", u"العودة إلى قائمة الإعادات"},
    };
    for (const auto &t : texts) {
        L10nTexts l10n(t.language, &clock);
        // The zone is passed in, so the expected times do not depend on the machine that runs the
        // test.
        const ReplayCaption inUtc(QStringLiteral("News 24"), kStart, kStart + 90min, t.clock24h, QTimeZone::utc());
        EXPECT_EQ(inUtc.replayText(&l10n), QString::fromUtf16(t.caption)) << s(l10n.localeName());
        EXPECT_EQ(ReplayBackControl::label(&l10n), QString::fromUtf16(t.back));
    }
    // A Paris evening is an hour later.
    L10nTexts en(AppLanguage::en, &clock);
    const ReplayCaption paris(QStringLiteral("News 24"), kStart, kStart + 90min, true, QTimeZone("Europe/Paris"));
    EXPECT_EQ(paris.replayText(&en), QString::fromUtf16(u"Replay · \u206622:05\u201323:35\u2069"));
}

TEST(ReplayDays, CalendarDaysFollowTheLocalDate)
{
    const QTimeZone paris("Europe/Paris");
    const QTimeZone utc = QTimeZone::utc();
    // 21:05 UTC is 22:05 in Paris; 23:30 UTC is already the next day there.
    EXPECT_EQ(calendarDaysBetween(kStart, kStart, paris), 0);
    // 2 hours 25 minutes later it is 23:30 UTC but 00:30 on 10 March in Paris. The count compares
    // local dates, so under three hours can already be one day.
    EXPECT_EQ(calendarDaysBetween(kStart + 2h + 25min, kStart, paris), 1);
    EXPECT_EQ(calendarDaysBetween(kStart + 2h + 25min, kStart, utc), 0);
    EXPECT_EQ(calendarDaysBetween(kStart - 72h, kStart, paris), -3);
    // Across the spring change of clocks (31 March) the day count stays whole.
    EXPECT_EQ(calendarDaysBetween(kStart + 24h * 30, kStart, paris), 30);
}

} // namespace
