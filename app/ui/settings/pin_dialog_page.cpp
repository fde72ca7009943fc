/*
 * Runs the page that asks for a PIN and closes with the answer. begin() takes the services, from
 * start() or from the constructor, and the startup check waits until the parental service has
 * loaded; it closes with true when there is no PIN, or resumes a lockout still in force. Digits
 * completed in the entry go to submit(), whose result leads to close(), a notice or
 * startLockout(). The keypad's enabled state and the notice are derived from checking_ and the
 * lockout, so a change to either is followed by showEnabledDigits() and changed().
 */
#include "ui/settings/pin_dialog_page.h"

#include "frame/l10n/l10n.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/log.h"
#include "parental/parental_providers.h"
#include "ui/kit/keypad_focus.h"
#include "ui/kit/kit_texts.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"
#include "ui/settings/parental_texts.h"
#include "ui/settings/pin_prompt.h"

#include <QTimer>

namespace torvel {

namespace {

// One check of four digits; none when the check itself failed (the service
// could not load, or could not keep the counters).
QCoro::Task<std::optional<PinCheckResult>> checkPinFlow(std::shared_ptr<ParentalController> parental, QString digits,
                                                        std::optional<qint64> categoryId, PinPurpose purpose)
{
    // The arguments are held by value because the coroutine can outlive the call that starts it. A
    // std::exception from either await becomes an empty result, which submit() shows as a failed
    // check and not as a wrong PIN.
    try {
        // A service that could not load gets another go first.
        if (parental->loadFailed()) {
            auto retry = parental->retryLoad();
            co_await std::move(retry);
        }
        auto check = parental->verifyPinQueued(std::move(digits), categoryId, purpose);
        const PinCheckResult result = co_await std::move(check);
        co_return result;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("parental: the PIN check failed: %1").arg(QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
}

} // namespace

QString pinPromptTitle(const AppLocalizations &l10n, PinPurpose purpose, const QString &name)
{
    if (purpose != PinPurpose::openCategory)
        return parentalText(l10n, ParentalText::enterPin);
    if (name.isEmpty())
        return parentalText(l10n, ParentalText::unlockThisCategory);
    // The name may run in either direction, so it is isolated to keep it from reordering the text
    // around it.
    return parentalText(l10n, ParentalText::unlockCategory, isolateFirstStrong(name));
}

QString pinPromptMessage(const AppLocalizations &l10n, PinPurpose purpose)
{
    switch (purpose) {
    case PinPurpose::openCategory: return parentalText(l10n, ParentalText::openCategoryMessage);
    case PinPurpose::parentalSettings: return parentalText(l10n, ParentalText::parentalSettingsMessage);
    case PinPurpose::changeLocks: return parentalText(l10n, ParentalText::changeLocksMessage);
    case PinPurpose::restoreBackup: return parentalText(l10n, ParentalText::restoreBackupMessage);
    case PinPurpose::disableParental: return parentalText(l10n, ParentalText::disableParentalMessage);
    }
    return parentalText(l10n, ParentalText::openCategoryMessage);
}

PinNotice pinNoticeFor(const AppLocalizations &l10n, const PinNoticeInputs &inputs)
{
    // The order of the tests is the priority: a running check hides a lockout, a lockout hides a
    // failed check, and that hides the tries left.
    if (inputs.checking)
        return {parentalText(l10n, ParentalText::checking), QString(), true};
    if (inputs.lockedOut) {
        const QString wait =
            isolateLtr(formatClock(std::chrono::duration_cast<std::chrono::microseconds>(inputs.remaining)));
        return {parentalText(l10n, ParentalText::lockedOut, wait), QStringLiteral("timer"), false};
    }
    const QString error = QStringLiteral("error");
    if (inputs.checkFailed)
        return {kitText(l10n, KitText::errorMessage), error, false};
    // With no count, or a count of 0, the line stays empty.
    if (!inputs.triesLeft || *inputs.triesLeft < 1)
        return {};
    const int n = *inputs.triesLeft;
    if (n == 1)
        return {parentalText(l10n, ParentalText::wrongPinOneTry), error, false};
    ParentalText form = ParentalText::wrongPinOtherTries;
    // One try has returned above with a text that takes no number, so n is at least 2 here. In
    // Arabic 2 is two and 3 is few; in English both are other and keep the default form.
    switch (l10n.pluralCategory(n)) {
    case PluralCategory::two: form = ParentalText::wrongPinTwoTries; break;
    case PluralCategory::few: form = ParentalText::wrongPinFewTries; break;
    case PluralCategory::many: form = ParentalText::wrongPinManyTries; break;
    case PluralCategory::zero:
    case PluralCategory::one:
    case PluralCategory::other: break;
    }
    return {parentalText(l10n, form, isolateLtr(QString::number(n))), error, false};
}

const Provider<TimerClock> &pinPromptClockProvider()
{
    static const Provider<TimerClock> p("pinPromptClockProvider", [](ProviderRef &) { return systemTimerClock(); });
    return p;
}

PinDialogPage::PinDialogPage(QObject *parent)
    : ScreenPage(parent), entry_(new PinCodeEntry(this)), lockout_(new PinLockout(this))
{
    connect(entry_, &PinCodeEntry::completed, this, [this](const QString &digits) { submit(digits); });
    connect(lockout_, &PinLockout::changed, this, &PinDialogPage::changed);
    // The digits are enabled before the focus is sent back among the keys.
    connect(lockout_, &PinLockout::ended, this, [this] {
        showEnabledDigits();
        emit focusKeyRequested(KeypadFocus::kFive);
    });
}

PinDialogPage::PinDialogPage(PinPurpose purpose, std::optional<qint64> categoryId, PinDialogServices services,
                             QObject *parent)
    : PinDialogPage(parent)
{
    purpose_ = purpose;
    categoryId_ = categoryId;
    begin(std::move(services));
}

// Called here because in the base destructor a virtual call would no longer reach this class's
// disposing(), which needs lockout_ still alive.
PinDialogPage::~PinDialogPage() { dispose(); }

// A location that resolves to another route leaves the purpose and category as they were, at first
// openCategory with no category.
void PinDialogPage::pageLocationChanged()
{
    const RouteMatch match = resolveLocation(pageLocation());
    if (match.id == RouteId::parentalUnlock) {
        purpose_ = match.args.purpose;
        categoryId_ = match.args.categoryId;
    }
    emit changed();
}

void PinDialogPage::start()
{
    ProviderContainer *services = container();
    // The callbacks hold the router weakly, so the page does not keep it alive, and they read
    // pageNumber() when called, not now.
    std::weak_ptr<AppRouter> weakRouter = services->read(appRouterProvider());
    PinDialogServices given;
    given.parental = services->read(parentalControllerProvider());
    given.clock = services->read(pinPromptClockProvider());
    given.close = [this, weakRouter](bool accepted) { closeParentalPage(weakRouter, pageNumber(), accepted); };
    given.onScreen = [this, weakRouter] { return isParentalPageShown(weakRouter, pageNumber()); };
    given.afterFrame = [this](std::function<void()> callback) {
        afterOwnerFrame(this, std::move(callback), Qt::QueuedConnection);
    };
    begin(std::move(given));
}

void PinDialogPage::begin(PinDialogServices services)
{
    services_ = std::move(services);
    if (!services_.clock)
        services_.clock = systemTimerClock();
    // Must come before the startup check, since startLockout() needs the clock given here. The
    // wait is read from the service at each tick, and a closed or covered page counts as not live.
    lockout_->follow(
        services_.clock, [this] { return services_.parental ? services_.parental->remainingLockout() : Millis(0); },
        [this] { return !closed_ && (!services_.onScreen || services_.onScreen()); });
    followParental();
    scheduleStartupCheck();
    emit changed();
}

void PinDialogPage::followParental()
{
    if (!services_.parental)
        return;
    // Covers a service still loading when the page opens: its next change tries the startup check
    // again. It also refreshes the title, which shows the remembered name.
    scope().own(connect(services_.parental.get(), &ParentalController::changed, this, [this] {
        scheduleStartupCheck();
        emit changed();
    }));
}

void PinDialogPage::scheduleStartupCheck()
{
    // Returning before the flag is set lets a later change try again; once set, the check is
    // queued a single time.
    if (startupScheduled_ || !services_.parental || !services_.parental->isLoaded())
        return;
    startupScheduled_ = true;
    // The callback may run after the page is gone, so the token is tested before any member is
    // touched.
    auto run = [this, alive = scope().token()] {
        if (alive.alive())
            startupCheck();
    };
    if (services_.afterFrame)
        services_.afterFrame(std::move(run));
    else
        QTimer::singleShot(0, this, std::move(run));
}

void PinDialogPage::startupCheck()
{
    if (closed_ || (services_.onScreen && !services_.onScreen()))
        return;
    // Without a PIN there is nothing to ask, so the page answers as accepted.
    if (!services_.parental->hasPin()) {
        close(true);
        return;
    }
    if (const Millis left = services_.parental->remainingLockout(); left > Millis(0))
        startLockout(left);
}

QString PinDialogPage::purposeName() const { return enumText(purpose_); }

QString PinDialogPage::title() const
{
    const QString name =
        services_.parental && categoryId_ ? services_.parental->rememberedName(*categoryId_) : QString();
    return pinPromptTitle(l10n(), purpose_, name);
}

QString PinDialogPage::message() const { return pinPromptMessage(l10n(), purpose_); }

PinNotice PinDialogPage::notice() const
{
    return pinNoticeFor(l10n(), {.checking = checking_,
                                 .lockedOut = lockout_->lockedOut(),
                                 .remaining = lockout_->remaining(),
                                 .triesLeft = triesLeft_,
                                 .checkFailed = checkFailed_});
}

// Digits are open only when no check runs and no lockout is in force. Call it after changing
// either one.
void PinDialogPage::showEnabledDigits() { entry_->setDigitsEnabled(!checking_ && !lockout_->lockedOut()); }

bool PinDialogPage::handleKey(int key, int modifiers, bool repeat)
{
    Q_UNUSED(repeat);
    // Escape works during a check or a lockout too; a check still running then finds closed_ set
    // and drops its result.
    if (key == Qt::Key_Escape) {
        close(false);
        return true;
    }
    return entry_->handleKey(key, modifiers);
}

bool PinDialogPage::handleBack()
{
    close(false);
    return true;
}

// Checks one completed set of digits. The old notice state is cleared first, so a result never
// appears beside an earlier one.
QCoro::Task<void> PinDialogPage::submit(QString digits)
{
    if (!services_.parental)
        co_return;
    checking_ = true;
    triesLeft_.reset();
    checkFailed_ = false;
    showEnabledDigits();
    emit changed();
    const ScreenScope::Token alive = scope().token();
    auto flow = checkPinFlow(services_.parental, std::move(digits), categoryId_, purpose_);
    const std::optional<PinCheckResult> result = co_await std::move(flow);
    // The page may have been destroyed or closed during the wait. The token lives in the coroutine
    // and is tested first, because closed_ can be read only while the page exists.
    if (!alive.alive() || closed_)
        co_return;
    // Cleared before the result is handled; otherwise the checking notice would hide the one that
    // follows.
    checking_ = false;
    if (!result) {
        checkFailed_ = true;
        entry_->clear();
        showEnabledDigits();
        emit changed();
        co_return;
    }
    if (std::holds_alternative<PinAccepted>(*result)) {
        close(true);
        co_return;
    }
    if (const auto *wrong = std::get_if<PinWrong>(&*result)) {
        // With triesLeft 2, for example, the notice gives the text for two tries, while 0 gives
        // none.
        triesLeft_ = wrong->triesLeft;
        entry_->markWrong();
        showEnabledDigits();
        emit changed();
        co_return;
    }
    if (const auto *locked = std::get_if<PinLockedOut>(&*result)) {
        startLockout(locked->remaining);
        co_return;
    }
    entry_->clear();
    showEnabledDigits();
    emit changed();
}

// Shared by the startup check and a locked-out result. The typed digits are dropped and the focus
// goes to Cancel, as the digit keys are disabled during the wait.
void PinDialogPage::startLockout(Millis remaining)
{
    entry_->clear();
    lockout_->start(remaining);
    showEnabledDigits();
    emit changed();
    emit focusKeyRequested(KeypadFocus::kCancel);
}

void PinDialogPage::close(bool accepted)
{
    if (closed_)
        return;
    // Set before any signal or callback, so a nested close() returns at once and the page answers
    // only once.
    closed_ = true;
    lockout_->stop();
    entry_->end();
    checking_ = false;
    showEnabledDigits();
    emit changed();
    // Comes last because it pops the route; no member is used after it.
    if (services_.close)
        services_.close(accepted);
}

} // namespace torvel
