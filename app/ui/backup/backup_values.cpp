/*
 * Turns backup results into the ready-made text that the screens show: the contents card of a
 * backup, the notices after a restore or a failure, the choice of restore mode and the fixed
 * labels. The functions keep no state: each takes the language object, looks its words up through
 * backupText and returns a filled value. After a change of language they have to be called again.
 * BackupKit at the end answers layout questions from a width.
 */
#include "ui/backup/backup_values.h"

#include "frame/l10n/l10n.h"
#include "ui/backup/backup_rules.h"
#include "ui/backup/backup_texts.h"
#include "ui/settings/settings_kit.h"

namespace torvel {

namespace {

// Formats first and wraps afterwards, so the digits and their separators stay inside one isolate.
QString backupCountText(qint64 n) { return isolateLtr(formatThousands(n)); }

} // namespace

QString backupWarningLine(const AppLocalizations &l10n, const BackupWarning &warning)
{
    // A warning without a name leaves the place after the colon empty. Other kinds fall through to
    // the count of damaged items.
    if (warning.kind == BackupWarningKind::m3uFileOmitted)
        return backupText(l10n, BackupText::m3uOmitted, isolateLtr(warning.name.value_or(QString())));
    return backupText(l10n, BackupText::itemsSkipped, backupCountText(warning.count));
}

BackupContentsView backupContentsView(const AppLocalizations &l10n, const RestorePreview &preview,
                                      const std::optional<QString> &fileName, const std::optional<qint64> &lanSize,
                                      bool use24Hour)
{
    using enum BackupText;
    BackupContentsView v;
    v.heading = backupText(l10n, contentsHeading);
    v.fileName = fileName.value_or(QString());
    QString created = formatBackupDateTime(l10n, preview.createdAt, use24Hour);
    // The size joins the date inside the one %1 of createdLine. Without lanSize the line shows the
    // date alone.
    if (lanSize)
        created += QStringLiteral(" · ") + formatBackupSize(l10n, *lanSize);
    v.createdLine = backupText(l10n, createdLine, created);
    // A device name made only of spaces becomes empty here, so the line falls back to appLine and
    // shows no dangling separator.
    const QString device = preview.device.value_or(QString()).trimmed();
    const QString version = isolateLtr(preview.appVersion);
    v.appLine = device.isEmpty() ? backupText(l10n, appLine, version)
                                 : backupText(l10n, appLineWithDevice, version, isolateFirstStrong(device));
    v.encrypted = preview.encrypted;
    v.protectionText = backupText(l10n, preview.encrypted ? pillProtected : pillNotProtected);
    if (preview.hasParental)
        v.parentalText = backupText(l10n, pillParental);
    if (preview.hasSettings)
        v.settingsText = backupText(l10n, pillSettings);
    const std::pair<BackupText, qint64> tiles[] = {
        {tilePlaylists, preview.playlists}, {tileMatched, preview.matched},   {tileFavorites, preview.favorites},
        {tileHistory, preview.history},     {tileM3uFiles, preview.m3uFiles},
    };
    // The accent is the tile's position, 0 for playlists up to 4 for playlist files, so reordering
    // the array also changes which accent a tile gets.
    int accent = 0;
    for (const auto &[label, value] : tiles)
        v.tiles.append(QVariant::fromValue(
            BackupCountTileView{backupText(l10n, label), isolateLtr(formatThousands(value)), accent++}));
    if (preview.skipped > 0)
        v.notes.append(backupText(l10n, itemsSkipped, backupCountText(preview.skipped)));
    for (const BackupWarning &w : preview.warnings) {
        // Other warnings are left out because they would repeat the damaged-items wording already
        // added from preview.skipped.
        if (w.kind == BackupWarningKind::m3uFileOmitted)
            v.notes.append(backupWarningLine(l10n, w));
    }
    return v;
}

BackupNoticeView restoreSummaryNotice(const AppLocalizations &l10n, const QString &title, const RestoreSummary &summary)
{
    using enum BackupText;
    BackupNoticeView n;
    n.shown = true;
    n.icon = QStringLiteral("check");
    n.title = title;
    n.lines.append(backupText(l10n, summaryPlaylistsAdded, backupCountText(summary.playlistsAdded)));
    // Merged playlists are mentioned only above zero, while the added, favorites and history lines
    // appear even with 0.
    if (summary.playlistsMatched > 0)
        n.lines.append(backupText(l10n, summaryPlaylistsMerged, backupCountText(summary.playlistsMatched)));
    n.lines.append(backupText(l10n, summaryFavoritesAdded, backupCountText(summary.favoritesAdded)));
    n.lines.append(backupText(l10n, summaryHistory, backupCountText(summary.historyRestored)));
    if (summary.settingsRestored)
        n.lines.append(backupText(l10n, summarySettings));
    if (summary.parentalRestored)
        n.lines.append(backupText(l10n, summaryParental));
    // The undo hint needs both a replacing restore and a snapshot id. RestoreMode:: is required,
    // since plain replace means the BackupText key here.
    if (summary.mode == RestoreMode::replace && summary.snapshotId)
        n.lines.append(backupText(l10n, summaryUndoHint));
    return n;
}

QVariantList restoreModeOptions(const AppLocalizations &l10n)
{
    // The ids 0 and 1 are literals, so code that reads the choice must also take 0 as merge and 1
    // as replace.
    return {QVariant::fromValue(SettingsChoiceOption{0, backupText(l10n, BackupText::merge), {}}),
            QVariant::fromValue(SettingsChoiceOption{1, backupText(l10n, BackupText::replace), {}})};
}

QString restoreModeHelp(const AppLocalizations &l10n, RestoreMode mode)
{
    // Any mode other than replace gets the merge help.
    return backupText(l10n, mode == RestoreMode::replace ? BackupText::replaceHelp : BackupText::mergeHelp);
}

BackupNoticeView backupErrorNotice(const AppLocalizations &l10n, BackupError kind)
{
    const BackupErrorTexts texts = backupErrorTexts(l10n, kind);
    BackupNoticeView n;
    n.shown = true;
    // This flag and the icon set a failure apart from restoreSummaryNotice, which leaves danger
    // untouched.
    n.danger = true;
    n.icon = QStringLiteral("error");
    n.title = texts.title;
    n.lines.append(texts.explanation);
    return n;
}

BackupLabels backupLabels(const AppLocalizations &l10n)
{
    using enum BackupText;
    const auto t = [&](BackupText id) { return backupText(l10n, id); };
    BackupLabels b;
    b.pageTitle = t(pageTitle);
    b.pageSubtitle = t(pageSubtitle);
    b.exportTitle = t(exportTitle);
    b.exportSubtitle = t(exportSubtitle);
    b.protectTitle = t(protectTitle);
    b.protectSubtitle = t(protectSubtitle);
    b.plainTitle = t(plainTitle);
    b.plainLine = t(plainLine);
    b.passwordLabel = t(passwordLabel);
    // Bypasses t, which passes no values, because this row has a %1. Keep the 6 equal to the one
    // in backupErrorTexts.
    b.passwordHint = backupText(l10n, passwordHint, isolateLtr(u"6"));
    b.confirmLabel = t(confirmLabel);
    b.tvPhoneHint = t(tvPhoneHint);
    b.usePhone = t(usePhone);
    b.saveOnDevice = t(saveOnDevice);
    b.createAndSave = t(createAndSave);
    b.createAndShare = t(createAndShare);
    b.exporting = t(exporting);
    b.safetyTitle = t(safetyTitle);
    b.nothingToUndo = t(nothingToUndo);
    b.undoRowTitle = t(undoRowTitle);
    b.restoring = t(restoringBusy);
    b.restoreTitle = t(restoreTitle);
    b.chooseFile = t(chooseFile);
    b.checkingFile = t(checkingFile);
    b.open = t(open);
    b.cancel = t(cancel);
    b.howToRestore = t(howToRestore);
    b.merge = t(merge);
    b.replace = t(replace);
    b.alsoSettingsTitle = t(alsoSettingsTitle);
    b.alsoSettingsSubtitle = t(alsoSettingsSubtitle);
    b.restoreNow = t(restoreNow);
    b.savedHeading = t(savedHeading);
    b.noSavedTitle = t(noSavedTitle);
    b.noSavedMessage = t(noSavedMessage);
    return b;
}

// The limit is inclusive: a width of exactly kBackupTwoColumnWidth already gives two columns.
bool BackupKit::twoColumns(qreal width) { return width >= kBackupTwoColumnWidth; }

qreal BackupKit::gridTileWidth(qreal width, int entries)
{
    // A negative width stands for one not known yet and is passed on as nullopt. Zero counts as a
    // real width.
    return backupGridLayout(width < 0 ? std::nullopt : std::optional<double>(width), entries).tileWidth;
}

} // namespace torvel
