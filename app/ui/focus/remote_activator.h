#pragma once
// RemoteActivator: the item that makes a control answer the remote. Key
// events of the activation keys that reach it (its own, or those of a
// focused descendant that did not take them) activate on release, run the
// long-press action after 500 ms or at the first auto-repeat, and are eaten
// either way. When the focus leaves it while a key is held, the press is
// forgotten and the rest of the key is swallowed, so the newly focused item
// never sees a press it did not see begin. The actions are functions:
//
//   RemoteActivator { activate: () => controller.open(); longPress: () => menu.open() }

#include "ui/focus/key_machines.h"

#include <QJSValue>
#include <QMetaObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class RemoteActivator : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QJSValue activate READ activate WRITE setActivate NOTIFY actionsChanged)
    Q_PROPERTY(QJSValue longPress READ longPress WRITE setLongPress NOTIFY actionsChanged)
    Q_PROPERTY(QJSValue secondary READ secondary WRITE setSecondary NOTIFY actionsChanged)
    // An activate or long-press action is given.
    Q_PROPERTY(bool interactive READ interactive NOTIFY actionsChanged)
    Q_PROPERTY(bool hasLongPress READ hasLongPress NOTIFY actionsChanged)
    Q_PROPERTY(bool holding READ holding NOTIFY holdingChanged)
    // Whether the pointer hovering shows (with the click cursor), and
    // whether it is over the item now.
    Q_PROPERTY(bool hoverFeedback READ hoverFeedback WRITE setHoverFeedback NOTIFY hoverChanged)
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoverChanged)
public:
    explicit RemoteActivator(QQuickItem *parent = nullptr);
    ~RemoteActivator() override;

    QJSValue activate() const { return activate_; }
    void setActivate(const QJSValue &f);
    QJSValue longPress() const { return longPress_; }
    void setLongPress(const QJSValue &f);
    QJSValue secondary() const { return secondary_; }
    void setSecondary(const QJSValue &f);
    bool interactive() const { return activate_.isCallable() || longPress_.isCallable(); }
    bool hasLongPress() const { return longPress_.isCallable(); }
    bool holding() const { return core_.holding(); }
    bool hoverFeedback() const { return hoverFeedback_; }
    void setHoverFeedback(bool on);
    bool hovered() const { return hovered_; }

    // A tap or click: focus (when the item takes focus), then activate.
    Q_INVOKABLE void tap();
    // A touch long press: focus, then the long-press action.
    Q_INVOKABLE void touchLongPress();
    // A mouse right-click (taken by the item itself): focus, then the
    // secondary action, else the long press; nothing (and false) when there
    // is neither.
    Q_INVOKABLE bool rightClick();

signals:
    void actionsChanged();
    void holdingChanged();
    void hoverChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void handle(QKeyEvent *event);
    void run(const QJSValue &f);
    void focusChanged();
    void forgetHeld(bool notify);
    void takeFocus();

    RemoteActivatorCore core_;
    QJSValue activate_;
    QJSValue longPress_;
    QJSValue secondary_;
    QMetaObject::Connection focusConnection_;
    bool hoverFeedback_ = false;
    bool hovered_ = false;
};

} // namespace torvel
