/*
 * Asks for the PIN by pushing a page on the router and waiting until that page is popped or
 * removed. Requests made through one PinPromptPages share a State, whose open entry marks the page
 * now up and carries a completer for those waiting on it. On the way back closeParentalPage pops
 * with a bool, the awaited push resumes with it, and ask hands the answer to its own caller and to
 * the waiters. The digit helpers turn keys and typed text into ASCII digits.
 */
#include "ui/settings/pin_prompt.h"

#include "frame/async/async_completer.h"
#include "parental/parental_providers.h"
#include "sources/input_validation.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"

#include <QTimer>

namespace torvel {

struct PinPromptPages::Open {
    PinPurpose purpose;
    std::optional<qint64> categoryId;
    CompleterPtr done = makeCompleter();
};

struct PinPromptPages::State {
    std::weak_ptr<AppRouter> router;
    std::shared_ptr<Open> open;
};

PinPromptPages::PinPromptPages(std::weak_ptr<AppRouter> router) : state_(std::make_shared<State>())
{
    state_->router = std::move(router);
}

PinPromptPages::~PinPromptPages() = default;

QString pinPromptLocation(PinPurpose purpose, std::optional<qint64> categoryId)
{
    QueryParams query{{QStringLiteral("purpose"), enumText(purpose)}};
    if (categoryId)
        query.push_back({QStringLiteral("categoryId"), QString::number(*categoryId)});
    return buildLocation(QStringLiteral("/parental/unlock"), query);
}

QCoro::Task<bool> PinPromptPages::promptForPin(PinPurpose purpose, std::optional<qint64> categoryId)
{
    return ask(state_, purpose, categoryId);
}

QCoro::Task<bool> PinPromptPages::ask(std::shared_ptr<State> state, PinPurpose purpose,
                                      std::optional<qint64> categoryId)
{
    // Wait for the open page; share its answer when it asks the same.
    while (state->open) {
        // Own copies stay usable after the await, when the asker has already dropped state->open.
        // A waiter with another question goes round the loop again, because another waiter may
        // have opened a page in the meantime.
        const std::shared_ptr<Open> open = state->open;
        const CompleterPtr done = open->done;
        const std::optional<QVariant> answer = co_await awaitCompleter(done);
        if (open->purpose == purpose && open->categoryId == categoryId) {
            const bool shared = answer && answer->toBool();
            co_return shared;
        }
    }
    auto router = state->router.lock();
    if (!router)
        co_return false;
    auto open = std::make_shared<Open>(Open{purpose, categoryId});
    state->open = open;
    auto page = router->push(pinPromptLocation(purpose, categoryId));
    // This coroutine sleeps for as long as the page stands and would otherwise keep the router
    // alive all that time.
    router.reset();
    const std::optional<QVariant> popped = co_await std::move(page);
    // Only a pop with true accepts; a removed page or any other value does not.
    const bool accepted = popped && popped->typeId() == QMetaType::Bool && popped->toBool();
    // The slot is emptied before the waiters are released; the other way round, a resumed waiter
    // could find this finished page still there and wait on it again.
    if (state->open == open)
        state->open.reset();
    open->done->complete(accepted);
    co_return accepted;
}

std::optional<QChar> pinDigitOfKey(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QChar(u'0' + (key - Qt::Key_0));
    if ((key >= 0x0660 && key <= 0x0669) || (key >= 0x06F0 && key <= 0x06F9))
        return toAsciiDigits(QString(QChar(key))).at(0);
    return std::nullopt;
}

std::optional<QString> withTypedPinDigit(const QString &digits, const QString &typed)
{
    constexpr qsizetype kPinDigits = 4;
    if (digits.size() >= kPinDigits)
        return std::nullopt;
    const QString ascii = toAsciiDigits(typed);
    // "12" with "3" gives "123"; a typed text of two characters such as "34" is refused whole.
    if (ascii.size() != 1 || ascii.at(0) < u'0' || ascii.at(0) > u'9')
        return std::nullopt;
    return digits + ascii;
}

void closeParentalPage(std::weak_ptr<AppRouter> router, std::optional<quint64> pageId, bool result)
{
    // Popped on the next turn: the page (and the state it holds) goes with it.
    QTimer::singleShot(0, [router = std::move(router), pageId, result] {
        auto r = router.lock();
        if (!r)
            return;
        // A covered page cannot be popped without closing the one above it, so it is removed by
        // its id and the result is not passed on. Without an id the page is taken to be on top.
        if (pageId && r->topPageId() != *pageId) {
            r->removeCoveredPage(*pageId);
            return;
        }
        if (r->canPop())
            r->pop(result);
        else
            goToLocation(*r, QStringLiteral("/home"));
    });
}

bool isParentalPageShown(const std::weak_ptr<AppRouter> &router, std::optional<quint64> pageId)
{
    auto r = router.lock();
    return r && (!pageId || r->topPageId() == *pageId);
}

ProviderOverride pinPromptOnTheRouter()
{
    return pinPromptProvider().overrideWith([](ProviderRef &ref) {
        // One PinPromptPages serves all calls of this prompt, so the one-page-at-a-time rule holds
        // between different callers.
        auto pages = std::make_shared<PinPromptPages>(ref.read(appRouterProvider()));
        return std::make_shared<ParentalController::PinPrompt>(
            [pages](PinPurpose purpose, std::optional<qint64> categoryId) -> QCoro::Task<bool> {
                auto asked = pages->promptForPin(purpose, categoryId);
                const bool accepted = co_await std::move(asked);
                co_return accepted;
            });
    });
}

} // namespace torvel
