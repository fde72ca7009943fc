#pragma once
// A guide's channel as the matching tests write it: its id and display names.

#include "guide/epg_matcher.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace torvel::test {

inline XmltvChannel guideChannel(const QString &id, const QStringList &names = {})
{
    QList<XmltvDisplayName> list;
    for (const QString &n : names)
        list << XmltvDisplayName({.text = n});
    return XmltvChannel({.id = id, .displayNames = list});
}

} // namespace torvel::test
