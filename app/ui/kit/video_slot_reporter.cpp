/*
 * Reports where an item lies in its window to the video slot registry, frame by frame, and tells
 * whether playback failed while this item holds the picture. On completion the item finds the
 * registry through its engine's container and hooks itself to its window's frames. Each report
 * that goes out first looks for the player controller until one has been set. Signals of the
 * registry, the controller and its engine all lead to followFailure, which keeps the flag that
 * failureText depends on.
 */
#include "ui/kit/video_slot_reporter.h"

#include "frame/l10n/l10n_bridge.h"
#include "player/player_controller.h"
#include "player/player_providers.h"
#include "ui/kit/ui_services.h"

#include <QQuickWindow>
#include <QTimer>

namespace torvel {

VideoSlotReporter::VideoSlotReporter(QQuickItem *parent) : QQuickItem(parent) {}

VideoSlotReporter::~VideoSlotReporter()
{
    // The entry goes one frame later, as the window would have drawn it.
    if (registry_ && !registry_->isDisposed())
        QTimer::singleShot(16, registry_.data(), [registry = registry_, owner = static_cast<const void *>(this)] {
            // The captured address serves only as a key here, since the item itself is already
            // gone.
            if (registry)
                registry->removeSlot(owner);
        });
}

void VideoSlotReporter::setBorderRadius(qreal radius)
{
    if (radius_ == radius)
        return;
    radius_ = radius;
    emit borderRadiusChanged();
    // The registry learns the new radius from the next report, so a frame is asked for.
    if (window_)
        window_->update();
}

void VideoSlotReporter::componentComplete()
{
    QQuickItem::componentComplete();
    auto *container = UiServices::containerOf(this);
    if (!registry_ && container)
        registry_ = container->read(videoSlotRegistryProvider()).get(); // the container outlives the engine
    if (registry_)                                                      // whether this box holds the picture
        connect(registry_, &VideoSlotRegistry::changed, this, &VideoSlotReporter::followFailure);
    followController();
    // The scene change may have attached this window already; attach ignores a repeat.
    attach(window());
}

void VideoSlotReporter::followController()
{
    // Only once playback exists: a box alone starts no player.
    if (controllerSet_)
        return;
    auto *container = UiServices::containerOf(this);
    if (container && container->exists(playerControllerProvider()))
        setController(container->read(playerControllerProvider()).get());
}

void VideoSlotReporter::setController(PlayerController *controller)
{
    // Set even for a null controller, so that followController no longer replaces what was given.
    controllerSet_ = true;
    for (const auto &c : controllerHooks_)
        disconnect(c);
    controllerHooks_.clear();
    controller_ = controller;
    if (controller_) {
        controllerHooks_.push_back(
            connect(controller_, &PlayerController::snapshotChanged, this, &VideoSlotReporter::followFailure));
        if (PlayerEngine *engine = controller_->engine())
            controllerHooks_.push_back(
                connect(engine, &PlayerEngine::snapshotChanged, this, &VideoSlotReporter::followFailure));
    }
    followFailure();
}

void VideoSlotReporter::followFailure()
{
    // Only the box that holds the picture speaks for it.
    const bool holds =
        registry_ && !registry_->isDisposed() && registry_->newestActiveSlot() == static_cast<const void *>(this);
    const bool failed = holds && controller_ && controller_->snapshot().state == PlayerState::error;
    // The text may change with the failure while the flag stays.
    if (failed != failed_ || failed) {
        failed_ = failed;
        emit failureChanged();
    }
}

QString VideoSlotReporter::failureText(L10nTexts *texts) const
{
    if (!failed_ || !controller_)
        return {};
    std::optional<int> maxConnections;
    if (PlayerEngine *engine = controller_->engine())
        maxConnections = engine->snapshot().maxConnections;
    if (!registry_ || registry_->isDisposed())
        return {};
    return registry_->failureWording(controller_->snapshot().failure, maxConnections, localizationsOf(texts));
}

void VideoSlotReporter::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange)
        attach(data.window);
}

// Keeps one window at most driving the reports: the old hook goes first, and a null window leaves
// the item detached.
void VideoSlotReporter::attach(QQuickWindow *window)
{
    if (window == window_)
        return;
    disconnect(frameHook_);
    window_ = window;
    // Every frame: the registry ignores a report that did not change, and a
    // scroll, a page change or a move all make a frame.
    if (window_) {
        frameHook_ = connect(window_, &QQuickWindow::afterAnimating, this, &VideoSlotReporter::report);
        window_->update();
    }
}

// Cuts the scene rectangle by each clipping ancestor, starting at the parent. A box from y 500 to
// 700 in a list clipped to 0 to 600 keeps a height of 100; one wholly outside gives an empty
// rectangle.
QRectF VideoSlotReporter::visibleWindowRect(const QQuickItem *item, QRectF rect)
{
    for (const QQuickItem *a = item->parentItem(); a; a = a->parentItem())
        if (a->clip())
            rect &= a->mapRectToScene(a->clipRect());
    if (rect.width() <= 0 || rect.height() <= 0)
        return {};
    return rect;
}

VideoSlotRegistry::SlotEntry VideoSlotReporter::currentEntry() const
{
    VideoSlotRegistry::SlotEntry e;
    e.fullRect = mapRectToScene(QRectF(0, 0, width(), height()));
    e.visibleRect = visibleWindowRect(this, e.fullRect);
    e.borderRadius = radius_;
    e.active = isVisible() && window() && window()->isVisible();
    // One ancestor whose onTop is false is enough to clear routeCurrent; ancestors without that
    // property are passed over.
    for (const QQuickItem *a = parentItem(); a; a = a->parentItem()) {
        const QVariant onTop = a->property("onTop"); // a page of a page stack
        if (onTop.isValid() && !onTop.toBool())
            e.routeCurrent = false;
    }
    e.place = const_cast<VideoSlotReporter *>(this);
    return e;
}

// Without a width and height nothing is sent, so an entry reported earlier is not updated from
// here.
void VideoSlotReporter::report()
{
    if (!registry_ || registry_->isDisposed() || width() <= 0 || height() <= 0)
        return;
    followController();
    registry_->reportSlot(this, currentEntry());
}

void VideoSlotReporter::openPlayer()
{
    // Unlike followController, this reads the controller without checking that it exists, as
    // opening the player is a request for playback.
    if (auto *container = UiServices::containerOf(this)) [[maybe_unused]]
        auto opening = container->read(playerControllerProvider())->openPlayerRoute();
}

} // namespace torvel
