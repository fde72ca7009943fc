/*
 * Connects the QML navigation shell to the router, the key dispatcher and the container's
 * services. classBegin fetches those services and installs the back handler; componentComplete
 * then hooks the key dispatcher, and keysChanged repeats this when another dispatcher appears.
 * Branch changes go out to the router and return through its locationChanged signal, so no branch
 * index is kept here. Arrow keys reach the hooks, which check where the focus stands before
 * focusRail or focusContent moves it. The destructor takes the hooks and the handler out again,
 * since they capture this object.
 */
#include "ui/shell/shell_state.h"

#include "frame/l10n/l10n_bridge.h"
#include "frame/log.h"
#include "frame/provider_container.h"
#include "ui/focus/focus_navigator.h"
#include "ui/focus/key_dispatcher.h"
#include "ui/focus/page_focus.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"
#include "ui/shell/shell_rules.h"
#include "ui/shell/shell_services.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <span>

namespace torvel {

namespace {

template <typename T>
T *singletonOf(QQmlEngine *engine, const char *name)
{
    // A missing engine is treated like an unregistered type, for which qmlTypeId answers -1, so
    // both end in nullptr.
    const int id = engine ? qmlTypeId("Torvel", 1, 0, name) : -1;
    return id < 0 ? nullptr : engine->singletonInstance<T *>(id);
}

// Flickables checked around an item; those further out are not looked at.
constexpr int kScrollableLimit = 16;
// Bounds the walk through nested scopes in rememberedLeaf.
constexpr int kScopeDepthLimit = 32;

// A scope that takes the focus by arrows itself and hands it to one of its
// items (a list, whose rows are built lazily) stands for its items.
bool focusesItsItems(const QQuickItem *item) { return item->isFocusScope() && FocusNavigator::isCandidate(item); }

// Follows a scope's most recently focused child down through nested scopes.
QQuickItem *rememberedLeaf(QQuickItem *scope)
{
    QQuickItem *item = scope;
    for (int depth = 0; item && item->isFocusScope() && depth < kScopeDepthLimit; ++depth) {
        QQuickItem *next = item->scopedFocusItem();
        // A nested scope that remembers no child is still a valid answer when it places the focus
        // in its own items. The starting scope is left out, so an empty content scope never
        // answers with itself.
        if (!next && item != scope && focusesItsItems(item))
            return item;
        item = next;
    }
    // Reached with null when a scope remembers nothing, or with a scope when the depth limit cut
    // the walk short; neither is a leaf.
    return item && !item->isFocusScope() ? item : nullptr;
}

// The nearest item at or above `item` that takes focus by arrows.
QQuickItem *candidateAtOrAbove(QQuickItem *item, const QQuickItem *stop)
{
    // `stop` itself is excluded: handOverTarget passes the content item, so the climb neither
    // returns it nor leaves it. A null `item` skips the loop.
    for (QQuickItem *i = item; i && i != stop; i = i->parentItem()) {
        if (FocusNavigator::isCandidate(i))
            return i;
    }
    return nullptr;
}

void collectScopes(QQuickItem *item, std::vector<QQuickItem *> &out)
{
    // Depth first, an outer scope before the scopes inside it, which gives handOverTarget its
    // order of preference. A hidden child drops its whole subtree.
    for (QQuickItem *child : item->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->isFocusScope())
            out.push_back(child);
        collectScopes(child, out);
    }
}

} // namespace

bool handOverVisible(const QQuickItem *item)
{
    if (!item || !FocusNavigator::isCandidate(item) || !item->window())
        return false;
    const QRectF box = windowRect(item);
    // Only the centre has to be inside. In a window 1280 wide, an item 200 wide at x = 1150 has
    // its centre at 1250 and passes although its edge is cut off; at x = 1200 the centre is 1300
    // and it fails.
    const QPointF centre = box.center();
    const QQuickItem *windowContent = item->window()->contentItem();
    if (!QRectF(QPointF(0, 0), windowContent->size()).contains(centre))
        return false;
    int scrollables = 0;
    // Only flickables use up the limit; plain parents are climbed without counting. An item
    // scrolled out of a list can still lie within the window, so each viewport is tested as well.
    for (const QQuickItem *i = item->parentItem(); i && scrollables < kScrollableLimit; i = i->parentItem()) {
        if (!i->inherits("QQuickFlickable"))
            continue;
        ++scrollables;
        if (!windowRect(i).contains(centre))
            return false;
    }
    return true;
}

