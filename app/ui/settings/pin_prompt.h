#pragma once
// How the application asks for the PIN: the prompt page "/parental/unlock"
// pushed on the router, answering with the value the page closes with (no
// value counts as false). One page at a time: a request made while a page is
// open waits for it, and takes its answer when it asked for the same purpose
// and category; otherwise it opens its own page afterwards.

#include "frame/provider_container.h"
#include "parental/pin_purpose.h"

#include <QChar>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace torvel {

class AppRouter;

// "/parental/unlock?purpose=<name>[&categoryId=<id>]".
QString pinPromptLocation(PinPurpose purpose, std::optional<qint64> categoryId);

class PinPromptPages {
public:
    explicit PinPromptPages(std::weak_ptr<AppRouter> router);
    ~PinPromptPages();
    QCoro::Task<bool> promptForPin(PinPurpose purpose, std::optional<qint64> categoryId);

private:
    struct Open;
    struct State;
    // A request outlives these pages when the router lets its page go
    // later: it keeps the state it needs.
    static QCoro::Task<bool> ask(std::shared_ptr<State> state, PinPurpose purpose, std::optional<qint64> categoryId);
    std::shared_ptr<State> state_;
};

// A typed key as one ASCII digit: the main keys, the numeric pad and the
// Arabic-Indic digits of an Arabic keyboard.
std::optional<QChar> pinDigitOfKey(int key);

// The typed digits with one more ("0".."9", Arabic-Indic ones too) appended
// as an ASCII digit; none when four are typed already or it is no digit.
std::optional<QString> withTypedPinDigit(const QString &digits, const QString &typed);

// Closes a parental page with its result on the next turn: pops it when it
// is on top, otherwise takes it out from under the pages above it.
void closeParentalPage(std::weak_ptr<AppRouter> router, std::optional<quint64> pageId, bool result);
// Whether the page is the one on top (an unknown page counts as on top).
bool isParentalPageShown(const std::weak_ptr<AppRouter> &router, std::optional<quint64> pageId);

// The container entry of the prompt as the PIN page on the router.
ProviderOverride pinPromptOnTheRouter();

} // namespace torvel
