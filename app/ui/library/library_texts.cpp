/*
 * Holds the wordings of the movie and series screens in French, English and Arabic, and builds
 * from them the set of texts for one of the two sections. A catalogue row names its enumerator,
 * then gives the three wordings in that order. Where the wording depends on the section there is a
 * pair of rows, such as noMoviesHereTitle and noSeriesHereTitle, and BrowseTexts::of takes one of
 * the two; the shared rows, such as search and lowQuality, go in as they are. The rows all,
 * recentlyAdded, myFavorites and countSeparator are not part of that set.
 */
#include "ui/library/library_texts.h"

namespace torvel {

// clang-format off
TORVEL_TEXT_CATALOGUE(LibraryText, {
    {moviesTitle, u"Films", u"Movies", u"أفلام"},
    {seriesTitle, u"Séries", u"Series", u"مسلسلات"},
    {search, u"Recherche", u"Search", u"البحث"},
    {all, u"Tout", u"All", u"الكل"},
    {recentlyAdded, u"Ajoutés récemment", u"Recently added", u"أضيف مؤخرًا"},
    {myFavorites, u"Mes favoris", u"My favorites", u"مفضلتي"},
    {countSeparator, u" · ", u" · ", u" · "},
    {noPlaylistTitle, u"Aucune liste de lecture sélectionnée", u"No playlist selected", u"لم يتم اختيار قائمة تشغيل"},
    {noPlaylistMoviesMessage, u"Ajoutez une liste de lecture pour parcourir ses films.",
     u"Add a playlist to browse its movies.", u"أضف قائمة تشغيل لتصفح أفلامها."},
    {noPlaylistSeriesMessage, u"Ajoutez une liste de lecture pour parcourir ses séries.",
     u"Add a playlist to browse its series.", u"أضف قائمة تشغيل لتصفح مسلسلاتها."},
    {addPlaylist, u"Ajouter une liste de lecture", u"Add playlist", u"إضافة قائمة تشغيل"},
    {noFavoriteMoviesTitle, u"Aucun film favori pour le moment", u"No favorite movies yet", u"لا توجد أفلام مفضلة بعد"},
    {noFavoriteMoviesMessage, u"Ouvrez un film et choisissez Ajouter aux favoris pour le voir ici.",
     u"Open a movie and choose Add to favorites to see it here.", u"افتح فيلمًا واختر «إضافة إلى المفضلة» ليظهر هنا."},
    {noFavoriteSeriesTitle, u"Aucune série favorite pour l'instant", u"No favorite series yet",
     u"لا توجد مسلسلات مفضلة بعد"},
    {noFavoriteSeriesMessage, u"Ouvrez une série et choisissez Ajouter aux favoris pour la retrouver ici.",
     u"Open a series and choose Add to favorites to see it here.", u"افتح مسلسلًا واختر «إضافة إلى المفضلة» ليظهر هنا."},
    {noMoviesHereTitle, u"Aucun film ici", u"No movies here", u"لا توجد أفلام هنا"},
    {noMoviesHereMessage, u"Cette catégorie n'a pas de films pour le moment.", u"This category has no movies right now.",
     u"لا تحتوي هذه الفئة على أفلام حاليًا."},
    {noSeriesHereTitle, u"Aucune série ici", u"No series here", u"لا توجد مسلسلات هنا"},
    {noSeriesHereMessage, u"Cette catégorie ne contient aucune série pour le moment.",
     u"This category has no series right now.", u"لا تحتوي هذه الفئة على مسلسلات حاليًا."},
    {showEverything, u"Tout afficher", u"Show everything", u"عرض الكل"},
    {lowQuality, u"Qualité faible", u"Low quality", u"جودة منخفضة"},
});
// clang-format on

BrowseTexts BrowseTexts::of(const AppLocalizations &l10n, Section section)
{
    // Only series gets the series wording; any other section, live included, falls to the movie
    // one.
    const bool series = section == Section::series;
    // Passes no values along, which fits this catalogue: none of its wordings has a %1.
    const auto t = [&l10n](LibraryText id) { return catalogueText(l10n, id); };
    using enum LibraryText;
    // The result uses the same field names for both sections, so a screen can bind emptyTitle
    // without asking which section it shows: for series it reads "No series here", for movies "No
    // movies here". A text that is to differ by section needs two rows in the catalogue and a
    // choice on `series` here. The initializers have to keep the order in which BrowseTexts
    // declares its fields.
    return {.title = t(series ? seriesTitle : moviesTitle),
            .search = t(search),
            .noPlaylistTitle = t(noPlaylistTitle),
            .noPlaylistMessage = t(series ? noPlaylistSeriesMessage : noPlaylistMoviesMessage),
            .addPlaylist = t(addPlaylist),
            .noFavoritesTitle = t(series ? noFavoriteSeriesTitle : noFavoriteMoviesTitle),
            .noFavoritesMessage = t(series ? noFavoriteSeriesMessage : noFavoriteMoviesMessage),
            .emptyTitle = t(series ? noSeriesHereTitle : noMoviesHereTitle),
            .emptyMessage = t(series ? noSeriesHereMessage : noMoviesHereMessage),
            .showEverything = t(showEverything),
            .lowQuality = t(lowQuality)};
}

} // namespace torvel
