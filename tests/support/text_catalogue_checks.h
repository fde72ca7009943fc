#pragma once
// The check that the texts test runs over every area's catalogue
// (frame/l10n/text_catalogue.h).

#include "frame/l10n/text_catalogue.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace torvel::test {

// The placeholders of a text, sorted: "%1 of %2" gives {"%1", "%2"}.
inline QStringList placeholdersOf(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%[0-9]+"));
    QStringList found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    found.sort();
    return found;
}

// The catalogue whose ids run from its first to `last`: it holds a text for
// every id, each set in French, English and Arabic and carrying the same
// placeholders in the three, numbered from %1 on.
template <CataloguedText Id>
void expectCompleteCatalogue(Id last)
{
    const auto texts = TextCatalogueOf<Id>::texts();
    const std::u16string_view name = TextCatalogueOf<Id>::name;
    SCOPED_TRACE(QString::fromStdU16String(std::u16string(name)).toStdString());
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(last) + 1) << "the catalogue does not hold every id";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto &text = texts[i];
        const QString fr = QString::fromStdU16String(std::u16string(text.fr));
        const QString en = QString::fromStdU16String(std::u16string(text.en));
        const QString ar = QString::fromStdU16String(std::u16string(text.ar));
        SCOPED_TRACE("id " + std::to_string(i) + " \"" + en.toStdString() + "\"");
        EXPECT_FALSE(fr.trimmed().isEmpty()) << "no French text";
        EXPECT_FALSE(en.trimmed().isEmpty()) << "no English text";
        EXPECT_FALSE(ar.trimmed().isEmpty()) << "no Arabic text";
        const QStringList placeholders = placeholdersOf(en);
        EXPECT_EQ(placeholdersOf(fr), placeholders) << "French: " << fr.toStdString();
        EXPECT_EQ(placeholdersOf(ar), placeholders) << "Arabic: " << ar.toStdString();
        QStringList numbered;
        for (qsizetype n = 1; n <= placeholders.size(); ++n)
            numbered.append(QStringLiteral("%") + QString::number(n));
        QStringList distinct = placeholders;
        distinct.removeDuplicates();
        EXPECT_EQ(distinct, numbered.mid(0, distinct.size())) << "placeholders not numbered from %1 on";
    }
}

} // namespace torvel::test
