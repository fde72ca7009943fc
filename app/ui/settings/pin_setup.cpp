/*
 * Lets the user choose a new PIN on a pushed page and hands the confirmed digits to a save action
 * supplied by the opener. The opener stores the action under a ticket, pushes a location carrying
 * that number and waits; on the turn after its start the page claims the action and begins.
 * Completed digits go from the entry to the step object, which decides between first entry, match
 * and mismatch; a match is saved, after a warning if it is easy to guess. Closing pops the page
 * with a bool, which wakes the opener and ends the ticket.
 */
#include "ui/settings/pin_setup.h"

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

bool isWeakPin(const QString &pin)
{
    static const QStringList weak = [] {
        QStringList out;
        const QString digits = QStringLiteral("0123456789");
        // Doubling the digits lets the last run wrap past 9: start 0 gives 0123, start 6 gives
        // 6789 and start 7 gives 7890. The loop stops there, so 8901 and 9012 do not count as
        // weak.
        for (int start = 0; start < 8; ++start)
            out << (digits + digits).mid(start, 4);
        for (QChar d : digits)
            out << QString(4, d);
        return out;
    }();
    return weak.contains(pin);
}

quint64 PinSetupTickets::add(PinSaveAction save)
{
    // Numbers count up from 1 and are not given out again after a removal, so an old location
    // cannot pick up a later opener's action.
    const quint64 ticket = next_++;
    actions_.emplace(ticket, Entry{std::move(save)});
    return ticket;
}

std::optional<PinSaveAction> PinSetupTickets::claim(quint64 ticket)
{
    auto it = actions_.find(ticket);
    if (it == actions_.end() || it->second.claimed)
        return std::nullopt;
    // The entry stays in the map, marked as claimed, until its opener removes it; isLive therefore
    // still answers true for a ticket that has been claimed.
    it->second.claimed = true;
    return it->second.save;
}

void PinSetupTickets::remove(quint64 ticket) { actions_.erase(ticket); }

const Provider<PinSetupTickets> &pinSetupTicketsProvider()
{
    static const Provider<PinSetupTickets> p("pinSetupTicketsProvider",
                                             [](ProviderRef &) { return std::make_shared<PinSetupTickets>(); });
    return p;
}

QString pinSetupLocation(quint64 ticket)
{
    return buildLocation(QStringLiteral("/parental/setup"), {{QStringLiteral("ticket"), QString::number(ticket)}});
}

namespace {

QCoro::Task<bool> showPinSetupOn(std::weak_ptr<AppRouter> weakRouter, std::shared_ptr<PinSetupTickets> tickets,
                                 PinSaveAction onSave)
{
    auto router = weakRouter.lock();
    if (!router)
        co_return false;
    // The ticket must be registered before the push, since its number is part of the location.
    // With the router gone the function has already returned, and no entry is left behind.
    const quint64 ticket = tickets->add(std::move(onSave));
    auto page = router->push(pinSetupLocation(ticket));
    // The strong reference is dropped before the wait, so an open page does not hold the router in
    // memory.
    router.reset();
    const std::optional<QVariant> popped = co_await std::move(page);
    // Reached whichever way the page went, saved, cancelled or removed, so the stored action does
    // not outlive its page.
    tickets->remove(ticket);
    // Only a pop with true counts as saved.
    const bool saved = popped && popped->typeId() == QMetaType::Bool && popped->toBool();
    co_return saved;
}

using PinWrite = QCoro::Task<void> (ParentalController::*)(QString);

PinSaveAction pinWriteAction(std::weak_ptr<ParentalController> weak, PinWrite write)
{
    return [weak, write](QString pin) -> QCoro::Task<void> {
        // The weak pointer lets a stored action exist without holding the service. Once the action
        // runs, this local keeps the service alive until the write has finished.
        auto parental = weak.lock();
        // The exception reaches the page through the awaited task, where save() treats it like any
        // other failed write.
        if (!parental)
            throw std::runtime_error("the parental service is gone");
        auto saved = ((*parental).*write)(std::move(pin));
        co_await std::move(saved);
    };
}

} // namespace

