/*
 * Turns LAN states and phone requests into what the pairing page shows: texts, icon names, tones
 * and the names of actions, all returned by value with nothing kept between calls. pairingPageBody
 * picks the body; for a status panel it fills the common part with statusPanel and then adds the
 * buttons, while a finished session goes through resultPanel. A request's new state passes through
 * pairingActivityFor, whose result pairingActivityText and pairingActivityLook turn into a line
 * and its tone. Values put into a translated sentence are wrapped in a direction isolate first, so
 * they cannot disturb the order of a right-to-left text.
 */
#include "ui/lan/pairing_rules.h"

#include "frame/l10n/l10n.h"
#include "ui/lan/lan_texts.h"

#include <algorithm>
#include <chrono>

namespace torvel {

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;

QString pairingText(const AppLocalizations &l10n, LanText text) { return lanText(l10n, text); }

// Both directions count as backup and so share the chip, the "preparing" line and the result
// texts.
bool isBackupKind(LanRequestKind kind)
{
    return kind == LanRequestKind::backupExport || kind == LanRequestKind::backupImport;
}

// Fills what the status panels have in common. The detail and both buttons stay empty, so the
// caller has to add at least a primary button afterwards.
PairingPanelView statusPanel(const AppLocalizations &l10n, const char *key, const char *icon, PairingTone tone,
                             LanText title, LanText message)
{
    PairingPanelView panel;
    panel.key = QString::fromLatin1(key);
    panel.icon = QString::fromLatin1(icon);
    panel.tone = tone;
    panel.title = pairingText(l10n, title);
    panel.message = pairingText(l10n, message);
    return panel;
}

// The action is matched by its spelling: PairingPage::runOwn compares it with "typeOnTv", so a
// renamed action must change in both places.
void setPrimary(PairingPanelView &panel, const AppLocalizations &l10n, LanText label, const char *icon,
                const char *action)
{
    panel.primaryLabel = pairingText(l10n, label);
    panel.primaryIcon = QString::fromLatin1(icon);
    panel.primaryAction = QString::fromLatin1(action);
}

void setSecondary(PairingPanelView &panel, const AppLocalizations &l10n, LanText label, const char *icon,
                  const char *action)
{
    panel.secondaryLabel = pairingText(l10n, label);
    panel.secondaryIcon = QString::fromLatin1(icon);
    panel.secondaryAction = QString::fromLatin1(action);
}

// "Type on TV instead" as the second button, only where typing is offered.
void offerTyping(PairingPanelView &panel, const AppLocalizations &l10n, bool typeOnTv)
{
    if (typeOnTv)
        setSecondary(panel, l10n, LanText::typeOnTv, "keyboard", "typeOnTv");
}

PairingPanelView resultPanel(const AppLocalizations &l10n, const PairingPageInput &input)
{
    // Either sign is enough. A backup that arrives while the page is in addPlaylist mode still
    // gets the backup texts, and so does backup mode without a stored summary.
    const bool backupResult =
        input.mode == LanMode::backup || (input.resultSummary && isBackupKind(input.resultSummary->kind));
    PairingPanelView panel;
    panel.key = QStringLiteral("pairing-result");
    panel.icon = QStringLiteral("check");
    panel.tone = PairingTone::success;
    if (backupResult) {
        panel.title = pairingText(l10n, LanText::doneOnPhoneTitle);
        panel.message = pairingText(l10n, LanText::doneOnPhoneText);
    } else {
        // An absent detail compares unequal to "updated", so it falls to "playlist added" like any
        // other detail.
        panel.title = pairingText(l10n, input.resultDetail == QStringLiteral("updated") ? LanText::loginUpdated
                                                                                        : LanText::playlistAdded);
        // A missing summary, a missing name and a name of spaces alone all end as an empty string
        // and give the sentence without a name; " Home " is shown as "Home".
        const QString name = input.resultSummary ? input.resultSummary->name.value_or(QString()).trimmed() : QString();
        panel.message = name.isEmpty() ? pairingText(l10n, LanText::playlistOnTv)
                                       : pairingText(l10n, LanText::namedOnTv).arg(isolateFirstStrong(name));
        // The expiry is shown as it was received, without parsing, and only for playlists; an
        // empty one leaves the detail line out.
        if (input.resultExpires && !input.resultExpires->isEmpty())
            panel.detail = pairingText(l10n, LanText::validUntil).arg(isolateLtr(*input.resultExpires));
    }
    setPrimary(panel, l10n, LanText::done, "check", "finish");
    return panel;
}

} // namespace

