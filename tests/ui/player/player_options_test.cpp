// The options panel's rows, choices and stream information rows as tables,
// and its page holder with the queue of keys pressed during a page change.

#include "ui/player/player_options.h"

#include "frame/l10n/l10n.h"

#include "ui/support/localizations.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using namespace std::chrono_literals;
using P = PlayerOptionsPage;

using test::ar;
using test::en;
using test::fr;

// Puts the invisible left-to-right isolates around a text, as the labels do for numbers and codec
// names. Without them an expected string looks right in a failure message but does not compare
// equal.
QString iso(const QString &s) { return isolateLtr(s); }

// Language and codec have no default, so each call states whether they are known. The rows for
// tracks depend on exactly that.
PlayerTrack track(PlayerTrackType type, const QString &id, std::optional<QString> lang, std::optional<QString> codec,
                  std::optional<QString> title = std::nullopt, std::optional<int> channels = std::nullopt)
{
    PlayerTrack t;
    t.id = id;
    t.type = type;
    t.language = std::move(lang);
    t.codec = std::move(codec);
    t.title = std::move(title);
    t.channels = channels;
    return t;
}

PlayableMedia media(MediaKind kind, bool catchup = false)
{
    std::optional<CatchupBase> base;
    // The base holds a fixed start and length because the type needs them. What tells a replay
    // from plain live in these tests is that a base is present at all.
    if (catchup)
        base = CatchupBase({.programmeStartUtc = utcFromMicros(0), .programmeDuration = 60min});
    return PlayableMedia({.url = QStringLiteral("http://127.0.0.1/x"),
                          .kind = kind,
                          .playlistId = 1,
                          .itemKey = ItemKey::fromValidText(QStringLiteral("x:1")),
                          .title = QStringLiteral("T"),
                          .catchupBase = base});
}

// Keeps the order of the rows, so comparing with a list checks their sequence as well as which
// ones are there.
QList<P> pagesOf(const QList<PlayerOptionRowValue> &rows)
{
    QList<P> pages;
    for (const auto &r : rows)
        pages << r.page;
    return pages;
}

// A row may exist without a value, which comes back as nullopt. The "(no row)" text keeps a
// missing row apart from that case.
std::optional<QString> valueOf(const QList<PlayerOptionRowValue> &rows, P page)
{
    for (const auto &r : rows)
        if (r.page == page)
            return r.value;
    return QStringLiteral("(no row)");
}

