/*
 * Carries the computed home layout and the sync state of the followed playlist to QML. Both parts
 * store a whole HomeLayout but compare only the fields they expose, so a change in one part's
 * fields does not wake the bindings of the other. The status part also listens to two feeds: it
 * copies what they say into plain members, then emits syncChanged(), and a layout made from the
 * new state arrives through show().
 */
#include "ui/home/home_parts.h"

#include "frame/clock.h"
#include "frame/provider_container.h"
#include "sync/sync_providers.h"
#include "sync/sync_status.h"

#include <QDateTime>
#include <QTimeZone>

namespace torvel {

namespace {

// Whole milliseconds are kept: 1,500,999 microseconds become 1500 ms, one and a half seconds after
// the epoch in UTC. No time gives an invalid QVariant.
QVariant homeTimeValue(const std::optional<UtcTime> &at)
{
    return at ? QVariant(QDateTime::fromMSecsSinceEpoch(microsSinceEpoch(*at) / 1000, QTimeZone::utc())) : QVariant();
}

} // namespace

// The QML enums follow the rules' order.
static_assert(int(HomeRowForm::items) == int(HomeRowsPart::Form::Items));
// The getters convert by number alone, so a new enumerator has to take the same place in both
// enums.
static_assert(int(HomeView::nothing) == int(HomeStatusPart::View::Nothing));
static_assert(int(HomePill::start) == int(HomeStatusPart::Pill::Start));
static_assert(int(HomeAutofocus::channels) == int(HomeRowsPart::Autofocus::Channels));

HomeRowsPart::Form HomeRowsPart::formOf(HomeRowForm form) { return Form(int(form)); }

void HomeRowsPart::show(const HomeLayout &layout)
{
    const bool differs = layout.continueForm != layout_.continueForm || layout.channelsForm != layout_.channelsForm ||
                         layout.moviesForm != layout_.moviesForm || layout.seriesForm != layout_.seriesForm ||
                         layout.seriesRowKey != layout_.seriesRowKey ||
                         layout.autofocusSection != layout_.autofocusSection;
    // Stored before the signal, so that bindings which read the getters in answer to it find the
    // new values.
    layout_ = layout;
    if (differs)
        emit changed();
}

HomeStatusPart::~HomeStatusPart() { stop(); }

// Leaves the values last read in place; follow() clears them itself. A second call finds nothing
// to end.
void HomeStatusPart::stop()
{
    for (const auto &c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    status_.reset();
    progress_.reset();
}

void HomeStatusPart::follow(ProviderContainer *container, std::optional<qint64> playlistId)
{
    stop();
    syncFailed_ = false;
    freshnessKnown_ = false;
    lastUpdate_ = QVariant();
    if (!playlistId || !container)
        return;
    status_ = container->read(syncStatusProvider(*playlistId));
    progress_ = container->read(syncProgressProvider(*playlistId));
    // A scheduler may keep no progress for a playlist: then there is none to follow.
    if (status_)
        connections_ << connect(status_.get(), &PlaylistSyncStatusFeed::changed, this, [this] {
            readStatus();
            emit syncChanged();
        });
    if (progress_)
        connections_ << connect(progress_.get(), &SyncProgressFeed::published, this, [this] {
            readProgress();
            emit syncChanged();
        });
    // The present state is taken without syncChanged(), so the caller can use it as soon as
    // follow() returns.
    if (status_ && status_->known())
        readStatus();
    readProgress();
}

void HomeStatusPart::readStatus()
{
    if (!status_)
        return;
    freshnessKnown_ = status_->known();
    lastUpdate_ = homeTimeValue(status_->latest().catalogUpdatedAt);
}

// A failed refresh is told until a later one succeeds, as on the playlist's card.
void HomeStatusPart::readProgress() { syncFailed_ = progress_ && progress_->lastFailure().has_value(); }

void HomeStatusPart::show(const HomeLayout &layout)
{
    const bool differs =
        layout.view != layout_.view || layout.pill != layout_.pill || layout.sections != layout_.sections;
    layout_ = layout;
    if (differs)
        emit changed();
}

HomeStatusPart::View HomeStatusPart::view() const { return View(int(layout_.view)); }

HomeStatusPart::Pill HomeStatusPart::pill() const { return Pill(int(layout_.pill)); }

} // namespace torvel