QString formatTransferSize(const AppLocalizations &l10n, qint64 bytes)
{
    // A negative size counts as 0 and gives "0 KB".
    const qint64 size = std::max<qint64>(bytes, 0);
    if (size >= kMegabyte) {
        // 1,572,864 bytes / 1,048,576 = 1.5. QString::number writes a point as the decimal sign
        // whatever the language.
        const QString number = QString::number(double(size) / double(kMegabyte), 'f', 1);
        return pairingText(l10n, LanText::sizeMb).arg(isolateLtr(number));
    }
    // Adding 1023 makes the integer division round up: 1 byte gives 1024 / 1024 = 1, 1025 bytes
    // give 2048 / 1024 = 2, and 0 stays 0. So a file with content never shows as "0 KB".
    const qint64 kilobytes = (size + 1023) / 1024;
    return pairingText(l10n, LanText::sizeKb).arg(isolateLtr(QString::number(kilobytes)));
}

// Only testing, failed and rejected give a new line. The other states return nothing, and
// PairingSessionPart::take then keeps the line it has.
std::optional<PairingActivity> pairingActivityFor(const std::optional<QString> &detail, LanRequestKind kind,
                                                  std::optional<PlaylistKind> playlistKind, LanRequestState state)
{
    switch (state) {
    case LanRequestState::testing:
        if (isBackupKind(kind))
            return PairingActivity{PairingActivityKind::preparingBackup, {}, {}};
        // Both conditions must hold. A sent file, an M3U link or a playlist without a known kind
        // is reported as a playlist test, not a login test.
        if (kind == LanRequestKind::playlist && playlistKind == PlaylistKind::xtream)
            return PairingActivity{PairingActivityKind::testingLogin, {}, {}};
        return PairingActivity{PairingActivityKind::testingPlaylist, {}, {}};
    // A missing failure code becomes an empty string, which matches none of the codes in
    // pairingActivityText and so ends in its general failure text.
    case LanRequestState::failed: return PairingActivity{PairingActivityKind::failed, {}, detail.value_or(QString())};
    case LanRequestState::rejected:
        // A timeout arrives as a rejection and differs only by this detail; any other detail, or
        // none, is a plain rejection.
        if (detail == QStringLiteral("timeout"))
            return PairingActivity{PairingActivityKind::timedOut, {}, {}};
        return PairingActivity{PairingActivityKind::rejected, {}, {}};
    default: return std::nullopt;
    }
}

QString pairingActivityText(const AppLocalizations &l10n, const PairingActivity &activity)
{
    switch (activity.kind) {
    case PairingActivityKind::connected:
        return pairingText(l10n, LanText::activityConnected).arg(isolateLtr(activity.peer));
    case PairingActivityKind::testingLogin: return pairingText(l10n, LanText::activityTestingLogin);
    case PairingActivityKind::testingPlaylist: return pairingText(l10n, LanText::activityTestingPlaylist);
    case PairingActivityKind::preparingBackup: return pairingText(l10n, LanText::activityPreparingBackup);
    case PairingActivityKind::failed:
        if (activity.detail == u"auth")
            return pairingText(l10n, LanText::failedAuth);
        if (activity.detail == u"expired_account")
            return pairingText(l10n, LanText::failedExpiredAccount);
        if (activity.detail == u"unreachable")
            return pairingText(l10n, LanText::failedUnreachable);
        if (activity.detail == u"not_m3u")
            return pairingText(l10n, LanText::failedNotM3u);
        // Reached by an empty code and by codes not listed above, so a new code still gives a
        // readable line.
        return pairingText(l10n, LanText::failedOther);
    case PairingActivityKind::rejected: return pairingText(l10n, LanText::activityRejected);
    case PairingActivityKind::timedOut: return pairingText(l10n, LanText::activityTimedOut);
    }
    // Reached only by a value outside the enum, since every kind returns above.
    return {};
}

LanTones::Tone pairingActivityLook(PairingActivityKind kind)
{
    switch (kind) {
    case PairingActivityKind::connected: return LanTones::Tone::Success;
    case PairingActivityKind::testingLogin:
    case PairingActivityKind::testingPlaylist:
    case PairingActivityKind::preparingBackup: return LanTones::Tone::Progress;
    // Takes failed, rejected and timedOut. A kind added later also lands here and looks like an
    // error until it gets its own case.
    default: return LanTones::Tone::Error;
    }
}

