// The player page's centred overlay and its notice cards: what they show,
// their lifetimes and what their buttons do.

#include "frame/l10n/l10n_bridge.h"
#include "ui/player/player_screen.h"

namespace torvel {

using namespace std::chrono_literals;

namespace {
constexpr auto kNoticeFor = 8s;
}

void PlayerScreen::startNotices()
{
    extraNoticeTimer_ = makeTimer(false, &PlayerScreen::extraNoticeTimeout);
    decoderNoticeTimer_ = makeTimer(false, &PlayerScreen::decoderNoticeTimeout);
    PlayerScreenPlayback *p = deps_.playback.get();
    scope().own(connect(p, &PlayerScreenPlayback::extraNoticeChanged, this, &PlayerScreen::onExtraNotice));
    scope().own(connect(p, &PlayerScreenPlayback::decoderNoticeChanged, this, &PlayerScreen::onDecoderNotice));
    scope().own(connect(p, &PlayerScreenPlayback::engineChanged, this, &PlayerScreen::changed));
    // Every change of the page may change what any part shows.
    scope().own(connect(this, &PlayerScreen::changed, this, &PlayerScreen::refreshParts));
    refreshParts();
    if (p->extraNotice())
        onExtraNotice();
    if (p->decoderNotice())
        onDecoderNotice();
}

const AppLocalizations &PlayerScreen::localizations() const { return l10n(); }

std::optional<PlayerPromptCard> PlayerScreen::prompt(const AppLocalizations &l) const
{
    if (!isStarted())
        return std::nullopt;
    PromptInputs in;
    in.playbackDown = isPlaybackDown();
    if (deps_.playback->resumePromptStands())
        in.resume = deps_.playback->resumePrompt().value_or(ResumePrompt{});
    in.sleepPaused = deps_.playback->sleepPaused();
    if (const auto &offer = autoplayPart_.current())
        in.next = PromptInputs::NextOffer{offer->next.label, offer->next.subtitle, offer->remaining};
    return playerPrompt(in, l);
}

PlayerStateOverlay PlayerScreen::stateOverlay(const AppLocalizations &l) const
{
    if (!isStarted())
        return std::monostate{};
    StateInputs in;
    in.snapshot = deps_.playback->snapshot();
    if (lastRequest_)
        in.lastTitle = lastRequest_->media->title;
    const PlayerEngineSnapshot engine = deps_.playback->engineSnapshot();
    in.reconnect = engine.reconnect;
    in.maxConnections = engine.maxConnections;
    return playerStateOverlay(in, l);
}

void PlayerScreen::refreshParts()
{
    if (disposed() || !isStarted())
        return;
    L10nTexts *texts = this->texts();
    if (deps_.subtitleStyle)
        deps_.subtitleStyle->setControlsReach(controlsShown() ? controlsLayout_.reach() : 0);
    bars_.showFacts({.pinned = controlsPinned(),
                     .playbackDown = isPlaybackDown(),
                     .hasMedia = hasMedia(),
                     .audioOnly = audioOnly(),
                     .playing = playing(),
                     .plainLive = plainLive(),
                     .panelOpen = panels_.anyOpen()});
    shownItem_.show({.media = shownMedia(),
                     .request = deps_.playback->currentRequest(),
                     .audioOnly = audioOnly(),
                     .hasInfo = controlsInfo_.model != nullptr},
                    texts ? &texts->localizations() : nullptr);
    bars_.showPosition(positionMs(), durationMs());
    toasts_.show({.seekStripVisible = seekStripShown(),
                  .volumeVisible = volumeToastVisible(),
                  .volumeIcon = volumeToastIcon(),
                  .volumeText = volumeToastVisible() ? volumeToastText(texts) : QString(),
                  .trackShown = trackToastShown(),
                  .trackIcon = trackToastIcon(),
                  .trackText = trackToastShown() ? trackToastText(texts) : QString()});
    refreshOverlays();
}

void PlayerScreen::refreshOverlays()
{
    const AppLocalizations &l = localizations();
    const auto card = prompt(l);
    const PlayerStateOverlay overlay = card ? PlayerStateOverlay(*card) : stateOverlay(l);
    notices_.showOverlay(overlayView(overlay), overlayActionViews(overlay));
    notices_.showNotices(noticeView(extraNotice(l)), noticeView(decoderNotice(l)));
}

std::optional<PlayerNoticeCard> PlayerScreen::extraNotice(const AppLocalizations &l) const
{
    if (!isStarted())
        return std::nullopt;
    return torvel::extraNoticeCard(deps_.playback->extraNotice(), deps_.playback->decoderNotice().has_value(), l);
}

std::optional<PlayerNoticeCard> PlayerScreen::decoderNotice(const AppLocalizations &l) const
{
    if (!isStarted())
        return std::nullopt;
    return torvel::decoderNoticeCard(deps_.playback->decoderNotice(), l);
}

void PlayerScreen::onExtraNotice()
{
    if (disposed())
        return;
    extraNoticeTimer_->stop();
    if (deps_.playback->extraNotice())
        extraNoticeTimer_->start(kNoticeFor);
    emit changed();
}

void PlayerScreen::extraNoticeTimeout() { deps_.playback->clearExtraNotice(); }

void PlayerScreen::onDecoderNotice()
{
    if (disposed())
        return;
    const std::optional<EngineNotice> notice = deps_.playback->decoderNotice();
    const bool fresh = notice != shownDecoderNotice_;
    shownDecoderNotice_ = notice;
    emit changed();
    if (!fresh)
        return;
    decoderNoticeTimer_->stop();
    if (!notice)
        return;
    if (notice->type == EngineNotice::Type::stepDownOffered) {
        // An offer stays until answered, and takes the focus once drawn.
        focusLater(QStringLiteral("player-notice-action"),
                   [this, notice] { return deps_.playback->decoderNotice() == notice && !panels_.anyOpen(); });
    } else {
        decoderNoticeTimer_->start(kNoticeFor);
    }
}

void PlayerScreen::decoderNoticeTimeout()
{
    const auto notice = deps_.playback->decoderNotice();
    if (notice && notice->type != EngineNotice::Type::stepDownOffered)
        deps_.playback->dismissDecoderNotice();
}

void PlayerScreen::dismissDecoderNotice()
{
    if (disposed() || !isStarted())
        return;
    const bool focused = focusOnNotice();
    deps_.playback->dismissDecoderNotice();
    if (!focused)
        return;
    if (isPlaybackDown())
        focusLater(QStringLiteral("player-state-action"), [this] { return isPlaybackDown(); });
    else
        revealControls(QStringLiteral("player-play"));
}

void PlayerScreen::runOverlayAction(const QString &name)
{
    if (disposed() || !isStarted())
        return;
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
    case OverlayAction::useMode:
    case OverlayAction::dismiss: break;
    }
}

void PlayerScreen::runNoticeAction(const QString &key, const QString &name)
{
    if (disposed() || !isStarted())
        return;
    const auto action = parseEnum<OverlayAction>(name);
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
    dismissDecoderNotice();
}

} // namespace torvel