QQuickItem *handOverTarget(QQuickItem *content, bool rightToLeft)
{
    if (!content)
        return nullptr;
    // The content comes first, so its own remembered focus wins over that of a scope inside it.
    std::vector<QQuickItem *> scopes{content};
    collectScopes(content, scopes);
    for (QQuickItem *scope : scopes) {
        // The remembered leaf may be a part of a control that does not take arrows itself, so the
        // nearest candidate above it stands in. That climb can land on a scope, hence the scope
        // test that follows.
        QQuickItem *leaf = candidateAtOrAbove(rememberedLeaf(scope), content);
        if (leaf && (!leaf->isFocusScope() || focusesItsItems(leaf)) && handOverVisible(leaf))
            return leaf;
    }
    if (QQuickItem *first = firstActionable(content, rightToLeft); first && handOverVisible(first))
        return first;
    for (QQuickItem *candidate : focusCandidates(content)) {
        if (!candidate->isFocusScope() && handOverVisible(candidate))
            return candidate;
    }
    return nullptr;
}

ShellState::ShellState(QObject *parent) : QObject(parent) {}

ShellState::~ShellState()
{
    // The router is shared and can outlive this object, so its handler must be cleared as well as
    // the key hooks.
    detachKeys();
    if (router_)
        router_->setShellBackHandler({});
}

void ShellState::classBegin()
{
    // QML calls classBegin before it assigns this object's properties, so formFactor_, exposed as
    // a constant, is set before bindings read it.
    QQmlEngine *engine = qmlEngine(this);
    container_ = UiServices::containerOf(this);
    services_ = singletonOf<UiServices>(engine, "UiServices");
    l10n_ = singletonOf<L10nBridge>(engine, "L10n");
    // After this return router_ and searchRequests_ stay null, which is why the other methods test
    // them. A missing L10n singleton does not stop the set-up.
    if (!container_ || !services_) {
        logLine(QStringLiteral("ui: the shell has no container"));
        return;
    }
    router_ = container_->read(appRouterProvider());
    searchRequests_ = container_->read(searchFocusRequestsProvider());
    formFactor_ = services_->formFactor();
    connect(router_.get(), &AppRouter::locationChanged, this, &ShellState::currentBranchChanged);
    connect(searchRequests_.get(), &SearchFocusRequests::countChanged, this, &ShellState::searchFocusRequestsChanged);
    connect(services_, &UiServices::keysChanged, this, &ShellState::attachKeys);
    router_->setShellBackHandler([this] { back(); });
}

void ShellState::componentComplete() { attachKeys(); }

void ShellState::attachKeys()
{
    KeyDispatcher *keys = services_ ? services_->keys() : nullptr;
    // With no dispatcher, or the one already hooked, the present hooks stay as they are.
    if (!keys || keys == keys_)
        return;
    detachKeys();
    keys_ = keys;
    keys->setShellShortcutHook([this](const KeyInput &input) { return shellShortcut(input); });
    keys->setRailHandOverHook([this](const KeyInput &input) { return railHandOver(input); });
    keys->setFocusRegionHook([this]() -> QQuickItem * { return focusInside(rail_) ? rail_.data() : nullptr; });
    // `passes` only answers whether the press may leave the content; `enter` checks the same
    // condition again and then moves the focus.
    keys->navigator()->setBeyondRoot({
        .passes = [this](NavDirection d) { return handsTowardRail(int(d)); },
        .enter = [this](NavDirection d) { return handsTowardRail(int(d)) && focusRail(); },
    });
}

void ShellState::detachKeys()
{
    // keys_ is a QPointer: once the dispatcher is destroyed it reads null and there is nothing to
    // unhook.
    if (!keys_)
        return;
    keys_->setShellShortcutHook({});
    keys_->setRailHandOverHook({});
    keys_->setFocusRegionHook({});
    keys_->navigator()->setBeyondRoot({});
    keys_.clear();
}

