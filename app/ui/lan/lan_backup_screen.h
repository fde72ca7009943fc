#pragma once
// The state of the LAN backup page ("/backup/lan?direction=export|import"):
// it ties the page to the application's one LAN session controller in
// backup mode, starts the session behind the firewall gate, follows the one
// request a phone makes through a LanBackupSession, opens the export check
// dialog for an export, holds the import review (mode, settings switch, its
// countdown, the restore behind a confirmation and the parental PIN), says
// which body shows and what the status chip reads, opens the connection
// help once when no phone comes, stops the session in the background (not
// during a restore) and when the page closes, and says where the focus goes
// after the next frame. The page only draws it.

#include "backup/backup_service.h"
#include "frame/async/screen_scope.h"
#include "frame/l10n/l10n_bridge.h"
#include "lan/lan_backup_session.h"
#include "parental/pin_purpose.h"
#include "ui/backup/backup_views.h"
#include "ui/kit/dialog_service.h"
#include "ui/lan/lan_backup_rules.h"
#include "ui/lan/lan_export_check_dialog.h"
#include "ui/lan/pairing_screen.h"
#include "ui/routes/route_params.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class AppLeaveWatch;

// What the page acts with beyond the pairing page's services.
struct LanBackupScreenServices {
    PairingScreenServices pairing;
    // A confirmation dialog: true when confirmed.
    std::function<QCoro::Task<bool>(DialogRequest)> confirm;
    // The parental PIN when parental control is on: true to go on.
    std::function<QCoro::Task<bool>(PinPurpose)> confirmPin;
    std::function<bool()> use24Hour;
};

// Which body the page shows, in this order.
enum class LanBackupBody { preparing, waiting, review, panel };
TORVEL_ENUM_TABLE(LanBackupBody, {preparing, u"preparing"}, {waiting, u"waiting"}, {review, u"review"},
                  {panel, u"panel"});

class LanBackupScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY changed)
    Q_PROPERTY(QString pageLocation READ pageLocation WRITE setPageLocation NOTIFY changed)
    Q_PROPERTY(QString direction READ directionName NOTIFY changed)
    Q_PROPERTY(bool tv READ tv NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantMap labels READ labels NOTIFY changed)
    // "preparing", "waiting", "review" or "panel".
    Q_PROPERTY(QString body READ bodyName NOTIFY changed)
    Q_PROPERTY(torvel::PairingPanelView panel READ panel NOTIFY changed)
    Q_PROPERTY(bool helpVisible READ helpVisible NOTIFY changed)
    Q_PROPERTY(QString pairingUrl READ pairingUrl NOTIFY changed)
    Q_PROPERTY(QString address READ address NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(qreal ringFraction READ ringFraction NOTIFY changed)
    Q_PROPERTY(bool ringUrgent READ ringUrgent NOTIFY changed)
    Q_PROPERTY(QString ringClock READ ringClock NOTIFY changed)
    Q_PROPERTY(QString ringName READ ringName NOTIFY changed)
    Q_PROPERTY(bool hasNetwork READ hasNetwork NOTIFY changed)
    Q_PROPERTY(QString networkIcon READ networkIcon NOTIFY changed)
    Q_PROPERTY(QString networkText READ networkText NOTIFY changed)
    Q_PROPERTY(QString networkCount READ networkCount NOTIFY changed)
    Q_PROPERTY(bool networkSwitches READ networkSwitches NOTIFY changed)
    Q_PROPERTY(QString networkName READ networkName NOTIFY changed)
    Q_PROPERTY(QVariantList helpTipsNarrow READ helpTipsNarrow NOTIFY changed)
    Q_PROPERTY(QVariantList helpTipsWide READ helpTipsWide NOTIFY changed)
    Q_PROPERTY(QStringList steps READ steps NOTIFY changed)
    // The status chip: empty text for none; tone "busy", "ok" or "problem".
    Q_PROPERTY(QString chipText READ chipText NOTIFY changed)
    Q_PROPERTY(QString chipTone READ chipTone NOTIFY changed)
    // The open export check dialog, or null.
    Q_PROPERTY(torvel::LanExportCheckDialog *checkDialog READ checkDialog NOTIFY changed)
    // The import review.
    Q_PROPERTY(QString reviewKey READ reviewKey NOTIFY changed)
    Q_PROPERTY(torvel::BackupContentsView reviewContents READ reviewContents NOTIFY changed)
    Q_PROPERTY(QString reviewSource READ reviewSource NOTIFY changed)
    Q_PROPERTY(QVariantList modeOptions READ modeOptions NOTIFY changed)
    Q_PROPERTY(int modeIndex READ modeIndex NOTIFY changed)
    Q_PROPERTY(QString modeHelp READ modeHelp NOTIFY changed)
    Q_PROPERTY(bool settingsSwitchShown READ settingsSwitchShown NOTIFY changed)
    Q_PROPERTY(bool includeSettings READ includeSettings NOTIFY changed)
    Q_PROPERTY(bool restoring READ restoringShown NOTIFY changed)
    Q_PROPERTY(bool pinNeeded READ pinNeeded NOTIFY changed)
    Q_PROPERTY(torvel::BackupNoticeView pinNotice READ pinNotice NOTIFY changed)
    Q_PROPERTY(QString reviewCountdown READ reviewCountdown NOTIFY changed)

public:
    static constexpr qint64 kReviewLimitMs = 120'000;

    explicit LanBackupScreenState(QObject *parent = nullptr);
    ~LanBackupScreenState() override;

    void classBegin() override {}
    void componentComplete() override;
    // Opens over given services (tests, and componentComplete).
    void open(LanBackupScreenServices services, LanBackupDirection direction);

    L10nTexts *texts() const { return run_.texts(); }
    void setTexts(L10nTexts *texts);
    QString pageLocation() const { return run_.pageLocation(); }
    void setPageLocation(const QString &location);
    LanBackupDirection direction() const { return direction_; }
    QString directionName() const { return enumText(direction_); }
    bool tv() const { return services_.pairing.formFactor == FormFactor::tv; }
    QString title() const;
    QVariantMap labels() const;
    LanBackupBody pageBody() const;
    QString bodyName() const { return enumText(pageBody()); }
    PairingPanelView panel() const;
    bool helpVisible() const { return helpShown_; }
    bool helpAutoOpened() const { return helpAutoOpened_; }
    bool startDeclined() const { return run_.startDeclined(); }
    bool starting() const { return run_.starting(); }
    bool restartOnResume() const { return run_.restartOnResume(); }
    bool pauseDeferred() const { return pauseDeferred_; }
    bool isDisposed() const { return scope_.disposed(); }
    QString pairingUrl() const;
    QString address() const;
    QString code() const;
    qreal ringFraction() const { return ring_.fraction; }
    bool ringUrgent() const { return ring_.urgent; }
    QString ringClock() const { return ring_.clock; }
    QString ringName() const { return ring_.accessibleName; }
    bool hasNetwork() const { return network().shown; }
    QString networkIcon() const { return network().icon; }
    QString networkText() const { return network().text; }
    QString networkCount() const { return network().count; }
    bool networkSwitches() const { return network().switches; }
    QString networkName() const { return network().name; }
    QVariantList helpTipsNarrow() const { return helpTips(false); }
    QVariantList helpTipsWide() const { return helpTips(true); }
    QStringList steps() const;
    std::optional<LanBackupStatusLine> statusLine() const;
    QString chipText() const;
    QString chipTone() const;
    LanExportCheckDialog *checkDialog() const { return checkDialog_; }
    LanBackupSession *session() const { return session_; }
    int reviewGeneration() const { return reviewGeneration_; }
    QString reviewKey() const { return QStringLiteral("lan-import-review-%1").arg(reviewGeneration_); }
    BackupContentsView reviewContents() const;
    QString reviewSource() const;
    QVariantList modeOptions() const;
    int modeIndex() const { return int(restoreMode_); }
    RestoreMode restoreMode() const { return restoreMode_; }
    QString modeHelp() const;
    bool settingsSwitchShown() const;
    bool includeSettings() const { return includeSettings_; }
    bool restoringShown() const;
    bool restoreRunning() const { return restoring_; }
    bool pinNeeded() const;
    BackupNoticeView pinNotice() const;
    QString reviewCountdown() const;
    // The review's time left, whole seconds, never below zero.
    qint64 reviewRemainingMs() const;

    Q_INVOKABLE bool isWide(qreal width) const { return pairingPageIsWide(width); }
    Q_INVOKABLE int qrSize(bool wide) const { return pairingQrSize(wide); }
    // "start" or "finish" (the panels' actions).
    Q_INVOKABLE void run(const QString &action);
    Q_INVOKABLE void startSession();
    Q_INVOKABLE void openHelp();
    Q_INVOKABLE void closeHelp();
    Q_INVOKABLE void newCode();
    Q_INVOKABLE void nextNetwork();
    Q_INVOKABLE void setModeIndex(int index);
    Q_INVOKABLE void setIncludeSettings(bool on);
    Q_INVOKABLE void restoreFromReview();
    Q_INVOKABLE void rejectReview();
    Q_INVOKABLE void finish();
    Q_INVOKABLE void frameDrawn();
    Q_INVOKABLE void focusAnswered(bool placed);
    bool focusPending() const { return focus_.pending(); }
    void didChangeAppLifecycleState(PairingLifecycle state);

signals:
    void changed();
    // Focus the first of these keys that is on screen, then answer with
    // focusAnswered().
    void focusRequested(const QStringList &keys);
    // Call frameDrawn() once the next frame is drawn (see PairingScreenState).
    void frameWanted(bool ask);

private:
    const AppLocalizations &l10n() const;
    PairingNetworkView network() const;
    QVariantList helpTips(bool wide) const;
    bool mounted() const { return complete_ && !scope_.disposed(); }
    void refreshRing();
    void bindController(LanSessionController *controller);
    void releaseSession();
    void onControllerChanged();
    void onSessionChanged();
    void onServerEvent(const LanServerEvent &event);
    void openCheckDialog();
    void closeCheckDialog();
    void pauseStop();
    void afterRestore();
    void focusAfterFrame();
    void focusKeysAfterFrame(QStringList keys);
    void notify();
    QCoro::Task<void> startRun();
    QCoro::Task<void> restoreRun();
    void close();

    LanBackupScreenServices services_;
    LanPageRun run_;
    LanBackupDirection direction_ = LanBackupDirection::export_;
    QPointer<LanSessionController> controller_;
    QPointer<LanBackupSession> session_;
    QList<QMetaObject::Connection> subscriptions_;
    LanUiState lastUiState_ = LanUiState::idle;
    LanBackupStage lastStage_ = LanBackupStage::idle;
    bool complete_ = false;
    bool pauseDeferred_ = false;
    bool helpShown_ = false;
    bool helpAutoOpened_ = false;
    std::optional<QString> claimedPeer_;
    RestoreMode restoreMode_ = RestoreMode::merge;
    bool includeSettings_ = false;
    bool restoring_ = false;
    int reviewGeneration_ = 0;
    qint64 reviewElapsedSeconds_ = 0;
    std::unique_ptr<ClockTimer> ringTimer_;
    std::unique_ptr<ClockTimer> reviewTimer_;
    QPointer<LanExportCheckDialog> checkDialog_;
    PairingRing ring_;
    LanPageFocus focus_;
    QString lastBodyKey_;
    AppLeaveWatch *leaveWatch_ = nullptr;
    ScreenScope scope_;
};

} // namespace torvel
