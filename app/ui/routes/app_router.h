#pragma once
// The application's router: the current location, the navigation shell's
// eight branch stacks (each kept while another branch shows), pages pushed on
// top, and the start-up redirect, evaluated on every navigation and again
// whenever the update-required flag changes.

#include "ui/routes/route_table.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace torvel {

class ProviderContainer;

// One page of a stack as the screens see it: a stable id for the life of
// the page, its location and what that location resolved to.
struct RoutePage {
    quint64 id = 0;
    QString location;
    RouteMatch match;
};

class AppRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the container's router is UiServices.router")
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(int currentBranch READ currentBranch NOTIFY locationChanged)
public:
    static constexpr int kRedirectLimit = 5;

    // `initialRoute` is the platform's initial route; "/" or empty means
    // "/startup". `updateRequired` is read at every redirect evaluation.
    explicit AppRouter(std::function<bool()> updateRequired = {}, const QString &initialRoute = {},
                       QObject *parent = nullptr);
    ~AppRouter() override;

    QString location() const;
    RouteMatch current() const;
    // The shell's current branch, or -1 while a top-level page covers the shell.
    int currentBranch() const;
    // The location on top of branch `index` (kept while another branch shows).
    QString branchLocation(int index) const;

    // The pages above the shell (empty while the shell shows), and the
    // stack of branch `index`, bottom first.
    std::vector<RoutePage> rootStack() const;
    std::vector<RoutePage> branchStack(int index) const;
    // The page on top of what is shown.
    quint64 topPageId() const;
    // Whether the last move took the top page away (a pop), showing again
    // the page beneath it, rather than showing another location.
    bool lastMoveWasPop() const { return popped_; }

    // Makes `location` the current one, replacing what is shown.
    Q_INVOKABLE void go(const QString &location);
    // Puts `location` on top; completes with the value it is popped with.
    QCoro::Task<std::optional<QVariant>> push(const QString &location);
    // The same for callers that do not wait for the result.
    Q_INVOKABLE void pushLocation(const QString &location);
    Q_INVOKABLE bool canPop() const;
    Q_INVOKABLE void pop(const QVariant &result = {});
    // Back: asks the top page first (the back handler); when the page does
    // not take it, pops if something lies beneath. True when the page took
    // it or a page was popped.
    Q_INVOKABLE bool maybePop();
    // Removes a page that another page covers (a player page left beneath a
    // details page); its push completes with none. The top page, or an id
    // that no stack holds, changes nothing and gives false.
    Q_INVOKABLE bool removeCoveredPage(quint64 pageId);

    // Asked by maybePop with the top page's id: true when the page handled
    // back itself (it refuses the pop).
    using BackHandler = std::function<bool(quint64 pageId)>;
    void setBackHandler(BackHandler handler) { backHandler_ = std::move(handler); }
    // Back on a branch's lowest page that the page left alone: the shell's
    // own back (home or the exit question). maybePop then answers true.
    void setShellBackHandler(std::function<void()> handler) { shellBackHandler_ = std::move(handler); }
    // Shows branch `index`, optionally reset to its initial location.
    Q_INVOKABLE void goBranch(int index, bool resetToInitial = false);

public slots:
    // The update-required flag changed: evaluate the redirect again.
    void refresh();

signals:
    void locationChanged();

private:
    struct Page;
    QString redirected(const QString &location) const;
    std::vector<std::shared_ptr<Page>> chainFor(const QString &location);
    std::shared_ptr<Page> makePage(const QString &location, RouteMatch match);
    void completeAll(std::vector<std::shared_ptr<Page>> &pages);
    static std::vector<RoutePage> viewOf(const std::vector<std::shared_ptr<Page>> &pages);

    std::function<bool()> updateRequired_;
    // Pages above the shell (top-level routes); empty while the shell shows.
    std::vector<std::shared_ptr<Page>> rootPages_;
    std::array<std::vector<std::shared_ptr<Page>>, 8> branches_;
    int branch_ = 0;
    bool shellShown_ = false;
    bool popped_ = false;
    quint64 nextPageId_ = 1;
    BackHandler backHandler_;
    std::function<void()> shellBackHandler_;
};

// The back action of top-level screens: pops when something lies above;
// at "/home" asks `confirmExit` and runs `exitAction` when it answered true
// and `stillMounted` holds; elsewhere goes to "/home".
QCoro::Task<void> goHomeOrExit(AppRouter &router, std::function<QCoro::Task<bool>()> confirmExit,
                               std::function<QCoro::Task<void>()> exitAction, std::function<bool()> stillMounted = {});

// The same, guarded by the caller's busy flag: a second back press while the
// first runs does nothing; the flag clears when the action ends or fails.
QCoro::Task<void> goHomeOrExitOnce(bool &busy, AppRouter &router, std::function<QCoro::Task<bool>()> confirmExit,
                                   std::function<QCoro::Task<void>()> exitAction,
                                   std::function<bool()> stillMounted = {});

// Replaces the current location (logged as "going to <location>").
void goToLocation(AppRouter &router, const QString &location);
// A screen's navigation actions on `router` (goToLocation, pushLocation) that
// do nothing once the router is gone.
std::function<void(const QString &)> goActionOn(std::weak_ptr<AppRouter> router);
std::function<void(const QString &)> pushActionOn(std::weak_ptr<AppRouter> router);

// A screen's navigation over a router that may end first: `go` replaces the
// current location (goToLocation), `push` puts one on top; once the router
// is gone both do nothing.
struct RouterMoves {
    std::function<void(const QString &)> go;
    std::function<void(const QString &)> push;
};
RouterMoves routerMoves(std::weak_ptr<AppRouter> router);

// Opens `url` in an external application through the container's URL
// launcher; true when a program was started (http and https only).
bool openExternalUrl(ProviderContainer &container, const QString &url);

} // namespace torvel