PinSaveAction setPinAction(std::weak_ptr<ParentalController> parental)
{
    return pinWriteAction(std::move(parental), &ParentalController::setPin);
}

PinSaveAction changePinAction(std::weak_ptr<ParentalController> parental)
{
    return pinWriteAction(std::move(parental), &ParentalController::changePin);
}

QCoro::Task<bool> showPinSetup(ProviderContainer &container, PinSaveAction onSave)
{
    return showPinSetupOn(container.read(appRouterProvider()), container.read(pinSetupTicketsProvider()),
                          std::move(onSave));
}

ProviderOverride pinSetupOnTheRouter()
{
    return pinSetupProvider().overrideWith([](ProviderRef &ref) {
        // The service reads this entry while it is made: it is looked up
        // when the set-up is asked for, by then long made.
        ProviderContainer *container = &ref.container();
        std::weak_ptr<AppRouter> router = ref.read(appRouterProvider());
        // These must be the same tickets the page claims from in start(), or its lookup would find
        // nothing and the page would close with false.
        auto tickets = ref.read(pinSetupTicketsProvider());
        return std::make_shared<ParentalController::PinSetup>([container, router, tickets]() -> QCoro::Task<bool> {
            auto shown = showPinSetupOn(router, tickets, setPinAction(container->read(parentalControllerProvider())));
            const bool saved = co_await std::move(shown);
            co_return saved;
        });
    });
}

PinSetupPage::PinSetupPage(QObject *parent)
    : ScreenPage(parent), entry_(new PinCodeEntry(this)), step_(new PinSetupStep(this))
{
    connect(entry_, &PinCodeEntry::completed, this, &PinSetupPage::completeStep);
}

PinSetupPage::PinSetupPage(PinSetupServices services, QObject *parent) : PinSetupPage(parent)
{
    // Without a save action the close callback runs before this constructor returns.
    begin(std::move(services));
}

// Called here and not left to the base destructor, because by then the members of this class would
// already be destroyed.
PinSetupPage::~PinSetupPage() { dispose(); }

void PinSetupPage::start()
{
    // The page hands over its location and id once it is made: the ticket
    // is looked at on the next turn.
    QTimer::singleShot(0, this, [this] {
        ProviderContainer *services = container();
        std::weak_ptr<AppRouter> weakRouter = services->read(appRouterProvider());
        PinSetupServices given;
        const RouteMatch match = resolveLocation(pageLocation());
        // Any other route, a missing ticket or one already claimed leaves given.save empty, and
        // begin() then closes the page with false.
        if (match.id == RouteId::parentalSetup && match.args.ticket)
            if (auto save = services->read(pinSetupTicketsProvider())->claim(quint64(*match.args.ticket)))
                given.save = std::move(*save);
        // pageNumber() is read when the callback runs, not now, so it gives the id the page has at
        // closing time.
        given.close = [this, weakRouter](bool saved) { closeParentalPage(weakRouter, pageNumber(), saved); };
        given.onScreen = [this, weakRouter] { return isParentalPageShown(weakRouter, pageNumber()); };
        begin(std::move(given));
    });
}

void PinSetupPage::begin(PinSetupServices services)
{
    services_ = std::move(services);
    emit changed();
    if (!services_.save) {
        logLine(QStringLiteral("ui: the PIN setup was opened without its opener"));
        close(false);
    }
}

QString PinSetupPage::noticeText() const
{
    const AppLocalizations &texts = l10n();
    // The first condition that holds picks the text: a running save hides the rest, and a failed
    // save comes before a mismatch or a weak PIN.
    if (saving_)
        return parentalText(texts, ParentalText::checking);
    if (saveFailed_)
        return kitText(texts, KitText::errorMessage);
    if (step_->mismatch())
        return parentalText(texts, ParentalText::setupMismatch);
    if (weakWarning_)
        return parentalText(texts, ParentalText::setupWeak);
    return {};
}

QString PinSetupPage::noticeIcon() const
{
    return !saving_ && (saveFailed_ || step_->mismatch() || weakWarning_) ? QStringLiteral("error") : QString();
}

QString PinSetupPage::chooseAnotherLabel() const { return parentalText(l10n(), ParentalText::setupChooseAnother); }

