#pragma once
// A walk by arrow keys over every item of a row or a grid, from its first
// item and back: along each row in turn (forward on the first, back on the
// next, one Down between them, straight down a column), then the same keys
// reversed. After each key
// the focused item must be the one a user expects; at the end of the first
// row one more forward key must leave the focus where it is.

#include "support/key_script.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace torvel::test {

struct KeyWalk {
    int count = 0;
    // Items per row; a single row when 0.
    int columns = 0;
    bool rightToLeft = false;
    // The index of the focused item, -1 when the focus is on none of them.
    std::function<int()> focusedIndex;
    // Runs after each key (the event loop until the focus has settled).
    std::function<void()> settle;
    // Names the focused item in a failure.
    std::function<QString()> focusName;
};

// The failures, one line each; empty when every key reached its item.
inline QStringList walkEveryItem(KeyScript &keys, const KeyWalk &walk)
{
    const int columns = walk.columns > 0 ? walk.columns : walk.count;
    const QString forward = walk.rightToLeft ? QStringLiteral("Left") : QStringLiteral("Right");
    const QString back = walk.rightToLeft ? QStringLiteral("Right") : QStringLiteral("Left");
    QStringList failures;
    std::vector<QString> sent;
    std::vector<int> visited{0};
    auto press = [&](const QString &key, int expected) {
        keys.send(key);
        walk.settle();
        const int at = walk.focusedIndex();
        if (at != expected)
            failures << QStringLiteral("after %1 from %2: focus on %3 (%4), expected %5")
                            .arg(key)
                            .arg(visited.back())
                            .arg(at)
                            .arg(walk.focusName ? walk.focusName() : QString())
                            .arg(expected);
        return at == expected;
    };
    if (walk.focusedIndex() != 0)
        return {QStringLiteral("the walk starts on %1, not on the first item").arg(walk.focusedIndex())};
    const int rows = (walk.count + columns - 1) / columns;
    int at = 0;
    for (int row = 0; row < rows && failures.isEmpty(); ++row) {
        const int first = row * columns, last = std::min(walk.count, first + columns) - 1;
        const bool forwards = row % 2 == 0;
        if (row > 0) {
            // Over a shorter last row, back along this one to a column it has.
            while (failures.isEmpty() && at + columns >= walk.count) {
                at -= 1;
                if (press(back, at)) {
                    sent.push_back(back);
                    visited.push_back(at);
                }
            }
            // Down keeps the column.
            at += columns;
            if (failures.isEmpty() && !press(QStringLiteral("Down"), at))
                break;
            sent.push_back(QStringLiteral("Down"));
            visited.push_back(at);
        }
        while (failures.isEmpty() && (forwards ? at < last : at > first)) {
            at += forwards ? 1 : -1;
            if (press(forwards ? forward : back, at)) {
                sent.push_back(forwards ? forward : back);
                visited.push_back(at);
            }
        }
        if (row == 0 && failures.isEmpty())
            press(forward, at);
    }
    if (!failures.isEmpty())
        return failures;
    // The same way back to the first item.
    for (size_t i = sent.size(); i-- > 0 && failures.isEmpty();) {
        const QString &key = sent[i];
        const QString reverse = key == u"Down" ? QStringLiteral("Up") : key == forward ? back : forward;
        press(reverse, visited[i]);
        visited.push_back(visited[i]);
    }
    return failures;
}

} // namespace torvel::test
