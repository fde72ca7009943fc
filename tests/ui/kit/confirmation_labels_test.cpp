// Every confirmation the program asks: its confirming and its cancelling
// button read differently in English, French and Arabic, so that no answer
// is a guess. Where a screen builds its question with a function of its
// own, that function is asked; otherwise the texts it puts on the buttons.

#include "frame/l10n/app_localizations.h"
#include "ui/backup/backup_texts.h"
#include "ui/kit/category_pane_actions.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/kit_texts.h"
#include "ui/lan/lan_texts.h"
#include "ui/library/continue_watching_texts.h"
#include "ui/library/favorites_texts.h"
#include "ui/playlists/playlist_actions.h"
#include "ui/playlists/playlists_texts.h"
#include "ui/settings/parental_texts.h"
#include "ui/settings/settings_texts.h"
#include "ui/shell/shell_texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace torvel {
namespace {

using Buttons = std::pair<QString, QString>; // confirm, cancel

// The buttons the dialog host draws for a request: an empty cancelling
// label reads "Cancel" in the current language.
Buttons buttonsOf(const AppLocalizations &l10n, const DialogRequest &request)
{
    // Without the swap a request that leaves its cancelling label empty would fail the blank check
    // below instead of being compared with the word that is drawn.
    return {request.confirmLabel, request.cancelLabel.isEmpty() ? kitText(l10n, KitText::cancel) : request.cancelLabel};
}

// Only the hidden flag varies: categoryHideDialog is asked once for a visible category and once
// for a hidden one, so both of its questions are covered.
Category categoryNamed(bool hidden)
{
    Category::Data d;
    d.id = 1;
    d.playlistId = 1;
    d.section = Section::live;
    d.extId = QStringLiteral("1");
    d.name = QStringLiteral("News");
    d.hidden = hidden;
    return Category(d);
}

// Each table entry is a function of the language, called again for each one, so its texts are
// looked up afresh and never carried over. The checks are EXPECT, not ASSERT: one run lists every
// clash in the table instead of stopping at the first.
TEST(ConfirmationLabels, EveryConfirmationsTwoButtonsDifferInEachLanguage)
{
    using L = const AppLocalizations &;
    // The language is passed on twice: once to build the request, and once to buttonsOf for the
    // word that replaces an empty cancelling label. Entries that call this lambda capture it by
    // reference, so it must stay declared before the table and live as long.
    const auto playlist = [](L l10n, PlaylistConfirm c) { return buttonsOf(l10n, playlistConfirmRequest(c, l10n)); };
    const struct {
        const char *name;
        std::function<Buttons(L)> buttons;
    } dialogs[] = {
        {"hide a category", [](L l) { return buttonsOf(l, categoryHideDialog(l, categoryNamed(false))); }},
        {"show a category again", [](L l) { return buttonsOf(l, categoryHideDialog(l, categoryNamed(true))); }},
        {"switch playlist", [&](L l) { return playlist(l, switchPlaylistConfirm(l, QStringLiteral("Home"))); }},
        {"refresh playlist", [&](L l) { return playlist(l, refreshPlaylistConfirm(l, QStringLiteral("Home"))); }},
        {"remove playlist", [&](L l) { return playlist(l, removePlaylistConfirm(l, QStringLiteral("Home"))); }},
        {"turn parental control off",
         [&](L l) {
             // Only the confirming label is given here; the cancelling one is whatever
             // playlistConfirmRequest makes of a default PlaylistConfirm.
             return playlist(l, PlaylistConfirm{.confirmLabel = parentalText(l, ParentalText::turnOffConfirm)});
         }},
        {"remove a favorite",
         [](L l) {
             return Buttons{favoritesText(l, FavoritesText::remove), favoritesText(l, FavoritesText::cancel)};
         }},
        {"remove from continue watching",
         [](L l) {
             return Buttons{continueWatchingText(l, ContinueWatchingText::remove),
                            continueWatchingText(l, ContinueWatchingText::cancel)};
         }},
        {"leave the program",
         [](L l) {
             return Buttons{shellText(l, ShellText::exit), shellText(l, ShellText::stay)};
         }},
        {"undo the last restore",
         [](L l) {
             return Buttons{backupText(l, BackupText::undoConfirmLabel), backupText(l, BackupText::undoCancelLabel)};
         }},
        {"replace this device's data",
         [](L l) {
             return Buttons{backupText(l, BackupText::replace), backupText(l, BackupText::cancel)};
         }},
        {"fix the firewall",
         [](L l) {
             return Buttons{lanText(l, LanText::firewallFixNow), lanText(l, LanText::firewallFixCancel)};
         }},
        {"add a playlist sent from a phone",
         [](L l) {
             // Adding and updating share one rejecting label, so a new wording of it has to differ
             // from both confirming labels.
             return Buttons{lanText(l, LanText::add), lanText(l, LanText::reject)};
         }},
        {"update a playlist sent from a phone",
         [](L l) {
             return Buttons{lanText(l, LanText::update), lanText(l, LanText::reject)};
         }},
        {"reset the category order",
         [](L l) {
             // The confirming text comes from the settings texts but the cancelling one from the
             // kit, unlike the settings entries below, which use the settings' own word.
             return Buttons{settingsText(l, SettingsText::catResetConfirm), kitText(l, KitText::cancel)};
         }},
        {"clear the images",
         [](L l) {
             return Buttons{settingsText(l, SettingsText::clearImagesConfirm), settingsText(l, SettingsText::cancel)};
         }},
        {"clear the history",
         [](L l) {
             return Buttons{settingsText(l, SettingsText::clearHistoryConfirm), settingsText(l, SettingsText::cancel)};
         }},
        {"refresh the catalog",
         [](L l) {
             return Buttons{settingsText(l, SettingsText::refreshCatalogConfirm),
                            settingsText(l, SettingsText::cancel)};
         }},
    };
    // The languages are listed by hand: a new AppLanguage is checked only once it is added here.
    for (const AppLanguage language : {AppLanguage::en, AppLanguage::fr, AppLanguage::ar}) {
        const AppLocalizations &l10n = appLocalizationsFor(language);
        for (const auto &dialog : dialogs) {
            // The language shows up in a failure as its enum number, next to the entry's name.
            SCOPED_TRACE(std::string(dialog.name) + " in language " + std::to_string(int(language)));
            const auto [confirm, cancel] = dialog.buttons(l10n);
            // These two checks are needed beside the comparison: a blank label differs from
            // "Cancel", so the comparison alone would accept a button with no text.
            EXPECT_FALSE(confirm.trimmed().isEmpty());
            EXPECT_FALSE(cancel.trimmed().isEmpty());
            // Spaces at the ends and letter case do not count as a difference: "Cancel " and
            // "cancel" are the same answer to a reader. The message prints both labels as they
            // came, untrimmed.
            EXPECT_NE(confirm.trimmed().toCaseFolded(), cancel.trimmed().toCaseFolded())
                << confirm.toStdString() << " / " << cancel.toStdString();
        }
    }
}

} // namespace
} // namespace torvel
