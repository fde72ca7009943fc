#pragma once
// The skeleton clocks below an item, in tree order.

#include "ui/kit/kit_items.h"

#include <QQuickItem>

#include <vector>

namespace torvel::test {

inline std::vector<SkeletonClock *> skeletonClocksUnder(QQuickItem *item)
{
    std::vector<SkeletonClock *> out;
    for (QQuickItem *child : item->childItems()) {
        if (auto *clock = qobject_cast<SkeletonClock *>(child))
            out.push_back(clock);
        for (SkeletonClock *inner : skeletonClocksUnder(child))
            out.push_back(inner);
    }
    return out;
}

} // namespace torvel::test
