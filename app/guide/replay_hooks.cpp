/*
 * Supplies the models behind a replay's caption and its back button, with the resource addresses
 * of the views that draw them. Neither model stores a language: the texts object passed to each
 * call decides it, and a null one gives an empty string.
 */
#include "guide/replay_hooks.h"

#include "frame/l10n/l10n.h"

#include <QDateTime>

namespace torvel {

namespace {

// UTC only labels the instant here; the caption's zone goes to formatTimeRange separately.
QDateTime dateTimeOf(UtcTime t) { return QDateTime::fromMSecsSinceEpoch(floorMillisSinceEpoch(t), Qt::UTC); }

} // namespace

ReplayCaption::ReplayCaption(QString channelName, UtcTime start, UtcTime stop, bool clock24h, QTimeZone zone)
    : channelName_(std::move(channelName)), start_(start), stop_(stop), clock24h_(clock24h), zone_(std::move(zone))
{}

QString ReplayCaption::replayText(L10nTexts *texts) const
{
    if (!texts)
        return {};
    return texts->localizations().pick(u"Revoir · ", u"Replay · ", u"إعادة · ") +
           formatTimeRange(dateTimeOf(start_), dateTimeOf(stop_), clock24h_, texts->localeName(), zone_);
}

ReplayBackControl::ReplayBackControl(HookAction back) : back_(std::move(back)) {}

QString ReplayBackControl::label(L10nTexts *texts)
{
    if (!texts)
        return {};
    return texts->localizations().pick(u"Retour à la liste des replays", u"Back to replay list",
                                       u"العودة إلى قائمة الإعادات");
}

void ReplayBackControl::activate() const { callPlaybackHook(back_, QStringLiteral("backToReplayList")); }

QUrl replayCaptionView() { return QUrl(QStringLiteral("qrc:/Torvel/ui/player/ReplayBadge.qml")); }

QUrl replayBackView() { return QUrl(QStringLiteral("qrc:/Torvel/ui/player/BackToReplayListButton.qml")); }

} // namespace torvel
