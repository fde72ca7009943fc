#pragma once
// The fixed texts of the two LAN pages, each handed to QML as one value:
// one field per text, in the language of the texts it was made for.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n_bridge.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

// The texts both LAN pages show: the header, the code and the help.
class LanPageTexts {
    Q_GADGET
    QML_VALUE_TYPE(lanPageTexts)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString back MEMBER back CONSTANT)
    Q_PROPERTY(QString preparing MEMBER preparing CONSTANT)
    Q_PROPERTY(QString qrCaption MEMBER qrCaption CONSTANT)
    Q_PROPERTY(QString addressLabel MEMBER addressLabel CONSTANT)
    Q_PROPERTY(QString codeLabel MEMBER codeLabel CONSTANT)
    Q_PROPERTY(QString newCode MEMBER newCode CONSTANT)
    Q_PROPERTY(QString helpTitle MEMBER helpTitle CONSTANT)
    Q_PROPERTY(QString helpText MEMBER helpText CONSTANT)
    Q_PROPERTY(QString backToCode MEMBER backToCode CONSTANT)
public:
    // The shared texts in `l10n`'s language, under the page's `subtitle`.
    static LanPageTexts make(const AppLocalizations &l10n, QString subtitle);

    QString subtitle;
    QString back;
    QString preparing;
    QString qrCaption;
    QString addressLabel;
    QString codeLabel;
    QString newCode;
    QString helpTitle;
    QString helpText;
    QString backToCode;
};

// The pairing page's texts, read by QML as `page.labels.qrCaption`.
class PairingTexts : public torvel::LanPageTexts {
    Q_GADGET
    QML_VALUE_TYPE(pairingTexts)
    Q_PROPERTY(QString typeOnTv MEMBER typeOnTv CONSTANT)
    Q_PROPERTY(QString chooserTitle MEMBER chooserTitle CONSTANT)
    Q_PROPERTY(QString chooserText MEMBER chooserText CONSTANT)
    Q_PROPERTY(QString chooserXtream MEMBER chooserXtream CONSTANT)
    Q_PROPERTY(QString chooserXtreamSubtitle MEMBER chooserXtreamSubtitle CONSTANT)
    Q_PROPERTY(QString chooserM3u MEMBER chooserM3u CONSTANT)
    Q_PROPERTY(QString chooserM3uSubtitle MEMBER chooserM3uSubtitle CONSTANT)
    Q_PROPERTY(QString cancel MEMBER cancel CONSTANT)
public:
    // The texts of `texts`' language (English without any); made once per
    // language.
    static const PairingTexts &of(const L10nTexts *texts);
    static PairingTexts make(const AppLocalizations &l10n);

    QString typeOnTv;
    QString chooserTitle;
    QString chooserText;
    QString chooserXtream;
    QString chooserXtreamSubtitle;
    QString chooserM3u;
    QString chooserM3uSubtitle;
    QString cancel;
};

// The LAN backup page's texts, with those of its import review.
class LanBackupTexts : public torvel::LanPageTexts {
    Q_GADGET
    QML_VALUE_TYPE(lanBackupTexts)
    Q_PROPERTY(QString reviewTitle MEMBER reviewTitle CONSTANT)
    Q_PROPERTY(QString reject MEMBER reject CONSTANT)
    Q_PROPERTY(QString restoring MEMBER restoring CONSTANT)
    Q_PROPERTY(QString howToRestore MEMBER howToRestore CONSTANT)
    Q_PROPERTY(QString alsoSettingsTitle MEMBER alsoSettingsTitle CONSTANT)
    Q_PROPERTY(QString alsoSettingsSubtitle MEMBER alsoSettingsSubtitle CONSTANT)
    Q_PROPERTY(QString restoreNow MEMBER restoreNow CONSTANT)
public:
    static const LanBackupTexts &of(const L10nTexts *texts);
    static LanBackupTexts make(const AppLocalizations &l10n);

    QString reviewTitle;
    QString reject;
    QString restoring;
    QString howToRestore;
    QString alsoSettingsTitle;
    QString alsoSettingsSubtitle;
    QString restoreNow;
};

} // namespace torvel
