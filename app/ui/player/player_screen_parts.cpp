#include "ui/player/player_screen_parts.h"

#include "frame/l10n/l10n.h"
#include "ui/player/player_texts.h"

#include <algorithm>

namespace torvel {

using namespace std::chrono_literals;

namespace {

constexpr auto kToastFor = 1500ms;
constexpr int kCountdownSeconds = 10;

// Takes `next` when it differs; true when it did.
template <typename T>
bool takeWhenChanged(T &held, T next)
{
    if (held == next)
        return false;
    held = std::move(next);
    return true;
}

} // namespace

template <typename Change>
bool PlayerBarsPart::update(Change change)
{
    const Shown before = current();
    change();
    if (current() == before)
        return false;
    emit changed();
    return true;
}

bool PlayerBarsPart::reveal()
{
    return update([this] {
        visible_ = true;
        passive_ = false;
    });
}

bool PlayerBarsPart::revealPassively()
{
    if (visible_)
        return false;
    return update([this] {
        visible_ = true;
        passive_ = true;
    });
}

bool PlayerBarsPart::hide()
{
    if (!visible_)
        return false;
    return update([this] {
        visible_ = false;
        passive_ = false;
    });
}

void PlayerBarsPart::showFacts(Facts facts)
{
    update([this, &facts] { f_ = std::move(facts); });
}

void PlayerBarsPart::showPosition(qint64 positionMs, qint64 durationMs)
{
    const bool position = takeWhenChanged(positionMs_, positionMs);
    if (takeWhenChanged(durationMs_, durationMs) || position)
        emit positionChanged();
}

void PlayerShownItemPart::show(const Source &source, const AppLocalizations *l)
{
    Values next;
    if (const auto &media = source.media) {
        next.title = (*media)->title.value_or(QString());
        next.image = (*media)->image.value_or(QString()).trimmed();
        next.playlistId = (*media)->playlistId;
        if (l && (*media)->catchupBase)
            next.kindBadge = playerText(*l, PlayerText::replay);
        else if (l && (*media)->kind != MediaKind::live)
            next.kindBadge = playerText(*l, source.audioOnly ? PlayerText::radio : PlayerText::onDemand);
    }
    if (const PlayRequestPtr &r = source.request) {
        next.hasPrevious = r->hooks.previous.has_value();
        next.hasNext = r->hooks.next.has_value();
        next.hasLastChannel = bool(r->hooks.onLastChannel);
        next.hasEpisodes = bool(r->hooks.episodesPanelBuilder);
    }
    next.infoInControls = source.hasInfo && !source.audioOnly;
    if (takeWhenChanged(v_, std::move(next)))
        emit changed();
}

void PlayerControlsLayoutPart::follow(WindowChannel *window)
{
    if (window_)
        disconnect(window_, nullptr, this, nullptr);
    window_ = window;
    if (window_)
        connect(window_, &WindowChannel::fullScreenChanged, this, &PlayerControlsLayoutPart::changed);
}

bool PlayerControlsLayoutPart::report(qreal top, qreal bottom, qreal edge, qreal below)
{
    const qreal t = std::max<qreal>(0, top - 2 * edge + 16);
    const qreal b = std::max<qreal>(0, bottom - 2 * edge + 16);
    const qreal reach = std::max<qreal>(0, bottom) + std::max<qreal>(0, below);
    if (topInset_ == t && bottomInset_ == b && reach_ == reach)
        return false;
    const bool insets = topInset_ != t || bottomInset_ != b;
    topInset_ = t;
    bottomInset_ = b;
    reach_ = reach;
    if (insets)
        emit changed();
    return true;
}

void PlayerToastsPart::start(TimerClock &clock, std::function<void()> ended)
{
    ended_ = std::move(ended);
    auto timer = [this, &clock](auto end) {
        auto t = clock.createTimer(false);
        connect(t.get(), &ClockTimer::timeout, this, [this, end] {
            end();
            if (ended_)
                ended_();
        });
        return t;
    };
    seekStripTimer_ = timer([this] { seekStrip_ = false; });
    volumeTimer_ = timer([this] { volume_ = false; });
    trackTimer_ = timer([this] { track_.reset(); });
}

void PlayerToastsPart::stop()
{
    for (const auto &t : {seekStripTimer_.get(), volumeTimer_.get(), trackTimer_.get()})
        if (t)
            t->stop();
}

void PlayerToastsPart::raiseSeekStrip()
{
    seekStrip_ = true;
    seekStripTimer_->start(kToastFor);
}

void PlayerToastsPart::raiseVolume()
{
    volume_ = true;
    volumeTimer_->start(kToastFor);
}

void PlayerToastsPart::raiseTrack(Track track)
{
    track_ = std::move(track);
    trackTimer_->start(kToastFor);
}

void PlayerToastsPart::show(Values values)
{
    if (takeWhenChanged(v_, std::move(values)))
        emit changed();
}

void PlayerAutoplayPart::start(TimerClock &clock, std::function<void()> ticked, std::function<void()> due)
{
    ticked_ = std::move(ticked);
    due_ = std::move(due);
    ticker_ = clock.createTimer(true);
    connect(ticker_.get(), &ClockTimer::timeout, this, &PlayerAutoplayPart::tick);
}

void PlayerAutoplayPart::stop()
{
    if (ticker_)
        ticker_->stop();
}

void PlayerAutoplayPart::offer(HookItem next, bool countDown)
{
    ticker_->stop();
    offer_ = Offer{std::move(next), countDown ? std::optional(kCountdownSeconds) : std::nullopt};
    if (countDown)
        ticker_->start(1s);
    emit changed();
}

bool PlayerAutoplayPart::cancel()
{
    ticker_->stop();
    if (!offer_)
        return false;
    offer_.reset();
    emit changed();
    return true;
}

void PlayerAutoplayPart::tick()
{
    if (!offer_) {
        ticker_->stop();
        return;
    }
    const int remaining = offer_->remaining.value_or(0);
    if (remaining <= 1) {
        ticker_->stop();
        if (due_)
            due_();
        return;
    }
    offer_->remaining = remaining - 1;
    emit changed();
    if (ticked_)
        ticked_();
}

void PlayerNoticesPart::showOverlay(PlayerOverlayView overlay, QVariantList actions)
{
    if (takeWhenChanged(overlay_, std::move(overlay)))
        emit overlayChanged();
    if (takeWhenChanged(actions_, std::move(actions)))
        emit overlayActionsChanged();
}

void PlayerNoticesPart::showNotices(PlayerNoticeView extra, PlayerNoticeView decoder)
{
    const bool extraChanged = takeWhenChanged(extra_, std::move(extra));
    if (takeWhenChanged(decoder_, std::move(decoder)) || extraChanged)
        emit changed();
}

bool PlayerPanelsPart::setOpen(Panel panel)
{
    if (!takeWhenChanged(open_, panel))
        return false;
    emit changed();
    return true;
}

QString PlayerPanelsPart::name(Panel panel)
{
    switch (panel) {
    case Panel::Channels: return QStringLiteral("channels");
    case Panel::Episodes: return QStringLiteral("episodes");
    case Panel::Options: return QStringLiteral("options");
    case Panel::None: break;
    }
    return QStringLiteral("none");
}

PlayerPanelsPart::Panel PlayerPanelsPart::fromName(const QString &name)
{
    if (name == u"channels")
        return Panel::Channels;
    if (name == u"episodes")
        return Panel::Episodes;
    if (name == u"options")
        return Panel::Options;
    return Panel::None;
}

void PlayerPiecesPart::show(Values values)
{
    if (takeWhenChanged(v_, std::move(values)))
        emit changed();
}

} // namespace torvel
