/*
 * Builds the fixed texts of the two LAN pages as plain values, one QString per field. A page's
 * make() gives its subtitle and a table of member pointers to lanPageTextsOf(), which fills the
 * shared part through LanPageTexts::make() and then the page's own fields. Each of() asks
 * textsMadeFor for the value instead of building it here. A field that no step sets stays a null
 * QString and shows as nothing, so a new field needs its line in make() as well as its property in
 * the class.
 */
#include "ui/lan/lan_page_texts.h"

#include "ui/backup/backup_texts.h"
#include "ui/lan/lan_texts.h"

#include <initializer_list>
#include <utility>

namespace torvel {

namespace {

// The fields of a page's own texts, each with the LAN text it shows.
template <typename Texts>
using LanTextFields = std::initializer_list<std::pair<QString Texts::*, LanText>>;

// A page's texts: the shared ones under the page's subtitle, then its own.
template <typename Texts>
Texts lanPageTextsOf(const AppLocalizations &l10n, LanText subtitle, LanTextFields<Texts> own)
{
    Texts t;
    // The cast selects the base part of the page's value, so this assignment sets the ten shared
    // fields and leaves the page's own ones untouched.
    static_cast<LanPageTexts &>(t) = LanPageTexts::make(l10n, lanText(l10n, subtitle));
    // Each pair sets one field: {&PairingTexts::cancel, LanText::cancel} ends as t.cancel =
    // lanText(l10n, LanText::cancel). The member pointer is typed by the page, so a field of the
    // other page does not compile.
    for (const auto &[field, text] : own)
        t.*field = lanText(l10n, text);
    return t;
}

} // namespace

LanPageTexts LanPageTexts::make(const AppLocalizations &l10n, QString subtitle)
{
    LanPageTexts t;
    t.subtitle = std::move(subtitle);
    t.back = lanText(l10n, LanText::back);
    t.preparing = lanText(l10n, LanText::preparing);
    t.qrCaption = lanText(l10n, LanText::qrCaption);
    t.addressLabel = lanText(l10n, LanText::addressLabel);
    t.codeLabel = lanText(l10n, LanText::codeLabel);
    t.newCode = lanText(l10n, LanText::newCode);
    t.helpTitle = lanText(l10n, LanText::helpTitle);
    t.helpText = lanText(l10n, LanText::helpText);
    t.backToCode = lanText(l10n, LanText::backToCode);
    return t;
}

PairingTexts PairingTexts::make(const AppLocalizations &l10n)
{
    return lanPageTextsOf<PairingTexts>(l10n, LanText::pageSubtitle,
                                        {{&PairingTexts::typeOnTv, LanText::typeOnTv},
                                         {&PairingTexts::chooserTitle, LanText::chooserTitle},
                                         {&PairingTexts::chooserText, LanText::chooserText},
                                         {&PairingTexts::chooserXtream, LanText::kindXtream},
                                         {&PairingTexts::chooserXtreamSubtitle, LanText::chooserXtreamSubtitle},
                                         {&PairingTexts::chooserM3u, LanText::kindM3uLink},
                                         {&PairingTexts::chooserM3uSubtitle, LanText::chooserM3uSubtitle},
                                         {&PairingTexts::cancel, LanText::cancel}});
}

const PairingTexts &PairingTexts::of(const L10nTexts *texts) { return textsMadeFor<PairingTexts>(texts); }

LanBackupTexts LanBackupTexts::make(const AppLocalizations &l10n)
{
    // The table takes LanText values only, which is why the fields fed from BackupText are set one
    // by one after it.
    LanBackupTexts t = lanPageTextsOf<LanBackupTexts>(l10n, LanText::backupPageSubtitle,
                                                      {{&LanBackupTexts::reviewTitle, LanText::reviewTitle},
                                                       {&LanBackupTexts::reject, LanText::reject},
                                                       {&LanBackupTexts::restoring, LanText::backupStatusRestoring}});
    // The import review's texts are those of Backup and restore.
    t.howToRestore = backupText(l10n, BackupText::howToRestore);
    t.alsoSettingsTitle = backupText(l10n, BackupText::alsoSettingsTitle);
    t.alsoSettingsSubtitle = backupText(l10n, BackupText::alsoSettingsSubtitle);
    t.restoreNow = backupText(l10n, BackupText::restoreNow);
    return t;
}

const LanBackupTexts &LanBackupTexts::of(const L10nTexts *texts) { return textsMadeFor<LanBackupTexts>(texts); }

} // namespace torvel