TEST(PlayerOptionsTest, TheMainPageShowsOnlyTheRowsThatApplyWithTheirValues)
{
    using T = PlayerTrackType;
    // Six channels are written as 5.1 in the values further down.
    const PlayerTrack eng = track(T::audio, "1", "eng", "aac", std::nullopt, 6);
    const PlayerTrack odd = track(T::audio, "1", std::nullopt, "xyz!!");
    // With neither language nor codec there is nothing to name this track by. Alone it gives no
    // audio row; beside a second track it does, since there is then something to choose.
    const PlayerTrack none = track(T::audio, "1", std::nullopt, std::nullopt);
    struct Case {
        const char *name;
        OptionsInputs in;
        QList<P> pages;
    };
    OptionsInputs oneNamed;
    oneNamed.tracks.audio = {eng};
    OptionsInputs oneUnnamed;
    oneUnnamed.tracks.audio = {none};
    OptionsInputs twoUnnamed;
    twoUnnamed.tracks.audio = {none, track(T::audio, "2", std::nullopt, std::nullopt)};
    // Starting from the unnamed track keeps the audio row out, so the media is the one thing that
    // changes the rows of the live and replay cases.
    OptionsInputs live = oneUnnamed;
    live.media = media(MediaKind::live);
    OptionsInputs replay = oneUnnamed;
    // A live item with a catch-up base gets the speed row back, which plain live does not have.
    replay.media = media(MediaKind::live, true);
    OptionsInputs subs = oneUnnamed;
    subs.tracks.subtitles = {track(T::subtitle, "1", "fre", "subrip")};
    // The rows that stay when there is no audio or subtitle row to show, in panel order. Those two
    // go in front of them.
    const QList<P> rest{P::speed, P::picture, P::sleep, P::audioOutput, P::info};
    const Case cases[] = {
        {"one audio track with a codec name", oneNamed, QList<P>{P::audio} + rest},
        {"one odd codec still has a name", {.tracks = {.audio = {odd}}}, QList<P>{P::audio} + rest},
        {"one track without a codec", oneUnnamed, rest},
        {"two tracks without codecs", twoUnnamed, QList<P>{P::audio} + rest},
        {"live without catch-up", live, {P::picture, P::sleep, P::audioOutput, P::info}},
        {"replay", replay, rest},
        {"subtitles", subs, QList<P>{P::subtitles} + rest},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pagesOf(optionsMainRows(c.in, en)), c.pages) << c.name;

    // Values: the shown audio track (the first for an unknown id), subtitles
    // off for "no", speed, picture, sleep, output and the stream line.
    OptionsInputs in;
    in.tracks.audio = {eng, track(T::audio, "2", "fra", "ac3", std::nullopt, 2)};
    // No track has the id 9, so the value falls back to the first track, the English one with 5.1
    // sound.
    in.tracks.selectedAudio = QStringLiteral("9");
    in.tracks.subtitles = {track(T::subtitle, "1", "fre", "subrip")};
    // "no" is the id that stands for subtitles off, and the Off choice carries the same text as
    // its action.
    in.tracks.selectedSubtitle = QStringLiteral("no");
    in.speed = 1.25;
    in.aspect = AspectMode::stretch;
    // The value is built from the minutes left, not from the minutes chosen: 15 were picked and
    // the row says 1. The end time can stay null here.
    in.sleep = {.minutes = 15, .endsAt = QDateTime(), .minutesLeft = 1};
    in.audioOutput = AudioOutput::stereo;
    in.videoWidth = 1920;
    in.videoHeight = 1080;
    auto rows = optionsMainRows(in, en);
    EXPECT_EQ(valueOf(rows, P::audio), u"English · AAC 5.1");
    EXPECT_EQ(valueOf(rows, P::subtitles), u"Off");
    EXPECT_EQ(valueOf(rows, P::speed), iso(QStringLiteral("1.25×")));
    EXPECT_EQ(valueOf(rows, P::picture), u"Stretch");
    EXPECT_EQ(valueOf(rows, P::sleep), u"Ends in 1 min");
    EXPECT_EQ(valueOf(rows, P::audioOutput), u"Stereo");
    EXPECT_EQ(valueOf(rows, P::info), QStringLiteral("Default · ") + iso(QStringLiteral("1920 × 1080")));
    in.tracks.selectedSubtitle = QStringLiteral("1");
    in.speed = 1.0;
    // The height is still 1080, but a size needs both numbers. With the width gone the stream line
    // keeps the decoder mode alone, with no separator after it.
    in.videoWidth.reset();
    in.sleep = {};
    rows = optionsMainRows(in, fr);
    EXPECT_EQ(valueOf(rows, P::subtitles), u"Français · SRT");
    EXPECT_EQ(valueOf(rows, P::speed), u"Normale");
    EXPECT_EQ(valueOf(rows, P::sleep), u"Désactivée");
    EXPECT_EQ(valueOf(rows, P::info), u"Par défaut");
    // The same input is read again in Arabic, so the language comes from the argument and is not
    // kept from the call before.
    EXPECT_EQ(valueOf(optionsMainRows(in, ar), P::audioOutput), u"ستيريو");
}

