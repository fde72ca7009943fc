#include "data/item_key.h"

namespace torvel {

ItemKey parseItemKey(const QString &text)
{
    if (text.size() < 3 || text.at(1) != QLatin1Char(':'))
        throw ItemKeyFormatError(QStringLiteral("Invalid ItemKey: ") + text);
    const QChar prefix = text.at(0);
    if (prefix != QLatin1Char('x') && prefix != QLatin1Char('t') && prefix != QLatin1Char('u') &&
        prefix != QLatin1Char('g'))
        throw ItemKeyFormatError(QStringLiteral("Invalid ItemKey prefix: ") + text);
    return ItemKey::fromValidText(text);
}

std::optional<ItemKey> tryParseItemKey(const QString &text)
{
    try {
        return parseItemKey(text);
    } catch (const ItemKeyFormatError &) {
        return std::nullopt;
    }
}

QString storedText(Section section)
{
    switch (section) {
    case Section::live: return QStringLiteral("live");
    case Section::movie: return QStringLiteral("movie");
    case Section::series: return QStringLiteral("series");
    }
    return {};
}

QString storedText(MediaKind kind)
{
    switch (kind) {
    case MediaKind::live: return QStringLiteral("live");
    case MediaKind::movie: return QStringLiteral("movie");
    case MediaKind::episode: return QStringLiteral("episode");
    }
    return {};
}

QString storedText(CatalogSort sort)
{
    switch (sort) {
    case CatalogSort::defaultOrder: return QStringLiteral("defaultOrder");
    case CatalogSort::number: return QStringLiteral("number");
    case CatalogSort::az: return QStringLiteral("az");
    case CatalogSort::za: return QStringLiteral("za");
    case CatalogSort::recent: return QStringLiteral("recent");
    case CatalogSort::rating: return QStringLiteral("rating");
    case CatalogSort::year: return QStringLiteral("year");
    }
    return {};
}

QString toString(Section section) { return QStringLiteral("Section.") + storedText(section); }
QString toString(MediaKind kind) { return QStringLiteral("MediaKind.") + storedText(kind); }
QString toString(CatalogSort sort) { return QStringLiteral("CatalogSort.") + storedText(sort); }

std::optional<Section> parseSection(const QString &text)
{
    const QString t = text.trimmed();
    for (Section s : {Section::live, Section::movie, Section::series})
        if (t == storedText(s))
            return s;
    return std::nullopt;
}

std::optional<MediaKind> parseMediaKind(const QString &text)
{
    const QString t = text.trimmed();
    for (MediaKind k : {MediaKind::live, MediaKind::movie, MediaKind::episode})
        if (t == storedText(k))
            return k;
    return std::nullopt;
}

Section sectionOf(MediaKind kind)
{
    switch (kind) {
    case MediaKind::live: return Section::live;
    case MediaKind::movie: return Section::movie;
    case MediaKind::episode: return Section::series;
    }
    return Section::live;
}

} // namespace torvel