// Maps the panel's own tone to the enum QML compares. PairingTone has no counterpart of Progress,
// so a panel never gets that look.
LanTones::Tone PairingPanelView::look() const
{
    switch (tone) {
    case PairingTone::accent: return LanTones::Tone::Accent;
    case PairingTone::error: return LanTones::Tone::Error;
    case PairingTone::success: return LanTones::Tone::Success;
    }
    return LanTones::Tone::Accent;
}

QString lanTransportLabel(const AppLocalizations &l10n, LanTransport transport)
{
    switch (transport) {
    case LanTransport::ethernet: return pairingText(l10n, LanText::transportEthernet);
    case LanTransport::wifi: return pairingText(l10n, LanText::transportWifi);
    case LanTransport::hotspot: return pairingText(l10n, LanText::transportHotspot);
    case LanTransport::vpn: return pairingText(l10n, LanText::transportVpn);
    case LanTransport::cellular: return pairingText(l10n, LanText::transportCellular);
    case LanTransport::other: return pairingText(l10n, LanText::transportOther);
    }
    return {};
}

// Pairs with lanTransportLabel: a new transport needs a case in both, otherwise its label or icon
// comes back empty.
QString lanTransportIcon(LanTransport transport)
{
    switch (transport) {
    case LanTransport::ethernet: return QStringLiteral("ethernet");
    case LanTransport::wifi: return QStringLiteral("wifi");
    case LanTransport::hotspot: return QStringLiteral("wifiTethering");
    case LanTransport::vpn: return QStringLiteral("vpnLock");
    case LanTransport::cellular: return QStringLiteral("cellular");
    case LanTransport::other: return QStringLiteral("network");
    }
    return {};
}

// The order decides: backups and files are settled by the request kind alone, and only then does
// the playlist kind count. A playlist request without a known kind gets the link chip.
PairingLabel pairingKindChip(const AppLocalizations &l10n, const LanRequestSummary &summary)
{
    if (isBackupKind(summary.kind))
        return {pairingText(l10n, LanText::kindBackup), QStringLiteral("backup")};
    if (summary.kind == LanRequestKind::m3uFile)
        return {pairingText(l10n, LanText::kindM3uFile), QStringLiteral("file")};
    if (summary.playlistKind == PlaylistKind::xtream)
        return {pairingText(l10n, LanText::kindXtream), QStringLiteral("server")};
    return {pairingText(l10n, LanText::kindM3uLink), QStringLiteral("link")};
}

// The last row is always present, the guide for playlists and files or the password for backups,
// so the list is never empty. The rows before it depend on what the phone sent.
QList<PairingSummaryRow> pairingSummaryRows(const AppLocalizations &l10n, const LanRequestSummary &summary)
{
    QList<PairingSummaryRow> rows;
    if (summary.server && !summary.server->isEmpty())
        rows.append({pairingText(l10n, LanText::rowServer), isolateLtr(*summary.server)});
    // A user name can be in any script, so its first strong character sets the direction; the
    // server above is always laid out left to right.
    if (summary.user && !summary.user->isEmpty())
        rows.append({pairingText(l10n, LanText::rowUser), isolateFirstStrong(*summary.user)});
    // Only presence is tested here, so a known size of 0 still gets its row with "0 KB".
    if (summary.size)
        rows.append({pairingText(l10n, LanText::rowSize), formatTransferSize(l10n, *summary.size)});
    if (summary.kind == LanRequestKind::playlist || summary.kind == LanRequestKind::m3uFile) {
        // A guide sent along wins over the rest. Without one, an Xtream playlist gets the
        // automatic guide, and an M3U link or file the one named in the playlist; a file never
        // counts as Xtream, even if its summary says so.
        const LanText guide = summary.hasEpg ? LanText::guideOwn
                              : summary.kind == LanRequestKind::playlist && summary.playlistKind == PlaylistKind::xtream
                                  ? LanText::guideAutomatic
                                  : LanText::guideFromPlaylist;
        rows.append({pairingText(l10n, LanText::rowGuide), pairingText(l10n, guide)});
    } else {
        rows.append({pairingText(l10n, LanText::rowPassword),
                     pairingText(l10n, summary.encrypted ? LanText::passwordProtected : LanText::passwordNone)});
    }
    return rows;
}

