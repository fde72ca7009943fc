#pragma once
// What the two LAN pages (pairing and LAN backup) share: the services they
// act with, the start of the session behind the firewall gate and its stop
// in the background, the focus wish after a frame, and the parts both pages
// show, each with its own signal: the code with its countdown ring, the
// network row and the connection help.

#include "frame/async/screen_scope.h"
#include "frame/device_profile.h"
#include "frame/timer_clock.h"
#include "lan/lan_mode.h"
#include "lan/lan_session_controller.h"
#include "ui/lan/pairing_rules.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class AppLocalizations;
class ProviderContainer;
class ScreenPage;

// Where the application is, as the page's lifecycle observer hears it.
enum class PairingLifecycle { resumed, inactive, paused, hidden, detached };

// What a LAN page acts with.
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

// The services of a LAN page from its container: `owner` is the page's
// state (frames, the router's page), `alive` the token of its scope,
// `language` its current language and `mounted` whether it is still open;
// neither is asked once the token expired.
PairingScreenServices pairingScreenServicesOf(ProviderContainer &container, QObject *owner, ScreenScope::Token alive,
                                              std::function<AppLanguage()> language, std::function<bool()> mounted);

// What the parts of a LAN page read of their page.
struct LanPageLink {
    // The page: its language and whether it was disposed.
    const ScreenPage *page = nullptr;
    // The page's scope, for the flows a part starts.
    ScreenScope *scope = nullptr;
    // Whether the page is open over its services and not disposed.
    std::function<bool()> mounted;
};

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

// The session's start behind the firewall gate, and its stop in the
// background with a restart on return when it was waiting or still
// starting. A page's session part owns it.
class LanSessionStart {
public:
    // The firewall gate is being asked.
    bool starting() const { return starting_; }
    // The user declined the firewall explanation at the last start.
    bool startDeclined() const { return startDeclined_; }
    // Asks the gate in `scope`, then (unless declined) starts `controller`
    // in `mode`. A start while one is asked does nothing. Once the gate
    // answered, nothing happens when the scope ended or `mounted` is false;
    // otherwise `changed` is called, then the controller started.
    void start(ScreenScope &scope, std::function<QCoro::Task<bool>()> gate, QPointer<LanSessionController> controller,
               LanMode mode, std::function<bool()> mounted, std::function<void()> changed);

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
    bool starting_ = false;
    bool startDeclined_ = false;
    bool paused_ = false;
    bool restartOnResume_ = false;
};

// A part of a LAN page that acts with the page's services: what it reads of
// its page, and its signal.
class LanPagePart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
signals:
    void changed();

protected:
    LanPagePart(LanPageLink link, const PairingScreenServices &services, QObject *parent);

    LanPageLink link_;
    const PairingScreenServices &services_;
};

// The session of a LAN page as the page shows it: its start behind the
// firewall gate in the page's mode, its stop in the background with the
// restart on return, and "Done".
class LanSessionPart : public torvel::LanPagePart {
    Q_OBJECT
    QML_ANONYMOUS
public:
    bool startDeclined() const { return start_.startDeclined(); }
    bool starting() const { return start_.starting(); }
    bool restartOnResume() const { return start_.restartOnResume(); }
    LanSessionStart &startState() { return start_; }
    void relabel() { emit changed(); }

    // Starts the session behind the firewall gate.
    Q_INVOKABLE void start();
    // "Done": back, or on to the page's own place.
    Q_INVOKABLE virtual void finish() = 0;

protected:
    LanSessionPart(LanPageLink link, const PairingScreenServices &services, QObject *parent)
        : LanPagePart(std::move(link), services, parent)
    {}
    virtual LanMode sessionMode() const = 0;

    QPointer<LanSessionController> controller_;
    LanSessionStart start_;
};

// A connection help tip: its KitIcon and its text.
class LanHelpTip {
    Q_GADGET
    QML_VALUE_TYPE(lanHelpTip)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
public:
    QString icon;
    QString text;
    bool operator==(const LanHelpTip &) const = default;
};

// The connection help's tips; the typed-address tip only on narrow pages.
QList<LanHelpTip> pairingHelpTipsOf(const AppLocalizations &l10n, bool desktop, bool wide, const QString &address,
                                    const QString &code, qsizetype candidates);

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

