/*
 * Drives the parental settings page. start() collects the services from the container and begin()
 * subscribes to the controller and starts a one-second ticker; the getters then compute what QML
 * shows from the controller's state together with remaining_, busy_ and retrying_. User actions
 * pass through runAction(), which lets one coroutine run at a time and turns an exception into a
 * log line and a snackbar, while retry() has its own path and flag. Flows with more to do after a
 * wait first check a lifetime token and that the page is still shown.
 */
#include "ui/settings/parental_settings_page.h"

#include "frame/log.h"
#include "parental/parental_controller.h"
#include "parental/parental_providers.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_services.h"
#include "ui/playlists/playlist_actions.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"
#include "ui/settings/parental_texts.h"
#include "ui/settings/pin_dialog_page.h"
#include "ui/settings/pin_prompt.h"
#include "ui/settings/pin_setup.h"
#include "ui/settings/settings_texts.h"

namespace torvel {

ParentalSettingsPage::ParentalSettingsPage(QObject *parent) : ScreenPage(parent) {}

// Called here and not left to the base destructor: by then this class's members are gone and a
// virtual call no longer reaches its overrides.
ParentalSettingsPage::~ParentalSettingsPage() { dispose(); }

void ParentalSettingsPage::disposing()
{
    // The ticker is created in begin(), so it is null on a page that never started.
    if (ticker_)
        ticker_->stop();
}

void ParentalSettingsPage::start()
{
    ProviderContainer *services = container();
    // Held weakly, so the onScreen callback kept in services_ does not keep the router alive. The
    // page number is read at each call, not captured.
    std::weak_ptr<AppRouter> router = services->read(appRouterProvider());
    ParentalSettingsServices given;
    given.parental = services->read(parentalControllerProvider());
    given.clock = services->read(pinPromptClockProvider());
    given.container = services;
    given.onScreen = [this, router] { return isParentalPageShown(router, pageNumber()); };
    begin(std::move(given));
}

void ParentalSettingsPage::begin(ParentalSettingsServices services)
{
    services_ = std::move(services);
    // createTimer() is called below without a test, so a missing clock is replaced here.
    if (!services_.clock)
        services_.clock = systemTimerClock();
    if (services_.parental)
        scope().own(
            connect(services_.parental.get(), &ParentalController::changed, this, &ParentalSettingsPage::refresh));
    ticker_ = services_.clock->createTimer(true);
    connect(ticker_.get(), &ClockTimer::timeout, this, &ParentalSettingsPage::tick);
    // The ticker runs with or without a lockout; tick() itself stays silent when there is nothing
    // to count.
    ticker_->start(kTick);
    refresh();
}

void ParentalSettingsPage::refresh()
{
    // Without a loaded controller the wait counts as zero, so lockoutText() is empty until the
    // load is done.
    remaining_ =
        services_.parental && services_.parental->isLoaded() ? services_.parental->remainingLockout() : Millis(0);
    emit changed();
}

void ParentalSettingsPage::tick()
{
    // While another page covers this one, remaining_ keeps its last value; the first tick after
    // the return reads the real wait again, so no time is lost.
    if (!shown() || !services_.parental)
        return;
    // A running wait moves on every second; its end rebuilds once more.
    const Millis left = services_.parental->isLoaded() ? services_.parental->remainingLockout() : Millis(0);
    // Both must be zero to stay silent. With left 0 and remaining_ 1000, the code goes on, stores
    // 0 and emits, which clears the countdown; the next tick finds 0 and 0 and returns.
    if (left <= Millis(0) && remaining_ <= Millis(0))
        return;
    remaining_ = std::max(left, Millis(0));
    emit changed();
}

bool ParentalSettingsPage::shown() const { return !services_.onScreen || services_.onScreen(); }

// The order of the tests decides. retrying_ comes before loadFailed(), so the skeleton replaces
// the error during a retry even if the controller still reports the old failure, and hasPin() is
// asked only of a loaded controller.
ParentalSettingsPage::Body ParentalSettingsPage::body() const
{
    const ParentalController *p = services_.parental.get();
    if (!p)
        return Body::Loading;
    if (retrying_)
        return Body::Loading;
    if (p->loadFailed())
        return Body::Error;
    if (!p->isLoaded())
        return Body::Loading;
    return p->hasPin() ? Body::On : Body::Setup;
}

QString ParentalSettingsPage::bodyName() const
{
    switch (body()) {
    case Body::Error: return QStringLiteral("error");
    case Body::Loading: return QStringLiteral("loading");
    case Body::Setup: return QStringLiteral("setup");
    // On leaves the switch for the return below, which also gives the function a value on every
    // path.
    case Body::On: break;
    }
    return QStringLiteral("on");
}

bool ParentalSettingsPage::autoLockAdult() const { return services_.parental && services_.parental->autoLockAdult(); }

QString ParentalSettingsPage::lockoutText() const
{
    if (remaining_ <= Millis(0))
        return {};
    // Borrows the PIN prompt's wait notice, so both places word the countdown alike; only the text
    // of the notice is used here.
    return pinNoticeFor(l10n(), {.lockedOut = true, .remaining = remaining_}).text;
}

ParentalSettingsLabels ParentalSettingsPage::labels() const
{
    // Until the texts are set, the labels are all empty strings.
    if (!texts())
        return {};
    const AppLocalizations &l10n = texts()->localizations();
    auto t = [&](ParentalText id) { return parentalText(l10n, id); };
    using P = ParentalText;
    return {.title = t(P::settingsTitle),
            .introTitle = t(P::introTitle),
            .introText = t(P::introText),
            .setUp = t(P::setUpPin),
            .onTitle = t(P::onTitle),
            .onText = t(P::onText),
            .adultLockTitle = t(P::adultLockTitle),
            .adultLockText = t(P::adultLockText),
            .changePinTitle = t(P::changePinTitle),
            .changePinText = t(P::changePinText),
            .turnOffTitle = t(P::turnOffTitle),
            .turnOffText = t(P::turnOffText)};
}

// A refused action is dropped, not queued. The tests for the controller and the container made
// here are what lets the flows use both without testing them again.
void ParentalSettingsPage::runAction(std::function<QCoro::Task<void>()> action)
{
    if (busy_ || !services_.parental || !services_.container || !shown())
        return;
    runGuarded(std::move(action));
}

// QCoro tasks start at once, so busy_ is already set when runAction() returns and a second tap in
// the same turn is refused. The action is taken by value and so lives in the coroutine's frame for
// the whole wait.
QCoro::Task<void> ParentalSettingsPage::runGuarded(std::function<QCoro::Task<void>()> action)
{
    // Taken before the wait, because the page may be destroyed during it and the token is then the
    // one thing left to ask.
    const ScreenScope::Token alive = scope().token();
    busy_ = true;
    emit changed();
    try {
        auto run = action();
        co_await std::move(run);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("parental: a settings action failed: %1").arg(QString::fromUtf8(e.what())));
        // The token is tested first, since shown() reads members of the page.
        if (alive.alive() && shown())
            saveFailed();
    }
    // Reached after success and failure alike, as the catch swallows the exception; otherwise one
    // failed action would leave the page busy for good.
    if (!alive.alive())
        co_return;
    busy_ = false;
    emit changed();
}

