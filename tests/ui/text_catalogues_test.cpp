// Every area's text catalogue: a text for each id in the three languages,
// with the same placeholders in each; and how a catalogue's text is chosen
// and filled. A new catalogue adds its line to the first test.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"
#include "player/track_texts.h"
#include "support/text_catalogue_checks.h"
#include "ui/backup/backup_texts.h"
#include "ui/help/help_texts.h"
#include "ui/home/home_texts.h"
#include "ui/kit/file_dialog_texts.h"
#include "ui/kit/guide_picker_texts.h"
#include "ui/kit/kit_texts.h"
#include "ui/lan/lan_texts.h"
#include "ui/library/continue_watching_texts.h"
#include "ui/library/details_texts.h"
#include "ui/library/episode_texts.h"
#include "ui/library/favorites_texts.h"
#include "ui/library/library_texts.h"
#include "ui/library/series_details_texts.h"
#include "ui/live/guide_texts.h"
#include "ui/live/live_texts.h"
#include "ui/player/player_texts.h"
#include "ui/playlists/playlists_texts.h"
#include "ui/search/search_texts.h"
#include "ui/settings/parental_texts.h"
#include "ui/settings/settings_texts.h"
#include "ui/shell/shell_texts.h"
#include "ui/startup/startup_texts.h"
#include "ui/update/update_texts.h"

#include <gtest/gtest.h>

namespace torvel {

// The tests here hold the application's text tables to one standard and pin down how a text is
// looked up. This small sample catalogue has a text with no placeholder, one with one and one with
// two, so that lookup and filling can be checked against known strings that do not change with the
// screens' wording. The real catalogues go through a shared completeness check, and the last test
// compares one title across three of them.
enum class SampleCatalogueText { plain, oneValue, twoValues };
TORVEL_TEXT_CATALOGUE_OF(SampleCatalogueText);
// The columns after the id are French, English and Arabic, in that order; the lookups of `plain`
// below would fail if two of them were swapped.
TORVEL_TEXT_CATALOGUE(SampleCatalogueText, {
                                               {plain, u"Bonjour", u"Hello", u"مرحبا"},
                                               {oneValue, u"%1 trouvé", u"%1 found", u"تم العثور على %1"},
                                               {twoValues, u"%1 sur %2", u"%1 of %2", u"%1 من %2"},
                                           });

namespace {

// One id stands for its whole catalogue, and its type tells the check which catalogue is meant.
// The sample goes through the same check as the real ones.
TEST(TextCatalogues, EveryCatalogueHasEachTextInTheThreeLanguagesWithTheSamePlaceholders)
{
    test::expectCompleteCatalogue(ShellText::back);
    test::expectCompleteCatalogue(LiveText::preparingMessage);
    test::expectCompleteCatalogue(GuideText::less);
    test::expectCompleteCatalogue(PlaylistsText::failOther);
    test::expectCompleteCatalogue(KitText::comingSoon);
    test::expectCompleteCatalogue(StartupText::managePlaylists);
    test::expectCompleteCatalogue(PlayerText::kilobitsPerSecond);
    test::expectCompleteCatalogue(TrackText::numberedTrack);
    test::expectCompleteCatalogue(LanText::reviewReplaceMessage);
    test::expectCompleteCatalogue(LibraryText::lowQuality);
    test::expectCompleteCatalogue(SettingsText::catSpokenLabel);
    test::expectCompleteCatalogue(EpisodeText::startOther);
    test::expectCompleteCatalogue(FavoritesText::orphanSubtitle);
    test::expectCompleteCatalogue(ContinueWatchingText::cancel);
    test::expectCompleteCatalogue(GuidePickerText::couldNotSave);
    test::expectCompleteCatalogue(FileDialogText::keep);
    test::expectCompleteCatalogue(SearchText::addPlaylist);
    test::expectCompleteCatalogue(DetailsText::runtimeHoursMinutes);
    test::expectCompleteCatalogue(HomeText::couldNotLoad);
    test::expectCompleteCatalogue(ParentalText::turnOffConfirm);
    test::expectCompleteCatalogue(BackupText::previewExpiredLine);
    test::expectCompleteCatalogue(SeriesDetailsText::watched);
    test::expectCompleteCatalogue(SampleCatalogueText::twoValues);
    test::expectCompleteCatalogue(UpdateText::systemPackages);
    test::expectCompleteCatalogue(HelpText::channelEmail);
}

TEST(TextCatalogues, ATextIsChosenByLanguageAndItsPlaceholdersFilledInOrder)
{
    const AppLocalizations &fr = appLocalizationsFor(AppLanguage::fr);
    const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
    const AppLocalizations &ar = appLocalizationsFor(AppLanguage::ar);
    EXPECT_EQ(catalogueText(fr, SampleCatalogueText::plain), QStringLiteral("Bonjour"));
    EXPECT_EQ(catalogueText(en, SampleCatalogueText::plain), QStringLiteral("Hello"));
    EXPECT_EQ(catalogueText(ar, SampleCatalogueText::plain), QStringLiteral("مرحبا"));
    // The value takes the place of %1, so "%1 found" becomes "Harbor found".
    EXPECT_EQ(catalogueText(en, SampleCatalogueText::oneValue, QStringLiteral("Harbor")),
              QStringLiteral("Harbor found"));
    // A value that holds a placeholder of its own is not filled again.
    EXPECT_EQ(catalogueText(en, SampleCatalogueText::twoValues, QStringLiteral("%2"), QStringLiteral("3")),
              QStringLiteral("%2 of 3"));
    // The values go in as they are given: the digits stay 1 and 3 in the Arabic text and are not
    // turned into Arabic-Indic ones.
    EXPECT_EQ(catalogueText(ar, SampleCatalogueText::twoValues, QStringLiteral("1"), QStringLiteral("3")),
              QStringLiteral("1 من 3"));
    // The ids run from 0 to 2, so 3 is one past the last. An id without a row gives an empty text
    // rather than that of another row.
    EXPECT_EQ(catalogueText(en, static_cast<SampleCatalogueText>(3)), QString());
    // A real catalogue read through its own function, to show that it picks the language in the
    // same way as the general lookup.
    EXPECT_EQ(shellText(fr, ShellText::exitTitle), QStringLiteral("Quitter Torvel Player ?"));
}

// The home screen's title is the reference and the other two are compared with it, so a rewording
// has to be made in all three catalogues at once.
TEST(TextCatalogues, TheLibraryScreensSayNoPlaylistYetInOneWay)
{
    for (const AppLanguage language : {AppLanguage::fr, AppLanguage::en, AppLanguage::ar}) {
        // The expectations look alike in each round, so the trace adds the language's enum value
        // to a failure.
        SCOPED_TRACE(int(language));
        const AppLocalizations &l = appLocalizationsFor(language);
        const QString home = catalogueText(l, HomeText::noPlaylistTitle);
        EXPECT_EQ(catalogueText(l, SearchText::noPlaylistTitle), home);
        EXPECT_EQ(catalogueText(l, ContinueWatchingText::noPlaylistTitle), home);
    }
}

} // namespace
} // namespace torvel