// A part of a LAN page that follows the session controller: it reads the
// controller again after each of its changes while the page lives, and when
// the language changes.
class LanControllerPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    // Follows `controller` (none: nothing to show); the old watch goes.
    void bind(LanSessionController *controller);
    // The language changed.
    void relabel() { refresh(); }

signals:
    void changed();

protected:
    LanControllerPart(LanPageLink link, QObject *parent);
    // Reads the controller again; by default tells QML while the page lives.
    virtual void refresh();

    LanPageLink link_;
    QPointer<LanSessionController> controller_;

private:
    QMetaObject::Connection watch_;
};

// The code a phone needs: the pairing address for the QR code, the address
// and code to type, and the code's countdown ring, which the page's tick
// moves on; "New code" asks the session for another.
class LanCodePart : public torvel::LanControllerPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the LAN pages")
    Q_PROPERTY(QString url READ url NOTIFY changed)
    Q_PROPERTY(QString address READ address NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(qreal ringFraction READ ringFraction NOTIFY changed)
    Q_PROPERTY(bool ringUrgent READ ringUrgent NOTIFY changed)
    Q_PROPERTY(QString ringClock READ ringClock NOTIFY changed)
    Q_PROPERTY(QString ringName READ ringName NOTIFY changed)
public:
    explicit LanCodePart(LanPageLink link, QObject *parent = nullptr);

    // Reads the session's remaining time again, which may end the session:
    // never while QML reads the properties.
    void tick();

    QString url() const;
    QString address() const;
    QString code() const;
    qreal ringFraction() const { return ring_.fraction; }
    bool ringUrgent() const { return ring_.urgent; }
    QString ringClock() const { return ring_.clock; }
    QString ringName() const { return ring_.accessibleName; }

    Q_INVOKABLE void newCode();

protected:
    void refresh() override { tick(); }

private:
    PairingRing ring_;
};

// The network row; the switch moves the session to the next address.
class LanNetworkPart : public torvel::LanControllerPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the LAN pages")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // "Network 2 of 3"; empty with one network.
    Q_PROPERTY(QString count READ count NOTIFY changed)
    Q_PROPERTY(bool switches READ switches NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
public:
    explicit LanNetworkPart(LanPageLink link, QObject *parent = nullptr);

    bool shown() const { return view().shown; }
    QString icon() const { return view().icon; }
    QString text() const { return view().text; }
    QString count() const { return view().count; }
    bool switches() const { return view().switches; }
    QString name() const { return view().name; }

    Q_INVOKABLE void next();

private:
    PairingNetworkView view() const;
};

// The connection help: whether it shows, and its tips (the typed-address
// tip only when narrow, hence two lists). The user opens and closes it;
// the page's rules may too, and open it once on its own per waiting period.
class LanHelpPart : public torvel::LanControllerPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the LAN pages")
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    // Each a lanHelpTip.
    Q_PROPERTY(QVariantList tipsNarrow READ tipsNarrow NOTIFY changed)
    Q_PROPERTY(QVariantList tipsWide READ tipsWide NOTIFY changed)
public:
    explicit LanHelpPart(LanPageLink link, QObject *parent = nullptr);

    void setDesktop(bool desktop) { desktop_ = desktop; }

    bool visible() const { return visible_; }
    // Shows or hides the help (a rule of the page; it names the focus).
    void show(bool visible);
    // The help opened on its own in this waiting period.
    bool openedOnItsOwn() const { return openedOnItsOwn_; }
    void setOpenedOnItsOwn(bool opened) { openedOnItsOwn_ = opened; }
    QVariantList tipsNarrow() const { return tips(false); }
    QVariantList tipsWide() const { return tips(true); }

    // The user's buttons; each then wants the focus.
    Q_INVOKABLE void open();
    Q_INVOKABLE void close();

signals:
    // The help opened or closed at the user's hand: the page places the focus.
    void focusWanted();

private:
    QVariantList tips(bool wide) const;

    bool desktop_ = true;
    bool visible_ = false;
    bool openedOnItsOwn_ = false;
};

} // namespace torvel
