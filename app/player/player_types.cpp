/*
 * Helpers of the shared value types: the conversion of headers to a list, the test for the same
 * stream, and one-line texts of the values.
 */
#include "player/player_types.h"

#include <QVariant>

namespace torvel {

StreamHeaders streamHeadersOf(const TextMap &headers)
{
    StreamHeaders out;
    out.reserve(headers.size());
    // The list takes over the order in which the map iterates.
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        out.append({it.key(), it.value()});
    return out;
}

bool sameStream(const PlayableMedia &a, const PlayableMedia &b)
{
    return a->url == b->url && a->headers == b->headers && a->catchupBase == b->catchupBase;
}

QString PlayerFailure::toString() const
{
    QString s = QStringLiteral("PlayerFailure(") + playerFailureKindName(kind);
    // An absent message leaves "PlayerFailure(drm)", while a present but empty one still adds the
    // separator: "PlayerFailure(drm, )".
    if (message)
        s += QStringLiteral(", ") + *message;
    return s + QLatin1Char(')');
}

QString PlayerTrack::toString() const
{
    // One arg() call with all the texts replaces the markers in a single pass, so a "%2" inside an
    // id is not filled in again.
    return QStringLiteral("PlayerTrack(%1 #%2 %3 %4)")
        .arg(enumText(type), id, language.value_or(QStringLiteral("null")), codec.value_or(QStringLiteral("null")));
}

QString DecoderConfig::toString() const
{
    // Absent values print as null: a width of 1920 without a height gives "size: 1920xnull".
    auto opt = [](const auto &o) { return o ? QVariant(*o).toString() : QStringLiteral("null"); };
    return QStringLiteral("DecoderConfig(vo: %1, hwdec: %2, size: %3x%4, hw: %5)")
        .arg(opt(vo), hwdec, opt(width), opt(height), hw ? QStringLiteral("true") : QStringLiteral("false"));
}

QString PlayerEngineConfig::toString() const
{
    return QStringLiteral("PlayerEngineConfig(bufferSize: %1, lowRam: %2, protocols: [%3])")
        .arg(QString::number(bufferSize), lowRam ? QStringLiteral("true") : QStringLiteral("false"),
             protocols.join(QStringLiteral(", ")));
}

} // namespace torvel
