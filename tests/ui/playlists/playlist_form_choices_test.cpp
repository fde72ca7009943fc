// The chips of the form's choices: the value each chooses, its label in the
// page's language and the element key the screen and its tests find it by.

#include "ui/playlists/playlist_form_page.h"

#include "frame/l10n/app_localizations.h"
#include "ui/playlists/playlists_texts.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

// Flattens each chip to "value=key=label", for example "xtream=playlists-mode-xtream=Xtream
// login". One list comparison then covers all three parts, the number of chips and their order.
QStringList chipsOf(const QVariantList &chips)
{
    QStringList out;
    for (const QVariant &chip : chips) {
        const auto c = chip.value<PlaylistFormChoice>();
        out << c.value.toString() + u'=' + c.key + u'=' + c.label;
    }
    return out;
}

TEST(PlaylistFormChoices, EachChipChoosesItsValueUnderItsKey)
{
    const AppLocalizationsEn en;
    // The flag says whether files can be picked. With `false` the M3U file chip is left out and
    // the other two modes keep their places, as the second case shows.
    const PlaylistFormChoices with = playlistFormChoices(en, true);
    struct Case {
        const char *name;
        QVariantList chips;
        QStringList expected;
    } cases[] = {
        {"modes",
         with.modes,
         {"xtream=playlists-mode-xtream=Xtream login", "m3uUrl=playlists-mode-m3u-url=M3U link",
          "m3uFile=playlists-mode-m3u-file=M3U file"}},
        {"modes without a picker",
         playlistFormChoices(en, false).modes,
         {"xtream=playlists-mode-xtream=Xtream login", "m3uUrl=playlists-mode-m3u-url=M3U link"}},
        {"encodings",
         with.encodings,
         {"utf8=playlists-encoding-auto=" + catalogueText(en, PlaylistsText::encUtf8),
          "cp1256=playlists-encoding-cp1256=" + catalogueText(en, PlaylistsText::encCp1256),
          "latin1=playlists-encoding-latin1=" + catalogueText(en, PlaylistsText::encLatin1)}},
        {"live formats",
         with.liveFormats,
         {"ts=playlists-live-format-ts=" + catalogueText(en, PlaylistsText::fmtTs),
          "m3u8=playlists-live-format-hls=" + catalogueText(en, PlaylistsText::fmtM3u8)}},
        {"catch-up styles",
         with.catchupStyles,
         {"path=playlists-catchup-path=" + catalogueText(en, PlaylistsText::catchupPath),
          "php=playlists-catchup-php=" + catalogueText(en, PlaylistsText::catchupPhp)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chipsOf(c.chips), c.expected) << c.name;

    // Each user agent chip carries the key of its choice; the refresh chips
    // carry hours, 0 for the application's default.
    QStringList agents;
    for (const QVariant &chip : with.userAgents) {
        const auto c = chip.value<PlaylistFormChoice>();
        // The chip's value is turned back into the enum and its key computed from that, so the
        // value's text has to be a name that `parseEnum` knows. This ties the value and the key of
        // a chip to the same choice.
        EXPECT_EQ(c.key, userAgentChipKey(*parseEnum<UaChoice>(c.value.toString())));
        agents << c.value.toString();
    }
    EXPECT_EQ(agents, (QStringList{"appDefault", "vlc", "kodi", "browser", "custom"}));
    // The hours are compared as a whole list because their order is the order of the chips. The 0
    // stands first and has a key that names the default instead of a number.
    QList<int> hours;
    for (const QVariant &chip : with.refreshes)
        hours << chip.value<PlaylistFormChoice>().value.toInt();
    EXPECT_EQ(hours, (QList<int>{0, 6, 12, 24, 48}));
    EXPECT_EQ(with.refreshes.first().value<PlaylistFormChoice>().key, QStringLiteral("playlists-refresh-default"));
    // The same choices in French must give a different list, which shows that the labels follow
    // the catalogue passed in.
    EXPECT_NE(chipsOf(playlistFormChoices(AppLocalizationsFr(), true).modes), chipsOf(with.modes));
}

} // namespace
} // namespace torvel
