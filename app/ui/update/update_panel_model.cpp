/*
 * Turns the update controller's status into what the panel and the sheet draw, and brings optional
 * releases to the user. The panel model rebuilds its whole view whenever the status or one of its
 * inputs changes, and a button press comes back as an index into that view's actions. The sheet
 * host keeps the open state together with a completer, so whoever asked for the sheet can wait
 * until it closes. The prompt presenter holds a request back while the route forbids it, then
 * checks the status afresh before showing anything.
 */
#include "ui/update/update_panel_model.h"

#include "frame/async/async_completer.h"
#include "frame/url_launcher.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"
#include "ui/update/update_texts.h"
#include "update/update_settings.h"

#include <QTimer>

namespace torvel {

namespace {

// These keys do not depend on the language, unlike the labels.
QString updateActionKey(UpdatePanelActionKind kind)
{
    switch (kind) {
    case UpdatePanelActionKind::startInstall: return QStringLiteral("update-action-install");
    case UpdatePanelActionKind::later: return QStringLiteral("update-action-later");
    case UpdatePanelActionKind::back: return QStringLiteral("update-action-back");
    case UpdatePanelActionKind::openSettings: return QStringLiteral("update-action-settings");
    case UpdatePanelActionKind::cancelDownload: return QStringLiteral("update-action-cancel");
    case UpdatePanelActionKind::check: return QStringLiteral("update-action-check");
    case UpdatePanelActionKind::openSite: return QStringLiteral("update-action-site");
    }
    return {};
}

bool isPromptBlockingLocation(const QString &location)
{
    // The match is exact, so the query must be removed first, as routerLocation() does.
    return location == QLatin1String("/player") || location == QLatin1String("/update");
}

} // namespace

const Provider<QUrl> &updateSiteAddressProvider()
{
    static const Provider<QUrl> p("updateSiteAddressProvider", [](ProviderRef &) {
        // A site setting that yields no address becomes an empty URL, which componentComplete()
        // turns back into "no site".
        return std::make_shared<QUrl>(updateSiteAddress(builtUpdateSettings().siteUrl).value_or(QUrl()));
    });
    return p;
}

UpdatePanelModel::UpdatePanelModel(QObject *parent) : QObject(parent) {}

UpdatePanelModel::~UpdatePanelModel() = default;

void UpdatePanelModel::componentComplete()
{
    complete_ = true;
    if (ProviderContainer *container = UiServices::containerOf(this)) {
        // Only what is still unset is taken from the container, so a service or site given earlier
        // stays.
        if (!service_)
            setService(container->read(updateControllerProvider()));
        if (!site_) {
            const QUrl site = *container->read(updateSiteAddressProvider());
            site_ = site.isEmpty() ? std::nullopt : std::optional<QUrl>(site);
        }
        if (!openUrl_) {
            auto launcher = container->read(urlLauncherProvider());
            // The captured launcher lives as long as openUrl_ does.
            openUrl_ = [launcher](QString url) { return launcher->open(url); };
        }
    }
    // setService() has rebuilt before the site was known, so the view is made once more with
    // everything in place.
    rebuild();
    // Only the panel without a close action, the update page's, asks the controller on opening.
    if (service_ && !closable_)
        keep(service_->checkOnOpen());
}

void UpdatePanelModel::setService(std::shared_ptr<UpdateController> service)
{
    // Without this the former controller would go on triggering rebuilds, and setting the same one
    // twice would rebuild twice for each status.
    if (statusConnection_)
        disconnect(statusConnection_);
    service_ = std::move(service);
    if (service_)
        statusConnection_ = connect(service_.get(), &UpdateController::statusChanged, this, &UpdatePanelModel::rebuild);
    rebuild();
}

void UpdatePanelModel::setSiteAddress(std::optional<QUrl> site)
{
    site_ = std::move(site);
    rebuild();
}

void UpdatePanelModel::setTexts(L10nTexts *texts)
{
    if (texts_ == texts)
        return;
    texts_ = texts;
    rebuild();
}

void UpdatePanelModel::setClosable(bool closable)
{
    if (closable_ == closable)
        return;
    closable_ = closable;
    rebuild();
}

const AppLocalizations &UpdatePanelModel::l10n() const { return localizationsOf(texts_); }

void UpdatePanelModel::rebuild()
{
    UpdatePanelContext context;
    context.closable = closable_;
    context.working = service_ && service_->isWorking();
    if (service_)
        context.device = service_->deviceFacts();
    context.siteAddress = site_;
    // Without a controller the view is made from a default status.
    static const UpdateStatus none;
    view_ = updatePanelView(service_ ? service_->status() : none, context, l10n());
    // Sent after view_ is replaced, because content() and actions() read from it.
    emit changed();
}

UpdatePanelContent UpdatePanelModel::content() const
{
    // The values are matched to UpdatePanelContent's members by position, so both orders must
    // change together. Absent texts become empty strings and absent progress becomes -1.
    return {view_.icon,
            view_.icon == u"error",
            view_.title,
            view_.message.value_or(QString()),
            view_.notes.value_or(QString()),
            view_.detail.value_or(QString()),
            view_.lines,
            view_.progress.value_or(-1.0),
            view_.busy,
            view_.siteAddress ? view_.siteAddress->toString() : QString(),
            view_.live,
            view_.requiredPage};
}

QVariantList UpdatePanelModel::actions() const
{
    QVariantList list;
    // The order must stay that of view_.actions, since activate() uses the button's index there.
    for (const UpdatePanelAction &a : view_.actions)
        list.append(QVariant::fromValue(
            UpdatePanelButton{a.label, a.primary, a.initialFocus, a.icon, updateActionKey(a.kind)}));
    return list;
}

void UpdatePanelModel::keep(QCoro::Task<void> task)
{
    // Finished tasks are cleared only when a new one arrives: with three kept and two of them
    // ready, the next call leaves one and adds its own, making two.
    std::erase_if(running_, [](const auto &t) { return t->isReady(); });
    running_.push_back(std::make_unique<QCoro::Task<void>>(std::move(task)));
}

namespace {

// Taking the controller by value keeps it alive in the coroutine while the snooze is awaited. A
// forced release completes without snoozing.
QCoro::Task<void> snoozeUnlessForced(std::shared_ptr<UpdateController> service)
{
    if (!service->status().forced) {
        auto snoozing = service->snooze();
        co_await snoozing;
    }
}

} // namespace

void UpdatePanelModel::activate(int index)
{
    // The view may have been rebuilt with fewer actions since QML drew the button, so an index
    // outside the list is ignored.
    if (index < 0 || index >= view_.actions.size())
        return;
    // A copy, since the calls below can cause a rebuild that replaces view_.actions.
    const UpdatePanelAction action = view_.actions[index];
    if (action.kind == UpdatePanelActionKind::back) {
        emit closeRequested();
        return;
    }
    // Handled before the controller is required, so the site, like back, also works without one.
    if (action.kind == UpdatePanelActionKind::openSite) {
        if (site_ && openUrl_)
            openUrl_(site_->toString());
        return;
    }
    if (!service_)
        return;
    switch (action.kind) {
    case UpdatePanelActionKind::startInstall: keep(service_->startInstall()); break;
    case UpdatePanelActionKind::later:
        // The request to close waits for the snooze to end, and it goes out for a forced release
        // too.
        scope_.run(snoozeUnlessForced(service_), [this] { emit closeRequested(); });
        break;
    case UpdatePanelActionKind::openSettings:
        // The lambda captures nothing and takes the controller as a parameter: parameters are
        // copied into the coroutine, while captures would vanish with the temporary lambda at its
        // first suspension.
        keep([](std::shared_ptr<UpdateController> s) -> QCoro::Task<void> {
            auto opening = s->openInstallSettings();
            co_await opening;
        }(service_));
        break;
    case UpdatePanelActionKind::cancelDownload: service_->cancelDownload(); break;
    case UpdatePanelActionKind::check:
        keep([](std::shared_ptr<UpdateController> s) -> QCoro::Task<void> {
            auto checking = s->check(true, false);
            co_await checking;
        }(service_));
        break;
    // Both have returned above; naming them keeps the switch complete without a default.
    case UpdatePanelActionKind::back:
    case UpdatePanelActionKind::openSite: break;
    }
}

QCoro::Task<void> UpdateSheetHost::show()
{
    if (showing_) {
        // A second caller joins the open sheet. It holds its own reference to the completer
        // because close() clears closed_.
        const auto shown = closed_;
        co_await awaitCompleter(shown);
        co_return;
    }
    const auto closed = makeCompleter();
    // The completer and the flag are both set before the signal, so a slot that closes the sheet
    // at once finds them ready. The local copy stays valid for the wait below.
    closed_ = closed;
    showing_ = true;
    emit showingChanged();
    co_await awaitCompleter(closed);
}

void UpdateSheetHost::close()
{
    if (!showing_)
        return;
    showing_ = false;
    emit showingChanged();
    // Emptied before complete(), so a waiter that resumes there and shows the sheet again does not
    // have its new completer wiped.
    if (auto closed = std::exchange(closed_, nullptr))
        closed->complete();
}

const Provider<UpdateSheetHost> &updateSheetHostProvider()
{
    static const Provider<UpdateSheetHost> p("updateSheetHostProvider",
                                             [](ProviderRef &) { return std::make_shared<UpdateSheetHost>(); });
    return p;
}

void UpdateSheetSlot::componentComplete()
{
    ProviderContainer *container = UiServices::containerOf(this);
    // Without a container host_ stays null: showing() is false and close() does nothing.
    if (!container)
        return;
    host_ = container->read(updateSheetHostProvider());
    connect(host_.get(), &UpdateSheetHost::showingChanged, this, &UpdateSheetSlot::showingChanged);
    // The sheet may already be open when this slot connects, and that earlier signal was missed.
    emit showingChanged();
}

void UpdateSheetSlot::close()
{
    if (host_)
        host_->close();
}

QCoro::Task<void> showUpdateSheet(ProviderContainer &container)
{
    auto host = container.read(updateSheetHostProvider());
    auto showing = host->show();
    co_await showing;
}

QString routerLocation(const AppRouter &router)
{
    const QString location = router.location();
    if (location.isEmpty())
        return {};
    // In "/player?id=7" the question mark is at index 7, so the first seven characters, "/player",
    // are returned.
    const qsizetype query = location.indexOf(QLatin1Char('?'));
    return query < 0 ? location : location.left(query);
}

UpdatePromptPresenter::UpdatePromptPresenter(Parts parts, QObject *parent) : QObject(parent), parts_(std::move(parts))
{}

UpdatePromptPresenter::~UpdatePromptPresenter() = default;

void UpdatePromptPresenter::request()
{
    // A request made while the sheet is open is dropped, not queued.
    if (showing_)
        return;
    pending_ = true;
    present();
}

void UpdatePromptPresenter::present()
{
    if (!pending_ || showing_)
        return;
    if (parts_.router && isPromptBlockingLocation(routerLocation(*parts_.router))) {
        // pending_ stays true while waiting, and the flag keeps repeated requests from connecting
        // twice.
        if (!listening_) {
            listening_ = true;
            routeConnection_ =
                connect(parts_.router, &AppRouter::locationChanged, this, &UpdatePromptPresenter::routeChanged);
        }
        return;
    }
    // The status is read now rather than at the request, because it may have changed during the
    // wait. The root is likewise asked for only at this point.
    const bool offer = parts_.controller && parts_.controller->status().release && !parts_.controller->status().forced;
    // Cleared even when nothing can be shown, so a dropped prompt does not return on a later call.
    pending_ = false;
    if (!offer || !parts_.hasRoot || !parts_.hasRoot() || !parts_.showSheet)
        return;
    // Set before showSheet() is called, so a request made during that call is turned away.
    showing_ = true;
    scope_.run(parts_.showSheet(), [this] { showing_ = false; });
}

void UpdatePromptPresenter::routeChanged()
{
    // Moving from "/player" to "/update" is still blocked, so the wait goes on.
    if (!parts_.router || isPromptBlockingLocation(routerLocation(*parts_.router)))
        return;
    // Listening ends before the delay; if the user is back on a blocking page by then, present()
    // connects again, as pending_ is still set.
    disconnect(routeConnection_);
    listening_ = false;
    // The callback may be held by afterFrame beyond the presenter's life, so the token is tested
    // before `this` is used.
    const auto again = [this, alive = scope_.token()] {
        if (alive.alive())
            present();
    };
    if (parts_.afterFrame)
        parts_.afterFrame(again);
    else
        QTimer::singleShot(0, this, again);
}

// Both references are used again after the check has been awaited, so `alive` must turn false
// before either goes away.
QCoro::Task<void> checkForUpdatesFromAbout(ProviderContainer &container, const AppLocalizations &l10n,
                                           std::function<bool()> alive)
{
    auto service = container.read(updateControllerProvider());
    auto snackbar = container.read(snackbarServiceProvider());
    const QString latest = updateText(l10n, UpdateText::upToDate);
    if (!service->isWorking()) {
        snackbar->replace(service->updatesFromSystemPackages() ? updateText(l10n, UpdateText::systemPackages) : latest);
        co_return;
    }
    snackbar->replace(updateText(l10n, UpdateText::checking));
    auto checking = service->check(true, false);
    const UpdateCheckOutcome outcome = co_await checking;
    // When the page has gone, the snackbar is left as it is and no sheet opens.
    if (alive && !alive())
        co_return;
    snackbar->dismiss();
    switch (outcome) {
    case UpdateCheckOutcome::upToDate:
    case UpdateCheckOutcome::disabled: snackbar->replace(latest); break;
    // The braces confine `sheet`, since a switch may not jump past its initialisation to a later
    // case. Awaiting it makes this task last until the sheet closes.
    case UpdateCheckOutcome::optional: {
        auto sheet = showUpdateSheet(container);
        co_await sheet;
        break;
    }
    case UpdateCheckOutcome::forced: break;
    case UpdateCheckOutcome::failed: snackbar->replace(updateText(l10n, UpdateText::networkMessage)); break;
    case UpdateCheckOutcome::refused: snackbar->replace(updateText(l10n, UpdateText::refusedMessage)); break;
    }
}

} // namespace torvel
