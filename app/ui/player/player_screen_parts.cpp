#include "ui/player/player_screen_parts.h"

namespace torvel {

void PlayerControlsPart::show(Values values)
{
    if (values == v_)
        return;
    v_ = std::move(values);
    emit changed();
}

void PlayerControlsPart::showPosition(qint64 positionMs, qint64 durationMs)
{
    if (positionMs == positionMs_ && durationMs == durationMs_)
        return;
    positionMs_ = positionMs;
    durationMs_ = durationMs;
    emit positionChanged();
}

void PlayerToastsPart::show(Values values)
{
    if (values == v_)
        return;
    v_ = std::move(values);
    emit changed();
}

void PlayerAutoplayPart::show(Values values)
{
    if (values == v_)
        return;
    v_ = values;
    emit changed();
}

void PlayerNoticesPart::showOverlay(PlayerOverlayView overlay, QVariantList actions)
{
    if (!(overlay == overlay_)) {
        overlay_ = std::move(overlay);
        emit overlayChanged();
    }
    if (actions != actions_) {
        actions_ = std::move(actions);
        emit overlayActionsChanged();
    }
}

void PlayerNoticesPart::showNotices(PlayerNoticeView extra, PlayerNoticeView decoder)
{
    if (extra == extra_ && decoder == decoder_)
        return;
    extra_ = std::move(extra);
    decoder_ = std::move(decoder);
    emit changed();
}

void PlayerPanelsPart::show(const QString &open)
{
    if (open == open_)
        return;
    open_ = open;
    emit changed();
}

void PlayerPiecesPart::show(Values values)
{
    if (values == v_)
        return;
    v_ = std::move(values);
    emit changed();
}

} // namespace torvel
