/*
 * Builds the view by a series of early returns, so the order of the tests decides which one wins.
 * updatePanelView first deals with an updater that does not work and with a status that has no
 * release, then switches on the phase; an idle or checking status with a known release falls
 * through to the offer at the end. updateRequiredPageView is called from there and can also be
 * called directly. No state is kept between calls, and a button carries a kind rather than a
 * callback, so whoever draws the view must act on it.
 */
#include "ui/update/update_panel_view.h"

#include "frame/l10n/l10n.h"
#include "ui/update/update_texts.h"

#include <algorithm>

namespace torvel {

namespace {

// A note made of spaces or line breaks counts as blank, so releaseNotesFor moves on to the next
// language instead of showing an empty area.
bool isBlankNote(const QString &text) { return text.trimmed().isEmpty(); }

UpdatePanelAction panelAction(QString label, UpdatePanelActionKind kind, bool primary, bool initialFocus,
                              QString icon = {})
{
    return {std::move(label), kind, primary, initialFocus, std::move(icon)};
}

// A busy view that only says what is happening.
UpdatePanelView busyPanelView(QString icon, QString text)
{
    // No button is added and progress stays unset, so the indicator is indeterminate. The
    // verifying, installing and waitingInstaller phases therefore give the user nothing to press.
    UpdatePanelView v;
    v.icon = std::move(icon);
    v.title = std::move(text);
    v.busy = true;
    return v;
}

void addLaterWhenOffered(UpdatePanelView &v, const UpdateStatus &status, const UpdatePanelContext &context,
                         const AppLocalizations &l10n)
{
    // A forced update must not be put off, and a view that cannot be closed has nowhere to go back
    // to. Call this after adding the main button, so that Later comes second.
    if (!status.forced && context.closable)
        v.actions.append(panelAction(updateText(l10n, UpdateText::later), UpdatePanelActionKind::later, false, false));
}

QString failureMessage(const UpdateStatus &status, const AppLocalizations &l10n)
{
    // Tested before the error kind, because a cancelled installer prompt sets no errorKind and
    // would otherwise get the network message.
    if (status.phase == UpdatePhase::cancelled)
        return updateText(l10n, UpdateText::cancelledMessage);
    switch (status.errorKind.value_or(UpdateErrorKind::network)) {
    case UpdateErrorKind::damaged: return updateText(l10n, UpdateText::damagedMessage);
    case UpdateErrorKind::signature: return updateText(l10n, UpdateText::signatureMessage);
    case UpdateErrorKind::space: {
        const qint64 fileSize = status.file ? status.file->size : 0;
        // The fallback repeats the sum made in runFlow and must stay equal to it. A file of
        // 100000000 bytes gives 120000000 + 52428800 = 172428800 bytes; with no file it is
        // 52428800.
        const qint64 needed = status.neededBytes.value_or(fileSize * 12 / 10 + 52428800);
        return updateText(l10n, UpdateText::spaceMessage, formatStorageSize(l10n.language(), needed));
    }
    case UpdateErrorKind::install: return updateText(l10n, UpdateText::installMessage);
    // Leaves the switch for the shared return below, which also serves an error status without a
    // kind.
    case UpdateErrorKind::network: break;
    }
    return updateText(l10n, UpdateText::networkMessage);
}

QString releaseTitle(const UpdateStatus &status, const AppLocalizations &l10n)
{
    return updateText(l10n, status.forced ? UpdateText::updateRequired : UpdateText::newVersion);
}

} // namespace

int downloadPercent(qint64 received, qint64 total)
{
    // Multiplying before dividing keeps the fraction: 1 of 3 gives 100 / 3 = 33, where dividing
    // first would give 0. If more arrives than announced, say 250 of 200, the 125 is cut to 100.
    return total > 0 ? int(std::clamp<qint64>(received * 100 / total, 0, 100)) : 0;
}

std::optional<QString> releaseNotesFor(const ReleaseManifest &release, const QString &languageCode)
{
    const auto usable = [&](const QString &language) -> std::optional<QString> {
        const auto it = release.notes.constFind(language);
        if (it == release.notes.constEnd() || isBlankNote(*it))
            return std::nullopt;
        return *it;
    };
    if (auto own = usable(languageCode))
        return own;
    if (auto english = usable(QStringLiteral("en")))
        return english;
    // The notes are looked up by key, so the order of preference among the remaining languages has
    // to come from noteLanguages.
    for (const QString &language : release.noteLanguages)
        if (auto first = usable(language))
            return first;
    return std::nullopt;
}

UpdatePanelView updateRequiredPageView(bool checking, bool television, const std::optional<QUrl> &siteAddress,
                                       const AppLocalizations &l10n)
{
    UpdatePanelView v;
    v.requiredPage = true;
    v.icon = QStringLiteral("systemUpdate");
    v.title = updateText(l10n, UpdateText::updateRequired);
    // Isolated as left-to-right so that the address keeps its order inside Arabic text. It serves
    // both the message and the button label.
    const QString siteText = siteAddress ? isolateLtr(siteAddress->toString()) : QString();
    v.message = siteAddress ? updateText(l10n, UpdateText::requiredPageMessage, siteText)
                            : updateText(l10n, UpdateText::requiredPageMessageNoSite);
    // A running check only adds the indicator; the message and the buttons stay in place.
    v.busy = checking;
    v.actions.append(panelAction(updateText(l10n, UpdateText::tryAgain), UpdatePanelActionKind::check, true, true));
    // On a television the address is handed over in siteAddress for the page to present, with no
    // button to open it. Elsewhere it becomes a second button after Try again.
    if (siteAddress) {
        if (television)
            v.siteAddress = siteAddress;
        else
            v.actions.append(
                panelAction(siteText, UpdatePanelActionKind::openSite, false, false, QStringLiteral("openInNew")));
    }
    return v;
}

UpdatePanelView updatePanelView(const UpdateStatus &status, const UpdatePanelContext &context,
                                const AppLocalizations &l10n)
{
    UpdatePanelView v;
    // Shared by the two paths that have nothing to offer. Back appears only when the host can be
    // closed, so on the update page this view has no button.
    const auto upToDate = [&] {
        UpdatePanelView latest;
        latest.icon = QStringLiteral("checkCircle");
        latest.title = updateText(l10n, UpdateText::upToDate);
        if (context.closable)
            latest.actions.append(
                panelAction(updateText(l10n, UpdateText::back), UpdatePanelActionKind::back, true, true));
        return latest;
    };
    if (!context.working)
        return upToDate();
    // With a release already known, a new check does not replace the offer by this busy view, so
    // the buttons do not vanish during a background check.
    if (status.phase == UpdatePhase::checking && !status.release)
        return busyPanelView(QStringLiteral("systemUpdate"), updateText(l10n, UpdateText::checking));
    if (!status.release) {
        // On the page that cannot be closed, "latest version" may be claimed only after a check
        // that succeeded and forces nothing. A forced status without a release comes from
        // runCheck, when a refused release leaves just the stored build number to decide by.
        if (!context.closable && (status.forced || !status.checked || status.failed))
            return updateRequiredPageView(status.phase == UpdatePhase::checking, context.device.television,
                                          context.siteAddress, l10n);
        return upToDate();
    }
    switch (status.phase) {
    case UpdatePhase::cancelled:
    case UpdatePhase::error:
        v.icon = QStringLiteral("error");
        v.title = releaseTitle(status, l10n);
        v.message = failureMessage(status, l10n);
        v.live = true;
        // Runs the installation again rather than a new check, since the release is still in the
        // status.
        v.actions.append(
            panelAction(updateText(l10n, UpdateText::tryAgain), UpdatePanelActionKind::startInstall, true, true));
        addLaterWhenOffered(v, status, context, l10n);
        return v;
    case UpdatePhase::waitingInstaller:
        return busyPanelView(QStringLiteral("adminPanel"), updateText(l10n, UpdateText::waitingInstaller));
    case UpdatePhase::installing:
        return busyPanelView(QStringLiteral("installDesktop"), updateText(l10n, UpdateText::installing));
    case UpdatePhase::needsPermission:
        v.icon = QStringLiteral("shield");
        v.title = updateText(l10n, UpdateText::permissionTitle);
        v.message = updateText(l10n, UpdateText::permissionMessage);
        // Fire TV is tested first, so a device with both flags set gets the Fire TV path through
        // the settings and not the Android TV one.
        if (context.device.fireTv)
            v.lines = {updateText(l10n, UpdateText::fireTvLine), updateText(l10n, UpdateText::fireTvHiddenLine)};
        else if (context.device.television)
            v.lines = {updateText(l10n, UpdateText::androidTvLine)};
        v.actions.append(
            panelAction(updateText(l10n, UpdateText::openSettings), UpdatePanelActionKind::openSettings, true, true));
        addLaterWhenOffered(v, status, context, l10n);
        return v;
    case UpdatePhase::verifying:
        return busyPanelView(QStringLiteral("verified"), updateText(l10n, UpdateText::verifying));
    case UpdatePhase::downloading: {
        v.icon = QStringLiteral("download");
        v.title = updateText(l10n, UpdateText::downloading,
                             isolateLtr(QString::number(downloadPercent(status.received, status.total))));
        // Without a known total, progress stays unset and the indicator is indeterminate, while
        // the title shows 0%. With one, 50 of 200 gives 0.25.
        if (status.total > 0) {
            const double value = double(status.received) / double(status.total);
            v.progress = std::clamp(value, 0.0, 1.0);
            v.busy = value != 0.0;
        } else {
            v.busy = true;
        }
        // Cancel takes the initial focus as the sole button, but is not marked primary.
        v.actions.append(
            panelAction(updateText(l10n, UpdateText::cancel), UpdatePanelActionKind::cancelDownload, false, true));
        return v;
    }
    case UpdatePhase::idle:
    case UpdatePhase::checking: break;
    }
    // The release is present here, because a status without one has returned above.
    const ReleaseManifest &release = *status.release;
    v.icon = QStringLiteral("systemUpdate");
    v.title = releaseTitle(status, l10n);
    v.message = status.forced ? updateText(l10n, UpdateText::requiredMessage, isolateLtr(release.version))
                              : updateText(l10n, UpdateText::optionalMessage, isolateLtr(release.version));
    v.notes = releaseNotesFor(release, l10n.localeName());
    // The size is that of the file chosen for this device, so it is left out while no file has
    // been selected.
    if (status.file)
        v.detail = formatStorageSize(l10n.language(), status.file->size);
    if (context.device.windows)
        v.lines = {updateText(l10n, UpdateText::windowsLine)};
    v.actions.append(
        panelAction(updateText(l10n, UpdateText::downloadAndInstall), UpdatePanelActionKind::startInstall, true, true));
    addLaterWhenOffered(v, status, context, l10n);
    return v;
}

} // namespace torvel
