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
    connections_ << connect(p, &PlayerScreenPlayback::extraNoticeChanged, this, &PlayerScreen::onExtraNotice);
    connections_ << connect(p, &PlayerScreenPlayback::decoderNoticeChanged, this, &PlayerScreen::onDecoderNotice);
    connections_ << connect(p, &PlayerScreenPlayback::engineChanged, this, &PlayerScreen::changed);
    // Every change of the page may change what the overlay and notices show.
    connections_ << connect(this, &PlayerScreen::changed, this, &PlayerScreen::refreshOverlays);
    refreshOverlays();
    if (p->extraNotice())
        onExtraNotice();
    if (p->decoderNotice())
        onDecoderNotice();
}

const AppLocalizations &PlayerScreen::localizations() const
{
    return texts_ ? texts_->localizations() : appLocalizationsFor(AppLanguage::en);
}

void PlayerScreen::setTexts(L10nTexts *texts)
{
    if (texts_ == texts)
        return;
    texts_ = texts;
    emit textsChanged();
    // Only the overlay and notice texts follow it; the page's other texts
    // take the language from their callers.
    refreshOverlays();
}

std::optional<PlayerPromptCard> PlayerScreen::prompt(const AppLocalizations &l) const
{
    if (!started_)
        return std::nullopt;
    PromptInputs in;
    in.playbackDown = isPlaybackDown();
    if (deps_.playback->resumePromptStands())
        in.resume = deps_.playback->resumePrompt().value_or(ResumePrompt{});
    in.sleepPaused = deps_.playback->sleepPaused();
    if (autoplay_)
        in.next = PromptInputs::NextOffer{autoplay_->next.label, autoplay_->next.subtitle, autoplay_->remaining};
    return playerPrompt(in, l);
}

PlayerStateOverlay PlayerScreen::stateOverlay(const AppLocalizations &l) const
{
    if (!started_)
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

void PlayerScreen::refreshOverlays()
{
    if (disposed_ || !started_)
        return;
    const AppLocalizations &l = localizations();
    const auto card = prompt(l);
    QVariantMap overlay = card ? overlayMap(*card) : overlayMap(stateOverlay(l));
    QVariantList actions = overlay.take(QStringLiteral("actions")).toList();
    if (overlay != shownOverlay_) {
        shownOverlay_ = std::move(overlay);
        emit overlayChanged();
    }
    if (actions != shownOverlayActions_) {
        shownOverlayActions_ = std::move(actions);
        emit overlayActionsChanged();
    }
    QVariantMap extra = noticeMap(extraNotice(l));
    QVariantMap decoder = noticeMap(decoderNotice(l));
    if (extra != shownExtraNotice_ || decoder != shownDecoderNoticeCard_) {
        shownExtraNotice_ = std::move(extra);
        shownDecoderNoticeCard_ = std::move(decoder);
        emit noticesChanged();
    }
}

std::optional<PlayerNoticeCard> PlayerScreen::extraNotice(const AppLocalizations &l) const
{
    if (!started_)
        return std::nullopt;
    return torvel::extraNoticeCard(deps_.playback->extraNotice(), deps_.playback->decoderNotice().has_value(), l);
}

std::optional<PlayerNoticeCard> PlayerScreen::decoderNotice(const AppLocalizations &l) const
{
    if (!started_)
        return std::nullopt;
    return torvel::decoderNoticeCard(deps_.playback->decoderNotice(), l);
}

void PlayerScreen::onExtraNotice()
{
    if (disposed_)
        return;
    extraNoticeTimer_->stop();
    if (deps_.playback->extraNotice())
        extraNoticeTimer_->start(kNoticeFor);
    emit changed();
}

void PlayerScreen::extraNoticeTimeout() { deps_.playback->clearExtraNotice(); }

void PlayerScreen::onDecoderNotice()
{
    if (disposed_)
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
                   [this, notice] { return deps_.playback->decoderNotice() == notice && openPanel_ == Panel::none; });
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
    if (disposed_ || !started_)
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
    if (disposed_ || !started_)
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
    if (disposed_ || !started_)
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
