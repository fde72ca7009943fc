#pragma once
// The values the backup screen's parts draw: a notice (tone, icon, title,
// lines, the protection pill, one action), the backup contents card, a row
// of the saved-backups list and the screen's fixed labels. All are made in
// C++ from the screen's state; QML only lays them out.

#include "backup/backup_service.h"
#include "frame/l10n/app_localizations.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace torvel {

class BackupNoticeView {
    Q_GADGET
    QML_VALUE_TYPE(backupNoticeView)
    Q_PROPERTY(bool shown MEMBER shown CONSTANT)
    // A failure's notice, drawn in the error colour (else the secondary one).
    Q_PROPERTY(bool danger MEMBER danger CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QStringList lines MEMBER lines CONSTANT)
    // The protection pill under the title; empty: none.
    Q_PROPERTY(QString pillText MEMBER pillText CONSTANT)
    Q_PROPERTY(QString pillIcon MEMBER pillIcon CONSTANT)
    Q_PROPERTY(bool pillDanger MEMBER pillDanger CONSTANT)
    // The one action; empty: none.
    Q_PROPERTY(QString actionLabel MEMBER actionLabel CONSTANT)
    Q_PROPERTY(QString actionIcon MEMBER actionIcon CONSTANT)
    Q_PROPERTY(bool actionPrimary MEMBER actionPrimary CONSTANT)
public:
    bool shown = false;
    bool danger = false;
    QString icon;
    QString title;
    QStringList lines;
    QString pillText;
    QString pillIcon;
    bool pillDanger = false;
    QString actionLabel;
    QString actionIcon;
    bool actionPrimary = false;
    bool operator==(const BackupNoticeView &) const = default;
};

class BackupCountTileView {
    Q_GADGET
    QML_VALUE_TYPE(backupCountTileView)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString value MEMBER value CONSTANT)
    // The tile's accent, 0 to 4 (the card's five colours).
    Q_PROPERTY(int accent MEMBER accent CONSTANT)
public:
    QString label;
    QString value;
    int accent = 0;
    bool operator==(const BackupCountTileView &) const = default;
};

// What the backup contents card shows of a preview, in the screen variant
// (with the file's name) or the LAN one (with the received size).
class BackupContentsView {
    Q_GADGET
    QML_VALUE_TYPE(backupContentsView)
    Q_PROPERTY(QString heading MEMBER heading CONSTANT)
    Q_PROPERTY(QString fileName MEMBER fileName CONSTANT)
    Q_PROPERTY(QString createdLine MEMBER createdLine CONSTANT)
    Q_PROPERTY(QString appLine MEMBER appLine CONSTANT)
    Q_PROPERTY(QString protectionText MEMBER protectionText CONSTANT)
    Q_PROPERTY(bool encrypted MEMBER encrypted CONSTANT)
    Q_PROPERTY(QString parentalText MEMBER parentalText CONSTANT)
    Q_PROPERTY(QString settingsText MEMBER settingsText CONSTANT)
    // BackupCountTileView values, in order.
    Q_PROPERTY(QVariantList tiles MEMBER tiles CONSTANT)
    Q_PROPERTY(QStringList notes MEMBER notes CONSTANT)
public:
    QString heading;
    QString fileName; // empty: not shown
    QString createdLine;
    QString appLine;
    QString protectionText;
    bool encrypted = false;
    QString parentalText; // empty: no pill
    QString settingsText; // empty: no pill
    QVariantList tiles;
    QStringList notes;
    bool operator==(const BackupContentsView &) const = default;
};

// The screen variant names the file (none: not known); the LAN variant
// gives the received size (none: not known) after the created date.
BackupContentsView backupContentsView(const AppLocalizations &l10n, const RestorePreview &preview,
                                      const std::optional<QString> &fileName, const std::optional<qint64> &lanSize,
                                      bool use24Hour);

class BackupSavedRowView {
    Q_GADGET
    QML_VALUE_TYPE(backupSavedRowView)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
public:
    QString title;
    QString subtitle;
    bool operator==(const BackupSavedRowView &) const = default;
};

// The success notice of a restore or an undo: its title and the counted
// lines of the summary.
BackupNoticeView restoreSummaryNotice(const AppLocalizations &l10n, const QString &title,
                                      const RestoreSummary &summary);
// The restore mode choice: "Merge" (value 0) and "Replace" (1), and the
// line that explains the chosen one.
QVariantList restoreModeOptions(const AppLocalizations &l10n);
QString restoreModeHelp(const AppLocalizations &l10n, RestoreMode mode);
// A danger notice worded by the failure's kind.
BackupNoticeView backupErrorNotice(const AppLocalizations &l10n, BackupError kind);
// "Damaged items left out: 3", "Playlist file left out, too large: x.m3u".
QString backupWarningLine(const AppLocalizations &l10n, const BackupWarning &warning);