FormFactorKind::Kind ShellState::form() const { return FormFactorKind::of(formFactor_); }

// -1 stands for no router; focusRail relies on it to skip choosing a row.
int ShellState::currentBranch() const { return router_ ? router_->currentBranch() : -1; }

int ShellState::phoneSelection() const { return phoneNavSelection(currentBranch()); }

int ShellState::searchFocusRequests() const { return searchRequests_ ? searchRequests_->count() : 0; }

void ShellState::setRail(QQuickItem *item)
{
    if (rail_ == item)
        return;
    rail_ = item;
    emit itemsChanged();
}

void ShellState::setContent(QQuickItem *item)
{
    if (content_ == item)
        return;
    content_ = item;
    emit itemsChanged();
}

void ShellState::setRailList(QQuickItem *item)
{
    if (railList_ == item)
        return;
    railList_ = item;
    emit itemsChanged();
}

namespace {

QString textOf(const L10nTexts *texts, ShellText text)
{
    return texts ? shellText(texts->localizations(), text) : QString();
}

ShellEntryView shellEntryView(const L10nTexts *texts, std::span<const ShellEntry> entries, int index)
{
    if (index < 0 || index >= int(entries.size()))
        return {};
    const ShellEntry &entry = entries[size_t(index)];
    return {.label = textOf(texts, entry.label), .icon = QString::fromLatin1(entry.icon)};
}

} // namespace

ShellEntryView ShellState::destination(int index, L10nTexts *texts) const
{
    return shellEntryView(texts, shellDestinations(), index);
}

ShellEntryView ShellState::profileEntry(int index, L10nTexts *texts) const
{
    return shellEntryView(texts, profileMenuEntries(), index);
}

QString ShellState::profileText(L10nTexts *texts) const { return textOf(texts, ShellText::profile); }
QString ShellState::moreText(L10nTexts *texts) const { return textOf(texts, ShellText::more); }
QString ShellState::exploreText(L10nTexts *texts) const { return textOf(texts, ShellText::explore); }

bool ShellState::railExtended(qreal windowWidth) const { return desktopRailExtended(windowWidth); }

qreal ShellState::tvItemExtent(qreal availableHeight) const { return tvRailItemExtent(availableHeight); }

void ShellState::switchShellTab(int index)
{
    if (index < 0 || index >= kShellDestinationCount)
        return;
    // The branch is switched before the counter moves, so whoever reacts to the count finds the
    // router already sent to Search.
    switchBranch(index);
    if (index == kSearchDestination)
        requestSearchFocus();
}

void ShellState::switchBranch(int index)
{
    if (!router_ || index < 0 || index >= kShellDestinationCount)
        return;
    // The second argument asks for the reset: with branch 2 shown, choosing 2 passes true and
    // choosing 5 passes false.
    router_->goBranch(index, index == router_->currentBranch());
}

void ShellState::openSearch()
{
    if (!router_)
        return;
    // Unlike switchShellTab, this leaves the branch alone when Search is already current, so the
    // shortcut does not reset its pages.
    if (router_->currentBranch() != kSearchDestination)
        router_->goBranch(kSearchDestination, false);
    requestSearchFocus();
}

void ShellState::requestSearchFocus()
{
    // The counter moves on a desktop only; on other form factors the request has no effect.
    if (formFactor_ == FormFactor::desktop && searchRequests_)
        searchRequests_->increment();
}

void ShellState::openProfileEntry(int index)
{
    const auto &entries = profileMenuEntries();
    // The index comes from QML and must be checked before the cast to size_t, where -1 would
    // become a huge position.
    if (!router_ || index < 0 || index >= int(entries.size()))
        return;
    router_->pushLocation(buildLocation(QString::fromLatin1(entries[size_t(index)].location)));
}

namespace {

// The back of a branch's lowest page; `mounted` tells whether the shell is
// still there when the exit question is answered. A failure ends it quietly.
QCoro::Task<void> shellBackFlow(ProviderContainer *container, const AppLocalizations *l10n,
                                std::shared_ptr<AppRouter> router, std::function<bool()> mounted)
{
    // The coroutine's own shared_ptr keeps the router alive while the question is open. The
    // container and the localizations are plain pointers and must outlive the flow.
    try {
        // Named first: g++ 12 may destroy a temporary of a co_await expression twice.
        auto task = goHomeOrExit(*container, *l10n, *router, std::move(mounted));
        co_await std::move(task);
    } catch (...) {}
}

} // namespace

