/*
 * Moves one video item between the host itself for full screen, an active slot, and a hidden state
 * in the host. The registry's changed signal runs place(), which works out the target from
 * scratch, so repeated calls do no harm. Size hooks on the current slot keep the video as large as
 * the slot, and geometryChange does the same for the host. Registry and output are set by hand or
 * read from the container at completion.
 */
#include "ui/player/player_host.h"

#include "player/media_backend.h"
#include "player/player_providers.h"
#include "ui/kit/ui_services.h"
#include "ui/player/player_overlays.h"

namespace torvel {

PlayerHost::PlayerHost(QQuickItem *parent) : QQuickItem(parent), video_(new MpvVideoItem(this))
{
    video_->setObjectName(QStringLiteral("torvel-player-video"));
    video_->setVisible(false);
    video_->setZ(-1); // beneath the pages when it fills the host
    video_->setAcceptedMouseButtons(Qt::NoButton);
}

void PlayerHost::setRegistry(VideoSlotRegistry *registry)
{
    if (registry_)
        disconnect(registry_, nullptr, this, nullptr);
    registry_ = registry;
    if (registry_) {
        connect(registry_, &VideoSlotRegistry::changed, this, &PlayerHost::place);
        // A screen's preview box says what this page would say.
        registry_->setFailureWording(
            [](const std::optional<PlayerFailure> &failure, std::optional<int> maxConnections,
               const AppLocalizations &l10n) { return failureMessage(failure, maxConnections, l10n); });
    }
    place();
}

void PlayerHost::setVideoOutput(MpvVideoOutput *output) { video_->setOutput(output); }

void PlayerHost::componentComplete()
{
    QQuickItem::componentComplete();
    auto *container = UiServices::containerOf(this);
    // A registry set earlier wins: neither registry nor output is then read from the container,
    // and output changes are not followed.
    if (!container || registry_)
        return;
    setRegistry(container->read(videoSlotRegistryProvider()).get()); // the container outlives the engine
    MediaBackend *backend = container->read(mediaBackendProvider()).get();
    setVideoOutput(backend->videoOutput());
    connect(backend, &MediaBackend::videoOutputChanged, this, &PlayerHost::setVideoOutput);
}

void PlayerHost::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (placement_ == u"fullScreen")
        video_->setSize(size());
}

void PlayerHost::place()
{
    QString next = QStringLiteral("hidden");
    QQuickItem *holder = this;
    if (registry_ && registry_->hasFullScreenHost()) {
        next = QStringLiteral("fullScreen");
    } else if (const void *owner = registry_ ? registry_->newestActiveSlot() : nullptr) {
        const auto *entry = registry_->slotOf(owner);
        // A place that is gone, is no QQuickItem or belongs to another window leaves the result at
        // hidden, with the host as holder.
        if (auto *slot = qobject_cast<QQuickItem *>(entry->place.data()); slot && slot->window() == window()) {
            next = QStringLiteral("slot");
            holder = slot;
        }
    }
    // Hooks are rebuilt only when the holder changes, so a repeated call does not stack
    // connections on the same slot.
    if (holder_ != holder) {
        for (const auto &c : holderHooks_)
            disconnect(c);
        holderHooks_.clear();
        holder_ = holder;
        video_->setParentItem(holder);
        if (holder != this) {
            // The slot goes before its entry: the view comes home at once.
            auto follow = [this, holder] { video_->setSize(holder->size()); };
            holderHooks_ = {connect(holder, &QQuickItem::widthChanged, video_, follow),
                            connect(holder, &QQuickItem::heightChanged, video_, follow),
                            connect(holder, &QObject::destroyed, this, [this] {
                                // With holder_ cleared, the next place() attaches the video
                                // afresh. setParentItem changes the visual parent, not the QObject
                                // owner.
                                holder_ = nullptr;
                                video_->setParentItem(this);
                                video_->setVisible(false);
                                placement_ = QStringLiteral("hidden");
                                emit placementChanged();
                            })};
        }
    }
    video_->setSize(holder == this ? size() : holder->size());
    video_->setPosition({0, 0});
    video_->setZ(holder == this ? -1 : 0);
    video_->setVisible(next != u"hidden");
    // The signal follows the finished move. Going from one slot to another emits nothing, as the
    // placement stays "slot".
    if (next != placement_) {
        placement_ = next;
        emit placementChanged();
    }
}

} // namespace torvel
