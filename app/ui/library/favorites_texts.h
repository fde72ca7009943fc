/*
 * Lists the page's texts as an enum, offers a lookup for a single one, and bundles the fixed ones
 * into a value type. A text leaves the catalogue in two ways: FavoritesTexts::of copies the fixed
 * wordings into fields for bindings, while favoritesText fetches one text and can fill in its %1.
 * The bundle doesn't follow a later change of language; a new one has to be made.
 */
#pragma once
// The texts of the favorites page ("/favorites"), and the value that hands
// them to QML: one field per text, in the language it was made for, with
// the channels' empty text worded for the form factor.

#include "frame/device_profile.h"
#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

// A new text needs an enumerator here and a row in the catalogue; if QML is to bind it, also a
// field, a Q_PROPERTY and a line in FavoritesTexts::of.
enum class FavoritesText {
    title,
    subtitle,
    tabLive,
    tabMovies,
    tabSeries,
    noPlaylistTitle,
    noPlaylistMessage,
    addPlaylist,
    emptySeriesTitle,
    emptySeriesMessage,
    emptySeriesAction,
    emptyMoviesTitle,
    emptyMoviesMessage,
    emptyMoviesAction,
    emptyLiveTitle,
    emptyLiveMessageDesktop,
    emptyLiveMessagePhone,
    emptyLiveMessageTv,
    emptyLiveAction,
    options,
    orphanBadge,
    removeFromFavorites,
    open,
    confirmTitle,
    // Has a %1 in its three wordings, so it needs one value passed to favoritesText.
    confirmMessage,
    itemGone,
    cancel,
    remove,
    removed,
    // Its %1 takes the added label: "Added today" makes "No longer offered · Added today".
    orphanSubtitle,
};
TORVEL_TEXT_CATALOGUE_OF(FavoritesText);

// The values go on to catalogueText in the order given; a text without a %1 needs none.
template <typename... Values>
QString favoritesText(const AppLocalizations &l10n, FavoritesText text, const Values &...values)
{
    return catalogueText(l10n, text, values...);
}

// The fixed texts of the page.
class FavoritesTexts {
    Q_GADGET
    QML_VALUE_TYPE(favoritesTexts)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString tabLive MEMBER tabLive CONSTANT)
    Q_PROPERTY(QString tabMovies MEMBER tabMovies CONSTANT)
    Q_PROPERTY(QString tabSeries MEMBER tabSeries CONSTANT)
    Q_PROPERTY(QString noPlaylistTitle MEMBER noPlaylistTitle CONSTANT)
    Q_PROPERTY(QString noPlaylistMessage MEMBER noPlaylistMessage CONSTANT)
    Q_PROPERTY(QString addPlaylist MEMBER addPlaylist CONSTANT)
    Q_PROPERTY(QString emptySeriesTitle MEMBER emptySeriesTitle CONSTANT)
    Q_PROPERTY(QString emptySeriesMessage MEMBER emptySeriesMessage CONSTANT)
    Q_PROPERTY(QString emptySeriesAction MEMBER emptySeriesAction CONSTANT)
    Q_PROPERTY(QString emptyMoviesTitle MEMBER emptyMoviesTitle CONSTANT)
    Q_PROPERTY(QString emptyMoviesMessage MEMBER emptyMoviesMessage CONSTANT)
    Q_PROPERTY(QString emptyMoviesAction MEMBER emptyMoviesAction CONSTANT)
    Q_PROPERTY(QString emptyLiveTitle MEMBER emptyLiveTitle CONSTANT)
    Q_PROPERTY(QString emptyLiveMessage MEMBER emptyLiveMessage CONSTANT)
    Q_PROPERTY(QString emptyLiveAction MEMBER emptyLiveAction CONSTANT)
    Q_PROPERTY(QString options MEMBER options CONSTANT)
    Q_PROPERTY(QString orphanBadge MEMBER orphanBadge CONSTANT)
    Q_PROPERTY(QString removeFromFavorites MEMBER removeFromFavorites CONSTANT)
public:
    // The order of declaration matters, as the initializers in of() follow it.
    QString title, subtitle, tabLive, tabMovies, tabSeries, noPlaylistTitle, noPlaylistMessage, addPlaylist,
        emptySeriesTitle, emptySeriesMessage, emptySeriesAction, emptyMoviesTitle, emptyMoviesMessage,
        emptyMoviesAction, emptyLiveTitle, emptyLiveMessage, emptyLiveAction, options, orphanBadge, removeFromFavorites;
    static FavoritesTexts of(const AppLocalizations &l10n, FormFactor formFactor);
    // Compares the wordings field by field, so two values that differ only in the form factor they
    // were made for differ in emptyLiveMessage alone.
    bool operator==(const FavoritesTexts &) const = default;
};

} // namespace torvel
