#include "ui/lan/lan_page_texts.h"

#include "ui/backup/backup_texts.h"
#include "ui/lan/lan_texts.h"

namespace torvel {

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
    PairingTexts t;
    static_cast<LanPageTexts &>(t) = LanPageTexts::make(l10n, lanText(l10n, LanText::pageSubtitle));
    t.typeOnTv = lanText(l10n, LanText::typeOnTv);
    t.chooserTitle = lanText(l10n, LanText::chooserTitle);
    t.chooserText = lanText(l10n, LanText::chooserText);
    t.chooserXtream = lanText(l10n, LanText::kindXtream);
    t.chooserXtreamSubtitle = lanText(l10n, LanText::chooserXtreamSubtitle);
    t.chooserM3u = lanText(l10n, LanText::kindM3uLink);
    t.chooserM3uSubtitle = lanText(l10n, LanText::chooserM3uSubtitle);
    t.cancel = lanText(l10n, LanText::cancel);
    return t;
}

const PairingTexts &PairingTexts::of(const L10nTexts *texts) { return textsMadeFor<PairingTexts>(texts); }

LanBackupTexts LanBackupTexts::make(const AppLocalizations &l10n)
{
    LanBackupTexts t;
    static_cast<LanPageTexts &>(t) = LanPageTexts::make(l10n, lanText(l10n, LanText::backupPageSubtitle));
    t.reviewTitle = lanText(l10n, LanText::reviewTitle);
    t.reject = lanText(l10n, LanText::reject);
    t.restoring = lanText(l10n, LanText::backupStatusRestoring);
    t.howToRestore = backupText(l10n, BackupText::howToRestore);
    t.alsoSettingsTitle = backupText(l10n, BackupText::alsoSettingsTitle);
    t.alsoSettingsSubtitle = backupText(l10n, BackupText::alsoSettingsSubtitle);
    t.restoreNow = backupText(l10n, BackupText::restoreNow);
    return t;
}

const LanBackupTexts &LanBackupTexts::of(const L10nTexts *texts) { return textsMadeFor<LanBackupTexts>(texts); }

} // namespace torvel
