#pragma once
// What a section's category pane shows: all items, the recent ones, the
// favorites, or one category by id.

#include "frame/enum_table.h"

#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace torvel {

class CategorySelector {
public:
    enum class Variant { all, recent, favorites, category };

    static CategorySelector all() { return CategorySelector(Variant::all, 0); }
    static CategorySelector recent() { return CategorySelector(Variant::recent, 0); }
    static CategorySelector favorites() { return CategorySelector(Variant::favorites, 0); }
    // `id` must be greater than 0; throws std::invalid_argument otherwise.
    static CategorySelector category(std::int64_t id);

    // Trimmed; "all", "recent", "favorites", or 1 to 18 ASCII digits > 0.
    static std::optional<CategorySelector> fromWire(const QString &text);

    Variant variant() const { return variant_; }
    // The category id, 0 for the other variants.
    std::int64_t categoryId() const { return id_; }
    QString wire() const;
    QString toString() const { return QStringLiteral("CategorySelector(") + wire() + QLatin1Char(')'); }
    nlohmann::ordered_json toJson() const { return {{"wire", wire().toStdString()}}; }
    bool operator==(const CategorySelector &) const = default;
    // A hidden friend, so that it hides no other qHash in this namespace.
    friend size_t qHash(const CategorySelector &selector, size_t seed = 0) noexcept { return selector.hash(seed); }

private:
    size_t hash(size_t seed) const noexcept;
    CategorySelector(Variant v, std::int64_t id) : variant_(v), id_(id) {}
    Variant variant_;
    std::int64_t id_;
};

// The wire texts of the variants; a category travels as its id instead.
TORVEL_ENUM_TABLE(CategorySelector::Variant, {all, u"all"}, {recent, u"recent"}, {favorites, u"favorites"},
                  {category, u"category"});

} // namespace torvel
