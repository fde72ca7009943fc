/*
 * Keeps the navigation state as stacks of pages: a root stack that covers the shell, and eight
 * branch stacks beneath it. go and push pass a location through redirected and resolveLocation,
 * put the resulting pages on a stack and emit locationChanged. The top root page is what shows;
 * without one, the top of the current branch does. Taking a pushed page off its stack starts its
 * timer, which resumes the waiting push. Between calls each branch holds at least one page, and
 * the reading methods rely on that.
 */
#include "ui/routes/app_router.h"
#include "frame/async/signal_wait.h"

#include "frame/log.h"
#include "frame/provider_container.h"
#include "frame/url_launcher.h"

#include <QTimer>
#include <QUrl>

namespace torvel {

// Pages built by chainFor have neither result nor timer. push sets both together, so a non-null
// done implies a result slot.
struct AppRouter::Page {
    quint64 id = 0;
    QString location;
    RouteMatch match;
    // Set for pushed pages: fired with the pop result.
    std::shared_ptr<std::optional<QVariant>> result;
    std::shared_ptr<QTimer> done;
};

AppRouter::AppRouter(std::function<bool()> updateRequired, const QString &initialRoute, QObject *parent)
    : QObject(parent), updateRequired_(std::move(updateRequired))
{
    // Filled before go, which replaces at most one branch: location(), current() and
    // branchLocation() call back() on a branch without an emptiness check. The index is also the
    // branch number in the route table.
    for (int i = 0; i < 8; ++i)
        branches_[i] = chainFor(shellBranchLocations()[i]);
    const QString initial =
        initialRoute.isEmpty() || initialRoute == QLatin1String("/") ? QStringLiteral("/startup") : initialRoute;
    go(initial);
}

AppRouter::~AppRouter()
{
    // Callers waiting in push can finish after the router is gone: their coroutines hold their own
    // references to timer and result and use no member after the wait.
    completeAll(rootPages_);
    for (auto &b : branches_)
        completeAll(b);
}

// The result slots stay untouched, so the waiting pushes complete with nullopt. The zero timeout
// resumes them from the event loop, not inside the code changing the stacks.
void AppRouter::completeAll(std::vector<std::shared_ptr<Page>> &pages)
{
    for (auto &p : pages)
        if (p->done)
            p->done->start(0);
    pages.clear();
}

QString AppRouter::redirected(const QString &location) const
{
    QString target = location;
    const bool required = updateRequired_ && updateRequired_();
    // Up to five redirects are followed; a sixth ends at a path that no route matches. With an
    // update required, "/home" becomes "/update" on the first pass, and the second pass returns it
    // unchanged.
    for (int hops = 0; hops <= kRedirectLimit; ++hops) {
        auto next = startupRedirect(target, required);
        if (!next || *next == target)
            return target;
        target = *next;
    }
    // More chained redirects than allowed: the invalid-link page.
    return QStringLiteral("/__redirect-limit__");
}

std::shared_ptr<AppRouter::Page> AppRouter::makePage(const QString &location, RouteMatch match)
{
    return std::make_shared<Page>(Page{nextPageId_++, location, std::move(match), nullptr, nullptr});
}

std::vector<RoutePage> AppRouter::viewOf(const std::vector<std::shared_ptr<Page>> &pages)
{
    std::vector<RoutePage> out;
    out.reserve(pages.size());
    for (const auto &p : pages)
        out.push_back({p->id, p->location, p->match});
    return out;
}

std::vector<RoutePage> AppRouter::rootStack() const { return viewOf(rootPages_); }

std::vector<RoutePage> AppRouter::branchStack(int index) const
{
    if (index < 0 || index >= 8)
        return {};
    return viewOf(branches_[index]);
}

quint64 AppRouter::topPageId() const
{
    return !rootPages_.empty() ? rootPages_.back()->id : branches_[branch_].back()->id;
}

std::vector<std::shared_ptr<AppRouter::Page>> AppRouter::chainFor(const QString &location)
{
    // A child route stands on its parents: "/live/guide/channel" on
    // "/live/guide" on "/live"; the parents show their own path.
    std::vector<std::shared_ptr<Page>> chain;
    RouteMatch match = resolveLocation(location);
    const RouteId leafParent = match.parent;
    chain.push_back(makePage(location, std::move(match)));
    RouteId parent = leafParent;
    // Walks up by route id, putting each parent in front: "/live/guide/channel" with its query
    // gives "/live", "/live/guide", then the full location. A parent of invalidLink ends the walk.
    while (parent != RouteId::invalidLink) {
        QString parentPath;
        // Holds the path of every route that the table names as a parent. One left out would keep
        // parentPath empty, which resolves to the invalid-link page.
        for (const QString &candidate :
             {QStringLiteral("/home"), QStringLiteral("/live"), QStringLiteral("/live/guide"),
              QStringLiteral("/settings"), QStringLiteral("/settings/epg")}) {
            if (resolveLocation(candidate).id == parent)
                parentPath = candidate;
        }
        RouteMatch pm = resolveLocation(parentPath);
        parent = pm.parent;
        chain.insert(chain.begin(), makePage(parentPath, std::move(pm)));
    }
    return chain;
}

QString AppRouter::location() const
{
    if (!rootPages_.empty())
        return rootPages_.back()->location;
    return branches_[branch_].back()->location;
}

RouteMatch AppRouter::current() const
{
    if (!rootPages_.empty())
        return rootPages_.back()->match;
    return branches_[branch_].back()->match;
}

int AppRouter::currentBranch() const { return rootPages_.empty() ? branch_ : -1; }

QString AppRouter::branchLocation(int index) const
{
    if (index < 0 || index >= 8)
        return {};
    return branches_[index].back()->location;
}

void AppRouter::go(const QString &location)
{
    const QString target = redirected(location);
    auto chain = chainFor(target);
    // Refers into a page on the heap, so it stays valid after the chain is moved into a stack.
    const RouteMatch &m = chain.back()->match;
    completeAll(rootPages_);
    if (m.branch >= 0) {
        completeAll(branches_[m.branch]);
        branches_[m.branch] = std::move(chain);
        branch_ = m.branch;
        shellShown_ = true;
    } else {
        // A top-level page replaces everything: nothing lies beneath it.
        rootPages_ = std::move(chain);
        shellShown_ = false;
    }
    popped_ = false;
    emit locationChanged();
}

QCoro::Task<std::optional<QVariant>> AppRouter::push(const QString &location)
{
    const QString target = redirected(location);
    auto page = makePage(target, resolveLocation(target));
    page->result = std::make_shared<std::optional<QVariant>>();
    page->done = std::make_shared<QTimer>();
    page->done->setSingleShot(true);
    // On a branch the page would be hidden by any root page, so a branch route joins its branch
    // only while the root stack is empty. The page goes on alone, without its parents.
    if (rootPages_.empty() && page->match.branch >= 0) {
        branch_ = page->match.branch;
        branches_[branch_].push_back(page);
    } else {
        rootPages_.push_back(page);
    }
    popped_ = false;
    emit locationChanged();
    // The wait keeps timer and result alive, not the page. A handler of locationChanged may
    // already have popped the page; its zero timer still fires later, from the event loop, when
    // the wait below has begun.
    auto done = page->done;
    auto result = page->result;
    page.reset();
    co_await signalEmitted(done.get(), &QTimer::timeout);
    co_return *result;
}

void AppRouter::pushLocation(const QString &location)
{
    push(location); // runs on by itself; the pop value is not wanted
}

bool AppRouter::canPop() const
{
    // A lone root page can go only if the shell lies beneath it. After go to a top-level route
    // shellShown_ is false, and the page stays.
    if (!rootPages_.empty())
        return rootPages_.size() > 1 || shellShown_;
    return branches_[branch_].size() > 1;
}

void AppRouter::pop(const QVariant &result)
{
    if (!canPop())
        return;
    auto &stack = !rootPages_.empty() ? rootPages_ : branches_[branch_];
    auto top = stack.back();
    stack.pop_back();
    // The result is written before the timer starts, as push reads it on waking. pop() without an
    // argument stores an invalid QVariant, which is still a value, unlike the nullopt of a
    // replaced page.
    if (top->done) {
        *top->result = result;
        top->done->start(0);
    }
    popped_ = true;
    emit locationChanged();
}

bool AppRouter::maybePop()
{
    if (backHandler_ && backHandler_(topPageId()))
        return true;
    if (!canPop()) {
        if (!rootPages_.empty() || !shellBackHandler_)
            return false;
        shellBackHandler_();
        return true;
    }
    pop();
    return true;
}

bool AppRouter::removeCoveredPage(quint64 pageId)
{
    if (pageId == topPageId())
        return false;
    // A branch's lowest page is the branch itself and stays.
    auto removeFrom = [pageId](std::vector<std::shared_ptr<Page>> &stack, bool keepLowest) {
        for (auto it = stack.begin(); it != stack.end(); ++it) {
            if ((*it)->id != pageId || (keepLowest && it == stack.begin()))
                continue;
            auto page = *it;
            stack.erase(it);
            if (page->done)
                page->done->start(0);
            return true;
        }
        return false;
    };
    // Hidden branches are searched too, and ids are unique across the stacks, so the first hit
    // ends the search. With root pages A and B and no shell beneath, removing A leaves B unable to
    // pop.
    bool removed = removeFrom(rootPages_, false);
    for (auto &b : branches_)
        removed = removed || removeFrom(b, true);
    if (removed)
        emit locationChanged();
    return removed;
}

void AppRouter::goBranch(int index, bool resetToInitial)
{
    if (index < 0 || index >= 8)
        return;
    if (resetToInitial) {
        completeAll(branches_[index]);
        branches_[index] = chainFor(shellBranchLocations()[index]);
    }
    completeAll(rootPages_);
    branch_ = index;
    shellShown_ = true;
    popped_ = false;
    emit locationChanged();
}

void AppRouter::refresh()
{
    // Once the flag is false again the redirect changes nothing, so the router stays on "/update"
    // until something navigates away.
    const QString now = location();
    if (redirected(now) != now)
        go(now);
}

QCoro::Task<void> goHomeOrExit(AppRouter &router, std::function<QCoro::Task<bool>()> confirmExit,
                               std::function<QCoro::Task<void>()> exitAction, std::function<bool()> stillMounted)
{
    if (router.canPop()) {
        router.pop();
        co_return;
    }
    if (parseLocation(router.location()).path == QLatin1String("/home")) {
        // A missing confirmExit counts as no. The router is not touched after this wait, and the
        // callables are the coroutine's own copies.
        const bool leave = confirmExit ? co_await confirmExit() : false;
        if (leave && (!stillMounted || stillMounted()) && exitAction)
            co_await exitAction();
        co_return;
    }
    router.go(QStringLiteral("/home"));
}

QCoro::Task<void> goHomeOrExitOnce(bool &busy, AppRouter &router, std::function<QCoro::Task<bool>()> confirmExit,
                                   std::function<QCoro::Task<void>()> exitAction, std::function<bool()> stillMounted)
{
    if (busy)
        co_return;
    busy = true;
    // The destructor also runs when an exception leaves the coroutine. It writes through the
    // caller's reference, so the flag must outlive the coroutine.
    struct Clear {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{busy};
    // Named first: g++ 12 may destroy a temporary of a co_await expression twice.
    auto task = goHomeOrExit(router, std::move(confirmExit), std::move(exitAction), std::move(stillMounted));
    co_await std::move(task);
}

void goToLocation(AppRouter &router, const QString &location)
{
    logLine(QStringLiteral("going to ") + location);
    router.go(location);
}

RouterMoves routerMoves(std::weak_ptr<AppRouter> router)
{
    // The callables capture a weak reference and so do not keep the router alive; lock() holds it
    // for the length of one call.
    return {.go =
                [router](const QString &location) {
                    if (auto r = router.lock())
                        goToLocation(*r, location);
                },
            .push =
                [router](const QString &location) {
                    if (auto r = router.lock())
                        r->pushLocation(location);
                }};
}

bool openExternalUrl(ProviderContainer &container, const QString &url)
{
    return container.read(urlLauncherProvider())->open(url);
}

std::function<void(const QString &)> goActionOn(std::weak_ptr<AppRouter> router)
{
    return [router = std::move(router)](const QString &location) {
        if (auto r = router.lock())
            goToLocation(*r, location);
    };
}

std::function<void(const QString &)> pushActionOn(std::weak_ptr<AppRouter> router)
{
    return [router = std::move(router)](const QString &location) {
        if (auto r = router.lock())
            r->pushLocation(location);
    };
}

} // namespace torvel