QString PinSetupPage::keepItLabel() const { return parentalText(l10n(), ParentalText::setupKeepIt); }

// The digits follow from two flags, so this has to be called after each change of saving_ or
// weakWarning_.
void PinSetupPage::showEnabledDigits() { entry_->setDigitsEnabled(!saving_ && !weakWarning_); }

void PinSetupPage::completeStep(const QString &typed)
{
    switch (step_->enter(typed)) {
    case PinSetupStep::Entered::confirmNext:
        entry_->clear();
        emit changed();
        return;
    case PinSetupStep::Entered::same:
        // Strength is judged only once both entries agree. Typing 1234 twice stops here with the
        // warning, while 1357 twice goes straight to the save.
        if (isWeakPin(typed)) {
            // Kept for keepIt(), since the entry is cleared below and no longer holds the digits.
            pendingPin_ = typed;
            weakWarning_ = true;
            entry_->clear();
            showEnabledDigits();
            emit changed();
            emit focusChooseAnotherRequested();
            return;
        }
        // The returned task is dropped on purpose of the call's shape: QCoro starts the coroutine
        // at once and it runs on without its Task.
        save(typed);
        return;
    case PinSetupStep::Entered::different:
        entry_->markWrong();
        emit changed();
        return;
    }
}

void PinSetupPage::chooseAnother()
{
    if (closed_ || !weakWarning_)
        return;
    weakWarning_ = false;
    pendingPin_.reset();
    // The step goes back to 1 and forgets the first PIN, so the new choice has to be typed twice
    // again.
    step_->restart();
    // The digits are enabled before the focus is sent to one of their keys.
    showEnabledDigits();
    emit changed();
    emit focusKeyRequested(KeypadFocus::kFive);
}

void PinSetupPage::keepIt()
{
    // save() clears weakWarning_ before its first wait, so a second press during the save is
    // turned away here.
    if (closed_ || !weakWarning_ || !pendingPin_)
        return;
    save(*pendingPin_);
}

QCoro::Task<void> PinSetupPage::save(QString pin)
{
    if (!services_.save)
        co_return;
    saving_ = true;
    saveFailed_ = false;
    weakWarning_ = false;
    showEnabledDigits();
    emit changed();
    // Taken before the wait, because afterwards the page itself may be gone and its scope can no
    // longer be asked.
    const ScreenScope::Token alive = scope().token();
    bool saved = false;
    // The action's own copy: a coroutine lambda keeps its captures in the
    // lambda, which must outlive the save even if the page goes first.
    const PinSaveAction action = services_.save;
    try {
        auto run = action(std::move(pin));
        co_await std::move(run);
        saved = true;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("parental: the new PIN could not be saved: %1").arg(QString::fromUtf8(e.what())));
    }
    // The token is tested first: closed_ and services_ belong to the page and may be read only
    // while it lives.
    if (!alive.alive() || closed_ || (services_.onScreen && !services_.onScreen()))
        co_return;
    if (saved) {
        close(true);
        co_return;
    }
    // After a failure the page stays open and the digits work again. The step still holds the
    // first PIN, so typing the same four digits once more leads to another attempt.
    saving_ = false;
    saveFailed_ = true;
    showEnabledDigits();
    emit changed();
}

bool PinSetupPage::handleKey(int key, int modifiers, bool repeat)
{
    Q_UNUSED(repeat);
    // Handled before the entry sees the key, so Escape closes the page even while the digits are
    // disabled.
    if (key == Qt::Key_Escape) {
        close(false);
        return true;
    }
    return entry_->handleKey(key, modifiers);
}

bool PinSetupPage::handleBack()
{
    close(false);
    return true;
}

void PinSetupPage::close(bool saved)
{
    if (closed_)
        return;
    // Set before anything is emitted or called, so a close() triggered from one of those calls
    // returns at once and the result is reported a single time.
    closed_ = true;
    entry_->end();
    // Both kept copies of the PIN, the step's and the pending one, are dropped as soon as the page
    // closes.
    step_->forget();
    pendingPin_.reset();
    emit changed();
    if (services_.close)
        services_.close(saved);
}

} // namespace torvel
