#pragma once
// The state of the pairing page ("/pairing"): it ties the page to the
// application's one LAN session controller, starts the session behind the
// firewall gate, follows the controller's state and its events (the
// activity line, the last result), puts each new request before the user
// through the approval prompt, opens the connection help when no phone
// shows up within 90 s of a waiting period, stops the session while the
// application is in the background and when the page closes, and says
// where the focus goes after the next frame. The page only draws it.

#include "frame/async/screen_scope.h"
#include "frame/device_profile.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/timer_clock.h"
#include "lan/lan_mode.h"
#include "lan/lan_session_controller.h"
#include "lan/pairing_prompt.h"
#include "ui/lan/pairing_request_dialog.h"
#include "ui/lan/pairing_rules.h"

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
class Completer;
class ProviderContainer;

// The form chosen for typing on the television, in this order.
enum class PairingTvForm { xtream, m3u };
TORVEL_ENUM_TABLE(PairingTvForm, {xtream, u"xtream"}, {m3u, u"m3u"});

// Where the application is, as the page's lifecycle observer hears it.
enum class PairingLifecycle { resumed, inactive, paused, hidden, detached };

// What the page acts with.
struct PairingScreenServices {
    std::shared_ptr<LanSessionController> controller;
    // The firewall explanation gate: true to go on.
    std::function<QCoro::Task<bool>()> firewallGate;
    std::shared_ptr<TimerClock> clock;
    FormFactor formFactor = FormFactor::desktop;
    // The router: replace the current page, go back when possible, go to a
    // location.
    std::function<void(QString)> replace;
    std::function<bool()> goBack;
    std::function<void(QString)> go;
    // Whether going back would show the welcome page.
    std::function<bool()> backShowsWelcome;
    // Whether the page is the current route with no dialog above it.
    std::function<bool()> onCurrentRoute;
    // Runs the callback after the next frame of the page's window.
    std::function<void(std::function<void()>)> afterFrame;
};

// The network row of both LAN pages: the current address and its kind,
// "Network 2 of 3" and the switch when there are several.
struct PairingNetworkView {
    bool shown = false;
    QString icon;
    QString text;
    QString count;
    bool switches = false;
    QString name;
};
PairingNetworkView pairingNetworkViewOf(const AppLocalizations &l10n, const LanSessionController *controller);
// The connection help's tips ({icon, text}); the typed-address tip only on
// narrow pages.
QVariantList pairingHelpTipsOf(const AppLocalizations &l10n, bool desktop, bool wide, const QString &address,
                               const QString &code, qsizetype candidates);
// The services of a LAN page from its container: `owner` is the page's
// state (frames, the router's page), `alive` the token of its scope,
// `language` its current language and `mounted` whether it is still open;
// neither is asked once the token expired.
PairingScreenServices pairingScreenServicesOf(ProviderContainer &container, QObject *owner, ScreenScope::Token alive,
                                              std::function<AppLanguage()> language, std::function<bool()> mounted);

// A LAN page's wish for the focus after the next frame: the page names the
// keys, the state asks its window for a frame (`askFrame(true)`), and when
// the frame is drawn asks the page to focus the first key on screen
// (`request`), which answers with `answered`. When none was on screen yet
// the wish stays and is tried again after each frame the window draws on
// its own (`askFrame(false)`), until a key shows or a newer wish replaces
// it: a slow machine never loses the focus.
class LanPageFocus {
public:
    std::function<void(bool ask)> askFrame;
    std::function<void(const QStringList &keys)> request;

    void want(QStringList keys);
    // `blocked`: something above the page; the wish waits for later.
    // `current` maps the wished keys to those that hold now.
    void frameDrawn(bool mounted, bool blocked, const std::function<QStringList(const QStringList &)> &current);
    void answered(bool placed) { placed_ = placed; }
    bool pending() const { return wanted_; }

private:
    QStringList keys_;
    bool wanted_ = false;
    bool scheduled_ = false;
    bool placed_ = false;
};

// Runs a page's firewall gate: its answer (true with no gate), or none when
// it raised (logged).
QCoro::Task<std::optional<bool>> runLanFirewallGate(std::function<QCoro::Task<bool>()> gate);

// What both LAN pages keep alike: the texts and location the page was
// given, the start behind the firewall gate, and the session's stop in the
// background with a restart on return when it was waiting or still
// starting. The page owns it and calls it; it never outlives the page.
class LanPageRun {
public:
    L10nTexts *texts() const { return texts_; }
    const QString &pageLocation() const { return pageLocation_; }
    // Each true when the value changed.
    bool setTexts(L10nTexts *texts);
    bool setPageLocation(const QString &location);

