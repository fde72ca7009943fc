#pragma once
// The update screens' state: the panel (the update page's, without a close
// action, or the update sheet's, with one) over the container's update
// service; the one update sheet of the application; the prompt that offers
// an optional release once the user is neither in the player nor on the
// update page; and "Check for updates" of the help and about page.

#include "frame/async/screen_scope.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/provider_container.h"
#include "ui/update/update_panel_view.h"
#include "update/update_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace torvel {

class AppRouter;
class Completer;

// A button of the panel as QML draws it.
class UpdatePanelButton {
    Q_GADGET
    QML_VALUE_TYPE(updatePanelButton)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(bool primary MEMBER primary CONSTANT)
    Q_PROPERTY(bool autofocus MEMBER autofocus CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
public:
    QString label;
    bool primary = false;
    bool autofocus = false;
    QString icon;
    QString key; // "update-action-<kind>"
    bool operator==(const UpdatePanelButton &) const = default;
};

// What the panel shows for the controller's status.
class UpdatePanelContent {
    Q_GADGET
    QML_VALUE_TYPE(updatePanelContent)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    // The status is a failure: the icon takes the error's colour.
    Q_PROPERTY(bool error MEMBER error CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(QString notes MEMBER notes CONSTANT)
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)
    Q_PROPERTY(QStringList lines MEMBER lines CONSTANT)
    // The bar's fraction, -1 for an indeterminate indicator.
    Q_PROPERTY(double progress MEMBER progress CONSTANT)
    Q_PROPERTY(bool busy MEMBER busy CONSTANT)
    Q_PROPERTY(QString siteAddress MEMBER siteAddress CONSTANT)
    Q_PROPERTY(bool live MEMBER live CONSTANT)
    Q_PROPERTY(bool requiredPage MEMBER requiredPage CONSTANT)
public:
    QString icon;
    bool error = false;
    QString title;
    QString message;
    QString notes;
    QString detail;
    QStringList lines;
    double progress = -1.0;
    bool busy = false;
    QString siteAddress;
    bool live = false;
    bool requiredPage = false;
    bool operator==(const UpdatePanelContent &) const = default;
};

// The address of the update-required page; an empty address when the build
// names no site.
const Provider<QUrl> &updateSiteAddressProvider();

class UpdatePanelModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY changed)
    Q_PROPERTY(bool closable READ closable WRITE setClosable NOTIFY changed)
    Q_PROPERTY(torvel::UpdatePanelContent content READ content NOTIFY changed)
    // UpdatePanelButton values, in order.
    Q_PROPERTY(QVariantList actions READ actions NOTIFY changed)

public:
    explicit UpdatePanelModel(QObject *parent = nullptr);
    ~UpdatePanelModel() override;
    void classBegin() override {}
    void componentComplete() override;

    // Tests and the sheet give the service directly.
    void setService(std::shared_ptr<UpdateController> service);
    void setSiteAddress(std::optional<QUrl> site);

    L10nTexts *texts() const { return texts_; }
    void setTexts(L10nTexts *texts);
    bool closable() const { return closable_; }
    void setClosable(bool closable);
    const UpdatePanelView &view() const { return view_; }
    UpdatePanelContent content() const;
    QVariantList actions() const;

    // Runs the button at `index` of `actions`.
    Q_INVOKABLE void activate(int index);

signals:
    void changed();
    // "Back" and "Later": the sheet closes.
    void closeRequested();

private:
    const AppLocalizations &l10n() const;
    void rebuild();
    void keep(QCoro::Task<void> task);

    QPointer<L10nTexts> texts_;
    bool closable_ = false;
    bool complete_ = false;
    std::shared_ptr<UpdateController> service_;
    std::optional<QUrl> site_;
    std::function<bool(QString)> openUrl_;
    UpdatePanelView view_;
    QMetaObject::Connection statusConnection_;
    std::vector<std::unique_ptr<QCoro::Task<void>>> running_;
    ScreenScope scope_;
};

// The one update sheet of the application, for its layer to draw.
class UpdateSheetHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the update sheet host is a service")
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
public:
    using QObject::QObject;
    bool showing() const { return showing_; }
    // Shows the sheet; completes when it is closed.
    QCoro::Task<void> show();
    Q_INVOKABLE void close();

signals:
    void showingChanged();

private:
    bool showing_ = false;
    std::shared_ptr<Completer> closed_;
};

const Provider<UpdateSheetHost> &updateSheetHostProvider();

// What the sheet's layer in the root binds to: its container's host.
class UpdateSheetSlot : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
public:
    using QObject::QObject;
    bool showing() const { return host_ && host_->showing(); }
    void classBegin() override {}
    void componentComplete() override;
    Q_INVOKABLE void close();

signals:
    void showingChanged();

private:
    std::shared_ptr<UpdateSheetHost> host_;
};

// Shows the update sheet of the container (modal, at most 680 wide) and
// completes when it is closed.
QCoro::Task<void> showUpdateSheet(ProviderContainer &container);

// The path of what the router shows ("/player", "/update" …); empty when
// it shows nothing.
QString routerLocation(const AppRouter &router);

// Offers an optional release in the sheet, but not while the user is in the
// player or on the update page: then it waits until they leave, and shows
// the sheet one frame later. One sheet at a time; a prompt that cannot be
// shown (no root, or the release is gone or has become required) is
// dropped.
class UpdatePromptPresenter : public QObject {
    Q_OBJECT
public:
    struct Parts {
        UpdateController *controller = nullptr;
        AppRouter *router = nullptr;
        // Whether the root navigator exists.
        std::function<bool()> hasRoot;
        std::function<QCoro::Task<void>()> showSheet;
        // Runs the callback after the next frame.
        std::function<void(std::function<void()>)> afterFrame;
    };
    explicit UpdatePromptPresenter(Parts parts, QObject *parent = nullptr);
    ~UpdatePromptPresenter() override;

    void request();
    bool pending() const { return pending_; }
    bool showing() const { return showing_; }
    bool listening() const { return listening_; }

private:
    void present();
    void routeChanged();

    Parts parts_;
    bool pending_ = false;
    bool showing_ = false;
    bool listening_ = false;
    QMetaObject::Connection routeConnection_;
    ScreenScope scope_;
};

// "Check for updates" of the help and about page: the outcome in the
// snackbar (4 s), the sheet for an optional release, nothing for a
// required one (the router's redirect shows the update page). `alive`
// tells whether the page is still there when the check ends.
QCoro::Task<void> checkForUpdatesFromAbout(ProviderContainer &container, const AppLocalizations &l10n,
                                           std::function<bool()> alive);

} // namespace torvel
