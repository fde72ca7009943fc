#pragma once
// What the shell shares with the rest of the application through the
// container: the counter of requests to focus the search field, the action
// that closes the application, the exit question, and the back action of
// top-level screens wired to both.

#include "frame/provider_container.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace torvel {

class AppLocalizations;
class AppRouter;

// Each increment asks the search screen to put the focus in its query field;
// only the changes matter.
class SearchFocusRequests : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the container's counter is read through the shell")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QObject::QObject;
    int count() const { return count_; }
    void increment()
    {
        ++count_;
        emit countChanged();
    }

signals:
    void countChanged();

private:
    int count_ = 0;
};

const Provider<SearchFocusRequests> &searchFocusRequestsProvider();

// Closes the application; by default it asks the platform to quit.
struct AppExitAction {
    std::function<QCoro::Task<void>()> run;
};
const Provider<AppExitAction> &appExitActionProvider();
// Runs the container's exit action; nothing when it has none.
QCoro::Task<void> runAppExitAction(ProviderContainer &container);

// The exit question (in the language of `l10n`, which lives for the process): true only when the user chose "Exit";
// "Stay" (focused first) and a dismissal answer false.
QCoro::Task<bool> confirmExit(ProviderContainer &container, const AppLocalizations &l10n);

// The back action of a top-level screen with the container's exit question
// and exit action; `stillMounted` tells whether the asking screen is still
// on screen when the question closes.
QCoro::Task<void> goHomeOrExit(ProviderContainer &container, const AppLocalizations &l10n, AppRouter &router,
                               std::function<bool()> stillMounted);

} // namespace torvel
