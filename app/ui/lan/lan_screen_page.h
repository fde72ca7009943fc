#pragma once
// What the pairing and LAN backup pages share as pages: the services they act
// with, the parts both show (the code with its countdown ring, the network
// row and the connection help), the one LAN session controller they follow,
// the ring's one-second tick, the application leaving and coming back, the
// stop of the session when the page closes, and the focus wish after a
// frame. Each page adds its session part, its own parts and its rules.

#include "frame/timer_clock.h"
#include "lan/lan_session_controller.h"
#include "ui/kit/screen_page.h"
#include "ui/lan/lan_page_parts.h"
#include "ui/lan/pairing_rules.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace torvel {

class AppLeaveWatch;
struct RouteArgs;

class LanScreenPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool tv READ tv NOTIFY opened)
    Q_PROPERTY(torvel::LanCodePart *code READ code CONSTANT)
    Q_PROPERTY(torvel::LanNetworkPart *network READ network CONSTANT)
    Q_PROPERTY(torvel::LanHelpPart *help READ help CONSTANT)

public:
    bool tv() const { return services_.formFactor == FormFactor::tv; }
    LanCodePart *code() const { return code_; }
    LanNetworkPart *network() const { return network_; }
    LanHelpPart *help() const { return help_; }

    Q_INVOKABLE bool isWide(qreal width) const { return pairingPageIsWide(width); }
    Q_INVOKABLE int qrSize(bool wide) const { return pairingQrSize(wide); }

    // "start" and "finish" (the panels' actions) and the page's own.
    Q_INVOKABLE void run(const QString &action);
    // The page's window drew a frame (after frameWanted).
    Q_INVOKABLE void frameDrawn();
    // The page's answer to focusRequested: whether one of the keys was on
    // screen and took the focus.
    Q_INVOKABLE void focusAnswered(bool placed) { focus_.answered(placed); }
    bool focusPending() const { return focus_.pending(); }
    // The application went to the background or came back.
    virtual void didChangeAppLifecycleState(PairingLifecycle state) = 0;

signals:
    void opened();
    // Focus the first of these keys that is on screen, then answer with
    // focusAnswered().
    void focusRequested(const QStringList &keys);
    // Call frameDrawn() once the next frame is drawn; `ask` asks the window
    // for one, else the call waits for the next frame the window draws.
    void frameWanted(bool ask);

protected:
    // The body a page shows: its key (a panel's own), and whether it is a
    // panel or the wait for a phone.
    struct ShownBody {
        QString key;
        bool panel = false;
        bool waiting = false;
    };

    explicit LanScreenPage(QObject *parent = nullptr);

    // What the page's parts read of it.
    LanPageLink link();
    // The page's session part, made by the page.
    void showSession(LanSessionPart *session);
    bool mounted() const { return opened_ && !disposed(); }

    // Reads the services from the container and the page's location, then
    // opens the page over them (startOn).
    void start() override;
    virtual void startOn(PairingScreenServices services, const RouteArgs &args) = 0;

    // The first steps of opening: the services (with the system's clock and
    // the next turn of the event loop for frames when they have none), and
    // the focus wishes' way to the page's window.
    void takeServices(PairingScreenServices services);
    // The one-second timer whose ticks go to ringTicked() while the page is
    // open; it starts when the page says.
    void makeRingTimer();
    // The last step of opening: binds the controller, starts the session
    // after the first frame and tells QML.
    void openParts();

    // The page ends: its scope first, then the ring, the page's own parts
    // (closeParts), the controller's watches and the session itself.
    void disposing() override;
    void languageChanged() override;

    // The page's own parts, each at its hook: the controller bound (after
    // the shared parts, `lastUiState_` its state), its changes and its
    // server's events, the ring's tick, the language, the end.
    virtual void bindParts(LanSessionController *controller) = 0;
    virtual void onControllerChanged() = 0;
    virtual void onServerEvent(const LanServerEvent &event) = 0;
    virtual void ringTicked() { code_->tick(); }
    virtual void relabelParts() {}
    virtual void closeParts() = 0;
    // A panel's action of the page's own.
    virtual void runOwn(const QString &) {}
    virtual ShownBody shownBody() const = 0;
    // The keys the help's own buttons stand for, as the help shows or not.
    virtual QStringList helpFocusKeys(bool helpVisible) const = 0;
    // A dialog of the page stands above it.
    virtual bool dialogAbove() const = 0;

    // Focus the keys after the next frame (not on a phone).
    void focusAfterFrame(QStringList keys);
    // Focus the help's keys as the help is now.
    void focusHelpAfterFrame() { focusAfterFrame(helpFocusKeys(help_->visible())); }
    // On a television the first button of a newly shown body takes the
    // focus.
    void bodyMayHaveChanged();

    PairingScreenServices services_;
    LanCodePart *code_ = nullptr;
    LanNetworkPart *network_ = nullptr;
    LanHelpPart *help_ = nullptr;
    QPointer<LanSessionController> controller_;
    LanUiState lastUiState_ = LanUiState::idle;
    std::unique_ptr<ClockTimer> ringTimer_;
    // The watches of the controller and its session, gone with the page.
    QList<QMetaObject::Connection> subscriptions_;

private:
    void bindController(LanSessionController *controller);

    LanSessionPart *sessionPart_ = nullptr;
    bool opened_ = false;
    LanPageFocus focus_;
    QString lastBodyKey_;
    AppLeaveWatch *leaveWatch_ = nullptr;
};

} // namespace torvel
