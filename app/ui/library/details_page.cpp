/*
 * Takes a details page from its location to the playlist it shows. pageLocationChanged() sets the
 * key that canStart() requires, and start() then follows the active playlist, whose answers arrive
 * in setActivePlaylistId(). A new id drops the old favorite flag and goes to followPlaylist(); no
 * id stops the requests. The watches share the page's ScreenScope, where advancing a slot outdates
 * its running request so that later values are not applied.
 */
#include "ui/library/details_page.h"

#include "data/read_providers.h"
#include "data/user_reads.h"
#include "sources/playlists_dao.h"
#include "ui/kit/active_playlist_follow.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_services.h"
#include "ui/library/detail_source_follow.h"
#include "ui/library/details_rules.h"
#include "ui/library/details_texts.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

#include <QCoroTask>

namespace torvel {

namespace {

// Takes its arguments by value: they live in the coroutine's frame, so the write can finish after
// the page that started it is gone.
QCoro::Task<void> toggleDetailsFavoriteFlow(std::shared_ptr<FavoritesRepository> favorites, DetailsFavoriteEntry entry,
                                            QString key, Section section)
{
    try {
        auto task =
            favorites->toggle(std::move(entry.image), std::move(key), std::move(entry.name), entry.playlistId, section);
        co_await std::move(task);
    } catch (...) {
        // The button follows the favorite watch; a failed write changes nothing.
    }
}

} // namespace

// ---- the page -----------------------------------------------------------------

DetailsPage::DetailsPage(const char *follow, Section section, QObject *parent)
    : ScreenPage(parent), follow_(follow), favorite_(*this, scope(), section, favoriteSlot)
{}

DetailsPage::~DetailsPage() = default;

void DetailsPage::pageLocationChanged()
{
    // The page's parameters never change: the router gives each location its page.
    if (key_)
        return;
    const RouteArgs args = resolveLocation(pageLocation()).args;
    key_ = args.key;
    readRoute(args);
}

// The label is translated on each read, so the signal is enough to make QML fetch it in the new
// language.
void DetailsPage::languageChanged() { emit favorite_.changed(); }

void DetailsPage::start()
{
    active_ =
        followActivePlaylist(this, scope(), follow_, [this](std::optional<qint64> id) { setActivePlaylistId(id); });
}

std::optional<qint64> DetailsPage::activePlaylist() const { return active_ ? active_->value() : std::nullopt; }

void DetailsPage::setActivePlaylistId(std::optional<qint64> id)
{
    const bool wasKnown = activeKnown_;
    activeKnown_ = true;
    // A first answer of none is announced too, so that the page can tell "no playlist" from "not
    // known yet"; a repeated none does nothing.
    if (!id) {
        if (!wasKnown || playlistId_) {
            playlistId_.reset();
            scope().advance(rowSlot);
            favorite_.stop();
            stopSources();
            emit playlistChanged();
        }
        return;
    }
    if (playlistId_ == id)
        return;
    playlistId_ = id;
    // Must come before followPlaylist(): it clears watched_, without which a watch() for the new
    // playlist would return at once.
    favorite_.forget();
    followPlaylist(*id);
    emit playlistChanged();
}

void DetailsPage::goBack()
{
    if (container())
        container()->read(appRouterProvider())->maybePop();
}

void DetailsPage::showNotice(const QString &text)
{
    if (container())
        container()->read(snackbarServiceProvider())->replace(text);
}

// ---- the facts ---------------------------------------------------------------

bool DetailsFactsPart::ratingShown() const { return showsRating(facts().rating); }

double DetailsFactsPart::rating() const
{
    // Reads facts() once, so the value checked is the value returned.
    const std::optional<double> rating = facts().rating;
    return showsRating(rating) ? *rating : 0;
}

// ---- the favorite -------------------------------------------------------------

DetailsFavoritePart::DetailsFavoritePart(DetailsPage &page, ScreenScope &scope, Section section, int slot)
    : QObject(&page), page_(page), scope_(scope), section_(section), slot_(slot)
{}

void DetailsFavoritePart::watch(qint64 playlistId)
{
    if (watched_)
        return;
    watched_ = true;
    auto favorites = page_.container()->read(favoritesRepositoryProvider());
    followInSlot<bool>(
        scope_, slot_, favorites->watchIsFavorite(playlistId, section_, page_.key()->text()),
        [this](bool value) {
            // The first value is announced even when it is false, because known_ is still unset;
            // after that, repeats are dropped.
            if (known_ && value == isFavorite_)
                return;
            isFavorite_ = value;
            known_ = true;
            emit changed();
        },
        [] {});
}

void DetailsFavoritePart::forget()
{
    watched_ = false;
    // Outdates the old playlist's watch, so a late value from it cannot set the flag again after
    // the reset below.
    scope_.advance(slot_);
    isFavorite_ = false;
    known_ = false;
    emit changed();
}

// Leaves watched_ set, so watch() does nothing until forget() has run; setActivePlaylistId() calls
// that for the next playlist.
void DetailsFavoritePart::stop() { scope_.advance(slot_); }

QString DetailsFavoritePart::label() const
{
    return detailsText(page_.l10n(), isFavorite() ? DetailsText::removeFavorite : DetailsText::addFavorite);
}

void DetailsFavoritePart::toggle()
{
    if (scope_.disposed() || !page_.container())
        return;
    // The page decides whether there is something to write; the flag is not flipped here but
    // changes when the watch delivers the new value.
    std::optional<DetailsFavoriteEntry> entry = page_.favoriteEntry();
    if (!entry)
        return;
    toggleDetailsFavoriteFlow(page_.container()->read(favoritesRepositoryProvider()), std::move(*entry),
                              page_.key()->text(), section_);
}

} // namespace torvel