    // The firewall gate is being asked.
    bool starting() const { return starting_; }
    // The user declined the firewall explanation at the last start.
    bool startDeclined() const { return startDeclined_; }
    // Asks the gate, then (unless declined) starts `controller` in `mode`.
    // A start while one is asked does nothing. Once the gate answered,
    // nothing happens when `page` (the page's token) expired or `mounted` is
    // false; otherwise `changed` is called, then the controller started.
    QCoro::Task<void> start(ScreenScope::Token page, std::function<QCoro::Task<bool>()> gate,
                            QPointer<LanSessionController> controller, LanMode mode, std::function<bool()> mounted,
                            std::function<void()> changed);

    bool paused() const { return paused_; }
    bool restartOnResume() const { return restartOnResume_; }
    // The application went to the background: true when the page was not
    // paused already.
    bool pause();
    // Stops the session, to be started again on return when it was waiting
    // or still starting.
    void stopInBackground(LanSessionController *controller);
    // The session is not to be started again on return.
    void keepStopped() { restartOnResume_ = false; }
    // The application came back: true when the page starts the session
    // again (once).
    bool resume();

private:
    L10nTexts *texts_ = nullptr;
    QString pageLocation_;
    bool starting_ = false;
    bool startDeclined_ = false;
    bool paused_ = false;
    bool restartOnResume_ = false;
};

class PairingScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY changed)
    Q_PROPERTY(QString pageLocation READ pageLocation WRITE setPageLocation NOTIFY changed)
    Q_PROPERTY(QString mode READ modeName NOTIFY changed)
    Q_PROPERTY(bool tv READ tv NOTIFY changed)
    Q_PROPERTY(bool desktop READ desktop NOTIFY changed)
    Q_PROPERTY(bool typeOnTv READ typeOnTv NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // The page's fixed texts by name (see labels()).
    Q_PROPERTY(QVariantMap labels READ labels NOTIFY changed)
    // "preparing", "waiting" or "panel".
    Q_PROPERTY(QString body READ bodyName NOTIFY changed)
    Q_PROPERTY(torvel::PairingPanelView panel READ panel NOTIFY changed)
    Q_PROPERTY(bool startDeclined READ startDeclined NOTIFY changed)
    Q_PROPERTY(bool helpVisible READ helpVisible NOTIFY changed)
    // The waiting page's values.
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
    // "Network 2 of 3"; empty with one network.
    Q_PROPERTY(QString networkCount READ networkCount NOTIFY changed)
    Q_PROPERTY(bool networkSwitches READ networkSwitches NOTIFY changed)
    Q_PROPERTY(QString networkName READ networkName NOTIFY changed)
    Q_PROPERTY(bool hasActivity READ hasActivity NOTIFY changed)
    Q_PROPERTY(QString activityKind READ activityKind NOTIFY changed)
    Q_PROPERTY(QString activityText READ activityText NOTIFY changed)
    // "success", "progress" or "error".
    Q_PROPERTY(QString activityTone READ activityTone NOTIFY changed)
    // The help panel's tips ({icon, text}); the address tip only when
    // narrow, hence two lists.
    Q_PROPERTY(QVariantList helpTipsNarrow READ helpTipsNarrow NOTIFY changed)
    Q_PROPERTY(QVariantList helpTipsWide READ helpTipsWide NOTIFY changed)
    Q_PROPERTY(QStringList steps READ steps NOTIFY changed)
    // The open approval dialog, or null.
    Q_PROPERTY(torvel::PairingRequestDialogModel *dialog READ dialog NOTIFY changed)
    Q_PROPERTY(bool chooserOpen READ chooserOpen NOTIFY changed)

public:
    explicit PairingScreenState(QObject *parent = nullptr);
    ~PairingScreenState() override;

    void classBegin() override {}
    void componentComplete() override;
    // Opens over given services (tests, and componentComplete).
    void open(PairingScreenServices services, LanMode mode);

    L10nTexts *texts() const { return run_.texts(); }
    void setTexts(L10nTexts *texts);
    QString pageLocation() const { return run_.pageLocation(); }
    void setPageLocation(const QString &location);
    LanMode mode() const { return mode_; }
    QString modeName() const { return enumText(mode_); }
    bool tv() const { return services_.formFactor == FormFactor::tv; }
    bool desktop() const { return services_.formFactor == FormFactor::desktop; }
    bool typeOnTv() const { return mode_ == LanMode::addPlaylist; }
    QString title() const;
    QVariantMap labels() const;
    PairingPageBody pageBody() const;
    QString bodyName() const { return enumText(pageBody().body); }
    PairingPanelView panel() const { return pageBody().panel; }
    bool startDeclined() const { return run_.startDeclined(); }
    bool helpVisible() const { return helpVisible_; }
    bool starting() const { return run_.starting(); }
    bool eventSeen() const { return eventSeen_; }
    bool helpShownOnce() const { return helpShownOnce_; }
    bool restartOnResume() const { return run_.restartOnResume(); }
    bool isDisposed() const { return scope_.disposed(); }
    QString pairingUrl() const;
    QString address() const;
    QString code() const;
    qreal ringFraction() const { return ring_.fraction; }
    bool ringUrgent() const { return ring_.urgent; }
    QString ringClock() const { return ring_.clock; }
    QString ringName() const { return ring_.accessibleName; }
    bool hasNetwork() const;
    QString networkIcon() const;
    QString networkText() const;
    QString networkCount() const;
    bool networkSwitches() const;
    QString networkName() const;
    std::optional<PairingActivity> activity() const { return activity_; }
    bool hasActivity() const { return activity_.has_value(); }
    QString activityKind() const { return activity_ ? enumText(activity_->kind) : QString(); }
    QString activityText() const;
    QString activityTone() const;
    QVariantList helpTipsNarrow() const { return helpTips(false); }
    QVariantList helpTipsWide() const { return helpTips(true); }
    QStringList steps() const;
    PairingRequestDialogModel *dialog() const { return dialog_; }
    bool chooserOpen() const { return chooser_ != nullptr; }
    std::optional<LanRequestSummary> resultSummary() const { return resultSummary_; }

    Q_INVOKABLE bool isWide(qreal width) const { return pairingPageIsWide(width); }
    Q_INVOKABLE bool chooserSideBySide(qreal width) const { return pairingChooserSideBySide(width); }
    Q_INVOKABLE int qrSize(bool wide) const { return pairingQrSize(wide); }

    // "start", "typeOnTv" or "finish" (the panels' actions).
    Q_INVOKABLE void run(const QString &action);
    Q_INVOKABLE void startWithFirewallGate();
    Q_INVOKABLE void openHelp();
    Q_INVOKABLE void closeHelp();
    Q_INVOKABLE void newCode();
    Q_INVOKABLE void nextNetwork();
    Q_INVOKABLE void openFormChooser();
    // The chooser's answer: 0 Xtream, 1 M3U, anything else none.
    Q_INVOKABLE void chooseForm(int form);
    Q_INVOKABLE void finish();
    // The page's window drew a frame (after frameWanted).
    Q_INVOKABLE void frameDrawn();
    // The page's answer to focusRequested: whether one of the keys was on
    // screen and took the focus.
    Q_INVOKABLE void focusAnswered(bool placed);
    bool focusPending() const { return focus_.pending(); }
    void didChangeAppLifecycleState(PairingLifecycle state);

signals:
    void changed();
    // Focus the first of these keys that is on screen, then answer with
    // focusAnswered().
    void focusRequested(const QStringList &keys);
    // Call frameDrawn() once the next frame is drawn; `ask` asks the window
    // for one, else the call waits for the next frame the window draws.
    void frameWanted(bool ask);

private:
    const AppLocalizations &l10n() const;
    // Reads the session's remaining time, which may end the session: never
    // while the page reads its properties.
    void refreshRing();
    QVariantList helpTips(bool wide) const;
    bool mounted() const { return complete_ && !scope_.disposed(); }
    void bindController(LanSessionController *controller);
    void detach();
    void onControllerChanged();
    void onSessionEvent(const LanServerEvent &event);
    void enterWaiting();
    void showHelpOnce();
    void requestFocusAfterFrame();
    void focusAfterFrame(QStringList keys);
    void dismissPendingPrompt();
    void notify();
    QCoro::Task<void> startRun();
    QCoro::Task<void> chooserRun();
    QCoro::Task<std::optional<PairingDecision>> showDialog(LanRequestPtr request, qint64 timeLimitMs,
                                                           std::shared_ptr<Completer> closeSignal);
    void close();

    PairingScreenServices services_;
    LanPageRun run_;
    LanMode mode_ = LanMode::addPlaylist;
    QPointer<LanSessionController> controller_;
    QList<QMetaObject::Connection> subscriptions_;
    std::unique_ptr<PairingPrompt> prompt_;
    LanUiState lastUiState_ = LanUiState::idle;
    bool complete_ = false;
    bool helpVisible_ = false;
    bool helpShownOnce_ = false;
    bool eventSeen_ = false;
    std::unique_ptr<ClockTimer> helpTimer_;
    std::unique_ptr<ClockTimer> ringTimer_;
    std::optional<PairingActivity> activity_;
    std::optional<LanRequestSummary> resultSummary_;
    std::optional<QString> resultDetail_;
    std::optional<QString> resultExpires_;
    QPointer<PairingRequestDialogModel> dialog_;
    std::shared_ptr<Completer> chooser_;
    PairingRing ring_;
    LanPageFocus focus_;
    QString lastBodyKey_;
    AppLeaveWatch *leaveWatch_ = nullptr;
    ScreenScope scope_;
};

} // namespace torvel
