#pragma once
// The one key layer of a window. It filters the window's events:
//
// Early, before any item sees a key: the set of pressed keys, the held-key
// swallowers, the back-key pop guard, then, only while no popup is open, the
// top page's pre-handler (a method `preHandleKey(key, modifiers, repeat)` of
// its screen returning true when it took the key; a page that declares
// `keyReleased(key)` hears every release there too) and the rail hand-over
// hook. Whatever one of them takes goes no further.
//
// An open popup (dialog, menu, sheet) gets every key first: its focused
// control, then the arrows inside it (the topmost popup is the traversal
// root), then its own Escape and Back. Nothing behind it hears a key.
//
// Late, for a key press that no item took (the window delivers it first):
// arrows move the focus (FocusNavigator); then, unless a text field has the
// focus and only while no popup is open, the top page's
// `unhandledKey(key, modifiers, repeat)` (the live screen's digits and
// channel keys) and the shell's shortcut hook; the platform back key goes back
// through the pop guard (the page's own back is asked first, also on a
// stack's lowest page); on a desktop Escape goes back one page where one can
// go, unless a popup is open (it closes itself); media keys go to the
// player through the TransportActionSink.
//
// Each page shown opens focused as page_focus.h says (PageFocus): by keys,
// always on a television. Escape and media keys are left
// alone while a text field has the focus; the platform back key that the
// field did not take goes back there too. A desktop mouse's back button goes
// back one page too (or closes the open popup) and still reaches the items.

#include "frame/device_profile.h"
#include "ui/focus/focus_navigator.h"
#include "ui/focus/key_machines.h"
#include "ui/focus/page_focus.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <set>

class QKeyEvent;
class QQuickItem;
class QQuickWindow;

namespace torvel {

class AppRouter;
class TransportActionSink;

struct KeyDispatcherDeps {
    FormFactor formFactor = FormFactor::desktop;
    AppRouter *router = nullptr;
    std::shared_ptr<TransportActionSink> sink;
    // The root item of the top page's screen.
    std::function<QQuickItem *()> topPage;
    // Whether a page stands (no loading placeholder shows).
    std::function<bool(QQuickItem *)> pageStands;
    std::function<bool()> rightToLeft;
    KeyTimerFactory timers;
};

class KeyDispatcher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the window's key layer is UiServices.keys")
    Q_PROPERTY(torvel::FocusNavigator *navigator READ navigator CONSTANT)
    Q_PROPERTY(bool keysLead READ keysLead NOTIFY keysLeadChanged)
public:
    KeyDispatcher(QQuickWindow *window, KeyDispatcherDeps deps, QObject *parent = nullptr);
    ~KeyDispatcher() override;

    // The dispatcher installed on `window`, nullptr when none is.
    static KeyDispatcher *of(const QQuickWindow *window);

    FocusNavigator *navigator() const { return navigator_; }
    bool isPressed(quint64 physical) const { return pressed_.count(physical) != 0; }
    // Eats the rest of a key that is still down (its repeats and release).
    void swallowHeldKey(quint64 physical) { swallowers_.swallow(physical); }
    BackKeyPopGuard &backGuard() { return guard_; }
    // The timers of the window's key machinery (the long press of its
    // controls, the back-key guard).
    const KeyTimerFactory &timers() const { return deps_.timers; }

    // True when the focus is in an editable text field.
    Q_INVOKABLE bool isTypingInTextField() const;
    // True when the window's last input was a key, false after a press of a
    // mouse, a touch or a pen (and before any input): a page that opens now
    // opens by keys.
    bool keysLead() const { return keysLead_; }
    // Whether a page opening now opens focused: on a television, or by keys.
    bool opensByKeys() const { return deps_.formFactor == FormFactor::tv || keysLead_; }
    // The router is about to show another location (before the screens
    // follow it; `back` when its top page went), then the top page may have
    // changed (after they did, and when a page is made).
    void navigationStarts(bool back);
    void topPageMayHaveChanged();
    PageFocus *pageFocus() const { return pageFocus_; }
    // The item of the topmost open popup (a Qt Quick Controls Popup),
    // nullptr when none is open.
    QQuickItem *topmostPopupItem() const;
    // The popup's content item, else the top page: where arrows move.
    QQuickItem *traversalRoot() const;

    using EarlyHook = std::function<bool(const KeyInput &)>;
    void setShellShortcutHook(EarlyHook hook) { shellHook_ = std::move(hook); }
    void setRailHandOverHook(EarlyHook hook) { railHook_ = std::move(hook); }
    // The region outside the pages that holds the focus (the shell's rail),
    // nullptr for none: while one does, arrows move inside it.
    void setFocusRegionHook(std::function<QQuickItem *()> hook) { regionHook_ = std::move(hook); }

    // `who` (a list that scrolls to the row it focuses) means to take the
    // focus after a frame or more: meanwhile a focus that went out of sight
    // is left for it to take.
    void setFocusRequest(QObject *who, bool pending);

public slots:
    // The application left the foreground: tracked presses are forgotten.
    void applicationLeft();

signals:
    void keysLeadChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setKeysLead(bool lead);
    bool filterKey(QKeyEvent *event);
    bool early(const KeyInput &input);
    bool late(const KeyInput &input);
    // Goes back one page, asking the page first: with `dismissCheck`
    // nothing happens while a popup is open (else the popup is asked to
    // close); with `onlyWhenCanPop` nothing happens on a stack's lowest page.
    // True when a page was popped, the page took the back or a popup closed.
    bool popStep(bool dismissCheck, bool onlyWhenCanPop);
    // Calls `method(key, modifiers, repeat)` of the top page's screen when it
    // declares one; true when it took the key.
    bool pageHandler(const char *method, const KeyInput &input);
    void pageKeyReleased(const KeyInput &input);
    void watchOverlay();
    void hookPopupItems();
    bool popupHolding(const QQuickItem *item) const;
    void focusChanged();
    void focusAfterPopup();
    // The page's focused item went out of sight (Qt leaves the focus on a
    // hidden item): once the page has been laid out again, the focus goes
    // to the nearest item that can take it, unless it has moved meanwhile.
    void watchPageFocus(QQuickItem *focus);
    void rescueAfterLayout(QQuickItem *lost);
    void rescueFocus(QQuickItem *lost);

    QPointer<QQuickWindow> window_;
    KeyDispatcherDeps deps_;
    std::set<quint64> pressed_;
    HeldKeySwallowers swallowers_;
    BackKeyPopGuard guard_;
    FocusNavigator *navigator_ = nullptr;
    PageFocus *pageFocus_ = nullptr;
    EarlyHook shellHook_;
    EarlyHook railHook_;
    std::function<QQuickItem *()> regionHook_;
    QPointer<QQuickItem> overlay_;
    QSet<QObject *> hookedPopups_;
    QPointer<QQuickItem> lastPageFocus_;
    QMetaObject::Connection pageFocusHidden_;
    bool rescuePending_ = false;
    QHash<QObject *, QMetaObject::Connection> focusRequests_;
    int rescueWaits_ = 0;
    static constexpr int kRescueWaitFrames = 30;
    // Whether the focus went into a popup since it last stood on a page, and
    // the top page's item then: a popup whose choice opened another page
    // leaves the focus to that page.
    bool focusInPopup_ = false;
    QPointer<QQuickItem> topUnderPopup_;
    bool keysLead_ = false;
};

} // namespace torvel
