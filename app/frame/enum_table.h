#pragma once
// The texts of an enumeration's values, listed once beside the enumeration:
// every value with the text it is written and read under (its stored text,
// route parameter, setting value or name in logs) and, where the text forms
// of records name it otherwise in "Type.value", that name.
//
//   enum class Section { live, movie, series };
//   TORVEL_ENUM_TABLE(Section, {live, u"live"}, {movie, u"movie"}, {series, u"series"});
//
//   enumText(Section::movie);          // "movie", without copying the text
//   parseEnum<Section>(u"series");     // Section::series; exact match, any other text gives none
//   qualifiedEnumText(Section::live);  // "Section.live"
//
// The values are listed in declaration order (checked at compile time), so
// the text of a value is an array index. Texts are ASCII.

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace torvel {

template <typename E>
struct EnumName {
    E value;
    std::u16string_view text;
    // The value's name in the qualified form when it is not the text
    // (DecoderMode::automatic is stored as "default" and named "auto").
    std::u16string_view name = {};

    constexpr std::u16string_view qualifiedName() const { return name.empty() ? text : name; }
};

template <typename E, std::size_t N>
struct EnumTable {
    std::u16string_view typeName;
    std::array<EnumName<E>, N> names;

    static constexpr std::size_t size() { return N; }
};

template <typename E, std::size_t N>
constexpr EnumTable<E, N> makeEnumTable(std::u16string_view typeName, const EnumName<E> (&names)[N])
{
    EnumTable<E, N> table{typeName, {}};
    for (std::size_t i = 0; i < N; ++i) {
        // The tables are constants: a list out of order stops the compilation.
        if (static_cast<std::size_t>(names[i].value) != i)
            throw "the values of an enumeration table are not in declaration order";
        table.names[i] = names[i];
    }
    return table;
}

// Specialised beside each enumeration by TORVEL_ENUM_TABLE.
template <typename E>
struct EnumTableOf;

template <typename E>
concept TabledEnum = std::is_enum_v<E> && requires
{
    EnumTableOf<E>::table;
};

// The table of an enumeration; its entries are in declaration order. Inside
// the macro's list the enumerators are named without their type.
#define TORVEL_ENUM_TABLE(Enum, ...)                                        \
    template <>                                                             \
    struct EnumTableOf<Enum> {                                              \
        static constexpr auto table = [] {                                  \
            using enum Enum;                                                \
            return ::torvel::makeEnumTable<Enum>(u"" #Enum, {__VA_ARGS__}); \
        }();                                                                \
    }

template <TabledEnum E>
constexpr const auto &enumTable()
{
    return EnumTableOf<E>::table;
}

// The value's text; an empty text for a number outside the enumeration.
template <TabledEnum E>
QString enumText(E value)
{
    const auto &names = EnumTableOf<E>::table.names;
    const auto index = static_cast<std::size_t>(value);
    if (index >= names.size())
        return QString();
    const std::u16string_view text = names[index].text;
    return QString::fromRawData(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

// The value whose text is exactly `text` (case and spaces count).
template <TabledEnum E>
std::optional<E> parseEnum(QStringView text)
{
    for (const auto &entry : EnumTableOf<E>::table.names) {
        if (text == QStringView(entry.text.data(), qsizetype(entry.text.size())))
            return entry.value;
    }
    return std::nullopt;
}

// "Type.value": the enumeration's name, a dot and the value's name.
template <TabledEnum E>
QString qualifiedEnumText(E value)
{
    const auto &table = EnumTableOf<E>::table;
    const auto index = static_cast<std::size_t>(value);
    const std::u16string_view name = index < table.names.size() ? table.names[index].qualifiedName() : u"";
    QString out;
    out.reserve(qsizetype(table.typeName.size() + 1 + name.size()));
    out.append(QStringView(table.typeName.data(), qsizetype(table.typeName.size())));
    out.append(QLatin1Char('.'));
    out.append(QStringView(name.data(), qsizetype(name.size())));
    return out;
}

} // namespace torvel
