// What the buttons of the player page's centred overlay and notice cards do.

#include "frame/l10n/l10n_bridge.h"
#include "ui/player/player_screen.h"

namespace torvel {

void PlayerPage::dismissDecoderNotice()
{
    if (disposed() || !isStarted())
        return;
    // Asked before the dismissal: once the card goes, the focus area may no longer tell that the
    // card held the focus.
    const bool focused = focusOnNotice();
    deps_.playback->dismissDecoderNotice();
    if (!focused)
        return;
    // A focus that was elsewhere has been left alone above. With playback down the focus goes to
    // the state overlay's button, and the condition travels along so that it can be asked again
    // when the delayed move is due.
    if (isPlaybackDown())
        focusLater(QStringLiteral("player-state-action"), [this] { return isPlaybackDown(); });
    else
        revealControls(QStringLiteral("player-play"));
}

void PlayerPage::runOverlayAction(const QString &name)
{
    if (disposed() || !isStarted())
        return;
    // A name that doesn't parse is logged and changes nothing.
    const auto action = parseEnum<OverlayAction>(name);
    if (!action) {
        qWarning("PlayerScreen.runOverlayAction: no action named %s", qPrintable(name));
        return;
    }
    switch (*action) {
    case OverlayAction::retry: deps_.playback->retry(); break;
    case OverlayAction::back: leavePlayer(); break;
    case OverlayAction::resume: deps_.playback->answerResume(true); break;
    case OverlayAction::startOver: deps_.playback->answerResume(false); break;
    case OverlayAction::keepWatching: deps_.playback->keepWatchingAfterSleep(); break;
    case OverlayAction::stopSleep: deps_.playback->stopAfterSleep(); break;
    case OverlayAction::playNow: playNextNow(); break;
    case OverlayAction::cancelAutoplay: cancelAutoplay(true); break;
    // These two belong to the notice cards (runNoticeAction), so the centred overlay leaves them
    // without effect.
    case OverlayAction::useMode:
    case OverlayAction::dismiss: break;
    }
}

void PlayerPage::runNoticeAction(const QString &key, const QString &name)
{
    if (disposed() || !isStarted())
        return;
    const auto action = parseEnum<OverlayAction>(name);
    // This card has one outcome: whatever the name, even one that doesn't parse, the notice is
    // cleared.
    if (key == u"player-extra-notice") {
        const bool focused = focusOnNotice();
        deps_.playback->clearExtraNotice();
        if (focused && !isPlaybackDown())
            revealControls(QStringLiteral("player-play"));
        return;
    }
    if (key != u"player-notice" || !action)
        return;
    if (*action == OverlayAction::useMode) {
        const bool focused = focusOnNotice();
        deps_.playback->applyDecoderModeChange();
        if (focused && !isPlaybackDown())
            revealControls(QStringLiteral("player-play"));
        return;
    }
    // Each remaining action that parses counts as a dismissal, "retry" as much as "dismiss".
    dismissDecoderNotice();
}

} // namespace torvel
