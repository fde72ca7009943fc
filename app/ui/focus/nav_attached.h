#pragma once
// What screens tell the focus navigator about their items, as the attached
// properties Nav.group, Nav.policy, Nav.edge, Nav.entry, Nav.sideEntry,
// Nav.label, Nav.reveal, Nav.chrome and Nav.opens:
//
//   Column { Nav.group: true; Nav.policy: Nav.Rows; Nav.edge: Nav.Stop }
//   FocusSurface { Nav.label: "home-row-2" }
//
// A group is a traversal scope: arrows choose among the focusable items
// inside it, by its policy (standard geometry, or rows for Up and Down).
// When nothing lies that way, its edge decides: Leave tries the enclosing
// group (without this one's items), Stop keeps the focus. The label names a
// focused place for automation and for bringing the focus back. A Flickable
// with `Nav.reveal: false` scrolls its focused items into view itself: the
// navigator leaves it where it is. `Nav.entry` names the item an arrow from
// outside lands on when it reaches any item inside (a choice group's chosen
// chip), so that entering and activating changes nothing. A group with
// `Nav.sideEntry: Nav.First` is entered sideways (Left or Right from outside
// it) at its first item in reading order rather than the nearest one (a
// column of questions beside another column).
//
// Where a page's focus starts (its first actionable element, page_focus.h):
// `Nav.chrome: true` marks the page's frame (the title bar with Back and the
// header's actions), which is passed over unless nothing else can take the
// focus; `Nav.opens: true` names the element the page opens on (a list whose
// first row a user looks at before the controls above it), while it shows.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class NavAttached;

class Nav : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Nav is only attached: Nav.group, Nav.policy, Nav.edge, Nav.label and the rest")
    QML_ATTACHED(torvel::NavAttached)
public:
    enum Policy { Geometric, Rows };
    Q_ENUM(Policy)
    enum Edge { Leave, Stop };
    Q_ENUM(Edge)
    enum Entry { Nearest, First };
    Q_ENUM(Entry)

    static NavAttached *qmlAttachedProperties(QObject *object);
    // The item's attached values, nullptr when it sets none.
    static const NavAttached *of(const QObject *object);
};

class NavAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool group READ group WRITE setGroup NOTIFY changed)
    Q_PROPERTY(torvel::Nav::Policy policy READ policy WRITE setPolicy NOTIFY changed)
    Q_PROPERTY(torvel::Nav::Edge edge READ edge WRITE setEdge NOTIFY changed)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY changed)
    Q_PROPERTY(bool reveal READ reveal WRITE setReveal NOTIFY changed)
    Q_PROPERTY(QQuickItem *entry READ entry WRITE setEntry NOTIFY changed)
    Q_PROPERTY(torvel::Nav::Entry sideEntry READ sideEntry WRITE setSideEntry NOTIFY changed)
    Q_PROPERTY(bool chrome READ chrome WRITE setChrome NOTIFY changed)
    Q_PROPERTY(bool opens READ opens WRITE setOpens NOTIFY changed)
public:
    using QObject::QObject;

    bool group() const { return group_; }
    void setGroup(bool v);
    Nav::Policy policy() const { return policy_; }
    void setPolicy(Nav::Policy v);
    Nav::Edge edge() const { return edge_; }
    void setEdge(Nav::Edge v);
    QString label() const { return label_; }
    void setLabel(const QString &v);
    bool reveal() const { return reveal_; }
    void setReveal(bool v);
    QQuickItem *entry() const { return entry_; }
    void setEntry(QQuickItem *v);
    Nav::Entry sideEntry() const { return sideEntry_; }
    void setSideEntry(Nav::Entry v);
    bool chrome() const { return chrome_; }
    void setChrome(bool v);
    bool opens() const { return opens_; }
    void setOpens(bool v);

signals:
    void changed();

private:
    bool group_ = false;
    Nav::Policy policy_ = Nav::Geometric;
    Nav::Edge edge_ = Nav::Leave;
    QString label_;
    bool reveal_ = true;
    QPointer<QQuickItem> entry_;
    Nav::Entry sideEntry_ = Nav::Nearest;
    bool chrome_ = false;
    bool opens_ = false;
};

} // namespace torvel
