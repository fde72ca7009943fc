#pragma once
// The last focused index of every focusable collection that has a position
// key ("shellRail", "movies-grid", …), for as long as the application runs:
// written on every focus change of such a collection's items, never cleared
// and never stored, so a screen built again later focuses the item it left
// (clamped to its new item count).

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

namespace torvel {

class ListPositionMemory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // The one application-wide memory.
    static ListPositionMemory &instance();
    static ListPositionMemory *create(QQmlEngine *, QJSEngine *);

    std::optional<int> find(const QString &key) const;
    // -1 when nothing is remembered for `key`.
    Q_INVOKABLE int indexOf(const QString &key) const { return find(key).value_or(-1); }
    Q_INVOKABLE void remember(const QString &key, int index);

private:
    ListPositionMemory() = default;
    QHash<QString, int> indices_;
};

} // namespace torvel
