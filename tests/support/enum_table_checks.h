#pragma once
// The checks that each area's tests run over the tables of its enumerations
// (frame/enum_table.h).

#include "frame/enum_table.h"

#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace torvel::test {

// The enumeration whose values run from its first to `last`: the table holds
// every one of them; each text is set, is no other value's text and reads
// back as its value; the qualified form is typeName, a dot and the value's
// name, which is its text but for the values listed in otherNames.
template <TabledEnum E>
void expectCompleteEnumTable(E last, const char *typeName,
                             std::initializer_list<std::pair<E, const char *>> otherNames = {})
{
    SCOPED_TRACE(typeName);
    const auto &table = enumTable<E>();
    const std::size_t count = static_cast<std::size_t>(last) + 1;
    EXPECT_EQ(table.size(), count) << "the table does not list every value of the enumeration";
    QSet<QString> seen;
    for (std::size_t i = 0; i < count; ++i) {
        const E value = static_cast<E>(i);
        const QString text = enumText(value);
        SCOPED_TRACE("value " + std::to_string(i) + " \"" + text.toStdString() + "\"");
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(parseEnum<E>(text), std::optional<E>(value));
        EXPECT_FALSE(seen.contains(text)) << "two values share this text";
        seen.insert(text);

        QString name = text;
        for (const auto &[other, otherName] : otherNames) {
            if (other == value)
                name = QString::fromLatin1(otherName);
        }
        EXPECT_EQ(qualifiedEnumText(value).toStdString(), std::string(typeName) + '.' + name.toStdString());
    }
}

} // namespace torvel::test
