#include "ui/focus/key_dispatcher.h"

#include "player/transport_action_sink.h"
#include "ui/focus/window_frames.h"
#include "ui/routes/app_router.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <utility>

namespace torvel {

namespace {

constexpr char kWindowProperty[] = "_torvel_key_dispatcher";

bool plain(Qt::KeyboardModifiers modifiers) { return (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier; }

KeyDispatcherDeps withTimers(KeyDispatcherDeps deps)
{
    if (!deps.timers)
        deps.timers = eventLoopKeyTimers();
    return deps;
}

} // namespace

KeyDispatcher::KeyDispatcher(QQuickWindow *window, KeyDispatcherDeps deps, QObject *parent)
    : QObject(parent), window_(window), deps_(withTimers(std::move(deps))),
      swallowers_([this](quint64 k) { return isPressed(k); }),
      guard_(deps_.timers, [this](quint64 k) { return isPressed(k); })
{
    navigator_ = new FocusNavigator(
        window, [this] { return traversalRoot(); }, deps_.rightToLeft, this);
    pageFocus_ = new PageFocus({
                                   .window = window,
                                   .navigator = navigator_,
                                   .topPage = deps_.topPage,
                                   .stands = deps_.pageStands,
                                   .rightToLeft = deps_.rightToLeft,
                                   .focusInRegion = [this] { return regionHook_ && regionHook_(); },
                                   .popupOpen = [this] { return topmostPopupItem() != nullptr; },
                               },
                               this);
    if (window) {
        window->setProperty(kWindowProperty, QVariant::fromValue<QObject *>(this));
        window->installEventFilter(this);
    }
    if (window) {
        connect(window, &QQuickWindow::activeFocusItemChanged, this, &KeyDispatcher::focusChanged);
        // Queued: the items also change while the window is torn down.
        connect(window->contentItem(), &QQuickItem::childrenChanged, this, &KeyDispatcher::watchOverlay,
                Qt::QueuedConnection);
        watchOverlay();
    }
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            applicationLeft();
    });
}

KeyDispatcher::~KeyDispatcher()
{
    if (window_) {
        window_->removeEventFilter(this);
        if (of(window_) == this)
            window_->setProperty(kWindowProperty, {});
    }
}

KeyDispatcher *KeyDispatcher::of(const QQuickWindow *window)
{
    return window ? qobject_cast<KeyDispatcher *>(window->property(kWindowProperty).value<QObject *>()) : nullptr;
}