PairingPageBody pairingPageBody(const AppLocalizations &l10n, const PairingPageInput &input)
{
    const bool typeOnTv = input.mode == LanMode::addPlaylist;
    PairingPageBody out;
    // Panel is the preset, so only the preparing and waiting cases change it; every other case has
    // to fill out.panel.
    out.body = PairingBody::panel;
    // Checked before the state and overrides it: a declined start with an idle controller would
    // otherwise show the "preparing" body.
    if (input.startDeclined) {
        out.panel = statusPanel(l10n, "pairing-not-running", "hotspotOff", PairingTone::error, LanText::notRunningTitle,
                                LanText::notRunningText);
        setPrimary(out.panel, l10n, LanText::tryAgain, "refresh", "start");
        offerTyping(out.panel, l10n, typeOnTv);
        return out;
    }
    switch (input.state) {
    case LanUiState::idle:
    case LanUiState::starting: out.body = PairingBody::preparing; break;
    case LanUiState::waiting: out.body = PairingBody::waiting; break;
    case LanUiState::noNetwork:
        out.panel = statusPanel(l10n, "pairing-no-network", "wifiOff", PairingTone::accent, LanText::noNetworkTitle,
                                LanText::noNetworkText);
        // With typing on offer it comes first and the retry second. Without it the retry moves up,
        // so the panel still has a primary button.
        if (typeOnTv) {
            setPrimary(out.panel, l10n, LanText::typeOnTv, "keyboard", "typeOnTv");
            setSecondary(out.panel, l10n, LanText::tryAgain, "refresh", "start");
        } else {
            setPrimary(out.panel, l10n, LanText::tryAgain, "refresh", "start");
        }
        break;
    case LanUiState::noPort:
        out.panel = statusPanel(l10n, "pairing-no-port", "network", PairingTone::error, LanText::noPortTitle,
                                LanText::noPortText);
        setPrimary(out.panel, l10n, LanText::tryAgain, "refresh", "start");
        offerTyping(out.panel, l10n, typeOnTv);
        break;
    case LanUiState::expired:
        out.panel = statusPanel(l10n, "pairing-expired", "timerOff", PairingTone::accent, LanText::expiredTitle,
                                LanText::expiredText);
        // Runs the same "start" as the retry buttons; only the label and icon speak of a new code.
        setPrimary(out.panel, l10n, LanText::newCodeButton, "qrCode", "start");
        offerTyping(out.panel, l10n, typeOnTv);
        break;
    case LanUiState::closed:
        out.panel = statusPanel(l10n, "pairing-closed", "shieldAlert", PairingTone::error, LanText::closedTitle,
                                LanText::closedText);
        setPrimary(out.panel, l10n, LanText::startAgain, "refresh", "start");
        break;
    case LanUiState::done: out.panel = resultPanel(l10n, input); break;
    }
    return out;
}

PairingRing pairingRingOf(const AppLocalizations &l10n, qint64 remainingMs)
{
    // Past the end the time left stays at 0, so the fraction and the clock do not go negative.
    const qint64 left = std::max<qint64>(remainingMs, 0);
    PairingRing ring;
    // The full ring is 600,000 ms: 150,000 ms left give 0.25, and more than ten minutes is capped
    // at 1.
    ring.fraction = std::clamp(qreal(left) / qreal(10 * 60 * 1000), 0.0, 1.0);
    // The limit is included: 60,000 ms is urgent, 60,001 ms is not yet.
    ring.urgent = left <= 60'000;
    ring.clock = formatClock(std::chrono::milliseconds(left));
    ring.accessibleName = pairingText(l10n, LanText::codeValidFor).arg(isolateLtr(ring.clock));
    return ring;
}

// Both limits include their own value: a width of 720 is wide, 719.5 is not.
bool pairingPageIsWide(qreal width) { return width >= 720; }
bool pairingChooserSideBySide(qreal contentWidth) { return contentWidth >= 452; }
int pairingQrSize(bool wide) { return wide ? 248 : 208; }

QString pairingPageTitle(const AppLocalizations &l10n, LanMode mode)
{
    return pairingText(l10n, mode == LanMode::backup ? LanText::titleBackup : LanText::titleAddPlaylist);
}

} // namespace torvel
