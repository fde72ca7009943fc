#include "ui/player/player_screen_parts.h"

namespace torvel {

namespace {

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

void PlayerToastsPart::show(Values values)
{
    if (takeWhenChanged(v_, std::move(values)))
        emit changed();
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
