#pragma once
// The texts of the guide screens (the TV guide, a channel's programmes and
// the panels they share: the channel header, the on-now panel and the replay
// notice), and the rules that put numbers and times into them.

#include "data/catalog_values.h"
#include "frame/clock.h"
#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"
#include "guide/replay_session.h"

#include <QString>

namespace torvel {

enum class GuideText {
    back,
    fullGuide,
    channelGuide,
    channelGuideOf,
    onNow,
    watchLive,
    startOver,
    live,
    notStartedTitle,
    notStartedMessage,
    noCatchupTitle,
    noCatchupMessage,
    unavailableTitle,
    unavailableMessage,
    close,
    rangeAndMinutesLeft,
    minutesLeft,
    catchupZero,
    catchupOne,
    catchupTwo,
    catchupFew,
    catchupMany,
    catchupOther,
    earlier,
    later,
    noInformation,
    tvGuide,
    noPlaylistTitle,
    noPlaylistMessage,
    addPlaylist,
    noChannelsTitle,
    noChannelsMessage,
    showAllChannels,
    play,
    day,
    yesterday,
    today,
    tomorrow,
    allChannels,
    myFavorites,
    channelNotFoundTitle,
    channelNotFoundMessage,
    noProgrammesTitle,
    noProgrammesMessage,
    backToToday,
    pickGuideChannel,
    details,
    upNext,
    replay,
    more,
    less,
};

TORVEL_TEXT_CATALOGUE_OF(GuideText);

QString guideText(const AppLocalizations &l10n, GuideText id);
QString guideText(const AppLocalizations &l10n, GuideText id, const QString &value);

// A time of day in local time ("HH:mm" with the 24-hour clock, else the
// language's short pattern) in a left-to-right isolate.
QString formatProgrammeTime(UtcTime t, bool clock24h, QStringView languageCode);

// The on-now panel's minutes left: whole minutes from now to the stop,
// truncated toward zero, plus one, never below 0.
qint64 onNowMinutesLeft(const Programme &programme, UtcTime now);

// "Catch-up: N days" by the language's plural form of N (the zero form for
// 0 in every language); N in a left-to-right isolate.
QString catchupBadgeText(const AppLocalizations &l10n, qint64 days);
// The header's catch-up days, or none when it shows no badge: a catch-up
// mode other than none and days above 0.
std::optional<qint64> catchupBadgeDaysOf(const Channel &channel);

// The notice card's title and message of an issue; `timeText` is the
// programme's start as formatProgrammeTime gives it.
QString replayIssueTitle(const AppLocalizations &l10n, ReplayIssue issue);
QString replayIssueMessage(const AppLocalizations &l10n, ReplayIssue issue, const QString &timeText);

// The header's semantic label: "Channel guide: " and the name (nothing after
// ": " without a channel).
QString channelGuideHeaderLabel(const AppLocalizations &l10n, const QString &channelName);

} // namespace torvel
