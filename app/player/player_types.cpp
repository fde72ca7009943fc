#include "player/player_types.h"

#include <QVariant>

namespace torvel {

bool sameHeaders(const StreamHeaders &a, const StreamHeaders &b)
{
    if (a.size() != b.size())
        return false;
    QHash<QString, QString> ma, mb;
    for (const auto &[k, v] : a)
        ma.insert(k, v);
    for (const auto &[k, v] : b)
        mb.insert(k, v);
    return ma == mb;
}

bool PlayableMedia::operator==(const PlayableMedia &o) const
{
    return url == o.url && sameHeaders(headers, o.headers) && kind == o.kind && playlistId == o.playlistId &&
           itemKey == o.itemKey && title == o.title && image == o.image && seriesKey == o.seriesKey &&
           isRadio == o.isRadio && drm == o.drm && catchupBase == o.catchupBase && resumePosition == o.resumePosition &&
           durationHint == o.durationHint;
}

QString PlayerFailure::toString() const
{
    QString s = QStringLiteral("PlayerFailure(") + playerFailureKindName(kind);
    if (message)
        s += QStringLiteral(", ") + *message;
    return s + QLatin1Char(')');
}

QString PlayerTrack::toString() const
{
    return QStringLiteral("PlayerTrack(%1 #%2 %3 %4)")
        .arg(enumText(type), id, language.value_or(QStringLiteral("null")), codec.value_or(QStringLiteral("null")));
}

QString DecoderConfig::toString() const
{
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