// The fixed labels of the screen, one value per language.
class BackupLabels {
    Q_GADGET
    QML_VALUE_TYPE(backupLabels)
    Q_PROPERTY(QString pageTitle MEMBER pageTitle CONSTANT)
    Q_PROPERTY(QString pageSubtitle MEMBER pageSubtitle CONSTANT)
    Q_PROPERTY(QString exportTitle MEMBER exportTitle CONSTANT)
    Q_PROPERTY(QString exportSubtitle MEMBER exportSubtitle CONSTANT)
    Q_PROPERTY(QString protectTitle MEMBER protectTitle CONSTANT)
    Q_PROPERTY(QString protectSubtitle MEMBER protectSubtitle CONSTANT)
    Q_PROPERTY(QString plainTitle MEMBER plainTitle CONSTANT)
    Q_PROPERTY(QString plainLine MEMBER plainLine CONSTANT)
    Q_PROPERTY(QString passwordLabel MEMBER passwordLabel CONSTANT)
    Q_PROPERTY(QString passwordHint MEMBER passwordHint CONSTANT)
    Q_PROPERTY(QString confirmLabel MEMBER confirmLabel CONSTANT)
    Q_PROPERTY(QString tvPhoneHint MEMBER tvPhoneHint CONSTANT)
    Q_PROPERTY(QString usePhone MEMBER usePhone CONSTANT)
    Q_PROPERTY(QString saveOnDevice MEMBER saveOnDevice CONSTANT)
    Q_PROPERTY(QString createAndSave MEMBER createAndSave CONSTANT)
    Q_PROPERTY(QString createAndShare MEMBER createAndShare CONSTANT)
    Q_PROPERTY(QString exporting MEMBER exporting CONSTANT)
    Q_PROPERTY(QString safetyTitle MEMBER safetyTitle CONSTANT)
    Q_PROPERTY(QString nothingToUndo MEMBER nothingToUndo CONSTANT)
    Q_PROPERTY(QString undoRowTitle MEMBER undoRowTitle CONSTANT)
    Q_PROPERTY(QString restoring MEMBER restoring CONSTANT)
    Q_PROPERTY(QString restoreTitle MEMBER restoreTitle CONSTANT)
    Q_PROPERTY(QString chooseFile MEMBER chooseFile CONSTANT)
    Q_PROPERTY(QString checkingFile MEMBER checkingFile CONSTANT)
    Q_PROPERTY(QString open MEMBER open CONSTANT)
    Q_PROPERTY(QString cancel MEMBER cancel CONSTANT)
    Q_PROPERTY(QString howToRestore MEMBER howToRestore CONSTANT)
    Q_PROPERTY(QString merge MEMBER merge CONSTANT)
    Q_PROPERTY(QString replace MEMBER replace CONSTANT)
    Q_PROPERTY(QString alsoSettingsTitle MEMBER alsoSettingsTitle CONSTANT)
    Q_PROPERTY(QString alsoSettingsSubtitle MEMBER alsoSettingsSubtitle CONSTANT)
    Q_PROPERTY(QString restoreNow MEMBER restoreNow CONSTANT)
    Q_PROPERTY(QString savedHeading MEMBER savedHeading CONSTANT)
    Q_PROPERTY(QString noSavedTitle MEMBER noSavedTitle CONSTANT)
    Q_PROPERTY(QString noSavedMessage MEMBER noSavedMessage CONSTANT)
public:
    QString pageTitle, pageSubtitle, exportTitle, exportSubtitle, protectTitle, protectSubtitle, plainTitle, plainLine,
        passwordLabel, passwordHint, confirmLabel, tvPhoneHint, usePhone, saveOnDevice, createAndSave, createAndShare,
        exporting, safetyTitle, nothingToUndo, undoRowTitle, restoring, restoreTitle, chooseFile, checkingFile, open,
        cancel, howToRestore, merge, replace, alsoSettingsTitle, alsoSettingsSubtitle, restoreNow, savedHeading,
        noSavedTitle, noSavedMessage;
    bool operator==(const BackupLabels &) const = default;
};
BackupLabels backupLabels(const AppLocalizations &l10n);

// The QML singleton BackupKit: the layout rules of the backup screen's
// parts, shared with the LAN backup screen.
class BackupKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit BackupKit(QObject *parent = nullptr) : QObject(parent) {}
    // Two cards side by side from a window 840 wide.
    Q_INVOKABLE static bool twoColumns(qreal width);
    // The count grid's tile width for a width (negative: unbounded).
    Q_INVOKABLE static qreal gridTileWidth(qreal width, int entries);
};

} // namespace torvel