void ParentalSettingsPage::saveFailed()
{
    if (!services_.container)
        return;
    services_.container->read(snackbarServiceProvider())->replace(settingsText(l10n(), SettingsText::couldNotSave));
}

void ParentalSettingsPage::setUp()
{
    runAction([this] { return setUpFlow(); });
}
void ParentalSettingsPage::changePin()
{
    runAction([this] { return changePinFlow(); });
}
void ParentalSettingsPage::toggleAutoLockAdult()
{
    runAction([this] { return toggleFlow(); });
}
void ParentalSettingsPage::turnOff()
{
    runAction([this] { return turnOffFlow(); });
}

// Uses retrying_ in place of busy_ and shows no snackbar on failure, because body() falls back to
// the error by itself.
void ParentalSettingsPage::retry()
{
    if (retrying_ || !services_.parental || !shown())
        return;
    retryFlow();
}

QCoro::Task<void> ParentalSettingsPage::retryFlow()
{
    // The skeleton shows while the load runs again; a failure shows the error again.
    const ScreenScope::Token alive = scope().token();
    // This copy keeps the controller alive through the wait even if the page goes.
    auto parental = services_.parental;
    retrying_ = true;
    emit changed();
    try {
        auto load = parental->retryLoad();
        co_await std::move(load);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("parental: the retried load failed: %1").arg(QString::fromUtf8(e.what())));
    }
    if (!alive.alive())
        co_return;
    // Cleared before refresh(), so that the change it emits already shows the new body and not the
    // skeleton.
    retrying_ = false;
    refresh();
}

