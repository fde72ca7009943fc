/*
 * Chooses the words for a LAN backup session: one status line while it runs and one result view
 * when it is done. Both functions work only from their arguments and keep no state, so the same
 * input gives the same text.
 */
#include "ui/lan/lan_backup_rules.h"

#include "frame/l10n/l10n.h"
#include "ui/backup/backup_texts.h"
#include "ui/lan/lan_texts.h"

#include <QStringList>

namespace torvel {

// The stage decides first; the other inputs only matter in the stages that read them. Empty means
// that no line is shown.
std::optional<LanBackupStatusLine> lanBackupStatusLine(const AppLocalizations &l10n, const LanBackupStatusInputs &in)
{
    const auto line = [&](LanText text, LanBackupTone tone) { return LanBackupStatusLine{lanText(l10n, text), tone}; };
    switch (in.stage) {
    case LanBackupStage::exportWorking: return line(LanText::backupStatusPreparing, LanBackupTone::busy);
    case LanBackupStage::exportReady: return line(LanText::backupStatusReady, LanBackupTone::busy);
    case LanBackupStage::importRestoring: return line(LanText::backupStatusRestoring, LanBackupTone::busy);
    case LanBackupStage::failed:
        return LanBackupStatusLine{backupErrorTexts(l10n, backupErrorFromWireCode(in.failureCode)).title,
                                   LanBackupTone::problem};
    case LanBackupStage::rejected:
        // The most specific reason comes first: when both flags are set, the lockout is named and
        // not the timeout.
        if (in.lockedOut)
            return line(LanText::backupStatusLockedOut, LanBackupTone::problem);
        if (in.rejectedByTimeout)
            return line(LanText::backupStatusTimedOut, LanBackupTone::problem);
        return line(LanText::backupStatusRejected, LanBackupTone::problem);
    case LanBackupStage::expired: return line(LanText::expiredTitle, LanBackupTone::problem);
    case LanBackupStage::idle:
    case LanBackupStage::exportCheck:
    case LanBackupStage::importReview:
    case LanBackupStage::done:
        // These stages have no line of their own and show the connected peer instead; a missing or
        // empty name gives no line.
        if (!in.peer || in.peer->isEmpty())
            return std::nullopt;
        return LanBackupStatusLine{catalogueText(l10n, LanText::backupStatusConnected, isolateLtr(*in.peer)),
                                   LanBackupTone::ok};
    }
    return std::nullopt;
}

LanBackupResultView lanBackupResultView(const AppLocalizations &l10n, std::optional<LanRequestKind> kind,
                                        const std::optional<RestoreSummary> &summary)
{
    if (kind == LanRequestKind::backupExport)
        return {lanText(l10n, LanText::backupSavedTitle), lanText(l10n, LanText::backupSavedText), {}};
    // An empty kind differs from every value, so an unknown request also ends here, with the
    // general "done" text.
    if (kind != LanRequestKind::backupImport)
        return {lanText(l10n, LanText::doneOnPhoneTitle), lanText(l10n, LanText::doneOnPhoneText), {}};
    QStringList lines;
    // Without a summary the restore is still reported, just with no detail lines.
    if (summary) {
        const auto count = [&](LanText text, qint64 n) {
            lines.append(catalogueText(l10n, text, isolateLtr(formatThousands(n))));
        };
        // Added playlists, favourites and history are listed even at zero; merged playlists only
        // above zero. Example: 3 added, 0 matched, 0 favourites and 12 history entries, with
        // nothing else restored, give three lines.
        count(LanText::backupPlaylistsAdded, summary->playlistsAdded);
        if (summary->playlistsMatched > 0)
            count(LanText::backupPlaylistsMerged, summary->playlistsMatched);
        count(LanText::backupFavoritesAdded, summary->favoritesAdded);
        count(LanText::backupHistoryRestored, summary->historyRestored);
        if (summary->settingsRestored)
            lines.append(lanText(l10n, LanText::backupSettingsRestored));
        if (summary->parentalRestored)
            lines.append(lanText(l10n, LanText::backupParentalRestored));
        // The undo hint needs both a replacing restore and a snapshot to go back to; any other
        // mode leaves it out even when a snapshot exists.
        if (summary->mode == RestoreMode::replace && summary->snapshotId)
            lines.append(lanText(l10n, LanText::backupUndoHint));
    }
    return {lanText(l10n, LanText::backupRestoredTitle), lanText(l10n, LanText::backupRestoredText), lines.join(u'\n')};
}

} // namespace torvel
