/*
 * Decides which card, message or ring lies over the picture and turns it into plain values for the
 * view. The functions keep no state: playerPrompt(), playerStateOverlay() and the two notice
 * functions test their inputs in a fixed order and the first match wins, so the order of the tests
 * is the priority. overlayView(), overlayActionViews() and noticeView() then flatten the result,
 * replacing missing optionals with empty texts or -1. Actions travel to the view as the text of
 * their enum value.
 */
#include "ui/player/player_overlays.h"

#include "frame/l10n/l10n.h"
#include "ui/player/player_texts.h"

#include <QVariantList>

namespace torvel {

namespace {

NoticeAction noticeAction(QString label, const char *icon, bool primary, OverlayAction action)
{
    return {std::move(label), QString::fromLatin1(icon), primary, action};
}

QVariantList actionViews(const QList<NoticeAction> &actions)
{
    QVariantList list;
    // The order is kept, because focusIndex() counts in the same list.
    for (const NoticeAction &a : actions)
        list.append(QVariant::fromValue(PlayerActionView{a.label, a.icon, a.primary, enumText(a.action)}));
    return list;
}

} // namespace

int PlayerPromptCard::focusIndex() const
{
    // The first primary action takes the focus, else the first action; -1 means there is nothing
    // to focus. A list of a plain and then a primary action gives 1.
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (actions[i].primary)
            return int(i);
    return actions.isEmpty() ? -1 : 0;
}

QString formatPlaybackPosition(Duration position) { return formatClock(position); }

QString reconnectingText(int attempt, const AppLocalizations &l)
{
    // The numbers stand in isolates of their own, so a right-to-left
    // sentence keeps them in place.
    return playerText(l, PlayerText::reconnecting, isolateLtr(QString::number(attempt)), isolateLtr(u"3"));
}

QString failureMessage(const std::optional<PlayerFailure> &failure, std::optional<int> maxConnections,
                       const AppLocalizations &l)
{
    // A missing failure is treated like an unknown one and ends at the general message.
    const PlayerFailureKind kind = failure ? failure->kind : PlayerFailureKind::unknown;
    switch (kind) {
    case PlayerFailureKind::network: return playerText(l, PlayerText::streamStopped);
    case PlayerFailureKind::connectionLimit:
        // The count is named only when it is known and at least 1; a limit of 0 or none gives the
        // sentence without a number.
        if (maxConnections && *maxConnections >= 1) {
            // The one isolated number fills both arguments of the text.
            const QString n = isolateLtr(QString::number(*maxConnections));
            return playerText(l, PlayerText::connectionLimitCount, n, n);
        }
        return playerText(l, PlayerText::connectionLimit);
    case PlayerFailureKind::notAvailable: return playerText(l, PlayerText::channelUnavailable);
    case PlayerFailureKind::drm: return playerText(l, PlayerText::drmUnsupported);
    case PlayerFailureKind::decoder: return playerText(l, PlayerText::decodeFailed);
    case PlayerFailureKind::unknown: break;
    }
    return playerText(l, PlayerText::playbackFailed);
}

QString decoderModeLabel(DecoderMode mode, const AppLocalizations &l)
{
    switch (mode) {
    case DecoderMode::performance: return playerText(l, PlayerText::decoderPerformance);
    case DecoderMode::software: return playerText(l, PlayerText::decoderSoftware);
    // Automatic shares the return below, which also keeps the function returning a label for a
    // value outside the enum.
    case DecoderMode::automatic: break;
    }
    return playerText(l, PlayerText::decoderDefault);
}

std::optional<PlayerPromptCard> playerPrompt(const PromptInputs &in, const AppLocalizations &l)
{
    // While playback is down no prompt is shown, even if one is due.
    if (in.playbackDown)
        return std::nullopt;
    // Resume comes before the sleep prompt, and that before the next episode; when several are
    // due, only the first is built.
    if (in.resume) {
        // Formatted once, so the message and the button name the same position.
        const QString p = isolateLtr(formatPlaybackPosition(in.resume->position));
        PlayerPromptCard c;
        c.key = QStringLiteral("player-resume");
        c.icon = QStringLiteral("history");
        c.title = playerText(l, PlayerText::resumeTitle);
        c.itemLine = in.resume->title;
        c.message = playerText(l, PlayerText::resumeMessage, p);
        c.actions = {noticeAction(playerText(l, PlayerText::resumeFrom, p), "play", true, OverlayAction::resume),
                     noticeAction(playerText(l, PlayerText::startOver), "replay", false, OverlayAction::startOver)};
        return c;
    }
    if (in.sleepPaused) {
        PlayerPromptCard c;
        c.key = QStringLiteral("player-sleep");
        c.icon = QStringLiteral("bedtime");
        c.title = playerText(l, PlayerText::sleepTitle);
        c.message = playerText(l, PlayerText::sleepMessage);
        c.actions = {
            noticeAction(playerText(l, PlayerText::continueWatching), "play", true, OverlayAction::keepWatching),
            noticeAction(playerText(l, PlayerText::stop), "stop", false, OverlayAction::stopSleep)};
        return c;
    }
    if (in.next) {
        PlayerPromptCard c;
        c.key = QStringLiteral("player-next-episode");
        c.icon = QStringLiteral("skipNext");
        c.title = playerText(l, PlayerText::nextEpisode);
        c.itemLine = in.next->label;
        // Stays without a value when nothing is counting down; overlayView() turns that into -1.
        c.countdown = in.next->remaining;
        QStringList parts;
        // A second line of spaces alone counts as missing, so it leaves no stray separator.
        if (in.next->secondary && !in.next->secondary->trimmed().isEmpty())
            parts << *in.next->secondary;
        if (in.next->remaining)
            parts << playerText(l, PlayerText::startsIn, QString::number(*in.next->remaining));
        // With "Pilot" and 5 remaining the message is "Pilot", the dot and the text for 5; with
        // only one part there is no dot, and with none the message stays unset.
        if (!parts.isEmpty())
            c.message = parts.join(QStringLiteral(" · "));
        // The test is whether a countdown exists, not its value, so 0 remaining still offers
        // cancel. Without a countdown there is nothing to cancel and one button remains, with the
        // same action as play now.
        if (in.next->remaining)
            c.actions = {
                noticeAction(playerText(l, PlayerText::playNow), "play", true, OverlayAction::playNow),
                noticeAction(playerText(l, PlayerText::cancel), "close", false, OverlayAction::cancelAutoplay)};
        else
            c.actions = {
                noticeAction(playerText(l, PlayerText::playNextEpisode), "skipNext", true, OverlayAction::playNow)};
        return c;
    }
    return std::nullopt;
}

PlayerStateOverlay playerStateOverlay(const StateInputs &in, const AppLocalizations &l)
{
    const PlayerSnapshot &s = in.snapshot;
    QString name;
    // The current media's title wins, then the last known one; with neither the panel's title is
    // empty.
    if (s.media && (*s.media)->title)
        name = *(*s.media)->title;
    else if (in.lastTitle)
        name = *in.lastTitle;
    const QString back = playerText(l, PlayerText::back);
    // An error outranks everything else, a reconnect count included.
    if (s.state == PlayerState::error) {
        const PlayerFailureKind kind = s.failure ? s.failure->kind : PlayerFailureKind::unknown;
        // Indexed by the integer value of the failure kind, so the names must stand in the enum's
        // order and a new kind needs an entry here; six names cover the values 0 to 5.
        static constexpr const char *kIcons[] = {"wifiOff", "devicesOther", "tvOff", "lock", "memory", "errorOutline"};
        PlayerPromptCard c;
        c.key = QStringLiteral("player-error");
        c.danger = true;
        c.icon = QString::fromLatin1(kIcons[int(kind)]);
        c.title =
            playerText(l, kind == PlayerFailureKind::drm ? PlayerText::protectedStream : PlayerText::playbackStopped);
        c.message = failureMessage(s.failure, in.maxConnections, l);
        // A protected stream gets no retry, so back becomes the primary action and the focus falls
        // on it at index 0. For the other kinds retry is at 0 and back follows as a plain action.
        if (kind != PlayerFailureKind::drm)
            c.actions << noticeAction(playerText(l, PlayerText::retry), "refresh", true, OverlayAction::retry);
        c.actions << noticeAction(back, "back", kind == PlayerFailureKind::drm, OverlayAction::back);
        return c;
    }
    // Idle with media still set does not count as nothing playing and goes on to the tests below.
    if (s.state == PlayerState::idle && !s.media) {
        PlayerPromptCard c;
        c.key = QStringLiteral("player-idle");
        c.icon = QStringLiteral("liveTv");
        c.title = playerText(l, PlayerText::nothingPlaying);
        c.message = playerText(l, PlayerText::pickSomething);
        c.actions = {noticeAction(back, "back", true, OverlayAction::back)};
        return c;
    }
    // Tested before opening and buffering: with reconnect 2 in the opening state the panel shows
    // the attempt, not the loading text.
    if (in.reconnect >= 1)
        return PlayerMessagePanel{name, reconnectingText(in.reconnect, l)};
    if (s.state == PlayerState::opening)
        return PlayerMessagePanel{name, playerText(l, PlayerText::loading)};
    if (s.state == PlayerState::buffering)
        return BufferingRing{};
    // No overlay; overlayView() then returns its defaults.
    return std::monostate{};
}

std::optional<PlayerNoticeCard> extraNoticeCard(const std::optional<PlayerExtraNotice> &notice, bool decoderNoticeShown,
                                                const AppLocalizations &l)
{
    // The decoder notice has precedence, so the two are not shown together.
    if (!notice || decoderNoticeShown)
        return std::nullopt;
    PlayerNoticeCard c;
    c.key = QStringLiteral("player-extra-notice");
    switch (*notice) {
    case PlayerExtraNotice::seekFailed: c.message = playerText(l, PlayerText::seekFailed); break;
    case PlayerExtraNotice::startPositionUnavailable:
        c.message = playerText(l, PlayerText::startPositionUnavailable);
        break;
    case PlayerExtraNotice::bitmapSubsInPerformance:
        c.message = playerText(l, PlayerText::pictureSubtitlesUnavailable);
        break;
    }
    c.actions = {noticeAction(playerText(l, PlayerText::dismiss), "close", false, OverlayAction::dismiss)};
    return c;
}

std::optional<PlayerNoticeCard> decoderNoticeCard(const std::optional<EngineNotice> &notice, const AppLocalizations &l)
{
    if (!notice)
        return std::nullopt;
    PlayerNoticeCard c;
    c.key = QStringLiteral("player-notice");
    // Names the mode the notice leads to, not the one in use.
    const QString mode = decoderModeLabel(notice->to, l);
    switch (notice->type) {
    case EngineNotice::Type::decoderSteppedDown: c.message = playerText(l, PlayerText::decoderSteppedDown, mode); break;
    case EngineNotice::Type::stepDownOffered:
        c.message = playerText(l, PlayerText::stepDownOffered, mode);
        // Only the offer has something to accept, so it alone gets a primary button; dismiss is
        // added after it and closes the list for each type.
        c.actions << noticeAction(playerText(l, PlayerText::useMode, mode), "autoFix", true, OverlayAction::useMode);
        break;
    case EngineNotice::Type::performanceSuggested: c.message = playerText(l, PlayerText::performanceSuggested); break;
    }
    c.actions << noticeAction(playerText(l, PlayerText::dismiss), "close", false, OverlayAction::dismiss);
    return c;
}

PlayerOverlayView overlayView(const PlayerStateOverlay &overlay)
{
    // Only the fields of the matching kind are filled; the others keep their defaults.
    PlayerOverlayView v;
    if (const auto *card = std::get_if<PlayerPromptCard>(&overlay)) {
        v.kind = PlayerOverlayKind::Kind::Card;
        v.key = card->key;
        v.icon = card->icon;
        v.title = card->title;
        v.itemLine = card->itemLine.value_or(QString());
        v.message = card->message.value_or(QString());
        v.danger = card->danger;
        // 0 is a possible countdown value, so -1 marks its absence.
        v.countdown = card->countdown.value_or(-1);
        // Counts in the list that overlayActionViews() returns, so both have to be called with the
        // same overlay.
        v.focusIndex = card->focusIndex();
    } else if (const auto *panel = std::get_if<PlayerMessagePanel>(&overlay)) {
        v.kind = PlayerOverlayKind::Kind::Panel;
        v.title = panel->title;
        v.message = panel->message;
    } else if (std::holds_alternative<BufferingRing>(overlay)) {
        v.kind = PlayerOverlayKind::Kind::Ring;
    }
    return v;
}

QVariantList overlayActionViews(const PlayerStateOverlay &overlay)
{
    // Only cards have actions; a panel, the ring and no overlay give an empty list.
    const auto *card = std::get_if<PlayerPromptCard>(&overlay);
    return card ? actionViews(card->actions) : QVariantList();
}

PlayerNoticeView noticeView(const std::optional<PlayerNoticeCard> &card)
{
    // Without a card the view is a default one, lacking the "notice" text that a real one carries.
    if (!card)
        return {};
    return {QStringLiteral("notice"), card->key, card->message, actionViews(card->actions)};
}

} // namespace torvel
