/*
 * Chooses the source a picture shows: the primary address, then the fallback, then none, which
 * counts as failed. rebuild() starts again from the primary, also when the image cache generation
 * moves, while loadFailed() only steps forward. Both emit sourceChanged once, after the fields
 * have settled.
 */
#include "frame/images/artwork_controller.h"

#include "frame/images/art_image_provider.h"

#include <atomic>

namespace torvel {

namespace {

// Relaxed order is enough, since serials need only be distinct.
std::atomic<int> nextSerial{0};

} // namespace

ArtworkController::ArtworkController(QObject *parent)
    : QObject(parent), serial_(nextSerial.fetch_add(1, std::memory_order_relaxed))
{
    connect(&ImageGeneration::instance(), &ImageGeneration::changed, this, &ArtworkController::rebuild);
}

void ArtworkController::setReduceMotion(bool v)
{
    if (reduceMotion_ == v)
        return;
    reduceMotion_ = v;
    emit reduceMotionChanged();
}

void ArtworkController::rebuild()
{
    const QString primary = url_.trimmed();
    const QString fallback = fallbackUrl_.trimmed();
    source_.clear();
    failed_ = true;
    usingFallback_ = false;
    current_.clear();
    if (!primary.isEmpty()) {
        if (!show(primary, false))
            showFallbackOrPlaceholder();
    } else if (!fallback.isEmpty()) {
        show(fallback, true);
    }
    publish();
}

bool ArtworkController::show(const QString &address, bool fallback)
{
    current_ = address;
    usingFallback_ = fallback;
    source_ = artworkSource(address, playlistId_, blurred_);
    failed_ = source_.isEmpty();
    return !failed_;
}

void ArtworkController::showFallbackOrPlaceholder()
{
    const QString fallback = fallbackUrl_.trimmed();
    // A fallback already in use, or equal to the address that just failed, is not tried again;
    // otherwise repeated failures would loop.
    if (!usingFallback_ && !fallback.isEmpty() && fallback != current_ && show(fallback, true))
        return;
    source_.clear();
    failed_ = true;
}

void ArtworkController::loadFailed()
{
    if (failed_)
        return;
    showFallbackOrPlaceholder();
    publish();
}

void ArtworkController::publish() { emit sourceChanged(); }

} // namespace torvel
