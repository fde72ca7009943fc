#include "ui/player/player_overlays.h"

#include "frame/l10n/l10n.h"

#include <QVariantList>

namespace torvel {

namespace {

NoticeAction noticeAction(QString label, const char *icon, bool primary, OverlayAction action)
{
    return {std::move(label), QString::fromLatin1(icon), primary, action};
}

QVariantList actionList(const QList<NoticeAction> &actions)
{
    QVariantList list;
    for (const NoticeAction &a : actions)
        list.append(QVariantMap{{QStringLiteral("label"), a.label},
                                {QStringLiteral("icon"), a.icon},
                                {QStringLiteral("primary"), a.primary},
                                {QStringLiteral("action"), enumText(a.action)}});
    return list;
}

} // namespace

int PlayerPromptCard::focusIndex() const
{
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (actions[i].primary)
            return int(i);
    return actions.isEmpty() ? -1 : 0;
}

QString formatPlaybackPosition(Duration position)
{
    const qint64 s = std::max<qint64>(0, position.count() / 1'000'000);
    const qint64 m = s / 60;
    const QString ss = QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
    if (s < 3600)
        return QString::number(m) + u':' + ss;
    return QString::number(s / 3600) + u':' + QStringLiteral("%1").arg(m % 60, 2, 10, QLatin1Char('0')) + u':' + ss;
}

QString reconnectingText(int attempt, const AppLocalizations &l)
{
    // The numbers stand in isolates of their own, so a right-to-left
    // sentence keeps them in place.
    return l.pick(u"Reconnexion (", u"Reconnecting (", u"جارٍ إعادة الاتصال (") + isolateLtr(QString::number(attempt)) +
           l.pick(u" sur ", u" of ", u" من ") + isolateLtr(u"3") + u')';
}

QString failureMessage(const std::optional<PlayerFailure> &failure, std::optional<int> maxConnections,
                       const AppLocalizations &l)
{
    const PlayerFailureKind kind = failure ? failure->kind : PlayerFailureKind::unknown;
    switch (kind) {
    case PlayerFailureKind::network:
        return l.pick(u"Le flux s'est interrompu et la reconnexion a échoué.",
                      u"The stream stopped and could not reconnect.", u"توقّف البث وتعذّرت إعادة الاتصال.");
    case PlayerFailureKind::connectionLimit:
        if (maxConnections && *maxConnections >= 1) {
            const QString n = isolateLtr(QString::number(*maxConnections));
            return l.pick(u"Limite de connexions atteinte (", u"Connection limit reached (",
                          u"تم بلوغ الحد الأقصى للاتصالات (") +
                   n + l.pick(u" sur ", u" of ", u" من ") + n + l.pick(u" utilisées)", u" in use)", u" قيد الاستخدام)");
        }
        return l.pick(u"Limite de connexions atteinte. Arrêtez la lecture sur un autre appareil, puis réessayez.",
                      u"Connection limit reached. Stop playback on another device and try again.",
                      u"تم بلوغ الحد الأقصى للاتصالات. أوقف التشغيل على جهاز آخر ثم حاول مجددًا.");
    case PlayerFailureKind::notAvailable:
        return l.pick(u"Cette chaîne n'est pas disponible pour le moment.", u"This channel is not available right now.",
                      u"هذه القناة غير متاحة الآن.");
    case PlayerFailureKind::drm: return l.pick(u"DRM : non pris en charge", u"DRM: not supported", u"DRM: غير مدعوم");
    case PlayerFailureKind::decoder:
        return l.pick(u"Impossible de décoder cette vidéo sur cet appareil.",
                      u"This video could not be decoded on this device.", u"تعذّر فك ترميز هذا الفيديو على هذا الجهاز.");
    case PlayerFailureKind::unknown: break;
    }
    return l.pick(u"La lecture a échoué.", u"Playback failed.", u"تعذّر التشغيل.");
}

QString decoderModeLabel(DecoderMode mode, const AppLocalizations &l)
{
    switch (mode) {
    case DecoderMode::performance: return l.pick(u"Performance", u"Performance", u"الأداء");
    case DecoderMode::software: return l.pick(u"Logiciel", u"Software", u"البرمجي");
    case DecoderMode::automatic: break;
    }
    return l.pick(u"Par défaut", u"Default", u"الافتراضي");
}

std::optional<PlayerPromptCard> playerPrompt(const PromptInputs &in, const AppLocalizations &l)
{
    if (in.playbackDown)
        return std::nullopt;
    if (in.resume) {
        const QString p = isolateLtr(formatPlaybackPosition(in.resume->position));
        PlayerPromptCard c;
        c.key = QStringLiteral("player-resume");
        c.icon = QStringLiteral("history");
        c.title = l.pick(u"Reprendre la lecture ?", u"Resume watching?", u"متابعة المشاهدة؟");
        c.itemLine = in.resume->title;
        c.message = l.pick(u"Reprenez à ", u"Continue from ", u"تابع من ") + p +
                    l.pick(u" ou recommencez depuis le début.", u" or start over.", u" أو ابدأ من جديد.");
        c.actions = {noticeAction(l.pick(u"Reprendre à ", u"Resume from ", u"متابعة من ") + p, "play", true,
                                  OverlayAction::resume),
                     noticeAction(l.pick(u"Depuis le début", u"Start over", u"من البداية"), "replay", false,
                                  OverlayAction::startOver)};
        return c;
    }
    if (in.sleepPaused) {
        PlayerPromptCard c;
        c.key = QStringLiteral("player-sleep");
        c.icon = QStringLiteral("bedtime");
        c.title = l.pick(u"Continuer à regarder ?", u"Continue watching?", u"هل تتابع المشاهدة؟");
        c.message =
            l.pick(u"La minuterie de veille est terminée. La lecture s’arrêtera bientôt si vous ne continuez pas.",
                   u"The sleep timer ended. Playback stops soon unless you continue.",
                   u"انتهى مؤقّت النوم. سيتوقف التشغيل قريبًا ما لم تتابع.");
        c.actions = {noticeAction(l.pick(u"Continuer à regarder", u"Continue watching", u"متابعة المشاهدة"), "play",
                                  true, OverlayAction::keepWatching),
                     noticeAction(l.pick(u"Arrêter", u"Stop", u"إيقاف"), "stop", false, OverlayAction::stopSleep)};
        return c;
    }
    if (in.next) {
        PlayerPromptCard c;
        c.key = QStringLiteral("player-next-episode");
        c.icon = QStringLiteral("skipNext");
        c.title = l.pick(u"Épisode suivant", u"Next episode", u"الحلقة التالية");
        c.itemLine = in.next->label;
        c.countdown = in.next->remaining;
        QStringList parts;
        if (in.next->secondary && !in.next->secondary->trimmed().isEmpty())
            parts << *in.next->secondary;
        if (in.next->remaining)
            parts << l.pick(u"Commence dans ", u"Starts in ", u"تبدأ بعد ") + QString::number(*in.next->remaining) +
                         l.pick(u" s", u" s", u" ث");
        if (!parts.isEmpty())
            c.message = parts.join(QStringLiteral(" · "));
        if (in.next->remaining)
            c.actions = {
                noticeAction(l.pick(u"Lire maintenant", u"Play now", u"تشغيل الآن"), "play", true,
                             OverlayAction::playNow),
                noticeAction(l.pick(u"Annuler", u"Cancel", u"إلغاء"), "close", false, OverlayAction::cancelAutoplay)};
        else
            c.actions = {noticeAction(l.pick(u"Lire l’épisode suivant", u"Play next episode", u"تشغيل الحلقة التالية"),
                                      "skipNext", true, OverlayAction::playNow)};
        return c;
    }
    return std::nullopt;
}

PlayerStateOverlay playerStateOverlay(const StateInputs &in, const AppLocalizations &l)
{
    const PlayerSnapshot &s = in.snapshot;
    QString name;
    if (s.media && (*s.media)->title)
        name = *(*s.media)->title;
    else if (in.lastTitle)
        name = *in.lastTitle;
    const QString back = l.pick(u"Retour", u"Back", u"رجوع");
    if (s.state == PlayerState::error) {
        const PlayerFailureKind kind = s.failure ? s.failure->kind : PlayerFailureKind::unknown;
        static constexpr const char *kIcons[] = {"wifiOff", "devicesOther", "tvOff", "lock", "memory", "errorOutline"};
        PlayerPromptCard c;
        c.key = QStringLiteral("player-error");
        c.danger = true;
        c.icon = QString::fromLatin1(kIcons[int(kind)]);
        c.title = kind == PlayerFailureKind::drm ? l.pick(u"Flux protégé", u"Protected stream", u"بث محمي")
                                                 : l.pick(u"Lecture interrompue", u"Playback stopped", u"توقف التشغيل");
        c.message = failureMessage(s.failure, in.maxConnections, l);
        if (kind != PlayerFailureKind::drm)
            c.actions << noticeAction(l.pick(u"Réessayer", u"Retry", u"إعادة المحاولة"), "refresh", true,
                                      OverlayAction::retry);
        c.actions << noticeAction(back, "back", kind == PlayerFailureKind::drm, OverlayAction::back);
        return c;
    }
    if (s.state == PlayerState::idle && !s.media) {
        PlayerPromptCard c;
        c.key = QStringLiteral("player-idle");
        c.icon = QStringLiteral("liveTv");
        c.title = l.pick(u"Aucune lecture en cours", u"Nothing is playing", u"لا يوجد ما يُعرض الآن");
        c.message = l.pick(u"Choisissez une chaîne, un film ou un épisode pour commencer à regarder.",
                           u"Pick a channel, a movie or an episode to start watching.",
                           u"اختر قناة أو فيلمًا أو حلقة لتبدأ المشاهدة.");
        c.actions = {noticeAction(back, "back", true, OverlayAction::back)};
        return c;
    }
    if (in.reconnect >= 1)
        return PlayerMessagePanel{name, reconnectingText(in.reconnect, l)};
    if (s.state == PlayerState::opening)
        return PlayerMessagePanel{name, l.pick(u"Chargement…", u"Loading…", u"جارٍ التحميل…")};
    if (s.state == PlayerState::buffering)
        return BufferingRing{};
    return std::monostate{};
}

std::optional<PlayerNoticeCard> extraNoticeCard(const std::optional<PlayerExtraNotice> &notice, bool decoderNoticeShown,
                                                const AppLocalizations &l)
{
    if (!notice || decoderNoticeShown)
        return std::nullopt;
    PlayerNoticeCard c;
    c.key = QStringLiteral("player-extra-notice");
    c.message = *notice == PlayerExtraNotice::seekFailed
                    ? l.pick(u"Impossible d’aller à ce moment. Réessayez.", u"Could not jump there. Try again.",
                             u"تعذّر الانتقال إلى هذا الموضع. حاول مرة أخرى.")
                    : l.pick(u"Les sous-titres en image ne sont pas disponibles en mode Performance",
                             u"Picture subtitles are not available in Performance mode",
                             u"الترجمة المصوّرة غير متاحة في وضع الأداء");
    c.actions = {noticeAction(l.pick(u"Ignorer", u"Dismiss", u"تجاهل"), "close", false, OverlayAction::dismiss)};
    return c;
}

std::optional<PlayerNoticeCard> decoderNoticeCard(const std::optional<EngineNotice> &notice, const AppLocalizations &l)
{
    if (!notice)
        return std::nullopt;
    PlayerNoticeCard c;
    c.key = QStringLiteral("player-notice");
    const QString mode = decoderModeLabel(notice->to, l);
    switch (notice->type) {
    case EngineNotice::Type::decoderSteppedDown:
        c.message =
            l.pick(u"La lecture n'a pas pu démarrer deux fois : le décodage ", u"Playback failed to start twice, so ",
                   u"فشل بدء التشغيل مرتين، لذا يُستخدم الآن فك الترميز ") +
            mode + l.pick(u" est maintenant utilisé.", u" decoding is now used.", u".");
        break;
    case EngineNotice::Type::stepDownOffered:
        c.message = l.pick(u"Du son mais pas d'image ? Essayez le décodage ", u"Sound but no picture? Try ",
                           u"هل تسمع الصوت بلا صورة؟ جرّب فك الترميز ") +
                    mode + l.pick(u".", u" decoding.", u".");
        c.actions << noticeAction(l.pick(u"Utiliser ", u"Use ", u"استخدم ") + mode, "autoFix", true,
                                  OverlayAction::useMode);
        break;
    case EngineNotice::Type::performanceSuggested:
        c.message = l.pick(u"Cette vidéo dépasse 1080p et perd des images. Le décodage Performance peut aider.",
                           u"This video is larger than 1080p and is dropping frames. Performance decoding may help.",
                           u"دقة هذا الفيديو أعلى من 1080p وتسقط منه إطارات. قد يساعد فك الترميز بوضع الأداء.");
        break;
    }
    c.actions << noticeAction(l.pick(u"Ignorer", u"Dismiss", u"تجاهل"), "close", false, OverlayAction::dismiss);
    return c;
}

QVariantMap overlayMap(const PlayerStateOverlay &overlay)
{
    if (const auto *card = std::get_if<PlayerPromptCard>(&overlay))
        return {{QStringLiteral("kind"), QStringLiteral("card")},
                {QStringLiteral("key"), card->key},
                {QStringLiteral("icon"), card->icon},
                {QStringLiteral("title"), card->title},
                {QStringLiteral("itemLine"), card->itemLine.value_or(QString())},
                {QStringLiteral("message"), card->message.value_or(QString())},
                {QStringLiteral("danger"), card->danger},
                {QStringLiteral("countdown"), card->countdown.value_or(-1)},
                {QStringLiteral("focusIndex"), card->focusIndex()},
                {QStringLiteral("actions"), actionList(card->actions)}};
    if (const auto *panel = std::get_if<PlayerMessagePanel>(&overlay))
        return {{QStringLiteral("kind"), QStringLiteral("panel")},
                {QStringLiteral("title"), panel->title},
                {QStringLiteral("message"), panel->message}};
    if (std::holds_alternative<BufferingRing>(overlay))
        return {{QStringLiteral("kind"), QStringLiteral("ring")}};
    return {{QStringLiteral("kind"), QString()}};
}

QVariantMap noticeMap(const std::optional<PlayerNoticeCard> &card)
{
    if (!card)
        return {{QStringLiteral("kind"), QString()}};
    return {{QStringLiteral("kind"), QStringLiteral("notice")},
            {QStringLiteral("key"), card->key},
            {QStringLiteral("message"), card->message},
            {QStringLiteral("actions"), actionList(card->actions)}};
}

} // namespace torvel
