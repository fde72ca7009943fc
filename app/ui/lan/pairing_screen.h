#pragma once
// The pairing page ("/pairing"): it ties the page to the application's one
// LAN session controller and assembles its parts, each with its own
// signal: the session (the start behind the firewall gate, the body, the
// activity line and the last result), the code with its countdown ring,
// the network row, the connection help (opened on its own when no phone
// shows up within 90 s of a waiting period) and the approval of a request
// with the form chooser. The page stops the session while the application
// is in the background and when it closes, and says where the focus goes
// after the next frame. QML only draws it.

#include "frame/l10n/l10n_bridge.h"
#include "frame/timer_clock.h"
#include "lan/lan_mode.h"
#include "lan/lan_session_controller.h"
#include "lan/pairing_prompt.h"
#include "ui/lan/lan_page_parts.h"
#include "ui/lan/lan_page_texts.h"
#include "ui/lan/lan_screen_page.h"
#include "ui/lan/pairing_request_dialog.h"
#include "ui/lan/pairing_rules.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class Completer;

// The form chosen for typing on the television, in this order.
enum class PairingTvForm { xtream, m3u };
TORVEL_ENUM_TABLE(PairingTvForm, {xtream, u"xtream"}, {m3u, u"m3u"});

// The pairing session as the page shows it: the mode, the start behind the
// firewall gate, which body shows (and the panel's texts and actions), the
// activity line of the phone's requests and the last result; "Done" goes
// back (or on to the playlists once a playlist came to a TV that was
// welcoming).
class PairingSessionPart : public torvel::LanSessionPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pairing page")
    Q_PROPERTY(QString mode READ modeName NOTIFY changed)
    Q_PROPERTY(bool typeOnTv READ typeOnTv NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(torvel::PairingPanelView panel READ panel NOTIFY changed)
    Q_PROPERTY(bool startDeclined READ startDeclined NOTIFY changed)
    Q_PROPERTY(bool hasActivity READ hasActivity NOTIFY changed)
    // The activity line's object name ("pairing-activity-connected", …).
    Q_PROPERTY(QString activityKey READ activityKey NOTIFY changed)
    Q_PROPERTY(QString activityText READ activityText NOTIFY changed)
    Q_PROPERTY(torvel::LanTones::Tone activityTone READ activityTone NOTIFY changed)
    Q_PROPERTY(QStringList steps READ steps NOTIFY changed)
public:
    enum class Body {
        Preparing = int(PairingBody::preparing),
        Waiting = int(PairingBody::waiting),
        Panel = int(PairingBody::panel),
    };
    Q_ENUM(Body)

    PairingSessionPart(LanPageLink link, const PairingScreenServices &services, QObject *parent = nullptr);

    void open(LanMode mode, LanSessionController *controller);

    LanMode mode() const { return mode_; }
    QString modeName() const { return enumText(mode_); }
    bool typeOnTv() const { return mode_ == LanMode::addPlaylist; }
    QString title() const;
    PairingPageBody pageBody() const;
    Body body() const { return Body(int(pageBody().body)); }
    QString bodyName() const { return enumText(pageBody().body); }
    PairingPanelView panel() const { return pageBody().panel; }
    bool eventSeen() const { return eventSeen_; }
    std::optional<PairingActivity> activity() const { return activity_; }
    bool hasActivity() const { return activity_.has_value(); }
    QString activityKey() const;
    QString activityText() const;
    LanTones::Tone activityTone() const;
    QStringList steps() const;
    std::optional<LanRequestSummary> resultSummary() const { return resultSummary_; }

    // A new waiting period: no activity, no result.
    void clear();
    // A phone's event: the activity line and the result follow it.
    void take(const LanServerEvent &event);
    Q_INVOKABLE void finish() override;

protected:
    LanMode sessionMode() const override { return mode_; }

private:
    LanMode mode_ = LanMode::addPlaylist;
    bool eventSeen_ = false;
    std::optional<PairingActivity> activity_;
    std::optional<LanRequestSummary> resultSummary_;
    std::optional<QString> resultDetail_;
    std::optional<QString> resultExpires_;
};

