/*
 * Keeps one map from position key to index for the whole process; C++ and QML reach the same
 * object.
 */
#include "ui/focus/list_position_memory.h"

#include <QQmlEngine>

namespace torvel {

ListPositionMemory &ListPositionMemory::instance()
{
    static ListPositionMemory *memory = new ListPositionMemory; // lives as long as the process
    return *memory;
}

ListPositionMemory *ListPositionMemory::create(QQmlEngine *, QJSEngine *)
{
    ListPositionMemory *memory = &instance();
    // Otherwise the engine would own the singleton and delete it on its own destruction, leaving
    // instance() with a dangling pointer.
    QQmlEngine::setObjectOwnership(memory, QQmlEngine::CppOwnership);
    return memory;
}

std::optional<int> ListPositionMemory::find(const QString &key) const
{
    const auto it = indices_.constFind(key);
    if (it == indices_.constEnd())
        return std::nullopt;
    return *it;
}

void ListPositionMemory::remember(const QString &key, int index)
{
    if (!key.isEmpty())
        indices_.insert(key, index);
}

} // namespace torvel