TEST(PlayerOptionsTest, ChoicePagesMarkTheCurrentChoiceAndCarryTheirActions)
{
    using T = PlayerTrackType;
    OptionsInputs in;
    // The second track has an unknown language code and no channel count, so it tests the naming
    // with less to go on than the first.
    in.tracks.audio = {track(T::audio, "1", "eng", "aac", QStringLiteral("Director"), 2),
                       track(T::audio, "2", "xx", "ac3", QStringLiteral("Dub"))};
    in.tracks.selectedAudio = QStringLiteral("2");
    // One track holds closed captions and one ordinary subtitles. Both have titles, so a missing
    // detail on the first must come from its codec.
    in.tracks.subtitles = {track(T::subtitle, "3", "eng", "eia_608", QStringLiteral("CC")),
                           track(T::subtitle, "4", "fra", "subrip", QStringLiteral("Forced"))};

    const auto audio = optionsChoices(P::audio, in, en);
    // An ASSERT, because the lines below index into the list and would read past its end if it
    // were shorter.
    ASSERT_EQ(audio.size(), 2);
    EXPECT_EQ(audio[0].label, iso("1") + QStringLiteral(" · English · ") + iso(QStringLiteral("AAC Stereo")));
    EXPECT_EQ(audio[0].detail, u"Director");
    EXPECT_EQ(audio[1].detail, u"Dub"); // "xx" is shown as XX, a name
    EXPECT_TRUE(audio[1].selected);
    EXPECT_EQ(audio[1].action, OptionChoiceAction(QStringLiteral("2")));
    // initialChoice returns the index of the selected row, here the second track.
    EXPECT_EQ(initialChoice(audio), 1);

    // Subtitles: "Off" first and selected with nothing chosen; no detail on closed captions.
    auto subs = optionsChoices(P::subtitles, in, en);
    ASSERT_EQ(subs.size(), 3);
    EXPECT_EQ(subs[0].label, u"Off");
    EXPECT_TRUE(subs[0].selected);
    EXPECT_EQ(subs[0].action, OptionChoiceAction(QStringLiteral("no")));
    EXPECT_EQ(subs[1].detail, std::nullopt);
    EXPECT_EQ(subs[2].detail, u"Forced");
    EXPECT_EQ(initialChoice(subs), 0);
    // Off takes index 0 and shifts the tracks by one, so the second track is row 2.
    in.tracks.selectedSubtitle = QStringLiteral("4");
    subs = optionsChoices(P::subtitles, in, en);
    EXPECT_FALSE(subs[0].selected);
    EXPECT_EQ(initialChoice(subs), 2);

    // Speed: exactly the current value, "Normal · 1×".
    in.speed = 1.25;
    const auto speed = optionsChoices(P::speed, in, en);
    // The rows rise in speed: 0.75 at index 1, normal at 2 and 1.25 at 3.
    ASSERT_EQ(speed.size(), 6);
    EXPECT_EQ(speed[2].label, QStringLiteral("Normal · ") + iso(QStringLiteral("1×")));
    EXPECT_EQ(speed[1].label, iso(QStringLiteral("0.75×")));
    EXPECT_EQ(initialChoice(speed), 3);
    EXPECT_EQ(speed[3].action, OptionChoiceAction(1.25));
    // 1.1 is not among the offered speeds. It is not rounded to a near one, so no row is marked
    // and the focus still gets a valid row.
    in.speed = 1.1;
    EXPECT_EQ(initialChoice(optionsChoices(P::speed, in, en)), 0); // none selected: the first

    const auto picture = optionsChoices(P::picture, in, fr);
    EXPECT_EQ(picture[0].label, u"Originale");
    EXPECT_EQ(picture[2].detail, u"Remplit l’écran, les bords sont rognés");
    // No aspect was set on the input in this test, so the marked row shows the default.
    EXPECT_TRUE(picture[1].selected); // fit

    // Sleep: 15 minutes chosen, 1 left: the row and its detail.
    in.sleep = {.minutes = 15, .endsAt = QDateTime(), .minutesLeft = 1};
    const auto sleep = optionsChoices(P::sleep, in, en);
    // Off comes first, then the durations from 15 minutes at index 1 to 120 at index 6.
    ASSERT_EQ(sleep.size(), 7);
    EXPECT_EQ(sleep[0].label, u"Off");
    EXPECT_EQ(sleep[1].label, u"15 min");
    EXPECT_TRUE(sleep[1].selected);
    EXPECT_EQ(sleep[1].detail, u"Ends in 1 min");
    // The type of the action differs by page: an int of minutes here, a double for speed and a
    // string id for tracks. A literal of another type would not stand for the same choice.
    EXPECT_EQ(sleep[6].action, OptionChoiceAction(120));
    EXPECT_EQ(optionsChoices(P::sleep, in, ar)[1].label, u"15 دقيقة");

    const auto output = optionsChoices(P::audioOutput, in, en);
    EXPECT_EQ(output[1].label, u"Stereo");
    EXPECT_EQ(output[0].detail, u"As the stream sends it, surround when available");
    EXPECT_TRUE(output[0].selected);
    // The main and information pages offer nothing to pick, so they give an empty list and not an
    // error.
    EXPECT_TRUE(optionsChoices(P::main, in, en).isEmpty());
    EXPECT_TRUE(optionsChoices(P::info, in, en).isEmpty());
}

TEST(PlayerOptionsTest, StreamInformationRowsWithDashesIsolatesAndTheSnapshotsSize)
{
    // The decoder mode is left alone, which is why the second value reads Default, with the
    // hardware decoder in brackets after it.
    StreamStats s;
    s.videoCodec = QStringLiteral("H.264");
    s.hwdec = QStringLiteral("vaapi");
    s.fps = 25;
    s.audioCodec = QStringLiteral("AAC");
    // Four channels have no name of their own here and show as the bare number. Six, set further
    // down, show as 5.1.
    s.audioChannels = 4;
    s.bitrateKbps = 4628;
    auto rows = streamInfoRows(s, 1280, 720, en);
    ASSERT_EQ(rows.size(), 7);
    // Collecting the values checks the order of all seven rows in one comparison: video codec,
    // decoder, size, frame rate, audio codec, channels, bit rate.
    QStringList values;
    for (const auto &r : rows)
        values << r.value;
    EXPECT_EQ(values, (QStringList{iso("H.264"), QStringLiteral("Default (") + iso("vaapi") + u')',
                                   iso(QStringLiteral("1280 × 720")), iso("25") + QStringLiteral(" fps"), iso("AAC"),
                                   iso("4"), iso("4628") + QStringLiteral(" kbit/s")}));
    EXPECT_EQ(rows[3].label, u"Frame rate");
    EXPECT_EQ(streamInfoRows(s, 1280, 720, fr)[3].value, iso("25") + QStringLiteral(" i/s"));
    s.audioChannels = 6;
    s.decoderMode = DecoderMode::software;
    // Without a hardware decoder the brackets go too, and the row holds the name of the mode
    // alone.
    s.hwdec.reset();
    // A width of 0 with no height is no size, so the row shows a dash and not "0 ×" something.
    rows = streamInfoRows(s, 0, std::nullopt, ar);
    EXPECT_EQ(rows[1].value, u"البرمجي");
    EXPECT_EQ(rows[2].value, u"—");
    EXPECT_EQ(rows[5].value, u"5.1");
    const auto empty = streamInfoRows(StreamStats{}, std::nullopt, std::nullopt, en);
    // Row 1 is left out because the decoder mode has a value even in untouched stats, so that row
    // has something to show.
    for (int i : {0, 2, 3, 4, 5, 6})
        EXPECT_EQ(empty[i].value, u"—") << i;
}