bool KeyDispatcher::isTypingInTextField() const
{
    const QQuickItem *focus = window_ ? window_->activeFocusItem() : nullptr;
    if (!focus || !(focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit")))
        return false;
    return !focus->property("readOnly").toBool();
}

QQuickItem *KeyDispatcher::topmostPopupItem() const
{
    if (!window_)
        return nullptr;
    if (!overlay_)
        return nullptr;
    // The overlay holds the items of open popups (and their dimmers). A
    // popup that neither is modal nor takes the focus (a tool tip) holds
    // nothing.
    QQuickItem *top = nullptr;
    for (QQuickItem *item : overlay_->childItems()) {
        if (!item->isVisible() || !item->inherits("QQuickPopupItem") || (top && item->z() < top->z()))
            continue;
        const QObject *popup = item->parent();
        if (popup && popup->inherits("QQuickPopup") && !popup->property("modal").toBool() &&
            !popup->property("focus").toBool())
            continue;
        top = item;
    }
    return top;
}

QQuickItem *KeyDispatcher::traversalRoot() const
{
    if (QQuickItem *popup = topmostPopupItem())
        return popup;
    if (QQuickItem *region = regionHook_ ? regionHook_() : nullptr)
        return region;
    return deps_.topPage ? deps_.topPage() : nullptr;
}

void KeyDispatcher::navigationStarts(bool back) { pageFocus_->navigated(opensByKeys(), back); }

void KeyDispatcher::topPageMayHaveChanged() { pageFocus_->topMayHaveChanged(opensByKeys()); }

void KeyDispatcher::applicationLeft()
{
    guard_.resetAll();
    swallowers_.clear();
    pressed_.clear();
}

void KeyDispatcher::watchOverlay()
{
    if (!window_ || overlay_)
        return;
    for (QQuickItem *child : window_->contentItem()->childItems()) {
        if (child->inherits("QQuickOverlay")) {
            overlay_ = child;
            connect(child, &QQuickItem::childrenChanged, this, &KeyDispatcher::hookPopupItems, Qt::QueuedConnection);
            hookPopupItems();
        }
    }
}

void KeyDispatcher::hookPopupItems()
{
    if (!overlay_)
        return;
    bool added = false;
    for (QQuickItem *item : overlay_->childItems()) {
        if (!item->inherits("QQuickPopupItem") || hookedPopups_.contains(item))
            continue;
        hookedPopups_.insert(item);
        item->installEventFilter(this);
        connect(item, &QObject::destroyed, this, [this, item] { hookedPopups_.remove(item); });
        added = true;
    }
    // The overlay filters the window's pointer events for its popups: the
    // newest filter runs first, so this one goes in again.
    if (added && window_) {
        window_->removeEventFilter(this);
        window_->installEventFilter(this);
    }
}

void KeyDispatcher::focusChanged()
{
    QQuickItem *focus = window_ ? window_->activeFocusItem() : nullptr;
    if (!focus)
        return;
    if (focus != window_->contentItem()) {
        if (popupHolding(focus)) {
            // The page the popup opened over, once per visit of the focus.
            if (!focusInPopup_) {
                focusInPopup_ = true;
                topUnderPopup_ = deps_.topPage ? deps_.topPage() : nullptr;
            }
            disconnect(pageFocusHidden_);
            return;
        }
        lastPageFocus_ = focus;
        watchPageFocus(focus);
        if (!topmostPopupItem())
            focusInPopup_ = false;
        // While a popup is open the focus stays in it: a page that moves its
        // focus behind it (a request that waited for a frame) gets it back
        // when the popup closes.
        if (topmostPopupItem()) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QQuickItem *popup = topmostPopupItem();
                    QQuickItem *now = window_ ? window_->activeFocusItem() : nullptr;
                    if (popup && now && !popupHolding(now))
                        popup->forceActiveFocus(Qt::PopupFocusReason);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    // A closed popup leaves the focus on the window's root: once it is gone
    // the focus goes back to where it was on the page. When its choice
    // opened another page, that page's own first focus wins.
    QMetaObject::invokeMethod(this, &KeyDispatcher::focusAfterPopup, Qt::QueuedConnection);
}

void KeyDispatcher::focusAfterPopup()
{
    if (!window_ || window_->activeFocusItem() != window_->contentItem() || topmostPopupItem())
        return;
    const bool fromPopup = std::exchange(focusInPopup_, false);
    QQuickItem *top = deps_.topPage ? deps_.topPage() : nullptr;
    if (fromPopup && top && top != topUnderPopup_ && top->isVisible()) {
        top->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
    if (lastPageFocus_ && lastPageFocus_->isVisible())
        lastPageFocus_->forceActiveFocus(Qt::PopupFocusReason);
    else if (lastPageFocus_)
        rescueAfterLayout(lastPageFocus_);
}

void KeyDispatcher::watchPageFocus(QQuickItem *focus)
{
    disconnect(pageFocusHidden_);
    pageFocusHidden_ = connect(focus, &QQuickItem::visibleChanged, this, [this, focus] {
        if (!focus->isVisible())
            rescueAfterLayout(focus);
    });
    if (!focus->isVisible())
        rescueAfterLayout(focus);
}

void KeyDispatcher::rescueAfterLayout(QQuickItem *lost)
{
    if (rescuePending_ || !window_)
        return;
    rescuePending_ = true;
    // A window that is not shown draws no frame: the next turn then.
    afterWindowFrame(window_->isExposed() ? window_.data() : nullptr,
                     [self = QPointer<KeyDispatcher>(this), lost = QPointer<QQuickItem>(lost)] {
                         if (!self)
                             return;
                         self->rescuePending_ = false;
                         self->rescueFocus(lost);
                     });
}

void KeyDispatcher::rescueFocus(QQuickItem *lost)
{
    if (!window_ || !lost || lost->isVisible() || topmostPopupItem()) {
        rescueWaits_ = 0;
        return;
    }
    QQuickItem *now = window_->activeFocusItem();
    if (now && now != lost && now != window_->contentItem()) {
        // Moved meanwhile: to an item that has gone out of sight too (its
        // own rescue waited behind this one), else nothing is left to do.
        if (now->isVisible()) {
            rescueWaits_ = 0;
            return;
        }
        lost = now;
    }
    // A list on its way to take the focus is given the frames it asks for.
    if (!focusRequests_.isEmpty() && rescueWaits_ < kRescueWaitFrames) {
        ++rescueWaits_;
        rescueAfterLayout(lost);
        return;
    }
    rescueWaits_ = 0;
    QQuickItem *top = deps_.topPage ? deps_.topPage() : nullptr;
    if (!top || !top->isVisible() || !FocusNavigator::isWithinSubtree(lost, top))
        return;
    if (QQuickItem *nearest = navigator_->nearestTo(lost))
        navigator_->focusItem(nearest, false);
}

void KeyDispatcher::setFocusRequest(QObject *who, bool pending)
{
    if (!who)
        return;
    if (!pending) {
        disconnect(focusRequests_.take(who));
        return;
    }
    if (!focusRequests_.contains(who))
        focusRequests_.insert(who,
                              connect(who, &QObject::destroyed, this, [this, who] { focusRequests_.remove(who); }));
}

bool KeyDispatcher::popupHolding(const QQuickItem *item) const
{
    for (const QQuickItem *i = item; i; i = i->parentItem()) {
        if (i->inherits("QQuickPopupItem"))
            return true;
    }
    return false;
}

void KeyDispatcher::setKeysLead(bool lead)
{
    if (keysLead_ == lead)
        return;
    keysLead_ = lead;
    emit keysLeadChanged();
}

bool KeyDispatcher::eventFilter(QObject *watched, QEvent *event)
{
    // Only input is looked at. The window also sends events while it is
    // destroyed (its hiding, from ~QWindow), when its QQuickWindow part is
    // gone and window_ cannot be read yet.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonPress: break;
    default: return false;
    }
    if (watched != window_) {
        // A popup's item: the keys its content did not take reach it before
        // the popup, which would keep them all.
        if (event->type() != QEvent::KeyPress || !hookedPopups_.contains(watched))
            return false;
        const auto input = keyInputOf(*static_cast<QKeyEvent *>(event));
        if (!input || !late(*input))
            return false;
        event->accept();
        return true;
    }
    switch (event->type()) {
    case QEvent::KeyPress: pageFocus_->userActed(); [[fallthrough]];
    case QEvent::KeyRelease: setKeysLead(true); return filterKey(static_cast<QKeyEvent *>(event));
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::MouseButtonDblClick:
        setKeysLead(false);
        pageFocus_->userActed();
        return false;
    case QEvent::MouseButtonPress: {
        setKeysLead(false);
        pageFocus_->userActed();
        // The desktop mouse's back button goes back; the press still
        // reaches the items.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (deps_.formFactor == FormFactor::desktop && (mouse->buttons() & Qt::BackButton) && mouse->pointingDevice() &&
            mouse->pointingDevice()->type() == QInputDevice::DeviceType::Mouse)
            popStep(false, true);
        return false;
    }
    default: return false;
    }
}

bool KeyDispatcher::filterKey(QKeyEvent *event)
{
    const auto input = keyInputOf(*event);
    if (!input)
        return false;
    if (input->phase == KeyPhase::up)
        pressed_.erase(input->physical);
    else
        pressed_.insert(input->physical);

    if (input->phase == KeyPhase::up)
        pageKeyReleased(*input);
    // An open popup gets every key first: nothing behind it sees one early.
    const bool beforeItems = input->phase != KeyPhase::up && !topmostPopupItem() && early(*input);
    if (swallowers_.handleKey(*input) || guard_.earlyKey(*input) || beforeItems) {
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    // The window delivers the press to the focused item and its ancestors;
    // what none of them takes comes back here.
    event->ignore();
    QQuickItem *before = window_->activeFocusItem();
    static_cast<QObject *>(window_.data())->event(event);
    // Tab and Backtab move the focus along Qt's own chain, which scrolls
    // nothing: the newly focused item is brought into view like an arrow's.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && window_ && window_->activeFocusItem() != before) {
        if (QQuickItem *focused = navigator_->focusedCandidate())
            FocusNavigator::revealInFlickables(focused, event->key() == Qt::Key_Tab);
    }
    const bool taken = event->isAccepted() || late(*input);
    event->setAccepted(taken);
    return true;
}

bool KeyDispatcher::early(const KeyInput &input)
{
    return pageHandler("preHandleKey", input) || (railHook_ && railHook_(input));
}

bool KeyDispatcher::pageHandler(const char *method, const KeyInput &input)
{
    QQuickItem *page = deps_.topPage ? deps_.topPage() : nullptr;
    const QByteArray signature = QByteArray(method) + "(QVariant,QVariant,QVariant)";
    if (!page || page->metaObject()->indexOfMethod(signature.constData()) < 0)
        return false;
    QVariant taken;
    QMetaObject::invokeMethod(page, method, Q_RETURN_ARG(QVariant, taken), Q_ARG(QVariant, input.key),
                              Q_ARG(QVariant, int(input.modifiers)), Q_ARG(QVariant, input.phase == KeyPhase::repeat));
    return taken.toBool();
}

void KeyDispatcher::pageKeyReleased(const KeyInput &input)
{
    QQuickItem *page = deps_.topPage ? deps_.topPage() : nullptr;
    if (!page || page->metaObject()->indexOfMethod("keyReleased(QVariant)") < 0)
        return;
    QMetaObject::invokeMethod(page, "keyReleased", Q_ARG(QVariant, input.key));
}

bool KeyDispatcher::late(const KeyInput &input)
{
    if (input.phase == KeyPhase::up)
        return false;
    if (const auto direction = arrowDirection(input.key)) {
        // Arrows a text field did not use (at its ends) still move on.
        return plain(input.modifiers) && navigator_->move(*direction);
    }
    const bool typing = isTypingInTextField();
    // What lies behind an open popup never hears its keys: the page's keys
    // for what no item took (the live screen's digits and channel keys) and
    // the shell's shortcuts run only without one, and never while typing.
    if (!typing && !topmostPopupItem() && (pageHandler("unhandledKey", input) || (shellHook_ && shellHook_(input))))
        return true;
    if (input.phase == KeyPhase::repeat)
        return false;
    // The remote's Back that a field left alone (a field being edited on a
    // television takes it to stop editing) goes back as anywhere else, so a
    // field never holds a remote's user.
    if (isPlatformBackKey(input.key)) {
        guard_.lateKey(input);
        // The unhandled press is this platform's request to go back.
        if (guard_.handlePopRoute())
            return true;
        return popStep(true, false);
    }
    // Escape and the media keys stay with the field being typed in.
    if (typing)
        return false;
    if (input.key == Qt::Key_Escape)
        return deps_.formFactor == FormFactor::desktop && plain(input.modifiers) && popStep(true, true);
    if (const auto action = mediaKeyAction(input.key))
        return deps_.sink && deps_.sink->dispatch(*action);
    return false;
}

bool KeyDispatcher::popStep(bool dismissCheck, bool onlyWhenCanPop)
{
    if (!window_ || !window_->activeFocusItem())
        return false;
    if (QQuickItem *popupItem = topmostPopupItem()) {
        // An open popup closes through its own Escape and Back.
        if (dismissCheck)
            return false;
        // Otherwise it is asked to close as by Escape, so that its own
        // close policy decides.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(popupItem, &escape);
        return escape.isAccepted();
    }
    // Escape and the mouse never reach a page's own back (the exit question
    // of a branch's root): only a page that can go goes.
    if (!deps_.router || (onlyWhenCanPop && !deps_.router->canPop()))
        return false;
    return deps_.router->maybePop();
}

} // namespace torvel
