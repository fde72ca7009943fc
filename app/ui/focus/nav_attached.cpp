/*
 * Holds the navigation hints that QML attaches to items. The setters emit only on a real change,
 * and all share one signal, so changing one hint re-evaluates bindings on the others too.
 */
#include "ui/focus/nav_attached.h"

#include <QtQml/qqml.h>

namespace torvel {

// The item becomes the parent, so the hints are deleted along with it.
NavAttached *Nav::qmlAttachedProperties(QObject *object) { return new NavAttached(object); }

const NavAttached *Nav::of(const QObject *object)
{
    // Passing false looks the hints up without creating them, so asking about an unmarked item
    // adds nothing to it.
    return qobject_cast<NavAttached *>(qmlAttachedPropertiesObject<Nav>(object, false));
}

void NavAttached::setGroup(bool v)
{
    if (group_ != v) {
        group_ = v;
        emit changed();
    }
}

void NavAttached::setPolicy(Nav::Policy v)
{
    if (policy_ != v) {
        policy_ = v;
        emit changed();
    }
}

void NavAttached::setEdge(Nav::Edge v)
{
    if (edge_ != v) {
        edge_ = v;
        emit changed();
    }
}

void NavAttached::setLabel(const QString &v)
{
    if (label_ != v) {
        label_ = v;
        emit changed();
    }
}

void NavAttached::setReveal(bool v)
{
    if (reveal_ != v) {
        reveal_ = v;
        emit changed();
    }
}

void NavAttached::setEntry(QQuickItem *v)
{
    if (entry_ != v) {
        // Held by a QPointer, which turns null without a changed signal when the item is
        // destroyed.
        entry_ = v;
        emit changed();
    }
}

void NavAttached::setSideEntry(Nav::Entry v)
{
    if (sideEntry_ != v) {
        sideEntry_ = v;
        emit changed();
    }
}

void NavAttached::setChrome(bool v)
{
    if (chrome_ != v) {
        chrome_ = v;
        emit changed();
    }
}

void NavAttached::setOpens(bool v)
{
    if (opens_ != v) {
        opens_ = v;
        emit changed();
    }
}

} // namespace torvel