TEST(PlayerOptionsPanelTest, PagesReturnToTheirRowAndKeysDuringAChangeAreQueued)
{
    PlayerOptionsPanel panel;
    int notes = 0;
    QObject::connect(&panel, &PlayerOptionsPanel::changed, [&] { ++notes; });
    EXPECT_FALSE(panel.closePage()); // on the main page: nothing
    panel.openPage(P::speed);
    panel.openPage(P::speed); // the same page: no note
    // Opening the page that is already open must not notify, or listeners would rebuild for
    // nothing.
    EXPECT_EQ(notes, 1);
    EXPECT_TRUE(panel.closePage());
    EXPECT_EQ(panel.page(), P::main);
    // closePage remembers the page it left so that the main page can focus its row. Taking the
    // value clears it; returnPage further down reads it without clearing.
    EXPECT_EQ(panel.takeReturnPage(), P::speed);
    EXPECT_EQ(panel.takeReturnPage(), std::nullopt); // used once
    panel.openPage(P::sleep);
    panel.backToMain(); // the panel closing: no row to return to
    EXPECT_EQ(panel.page(), P::main);
    EXPECT_EQ(panel.returnPage(), std::nullopt);
    // The four notes are the two real openings, closePage and backToMain. Taking the return page
    // adds none.
    EXPECT_EQ(notes, 4);

    // Outside a change nothing is taken.
    EXPECT_FALSE(panel.filterKey(Qt::Key_Down, true, false));
    // From here keys are held back until the change ends. A true result from filterKey means that
    // the panel took the key and the caller must not handle it.
    panel.beginTransition();
    EXPECT_TRUE(panel.filterKey(Qt::Key_Down, true, false));
    EXPECT_TRUE(panel.filterKey(Qt::Key_Down, true, true));    // a repeat is swallowed
    EXPECT_FALSE(panel.filterKey(Qt::Key_Down, false, false)); // releases are left alone
    EXPECT_FALSE(panel.filterKey(Qt::Key_A, true, false));     // not an arrow or activation
    EXPECT_TRUE(panel.filterKey(Qt::Key_Return, true, false));
    // Down and Return. The repeat was taken as well but not stored, so a held key cannot pile up
    // moves to be replayed later.
    EXPECT_EQ(panel.queuedKeys(), 2);
    // Keys come back in the order they were pressed, so Down moves before Return activates.
    EXPECT_EQ(panel.takeQueuedKey(), Qt::Key_Down);
    EXPECT_EQ(panel.takeQueuedKey(), Qt::Key_Return);
    // Both keys are out, yet the change goes on until a take finds the queue empty. A caller must
    // therefore keep taking until it gets nullopt; stopping after the last key would leave the
    // panel holding keys back.
    EXPECT_TRUE(panel.inTransition());
    EXPECT_EQ(panel.takeQueuedKey(), std::nullopt);
    EXPECT_FALSE(panel.inTransition()); // an empty queue ends the change
}

TEST(PlayerOptionsTest, SpeedAndAspectLabels)
{
    // Decimals that are not needed are dropped, so 2.0 reads 2×, while 0.25 keeps both of its
    // digits.
    EXPECT_EQ(formatSpeedLabel(2.0), iso(QStringLiteral("2×")));
    EXPECT_EQ(formatSpeedLabel(0.25), iso(QStringLiteral("0.25×")));
    EXPECT_EQ(aspectModeLabel(AspectMode::fill, ar), u"ملء");
    EXPECT_EQ(optionsPageTitle(P::info, fr), u"Infos du flux");
}

} // namespace
} // namespace torvel
