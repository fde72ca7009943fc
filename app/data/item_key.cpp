/*
 * Checks the shape of an item key before wrapping the text unchanged, and maps played kinds to
 * catalog sections.
 */
#include "data/item_key.h"

namespace torvel {

ItemKey parseItemKey(const QString &text)
{
    // The size test runs first, so at(1) is in range; "x:" fails because nothing follows the
    // colon.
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
    // Only the format error becomes no key; other exceptions pass through.
    try {
        return parseItemKey(text);
    } catch (const ItemKeyFormatError &) {
        return std::nullopt;
    }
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
