#include "ui/player/player_screen_parts.h"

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

void PlayerControlsPart::show(Values values)
{
    if (takeWhenChanged(v_, std::move(values)))
        emit changed();
}

void PlayerControlsPart::showPosition(qint64 positionMs, qint64 durationMs)
{
    const bool position = takeWhenChanged(positionMs_, positionMs);
    if (takeWhenChanged(durationMs_, durationMs) || position)
        emit positionChanged();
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
}

bool PlayerAutoplayPart::cancel()
{
    ticker_->stop();
    if (!offer_)
        return false;
    offer_.reset();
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
    if (ticked_)
        ticked_();
}

void PlayerAutoplayPart::show(Values values)
{
    if (takeWhenChanged(v_, values))
        emit changed();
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

void PlayerPanelsPart::show(const QString &open)
{
    if (takeWhenChanged(open_, open))
        emit changed();
}

void PlayerPiecesPart::show(Values values)
{
    if (takeWhenChanged(v_, std::move(values)))
        emit changed();
}

} // namespace torvel
