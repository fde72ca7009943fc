/*
 * Supplies the guide screens' words in French, English and Arabic, and works out the numbers and
 * times that go into them. Each text is looked up by its GuideText id in one table. The other
 * functions compute a value or choose an id first, then go through guideText, so no wording lives
 * outside the table. Nothing is kept between calls: the caller passes in the current time, the
 * clock style and the language, and only the time zone is read from the system.
 */
#include "ui/live/guide_texts.h"

#include "frame/l10n/l10n.h"

#include <QDateTime>
#include <QTimeZone>

#include <array>
#include <chrono>

namespace torvel {

// Each row gives an id, then its French, English and Arabic text. The three texts of a row carry
// the same placeholders, so a caller passes the same value whatever the language; a new
// translation has to keep them. A row with %1 needs the guideText overload that takes a value.
TORVEL_TEXT_CATALOGUE(
    GuideText,
    {
        {back, u"Retour", u"Back", u"رجوع"},
        {fullGuide, u"Guide complet", u"Full guide", u"الدليل الكامل"},
        {channelGuide, u"Guide de la chaîne", u"Channel guide", u"دليل القناة"},
        {channelGuideOf, u"Guide de la chaîne: %1", u"Channel guide: %1", u"دليل القناة: %1"},
        {onNow, u"En ce moment", u"On now", u"يُعرض الآن"},
        {watchLive, u"Regarder en direct", u"Watch live", u"شاهد مباشرة"},
        {startOver, u"Reprendre du début", u"Start over", u"من البداية"},
        {live, u"EN DIRECT", u"LIVE", u"مباشر"},
        {notStartedTitle, u"Pas encore commencé", u"Not started yet", u"لم يبدأ بعد"},
        {notStartedMessage, u"Ce programme commence à %1. Revenez à ce moment-là pour le regarder.",
         u"This programme starts at %1. Come back then to watch it.",
         u"يبدأ هذا البرنامج الساعة %1. عد حينها لمشاهدته."},
        {noCatchupTitle, u"Pas de replay sur cette chaîne", u"No catch-up on this channel",
         u"لا تتوفر إعادة المشاهدة على هذه القناة"},
        {noCatchupMessage, u"Cette chaîne ne garde pas d’enregistrement des programmes passés.",
         u"This channel does not keep recordings of past programmes.",
         u"لا تحتفظ هذه القناة بتسجيلات البرامج السابقة."},
        {unavailableTitle, u"Replay indisponible", u"Replay unavailable", u"الإعادة غير متاحة"},
        {unavailableMessage, u"Ce programme n’est plus dans les archives, ou son replay a expiré.",
         u"This programme is no longer in the archive, or its replay has expired.",
         u"لم يعد هذا البرنامج في الأرشيف، أو انتهت صلاحية إعادته."},
        {close, u"Fermer", u"Close", u"إغلاق"},
        {rangeAndMinutesLeft, u"%1 · %2", u"%1 · %2", u"%1 · %2"},
        {minutesLeft, u"Encore %1 min", u"%1 min left", u"متبقٍ %1 د"},
        // The zero, one and two forms name their number in words or figures of their own.
        {catchupZero, u"Replay : 0 jour", u"Catch-up: 0 days", u"إعادة المشاهدة: 0 يوم"},
        {catchupOne, u"Replay : 1 jour", u"Catch-up: 1 day", u"إعادة المشاهدة: يوم واحد"},
        {catchupTwo, u"Replay : 2 jours", u"Catch-up: 2 days", u"إعادة المشاهدة: يومان"},
        {catchupFew, u"Replay : %1 jours", u"Catch-up: %1 days", u"إعادة المشاهدة: %1 أيام"},
        {catchupMany, u"Replay : %1 jours", u"Catch-up: %1 days", u"إعادة المشاهدة: %1 يومًا"},
        {catchupOther, u"Replay : %1 jours", u"Catch-up: %1 days", u"إعادة المشاهدة: %1 يوم"},
        {earlier, u"Plus tôt", u"Earlier", u"أبكر"},
        {later, u"Plus tard", u"Later", u"لاحقًا"},
        {noInformation, u"Aucune information", u"No information", u"لا توجد معلومات"},
        {tvGuide, u"Guide TV", u"TV guide", u"دليل البرامج"},
        {noPlaylistTitle, u"Pas encore de liste de lecture", u"No playlist yet", u"لا توجد قائمة تشغيل بعد"},
        {noPlaylistMessage, u"Ajoutez une liste de lecture pour voir ce qui passe.",
         u"Add a playlist to see what is on.", u"أضف قائمة تشغيل لترى ما يُعرض."},
        {addPlaylist, u"Ajouter une liste de lecture", u"Add a playlist", u"إضافة قائمة تشغيل"},
        {noChannelsTitle, u"Aucune chaîne à afficher", u"No channels to show", u"لا توجد قنوات لعرضها"},
        {noChannelsMessage, u"Cette catégorie n’a aucune chaîne en direct pour le moment.",
         u"This category has no live channels right now.", u"لا تحتوي هذه الفئة على قنوات مباشرة حاليًا."},
        {showAllChannels, u"Afficher toutes les chaînes", u"Show all channels", u"عرض كل القنوات"},
        {play, u"Lire", u"Play", u"تشغيل"},
        {day, u"Jour", u"Day", u"اليوم"},
        {yesterday, u"Hier", u"Yesterday", u"أمس"},
        {today, u"Aujourd’hui", u"Today", u"اليوم"},
        {tomorrow, u"Demain", u"Tomorrow", u"غدًا"},
        {allChannels, u"Toutes les chaînes", u"All channels", u"كل القنوات"},
        {myFavorites, u"Mes favoris", u"My favorites", u"المفضلة"},
        {channelNotFoundTitle, u"Chaîne introuvable", u"Channel not found", u"القناة غير موجودة"},
        {channelNotFoundMessage, u"Cette chaîne ne fait plus partie de votre liste de lecture.",
         u"This channel is no longer in your playlist.", u"لم تعد هذه القناة في قائمة التشغيل."},
        {noProgrammesTitle, u"Aucun programme ce jour-là", u"No programmes for this day", u"لا توجد برامج لهذا اليوم"},
        {noProgrammesMessage, u"Le guide n’a encore rien pour ce jour. Essayez un autre jour.",
         u"The guide has nothing for this day yet. Try another day.",
         u"لا يحتوي الدليل على شيء لهذا اليوم بعد. جرّب يومًا آخر."},
        {backToToday, u"Revenir à aujourd’hui", u"Back to today", u"العودة إلى اليوم"},
        {pickGuideChannel, u"Choisir la chaîne du guide", u"Pick guide channel", u"اختر قناة الدليل"},
        {details, u"Détails", u"Details", u"التفاصيل"},
        {upNext, u"À suivre", u"Up next", u"التالي"},
        {replay, u"Revoir", u"Replay", u"إعادة"},
        {more, u"Plus", u"More", u"المزيد"},
        {less, u"Moins", u"Less", u"أقل"},
    });

QString guideText(const AppLocalizations &l10n, GuideText id) { return catalogueText(l10n, id); }
QString guideText(const AppLocalizations &l10n, GuideText id, const QString &value)
{
    return catalogueText(l10n, id, value);
}

// The result is for display only: it carries no date, so the same text can stand for times on
// different days.
QString formatProgrammeTime(UtcTime t, bool clock24h, QStringView languageCode)
{
    // The milliseconds count from 1970 in UTC, so they are read as UTC first and only then moved
    // to the system's zone. With a system zone two hours ahead, 18:30 UTC comes out as 20:30.
    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch(floorMillisSinceEpoch(t), Qt::UTC).toTimeZone(QTimeZone::systemTimeZone());
    // The isolate keeps the digits and the colon in order when the time lands inside an Arabic
    // sentence, as it does in notStartedMessage.
    return isolateLtr(formatTimeOfDay(local, clock24h, languageCode));
}

// The added minute means a programme in its last seconds does not read 0. With 90 s left the
// result is 1 + 1 = 2, with 30 s left it is 0 + 1 = 1, and 30 s after the stop it is still 1. From
// 60 s after the stop, -1 + 1 gives 0.
qint64 onNowMinutesLeft(const Programme &programme, UtcTime now)
{
    // Negative once the stop has passed.
    const long long micros = microsSinceEpoch(programme->stopUtc) - microsSinceEpoch(now);
    // Truncated toward zero: 30 s after the stop is still 0 whole minutes.
    const long long whole = micros / 60'000'000;
    // Two minutes after the stop the sum is -2 + 1 = -1, which the lower bound turns into 0.
    return std::max<long long>(0, whole + 1);
}

// Both conditions count: a channel with a catch-up mode but 0 days gets no badge, and neither does
// one with days but no mode. A value returned from here is therefore at least 1.
std::optional<qint64> catchupBadgeDaysOf(const Channel &channel)
{
    if (channel->catchupMode == CatchupMode::none || channel->catchupDays <= 0)
        return std::nullopt;
    return channel->catchupDays;
}

// Picks the text by plural form, then adds the number only where the text has a place for it. In
// Arabic, 5 is "few" and 11 is "many", so the two take different nouns after the figure.
QString catchupBadgeText(const AppLocalizations &l10n, qint64 days)
{
    GuideText form = GuideText::catchupOther;
    // Zero is settled before the plural rules are asked, because they differ on it: French counts
    // 0 as "one", which would show "1 jour" for no days at all.
    if (days == 0) {
        form = GuideText::catchupZero;
    } else {
        switch (l10n.pluralCategory(days)) {
        case PluralCategory::one: form = GuideText::catchupOne; break;
        case PluralCategory::two: form = GuideText::catchupTwo; break;
        case PluralCategory::few: form = GuideText::catchupFew; break;
        case PluralCategory::many: form = GuideText::catchupMany; break;
        // These two keep the catchupOther chosen at the top. Since 0 never gets here, the zero
        // category has no text of its own to pick.
        case PluralCategory::zero:
        case PluralCategory::other: break;
        }
    }
    // These three texts have no %1, so they are fetched without a value.
    if (form == GuideText::catchupZero || form == GuideText::catchupOne || form == GuideText::catchupTwo)
        return guideText(l10n, form);
    return guideText(l10n, form, isolateLtr(QString::number(days)));
}

// An unavailable replay leaves the switch and takes the last return, so the function ends with a
// text on every path. replayIssueMessage is built the same way, and the two must stay in step for
// a notice's title and message to agree.
QString replayIssueTitle(const AppLocalizations &l10n, ReplayIssue issue)
{
    switch (issue) {
    case ReplayIssue::notStarted: return guideText(l10n, GuideText::notStartedTitle);
    case ReplayIssue::noCatchup: return guideText(l10n, GuideText::noCatchupTitle);
    case ReplayIssue::unavailable: break;
    }
    return guideText(l10n, GuideText::unavailableTitle);
}

// Only notStarted uses timeText; for the other issues it is ignored and may be empty.
QString replayIssueMessage(const AppLocalizations &l10n, ReplayIssue issue, const QString &timeText)
{
    switch (issue) {
    case ReplayIssue::notStarted: return guideText(l10n, GuideText::notStartedMessage, timeText);
    case ReplayIssue::noCatchup: return guideText(l10n, GuideText::noCatchupMessage);
    case ReplayIssue::unavailable: break;
    }
    return guideText(l10n, GuideText::unavailableMessage);
}

QString channelGuideHeaderLabel(const AppLocalizations &l10n, const QString &channelName)
{
    return guideText(l10n, GuideText::channelGuideOf, channelName);
}

} // namespace torvel
