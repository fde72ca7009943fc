#pragma once
// The visible texts of an area, listed once in its `<area>_texts.h/.cpp`: an
// enumeration of text ids and one table {id, fr, en, ar} in the ids' order
// (checked at compile time, as the enumeration tables are). A sentence that
// carries a value is one text with %1 (%2, …) where the value goes, in every
// language; the caller fills them.
//
//   // shell_texts.h
//   enum class ShellText { home, exitTitle };
//   TORVEL_TEXT_CATALOGUE_OF(ShellText);
//   // shell_texts.cpp
//   TORVEL_TEXT_CATALOGUE(ShellText, {
//       {home, u"Accueil", u"Home", u"الرئيسية"},
//       {exitTitle, u"Quitter Torvel Player ?", u"Exit Torvel Player?", u"هل تريد الخروج من Torvel Player؟"},
//   });
//
//   catalogueText(l10n, ShellText::home);        // "Home" in English
//   catalogueText(l10n, SomeText::found, name);  // "%1 found" with its %1 filled
//
// The declaration in the header lets every file name the texts; the table
// itself sits in one .cpp. A test walks every catalogue: each text is set in
// the three languages and carries the same placeholders in each.

#include "frame/l10n/app_localizations.h"

#include <QString>
#include <QStringView>

#include <array>
#include <concepts>
#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

namespace torvel {

template <typename Id>
struct CatalogueText {
    Id id;
    std::u16string_view fr;
    std::u16string_view en;
    std::u16string_view ar;
};

template <typename Id, std::size_t N>
constexpr std::array<CatalogueText<Id>, N> makeTextCatalogue(const CatalogueText<Id> (&texts)[N])
{
    std::array<CatalogueText<Id>, N> table{};
    for (std::size_t i = 0; i < N; ++i) {
        // The tables are constants: a list out of order stops the compilation.
        if (static_cast<std::size_t>(texts[i].id) != i)
            throw "the texts of a catalogue are not in the order of their ids";
        table[i] = texts[i];
    }
    return table;
}

// Specialised for each catalogue by TORVEL_TEXT_CATALOGUE_OF; `texts()` is
// defined by TORVEL_TEXT_CATALOGUE in the area's .cpp.
template <typename Id>
struct TextCatalogueOf;

template <typename Id>
concept CataloguedText = std::is_enum_v<Id> && requires
{
    {
        TextCatalogueOf<Id>::texts()
        } -> std::same_as<std::span<const CatalogueText<Id>>>;
};

#define TORVEL_TEXT_CATALOGUE_OF(Id)                                 \
    template <>                                                      \
    struct TextCatalogueOf<Id> {                                     \
        static constexpr std::u16string_view name = u"" #Id;         \
        static std::span<const ::torvel::CatalogueText<Id>> texts(); \
    }

// The table of a catalogue, a braced list in the order of its ids. Inside
// the list the ids are named without their type.
#define TORVEL_TEXT_CATALOGUE(Id, ...)                                        \
    std::span<const ::torvel::CatalogueText<Id>> TextCatalogueOf<Id>::texts() \
    {                                                                         \
        static constexpr auto table = [] {                                    \
            using enum Id;                                                    \
            return ::torvel::makeTextCatalogue<Id>(__VA_ARGS__);              \
        }();                                                                  \
        return table;                                                         \
    }

// The text `id` in the language of `l10n`, its placeholders filled with
// `values` (%1 with the first, and so on); an empty text for a number that
// is no id.
template <CataloguedText Id, typename... Values>
QString catalogueText(const AppLocalizations &l10n, Id id, const Values &...values)
{
    const auto texts = TextCatalogueOf<Id>::texts();
    const auto index = static_cast<std::size_t>(id);
    if (index >= texts.size())
        return QString();
    const CatalogueText<Id> &text = texts[index];
    const auto view = [](std::u16string_view t) { return QStringView(t.data(), qsizetype(t.size())); };
    const QString chosen = l10n.pick(view(text.fr), view(text.en), view(text.ar));
    if constexpr (sizeof...(Values) == 0)
        return chosen;
    else
        return chosen.arg(values...);
}

} // namespace torvel
