/*
 * Runs the PIN prompt from its start to its single close. componentComplete() or the constructor
 * with services leads to start(), which follows the controller and, once that is loaded, schedules
 * a check that accepts at once when no PIN exists or resumes a running lockout. Digits meet in
 * setDigits(), and the fourth starts submit(), which awaits checkPinFlow() and then closes the
 * prompt or shows the tries left, a failed check or a wait. checking_, lockedOut_ and closed_
 * decide what still counts, and the text functions turn the same state into words.
 */
#include "ui/settings/pin_dialog.h"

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

constexpr Millis kTick{1000};

// One check of four digits; none when the check itself failed (the service
// could not load, or could not keep the counters).
QCoro::Task<std::optional<PinCheckResult>> checkPinFlow(std::shared_ptr<ParentalController> parental, QString digits,
                                                        std::optional<qint64> categoryId, PinPurpose purpose)
{
    // Works on its own copies of the digits and the shared pointer, so the dialog may go while a
    // check is waiting.
    try {
        // A service that could not load gets another go first.
        if (parental->loadFailed()) {
            // If this load throws, no PIN is verified at all; submit() then shows a failed check
            // and not a wrong PIN.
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
    // The name is isolated because its writing direction may differ from the sentence around it,
    // such as a Latin name in the Arabic title.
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
    // Serves a value outside the enum; the switch returns for each named purpose.
    return parentalText(l10n, ParentalText::openCategoryMessage);
}

// The order of the tests is the priority: a running check hides a lockout, a lockout hides a
// failed check, and that hides the tries left. With checking set and two tries left, the notice is
// the checking one.
PinNotice pinNoticeFor(const AppLocalizations &l10n, const PinNoticeInputs &inputs)
{
    if (inputs.checking)
        return {parentalText(l10n, ParentalText::checking), QString(), true};
    if (inputs.lockedOut) {
        // Isolated left to right so that a wait such as 1:30 keeps its order inside Arabic text.
        const QString wait =
            isolateLtr(formatClock(std::chrono::duration_cast<std::chrono::microseconds>(inputs.remaining)));
        return {parentalText(l10n, ParentalText::lockedOut, wait), QStringLiteral("timer"), false};
    }
    const QString error = QStringLiteral("error");
    if (inputs.checkFailed)
        return {kitText(l10n, KitText::errorMessage), error, false};
    if (!inputs.triesLeft || *inputs.triesLeft < 1)
        return {};
    const int n = *inputs.triesLeft;
    // One try has a sentence without a placeholder, so it is settled before the plural form is
    // looked up and the switch below sees only 2 and more.
    if (n == 1)
        return {parentalText(l10n, ParentalText::wrongPinOneTry), error, false};
    ParentalText form = ParentalText::wrongPinOtherTries;
    // The language decides the form: 2 is "two" in Arabic but "other" in English. Categories
    // without a row of their own use the general sentence.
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
    // A function-local static, so callers share one provider object; the settings page reads its
    // clock through it too.
    static const Provider<TimerClock> p("pinPromptClockProvider", [](ProviderRef &) { return systemTimerClock(); });
    return p;
}

PinDialog::PinDialog(QObject *parent) : QObject(parent) {}

PinDialog::PinDialog(PinPurpose purpose, std::optional<qint64> categoryId, PinDialogServices services, QObject *parent)
    : QObject(parent), purpose_(purpose), categoryId_(categoryId)
{
    start(std::move(services));
}

PinDialog::~PinDialog()
{
    // Stops the ticks, then ends the scope, whose tokens tell a waiting submit() or a scheduled
    // startup check not to touch this object.
    stopTicker();
    scope_.dispose();
}

void PinDialog::setPageLocation(const QString &location)
{
    if (pageLocation_ == location)
        return;
    pageLocation_ = location;
    const RouteMatch match = resolveLocation(location);
    // A location of another route leaves the purpose and the category as they were.
    if (match.id == RouteId::parentalUnlock) {
        purpose_ = match.args.purpose;
        categoryId_ = match.args.categoryId;
    }
    emit changed();
}

void PinDialog::setPageId(const QVariant &id)
{
    // Only an invalid or null value means no page; an id of 0 is still an id.
    pageId_ = id.isValid() && !id.isNull() ? std::optional<quint64>(id.toULongLong()) : std::nullopt;
    emit changed();
}

void PinDialog::setTexts(L10nTexts *texts)
{
    if (texts_ == texts)
        return;
    texts_ = texts;
    emit changed();
}

void PinDialog::componentComplete()
{
    // Without a container start() is not reached and services_ stays empty, so submit() returns
    // before any check.
    ProviderContainer *container = UiServices::containerOf(this);
    if (!container) {
        logLine(QStringLiteral("ui: the PIN prompt has no container"));
        return;
    }
    std::weak_ptr<AppRouter> weakRouter = container->read(appRouterProvider());
    PinDialogServices services;
    services.parental = container->read(parentalControllerProvider());
    services.clock = container->read(pinPromptClockProvider());
    // pageId_ is read when the callback runs, so an id set after this point still counts. The
    // router is held weakly and may be gone by then.
    services.close = [this, weakRouter](bool accepted) { closeParentalPage(weakRouter, pageId_, accepted); };
    services.onScreen = [this, weakRouter] { return isParentalPageShown(weakRouter, pageId_); };
    services.afterFrame = [this](std::function<void()> callback) {
        afterOwnerFrame(this, std::move(callback), Qt::QueuedConnection);
    };
    start(std::move(services));
}

void PinDialog::start(PinDialogServices services)
{
    services_ = std::move(services);
    if (!services_.clock)
        services_.clock = systemTimerClock();
    started_ = true;
    followParental();
    scheduleStartupCheck();
    emit changed();
}

void PinDialog::followParental()
{
    if (!services_.parental)
        return;
    // Each change of the controller tries to schedule the startup check again, which is how a
    // prompt opened during the load gets its check later.
    scope_.own(connect(services_.parental.get(), &ParentalController::changed, this, [this] {
        scheduleStartupCheck();
        emit changed();
    }));
}

void PinDialog::scheduleStartupCheck()
{
    // The flag is set only past this test, so a call before the load is done costs nothing and the
    // check is still scheduled once at most.
    if (startupScheduled_ || !services_.parental || !services_.parental->isLoaded())
        return;
    startupScheduled_ = true;
    auto run = [this, alive = scope_.token()] {
        if (alive.alive())
            startupCheck();
    };
    if (services_.afterFrame)
        services_.afterFrame(std::move(run));
    else
        QTimer::singleShot(0, this, std::move(run));
}

void PinDialog::startupCheck()
{
    if (closed_ || (services_.onScreen && !services_.onScreen()))
        return;
    // With no PIN there is nothing to confirm, so the prompt closes as accepted.
    if (!services_.parental->hasPin()) {
        close(true);
        return;
    }
    // A wait begun earlier goes on here with the time it has left, so opening a new prompt does
    // not get round it.
    if (const Millis left = services_.parental->remainingLockout(); left > Millis(0))
        startLockout(left);
}

QString PinDialog::purposeName() const { return enumText(purpose_); }

QString PinDialog::title() const
{
    if (!texts_)
        return {};
    // An empty name, also when there is no category, makes the title the general one for a
    // category.
    const QString name =
        services_.parental && categoryId_ ? services_.parental->rememberedName(*categoryId_) : QString();
    return pinPromptTitle(texts_->localizations(), purpose_, name);
}

QString PinDialog::message() const { return texts_ ? pinPromptMessage(texts_->localizations(), purpose_) : QString(); }

PinNotice PinDialog::notice() const
{
    if (!texts_)
        return {};
    return pinNoticeFor(texts_->localizations(), {.checking = checking_,
                                                  .lockedOut = lockedOut_,
                                                  .remaining = remaining_,
                                                  .triesLeft = triesLeft_,
                                                  .checkFailed = checkFailed_});
}

void PinDialog::setDigits(const QString &text)
{
    if (closed_)
        return;
    QString next = text.left(kDigits);
    const bool changedText = next != digits_;
    digits_ = std::move(next);
    if (changedText)
        emit changed();
    // Does not ask whether the text changed: the same four digits set again are checked again, as
    // long as no check or wait is running.
    if (digits_.size() == kDigits && !checking_ && !lockedOut_)
        submit();
}

void PinDialog::typeDigit(const QString &digit)
{
    if (closed_ || !digitsEnabled())
        return;
    if (const std::optional<QString> next = withTypedPinDigit(digits_, digit))
        setDigits(*next);
}

void PinDialog::removeDigit()
{
    if (closed_ || !digitsEnabled() || digits_.isEmpty())
        return;
    digits_.chop(1);
    emit changed();
}

bool PinDialog::handleKey(int key, int modifiers, bool repeat)
{
    Q_UNUSED(repeat);
    // Tested before the modifiers, so Escape closes the prompt even with Control or Alt held.
    if (key == Qt::Key_Escape) {
        close(false);
        return true;
    }
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (const std::optional<QChar> digit = pinDigitOfKey(key)) {
        typeDigit(QString(*digit));
        return true;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        removeDigit();
        return true;
    }
    return false;
}

bool PinDialog::handleBack()
{
    // Going back counts as a refusal. If the prompt is already closed, close() does nothing and
    // the key is still taken.
    close(false);
    return true;
}

QCoro::Task<void> PinDialog::submit()
{
    if (!services_.parental)
        co_return;
    // Set before the first wait, so setDigits() cannot start a second check; the notice of the
    // previous try goes at the same moment.
    checking_ = true;
    triesLeft_.reset();
    checkFailed_ = false;
    emit changed();
    const ScreenScope::Token alive = scope_.token();
    // The digits are copied into the flow, so clearing digits_ during the check does not alter
    // what is verified.
    auto flow = checkPinFlow(services_.parental, digits_, categoryId_, purpose_);
    const std::optional<PinCheckResult> result = co_await std::move(flow);
    // The token comes first, as closed_ belongs to an object that may be gone. A prompt closed
    // meanwhile has already reported its outcome, so a late result is dropped.
    if (!alive.alive() || closed_)
        co_return;
    checking_ = false;
    if (!result) {
        // errorGeneration_ stays as it is, because the PIN was not found wrong.
        checkFailed_ = true;
        digits_.clear();
        emit changed();
        co_return;
    }
    if (std::holds_alternative<PinAccepted>(*result)) {
        close(true);
        co_return;
    }
    if (const auto *wrong = std::get_if<PinWrong>(&*result)) {
        triesLeft_ = wrong->triesLeft;
        ++errorGeneration_;
        digits_.clear();
        emit changed();
        co_return;
    }
    if (const auto *locked = std::get_if<PinLockedOut>(&*result)) {
        // startLockout() clears the digits and emits the change itself.
        startLockout(locked->remaining);
        co_return;
    }
    digits_.clear();
    emit changed();
}

void PinDialog::startLockout(Millis remaining)
{
    // Drops the ticker of an earlier wait, so only one counts at a time.
    stopTicker();
    lockedOut_ = true;
    remaining_ = remaining;
    digits_.clear();
    emit changed();
    // The focus rests on Cancel during the wait; tick() moves it to the five key when typing is
    // possible again.
    emit focusKeyRequested(KeypadFocus::kCancel);
    ticker_ = services_.clock->createTimer(true);
    connect(ticker_.get(), &ClockTimer::timeout, this, &PinDialog::tick);
    ticker_->start(kTick);
}

void PinDialog::tick()
{
    if (closed_ || (services_.onScreen && !services_.onScreen()))
        return;
    // Read afresh from the controller and not lowered by kTick, so a late or skipped tick does not
    // make the countdown lag.
    const Millis left = services_.parental->remainingLockout();
    if (left > Millis(0)) {
        remaining_ = left;
        emit changed();
        return;
    }
    // The ticker is the sender of this call: it goes once the call is over.
    ticker_->stop();
    // release() leaves ticker_ null at once, so a later stopTicker() does not touch the timer
    // while it waits for the event loop to delete it.
    ticker_.release()->deleteLater();
    lockedOut_ = false;
    remaining_ = Millis(0);
    emit changed();
    emit focusKeyRequested(KeypadFocus::kFive);
}

void PinDialog::stopTicker()
{
    if (!ticker_)
        return;
    ticker_->stop();
    ticker_.reset();
}

void PinDialog::close(bool accepted)
{
    if (closed_)
        return;
    // Set before the signal and the callback, so a close() called from either returns at once; the
    // first outcome stands and the callback runs once at most.
    closed_ = true;
    stopTicker();
    digits_.clear();
    checking_ = false;
    emit changed();
    // Comes last, since the callback takes the page away and no member is used after it.
    if (services_.close)
        services_.close(accepted);
}

} // namespace torvel
