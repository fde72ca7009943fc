#pragma once
// The texts of the movie and series browse screens, and the value that hands
// them to QML: one field per text, in the language of the texts it was made
// for and for one section.

#include "data/item_key.h"
#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/l10n/text_catalogue.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

enum class LibraryText {
    moviesTitle,
    seriesTitle,
    search,
    all,
    recentlyAdded,
    myFavorites,
    countSeparator,
    noPlaylistTitle,
    noPlaylistMoviesMessage,
    noPlaylistSeriesMessage,
    addPlaylist,
    noFavoriteMoviesTitle,
    noFavoriteMoviesMessage,
    noFavoriteSeriesTitle,
    noFavoriteSeriesMessage,
    noMoviesHereTitle,
    noMoviesHereMessage,
    noSeriesHereTitle,
    noSeriesHereMessage,
    showEverything,
    lowQuality,
};
TORVEL_TEXT_CATALOGUE_OF(LibraryText);

// The fixed texts of a browse screen of one section.
class BrowseTexts {
    Q_GADGET
    QML_VALUE_TYPE(browseTexts)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString search MEMBER search CONSTANT)
    Q_PROPERTY(QString noPlaylistTitle MEMBER noPlaylistTitle CONSTANT)
    Q_PROPERTY(QString noPlaylistMessage MEMBER noPlaylistMessage CONSTANT)
    Q_PROPERTY(QString addPlaylist MEMBER addPlaylist CONSTANT)
    Q_PROPERTY(QString noFavoritesTitle MEMBER noFavoritesTitle CONSTANT)
    Q_PROPERTY(QString noFavoritesMessage MEMBER noFavoritesMessage CONSTANT)
    Q_PROPERTY(QString emptyTitle MEMBER emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyMessage MEMBER emptyMessage CONSTANT)
    Q_PROPERTY(QString showEverything MEMBER showEverything CONSTANT)
    Q_PROPERTY(QString lowQuality MEMBER lowQuality CONSTANT)
public:
    QString title, search, noPlaylistTitle, noPlaylistMessage, addPlaylist, noFavoritesTitle, noFavoritesMessage,
        emptyTitle, emptyMessage, showEverything, lowQuality;
    static BrowseTexts of(const AppLocalizations &l10n, Section section);
    bool operator==(const BrowseTexts &) const = default;
};

} // namespace torvel
