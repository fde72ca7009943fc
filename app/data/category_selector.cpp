/*
 * Converts a category choice to and from the short text it travels as: a fixed word for three
 * variants, plain digits for a category.
 */
#include "data/category_selector.h"

#include <stdexcept>

namespace torvel {

CategorySelector CategorySelector::category(std::int64_t id)
{
    if (id <= 0)
        throw std::invalid_argument("id: a category id must be greater than 0");
    return CategorySelector(Variant::category, id);
}

std::optional<CategorySelector> CategorySelector::fromWire(const QString &text)
{
    const QString t = text.trimmed();
    // The word "category" names a variant but carries no id, so it falls through to the digit
    // loop, which rejects it.
    if (const auto variant = parseEnum<Variant>(t); variant && *variant != Variant::category)
        return CategorySelector(*variant, 0);
    // Eighteen digits stay below 10^18, so the 64-bit sum below cannot overflow.
    if (t.isEmpty() || t.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    if (value <= 0)
        return std::nullopt;
    return category(value);
}

QString CategorySelector::wire() const
{
    if (variant_ == Variant::category)
        return QString::number(id_);
    return enumText(variant_);
}

size_t CategorySelector::hash(size_t seed) const noexcept
{
    if (variant_ == Variant::category)
        return qHashMulti(seed, int(variant_), id_);
    return ::qHash(wire(), seed);
}

} // namespace torvel