// What the user is asked: the approval dialog of a phone's request (shown
// by the prompt that follows the controller), and the form chooser of
// "Type it on the TV", whose answer replaces the page by the form.
class PairingApprovalPart : public torvel::LanPagePart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pairing page")
    // The open approval dialog, or null.
    Q_PROPERTY(torvel::PairingRequestDialogModel *dialog READ dialog NOTIFY changed)
    Q_PROPERTY(bool chooserOpen READ chooserOpen NOTIFY changed)
public:
    PairingApprovalPart(LanPageLink link, const PairingScreenServices &services, QObject *parent = nullptr);
    ~PairingApprovalPart() override;

    // Prompts for `controller`'s requests; `typeOnTv` whether the chooser
    // may open.
    void bind(LanSessionController *controller, bool typeOnTv);
    void detach();
    // Closes a prompt still open.
    void dismiss();
    // Closes the prompt of `request` once it no longer waits for the TV.
    void follow(const LanRequest &request);
    // Closes all, at the page's end.
    void close();

    PairingRequestDialogModel *dialog() const { return dialog_; }
    bool chooserOpen() const { return chooser_ != nullptr; }

    Q_INVOKABLE void openFormChooser();
    // The chooser's answer: 0 Xtream, 1 M3U, anything else none.
    Q_INVOKABLE void chooseForm(int form);

signals:
    // A dialog or the chooser closed without leaving the page.
    void focusWanted();

private:
    QCoro::Task<void> chooserRun();
    QCoro::Task<std::optional<PairingDecision>> showDialog(LanRequestPtr request, qint64 timeLimitMs,
                                                           std::shared_ptr<Completer> closeSignal);

    bool typeOnTv_ = false;
    std::unique_ptr<PairingPrompt> prompt_;
    QPointer<PairingRequestDialogModel> dialog_;
    std::shared_ptr<Completer> chooser_;
};

// The pairing page: the LAN page with the pairing session and the approval.
class PairingPage : public torvel::LanScreenPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool desktop READ desktop NOTIFY opened)
    Q_PROPERTY(torvel::PairingTexts labels READ labels NOTIFY textsChanged)
    Q_PROPERTY(torvel::PairingSessionPart *session READ session CONSTANT)
    Q_PROPERTY(torvel::PairingApprovalPart *approval READ approval CONSTANT)

public:
    explicit PairingPage(QObject *parent = nullptr);
    ~PairingPage() override;

    // Opens over given services (tests, and start()).
    void open(PairingScreenServices services, LanMode mode);

    bool desktop() const { return services_.formFactor == FormFactor::desktop; }
    PairingTexts labels() const { return PairingTexts::of(texts()); }
    PairingSessionPart *session() const { return session_; }
    PairingApprovalPart *approval() const { return approval_; }

    Q_INVOKABLE bool chooserSideBySide(qreal width) const { return pairingChooserSideBySide(width); }

    void didChangeAppLifecycleState(PairingLifecycle state) override;

protected:
    void startOn(PairingScreenServices services, const RouteArgs &args) override;
    void bindParts(LanSessionController *controller) override;
    void onControllerChanged() override;
    void onServerEvent(const LanServerEvent &event) override;
    void closeParts() override;
    // "typeOnTv".
    void runOwn(const QString &action) override;
    ShownBody shownBody() const override;
    QStringList helpFocusKeys(bool helpVisible) const override;
    bool dialogAbove() const override;

private:
    void enterWaiting();
    void showHelpOnce();
    void hideHelp();

    PairingSessionPart *session_ = nullptr;
    PairingApprovalPart *approval_ = nullptr;
    std::unique_ptr<ClockTimer> helpTimer_;
};

} // namespace torvel
