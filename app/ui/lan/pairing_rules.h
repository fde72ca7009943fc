#pragma once
// The pairing page's rules as plain functions: the size text of a received
// file, the activity line of a request and its text, the labels of networks
// and of request kinds, the detail rows of the approval dialog, and which
// body the page shows for its state with the texts and actions of every
// status panel.

#include "frame/enum_table.h"
#include "frame/l10n/app_localizations.h"
#include "lan/lan_candidates.h"
#include "lan/lan_mode.h"
#include "lan/lan_request.h"
#include "lan/lan_session_controller.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace torvel {

// "1.5 MB" from 1,048,576 bytes on (one decimal), else the kilobytes rounded
// up ("1024 KB", "0 KB"), the number in a left-to-right isolate.
QString formatTransferSize(const AppLocalizations &l10n, qint64 bytes);

// In this order: the screens compare positions.
enum class PairingActivityKind {
    connected,
    testingLogin,
    testingPlaylist,
    preparingBackup,
    failed,
    rejected,
    timedOut
};
TORVEL_ENUM_TABLE(PairingActivityKind, {connected, u"connected"}, {testingLogin, u"testingLogin"},
                  {testingPlaylist, u"testingPlaylist"}, {preparingBackup, u"preparingBackup"}, {failed, u"failed"},
                  {rejected, u"rejected"}, {timedOut, u"timedOut"});

struct PairingActivity {
    PairingActivityKind kind = PairingActivityKind::connected;
    // The phone's address (connected).
    QString peer;
    // The failure code (failed).
    QString detail;
    bool operator==(const PairingActivity &) const = default;
};

// The activity a request's new state gives; none leaves the line as it was.
std::optional<PairingActivity> pairingActivityFor(const std::optional<QString> &detail, LanRequestKind kind,
                                                  std::optional<PlaylistKind> playlistKind, LanRequestState state);
QString pairingActivityText(const AppLocalizations &l10n, const PairingActivity &activity);

// How the LAN pages draw a line or a panel, as QML compares it
// (`view.tone === LanTones.Success`): a panel's plain accent, something
// under way, a success, a problem.
class LanTones : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the LAN pages' tones")
public:
    enum class Tone { Accent, Progress, Success, Error };
    Q_ENUM(Tone)
};

// Progress for the checks under way, success for connected, error for the
// rest.
LanTones::Tone pairingActivityLook(PairingActivityKind kind);

QString lanTransportLabel(const AppLocalizations &l10n, LanTransport transport);
// The KitIcon of a transport.
QString lanTransportIcon(LanTransport transport);

enum class PairingTone { accent, error, success };
TORVEL_ENUM_TABLE(PairingTone, {accent, u"accent"}, {error, u"error"}, {success, u"success"});

// A label and its KitIcon.
struct PairingLabel {
    QString label;
    QString icon;
    bool operator==(const PairingLabel &) const = default;
};
PairingLabel pairingKindChip(const AppLocalizations &l10n, const LanRequestSummary &summary);

class PairingSummaryRow {
    Q_GADGET
    QML_VALUE_TYPE(pairingSummaryRow)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString value MEMBER value CONSTANT)
public:
    QString label;
    QString value;
    bool operator==(const PairingSummaryRow &) const = default;
};
// The dialog's detail rows, in order, only those that apply.
QList<PairingSummaryRow> pairingSummaryRows(const AppLocalizations &l10n, const LanRequestSummary &summary);

// What a status panel shows. The actions are names the page runs:
// "start" (start through the firewall gate), "typeOnTv" (the form chooser),
// "finish" (Done); an empty secondary label means no second button.
class PairingPanelView {
    Q_GADGET
    QML_VALUE_TYPE(pairingPanelView)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(torvel::LanTones::Tone tone READ look CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)
    Q_PROPERTY(QString primaryLabel MEMBER primaryLabel CONSTANT)
    Q_PROPERTY(QString primaryIcon MEMBER primaryIcon CONSTANT)
    Q_PROPERTY(QString primaryAction MEMBER primaryAction CONSTANT)
    Q_PROPERTY(QString secondaryLabel MEMBER secondaryLabel CONSTANT)
    Q_PROPERTY(QString secondaryIcon MEMBER secondaryIcon CONSTANT)
    Q_PROPERTY(QString secondaryAction MEMBER secondaryAction CONSTANT)
public:
    QString key;
    QString icon;
    PairingTone tone = PairingTone::accent;
    QString title;
    QString message;
    QString detail;
    QString primaryLabel;
    QString primaryIcon;
    QString primaryAction;
    QString secondaryLabel;
    QString secondaryIcon;
    QString secondaryAction;
    LanTones::Tone look() const;
    bool operator==(const PairingPanelView &) const = default;
};

enum class PairingBody { preparing, waiting, panel };
TORVEL_ENUM_TABLE(PairingBody, {preparing, u"preparing"}, {waiting, u"waiting"}, {panel, u"panel"});

// What the body depends on.
struct PairingPageInput {
    LanMode mode = LanMode::addPlaylist;
    bool startDeclined = false;
    LanUiState state = LanUiState::idle;
    std::optional<LanRequestSummary> resultSummary;
    std::optional<QString> resultDetail;
    std::optional<QString> resultExpires;
};

struct PairingPageBody {
    PairingBody body = PairingBody::preparing;
    // For `panel`.
    PairingPanelView panel;
};
PairingPageBody pairingPageBody(const AppLocalizations &l10n, const PairingPageInput &input);

// The code's countdown ring: the fraction of 10 minutes left, urgent from
// 60 s left, the clock ("0:00" once expired) and what it is announced as.
struct PairingRing {
    qreal fraction = 0;
    bool urgent = true;
    QString clock;
    QString accessibleName;
    bool operator==(const PairingRing &) const = default;
};
PairingRing pairingRingOf(const AppLocalizations &l10n, qint64 remainingMs);

// The page's arrangement: wide from 720, the chooser's options side by side
// from a content width of 452, the QR code 248 on wide pages and 208 on
// narrow ones.
bool pairingPageIsWide(qreal width);
bool pairingChooserSideBySide(qreal contentWidth);
int pairingQrSize(bool wide);

// The header's title by mode.
QString pairingPageTitle(const AppLocalizations &l10n, LanMode mode);

} // namespace torvel