// Needs no token: nothing after the wait touches the page.
QCoro::Task<void> ParentalSettingsPage::setUpFlow()
{
    auto page = showPinSetup(*services_.container, setPinAction(services_.parental));
    co_await std::move(page);
}

// The current PIN is asked for first; a refusal, or a page that went or was covered meanwhile,
// ends the flow before the new-PIN page opens.
QCoro::Task<void> ParentalSettingsPage::changePinFlow()
{
    const ScreenScope::Token alive = scope().token();
    auto parental = services_.parental;
    auto asked = parental->confirmPinIfActive(PinPurpose::parentalSettings);
    const bool confirmed = co_await std::move(asked);
    if (!confirmed || !alive.alive() || !shown())
        co_return;
    auto setup = showPinSetup(*services_.container, changePinAction(parental));
    co_await std::move(setup);
}

QCoro::Task<void> ParentalSettingsPage::toggleFlow()
{
    const ScreenScope::Token alive = scope().token();
    auto parental = services_.parental;
    // The target is fixed before the prompt, so the write sets this value even if the setting
    // changes meanwhile. Turning the lock on is written directly; turning it off (true now, next
    // false) loosens the protection and asks for the PIN first.
    const bool next = !parental->autoLockAdult();
    if (!next) {
        auto asked = parental->confirmPinIfActive(PinPurpose::parentalSettings);
        const bool confirmed = co_await std::move(asked);
        if (!confirmed || !alive.alive() || !shown())
            co_return;
    }
    auto write = parental->setAutoLockAdult(next);
    co_await std::move(write);
}

// Two gates stand before the change, the PIN and then a yes in the dialog; nothing is written
// until both have passed.
QCoro::Task<void> ParentalSettingsPage::turnOffFlow()
{
    const ScreenScope::Token alive = scope().token();
    auto parental = services_.parental;
    auto asked = parental->confirmPinIfActive(PinPurpose::disableParental);
    const bool confirmed = co_await std::move(asked);
    if (!confirmed || !alive.alive() || !shown())
        co_return;
    // Fetched after the prompt, once the page is known to be alive, because l10n() is a member
    // call.
    const AppLocalizations &l10n = this->l10n();
    PlaylistConfirm confirm{.confirmIcon = QStringLiteral("lockOpen"),
                            .confirmLabel = parentalText(l10n, ParentalText::turnOffConfirm),
                            .destructive = true,
                            .headerIcon = QStringLiteral("lockOpen"),
                            .message = parentalText(l10n, ParentalText::turnOffConfirmMessage),
                            .title = parentalText(l10n, ParentalText::turnOffConfirmTitle)};
    auto dialog = showPlaylistConfirmDialog(*services_.container, l10n, std::move(confirm));
    const bool yes = co_await std::move(dialog);
    // The dialog was a second wait, so the page's life and visibility are tested again.
    if (!yes || !alive.alive() || !shown())
        co_return;
    auto off = parental->turnOff();
    co_await std::move(off);
}

} // namespace torvel
