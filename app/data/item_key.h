#pragma once
// The small shared types that name the things of a catalog: the stable key of
// one item, the sections of a playlist's catalog, the kinds of played items
// and the orders of catalog lists. Their texts reach the database, backups
// and routes unchanged.

#include "frame/enum_table.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

namespace torvel {

// A text that is not an item key.
class ItemKeyFormatError : public std::invalid_argument {
public:
    explicit ItemKeyFormatError(const QString &message)
        : std::invalid_argument(message.toStdString()), message_(message)
    {}
    QString message() const { return message_; }

private:
    QString message_;
};

class ItemKey {
public:
    const QString &text() const { return text_; }
    QString toString() const { return text_; }
    bool operator==(const ItemKey &) const = default;
    // A hidden friend, so that it hides no other qHash in this namespace.
    friend size_t qHash(const ItemKey &key, size_t seed = 0) noexcept { return ::qHash(key.text_, seed); }

    // Builder of the playlist sources: prefix letter x, t, u or g and the
    // identity text. The caller guarantees a non-empty identity.
    static ItemKey make(char prefix, QStringView identity)
    {
        // Written in place: keys are made for every entry of a playlist.
        QString text(identity.size() + 2, Qt::Uninitialized);
        char16_t *d = reinterpret_cast<char16_t *>(text.data());
        d[0] = char16_t(uchar(prefix));
        d[1] = u':';
        std::copy(identity.utf16(), identity.utf16() + identity.size(), d + 2);
        return ItemKey(std::move(text));
    }
    // Keys are created by the builders of the playlist sources and by parsing.
    static ItemKey fromValidText(QString text) { return ItemKey(std::move(text)); }

private:
    explicit ItemKey(QString text) : text_(std::move(text)) {}
    QString text_;
};

// The key holding exactly `text`; throws ItemKeyFormatError with
// "Invalid ItemKey: <text>" or "Invalid ItemKey prefix: <text>".
ItemKey parseItemKey(const QString &text);
// The same, with no key for a format error.
std::optional<ItemKey> tryParseItemKey(const QString &text);

// Stored texts: the value names.
enum class Section { live, movie, series };
// Every section, in the order above.
inline constexpr std::array<Section, 3> kAllSections{Section::live, Section::movie, Section::series};
TORVEL_ENUM_TABLE(Section, {live, u"live"}, {movie, u"movie"}, {series, u"series"});
enum class MediaKind { live, movie, episode };
TORVEL_ENUM_TABLE(MediaKind, {live, u"live"}, {movie, u"movie"}, {episode, u"episode"});
enum class CatalogSort { defaultOrder, number, az, za, recent, rating, year };
TORVEL_ENUM_TABLE(CatalogSort, {defaultOrder, u"defaultOrder"}, {number, u"number"}, {az, u"az"}, {za, u"za"},
                  {recent, u"recent"}, {rating, u"rating"}, {year, u"year"});

inline QString storedText(Section section) { return enumText(section); }
inline QString storedText(MediaKind kind) { return enumText(kind); }
inline QString storedText(CatalogSort sort) { return enumText(sort); }
// Diagnostics: "Section.live", "MediaKind.episode", "CatalogSort.az".
inline QString toString(Section section) { return qualifiedEnumText(section); }
inline QString toString(MediaKind kind) { return qualifiedEnumText(kind); }
inline QString toString(CatalogSort sort) { return qualifiedEnumText(sort); }

// Trimmed, then compared exactly with the stored texts; no match gives none.
inline std::optional<Section> parseSection(const QString &text)
{
    return parseEnum<Section>(QStringView(text).trimmed());
}
inline std::optional<MediaKind> parseMediaKind(const QString &text)
{
    return parseEnum<MediaKind>(QStringView(text).trimmed());
}

// The section a played kind belongs to (episode → series).
Section sectionOf(MediaKind kind);

} // namespace torvel
