// Track labels: languages, codecs, layouts and the numbered label.

#include "player/track_labels.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

// The label without its directional isolates, for reading.
QString bare(QString text)
{
    // U+2066 opens a left-to-right isolate and U+2069 closes it. Both are invisible, so a mismatch
    // in them would be hard to see in a failed comparison.
    text.remove(QChar(0x2066));
    text.remove(QChar(0x2069));
    return text;
}

// Every track built here has the id "1"; a test that puts two in one list must give one of them
// another id.
PlayerTrack track(PlayerTrackType type, std::optional<QString> language, std::optional<QString> title,
                  std::optional<QString> codec, std::optional<int> channels = std::nullopt)
{
    return {.id = QStringLiteral("1"),
            .type = type,
            .title = std::move(title),
            .language = std::move(language),
            .codec = std::move(codec),
            .channels = channels};
}

// The code is trimmed, its case ignored and its region dropped, after a hyphen or an underscore
// alike. A language without a listed name falls back to its code in capitals ("pol" to "POL",
// "ja-JP" to "JA"), while four letters or a digit give nothing. "und" and "zxx" are the standard
// codes for an undetermined language and for no language, so they have no name either.
TEST(TrackLabelsTest, LanguagesByCodeAndTheirFallbacks)
{
    const struct {
        std::optional<QString> code;
        std::optional<QString> name;
    } cases[] = {
        {QStringLiteral("ENG "), QStringLiteral("English")},
        {QStringLiteral("fr-CA"), QStringLiteral("Français")},
        {QStringLiteral("pt_BR"), QStringLiteral("Português")},
        {QStringLiteral("ara"), QStringLiteral("العربية")},
        {QStringLiteral("und"), std::nullopt},
        {QStringLiteral("zxx"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {std::nullopt, std::nullopt},
        {QStringLiteral("xx-YY"), QStringLiteral("XX")},
        {QStringLiteral("pol"), QStringLiteral("POL")},
        {QStringLiteral("ja-JP"), QStringLiteral("JA")},
        {QStringLiteral("abcd"), std::nullopt},
        {QStringLiteral("e1"), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(languageName(c.code), c.name) << c.code.value_or(QStringLiteral("(none)")).toStdString();
}

TEST(TrackLabelsTest, CodecNamesClosedCaptionsAndLayouts)
{
    // Known codecs map to short names. An unknown one keeps its letters in capitals, loses spaces
    // and punctuation, and is cut at 16 characters: the 19 letters a to s end at P. With nothing
    // left, as for "!!", there is no label.
    const struct {
        const char *codec;
        std::optional<QString> label;
    } codecs[] = {
        {"ac3", QStringLiteral("AC3")},
        {" AAC_LATM", QStringLiteral("AAC")},
        {"mov_text", QStringLiteral("TX3G")},
        {"hdmv_pgs_subtitle", QStringLiteral("PGS")},
        {"pcm_s16le", QStringLiteral("PCM")},
        {"weird codec!", QStringLiteral("WEIRDCODEC")},
        {"abcdefghijklmnopqrs", QStringLiteral("ABCDEFGHIJKLMNOP")},
        {"!!", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : codecs)
        EXPECT_EQ(trackCodecLabel(QString::fromLatin1(c.codec)), c.label) << c.codec;

    // Either the codec or the title is enough to make a caption track; the last case has neither.
    EXPECT_TRUE(isClosedCaptionTrack(QStringLiteral(" EIA_608"), std::nullopt));
    EXPECT_TRUE(isClosedCaptionTrack(QStringLiteral("subrip"), QStringLiteral("English (Closed Captions)")));
    EXPECT_FALSE(isClosedCaptionTrack(QStringLiteral("subrip"), QStringLiteral("English")));

    AppLocalizationsEn en;
    AppLocalizationsFr fr;
    EXPECT_EQ(channelLayoutLabel(1, en), QStringLiteral("Mono"));
    EXPECT_EQ(channelLayoutLabel(2, fr), QStringLiteral("Stéréo"));
    EXPECT_EQ(channelLayoutLabel(6, en), QStringLiteral("5.1"));
    // A channel count without a known layout gives no label rather than a bare number.
    EXPECT_EQ(channelLayoutLabel(4, en), std::nullopt);
}

TEST(TrackLabelsTest, PartsAndNumberedLabels)
{
    AppLocalizationsEn en;
    AppLocalizationsAr ar;
    using T = PlayerTrackType;
    // The label runs number, language or else title, then codec and layout joined by a space.
    // Later checks use entries 0, 1 and 5 by index, so add new cases at the end.
    const struct {
        const char *what;
        PlayerTrack track;
        int number;
        QString label;
    } cases[] = {
        {"language, codec and layout", track(T::audio, QStringLiteral("eng"), {}, QStringLiteral("aac"), 6), 1,
         QStringLiteral("1 · English · AAC 5.1")},
        {"codec and layout alone", track(T::audio, {}, {}, QStringLiteral("ac3"), 2), 2,
         QStringLiteral("2 · AC3 Stereo")},
        {"a layout without codec", track(T::audio, QStringLiteral("fra"), {}, {}, 6), 1,
         QStringLiteral("1 · Français · 5.1")},
        {"closed captions", track(T::subtitle, QStringLiteral("eng"), {}, QStringLiteral("eia_608")), 1,
         QStringLiteral("1 · Closed captions")},
        {"the title when the language is unknown",
         track(T::subtitle, QStringLiteral("und"), QStringLiteral(" Commentary "), QStringLiteral("subrip")), 4,
         QStringLiteral("4 · Commentary · SRT")},
        {"no layout for subtitles", track(T::subtitle, QStringLiteral("eng"), {}, QStringLiteral("subrip"), 2), 1,
         QStringLiteral("1 · English · SRT")},
        {"nothing known", track(T::audio, {}, QStringLiteral("  "), {}), 3, QStringLiteral("Track 3")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The isolates are stripped here to keep the table readable; the exact characters are
        // compared after the loop.
        EXPECT_EQ(bare(trackLabel(c.number, c.track, en)), c.label);
    }
    // The number and the later parts are isolated; a codec standing first is too.
    EXPECT_EQ(trackLabel(1, cases[0].track, en), QStringLiteral("\u20661\u2069 · English · \u2066AAC 5.1\u2069"));
    EXPECT_EQ(trackLabel(2, cases[1].track, en), QStringLiteral("\u20662\u2069 · \u2066AC3 Stereo\u2069"));
    // In Arabic the text runs right to left. The fallback word and the layout name are translated,
    // while the codec name stays in Latin letters.
    EXPECT_EQ(bare(trackLabel(3, track(T::audio, {}, {}, {}), ar)), QStringLiteral("مسار 3"));
    EXPECT_EQ(bare(trackLabel(2, track(T::audio, {}, {}, QStringLiteral("mp3"), 2), ar)),
              QStringLiteral("2 · MP3 ستيريو"));

    // Numbered by place in the list.
    PlayerTrack second = track(T::subtitle, QStringLiteral("fra"), {}, QStringLiteral("mov_text"));
    // Sets this track apart from the first one in the list, which also came from track() with the
    // id "1".
    second.id = QStringLiteral("2");
    // The reused entry takes the first place, so the second track must be numbered 2.
    const QList<PlayerTrack> list{cases[5].track, second};
    EXPECT_EQ(bare(trackLabelInList(second, list, en)), QStringLiteral("2 · Français · TX3G"));
}

} // namespace
} // namespace torvel