void ShellState::back()
{
    if (exiting_ || !router_ || !container_)
        return;
    // Without the L10n singleton the question is asked in English.
    const AppLocalizations *l10n = l10n_ ? &l10n_->localizations() : &appLocalizationsFor(AppLanguage::en);
    // A second back while the first runs does nothing.
    exiting_ = true;
    // exiting_ is already true here, so should the flow finish at once, its callback leaves false
    // behind and the last signal reports that. The mounted check holds a token instead of `this`,
    // so it can be asked after the shell is gone.
    scope_.run(shellBackFlow(container_, l10n, router_, [alive = scope_.token()] { return alive.alive(); }), [this] {
        exiting_ = false;
        emit exitingChanged();
    });
    emit exitingChanged();
}

bool ShellState::rightToLeft() const { return l10n_ && l10n_->rightToLeft(); }

bool ShellState::focusInside(const QQuickItem *scope) const
{
    // A null scope, or one that is in no window, counts as not focused.
    const QQuickWindow *window = scope ? scope->window() : nullptr;
    const QQuickItem *focus = window ? window->activeFocusItem() : nullptr;
    return focus && (focus == scope || FocusNavigator::isWithinSubtree(focus, scope));
}

bool ShellState::handsTowardRail(int direction) const
{
    return formFactor_ != FormFactor::phone && services_ && services_->shellVisible() &&
           NavDirection(direction) == towardRail(rightToLeft()) && focusInside(content_);
}

bool ShellState::shellShortcut(const KeyInput &input)
{
    if (formFactor_ != FormFactor::desktop || !services_ || !services_->shellVisible())
        return false;
    // Only the initial press counts, whereas railHandOver accepts any phase but up. While a text
    // field is being typed in, the key is left to it.
    if (input.phase != KeyPhase::down || (keys_ && keys_->isTypingInTextField()))
        return false;
    if (!isSearchShortcut(input))
        return false;
    openSearch();
    return true;
}

bool ShellState::railHandOver(const KeyInput &input)
{
    if (formFactor_ == FormFactor::phone || input.phase == KeyPhase::up || !services_ || !services_->shellVisible())
        return false;
    const auto direction = arrowDirection(input.key);
    if (!direction || *direction != towardContent(rightToLeft()) || !focusInside(rail_))
        return false;
    // The key counts as handled even when the content offers no target; the focus then stays on
    // the rail.
    focusContent();
    return true;
}

bool ShellState::focusContent()
{
    QQuickItem *target = handOverTarget(content_, rightToLeft());
    if (!target)
        return false;
    // Forcing the focus also makes the enclosing focus scopes current, which setting an item's
    // focus property alone would not ensure.
    target->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

bool ShellState::focusRail()
{
    if (!railList_ || !railList_->isVisible())
        return false;
    // The rail is entered at the destination of the page shown, wherever its
    // focus stood last: the desktop rail names that item, the television's
    // list focuses its row (built or not).
    if (railList_->metaObject()->indexOfMethod("entryItem()") >= 0) {
        // Untyped QML functions appear in the meta-object with QVariant parameters and results,
        // hence the signatures looked up here and the unwrapping of the result.
        QVariant entry;
        QMetaObject::invokeMethod(railList_, "entryItem", Q_RETURN_ARG(QVariant, entry));
        // A null or hidden entry is not an error: the list's own ways of taking the focus are
        // tried next.
        if (auto *item = qobject_cast<QQuickItem *>(entry.value<QObject *>()); item && item->isVisible()) {
            item->forceActiveFocus(Qt::TabFocusReason);
            return true;
        }
    }
    const int current = currentBranch();
    if (current >= 0 && railList_->metaObject()->indexOfMethod("focusListItem(QVariant)") >= 0) {
        QMetaObject::invokeMethod(railList_, "focusListItem", Q_ARG(QVariant, current));
        return true;
    }
    railList_->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

} // namespace torvel
