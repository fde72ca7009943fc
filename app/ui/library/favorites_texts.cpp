/*
 * Holds the favorites page's wordings in French, English and Arabic, and gathers the ones QML
 * binds into one FavoritesTexts. A catalogue row is an enumerator of FavoritesText followed by its
 * three wordings in that order, and the rows follow the enum's order. FavoritesTexts::of looks up
 * one text per field through catalogueText, so the l10n it is given settles the language of the
 * whole value. The wordings with %1, confirmMessage and orphanSubtitle, are not part of that
 * value, as they need something filled in; favoriteChannelSubtitle, for one, fetches
 * orphanSubtitle through favoritesText.
 */
#include "ui/library/favorites_texts.h"

namespace torvel {

// clang-format off
TORVEL_TEXT_CATALOGUE(FavoritesText, {
    {title, u"Favoris", u"Favorites", u"المفضلة"},
    {subtitle, u"Tout ce que vous avez enregistré, au même endroit.", u"Everything you saved, in one place.",
     u"كل ما حفظته في مكان واحد."},
    {tabLive, u"TV en direct", u"Live TV", u"البث المباشر"},
    {tabMovies, u"Films", u"Movies", u"الأفلام"},
    {tabSeries, u"Séries", u"Series", u"المسلسلات"},
    {noPlaylistTitle, u"Aucune liste de lecture pour l’instant", u"No playlist yet", u"لا توجد قائمة تشغيل بعد"},
    {noPlaylistMessage,
     u"Ajoutez une liste de lecture, puis enregistrez les chaînes, les films et les séries que vous aimez.",
     u"Add a playlist, then save the channels, movies and series you love.",
     u"أضف قائمة تشغيل، ثم احفظ القنوات والأفلام والمسلسلات التي تحبها."},
    {addPlaylist, u"Ajouter une liste de lecture", u"Add playlist", u"إضافة قائمة تشغيل"},
    {emptySeriesTitle, u"Aucune série favorite pour l’instant", u"No favorite series yet",
     u"لا توجد مسلسلات مفضلة بعد"},
    {emptySeriesMessage, u"Ouvrez une série et choisissez Ajouter aux favoris.",
     u"Open a series and choose Add to favorites.", u"افتح مسلسلًا واختر «إضافة إلى المفضلة»."},
    {emptySeriesAction, u"Parcourir les séries", u"Browse series", u"تصفّح المسلسلات"},
    {emptyMoviesTitle, u"Aucun film favori pour l’instant", u"No favorite movies yet", u"لا توجد أفلام مفضلة بعد"},
    {emptyMoviesMessage, u"Ouvrez un film et choisissez Ajouter aux favoris.",
     u"Open a movie and choose Add to favorites.", u"افتح فيلمًا واختر «إضافة إلى المفضلة»."},
    {emptyMoviesAction, u"Parcourir les films", u"Browse movies", u"تصفّح الأفلام"},
    {emptyLiveTitle, u"Aucune chaîne favorite pour l’instant", u"No favorite channels yet",
     u"لا توجد قنوات مفضلة بعد"},
    {emptyLiveMessageDesktop, u"Faites un clic droit sur une chaîne dans TV en direct pour l’ajouter.",
     u"Right-click a channel in Live TV to add it.", u"انقر بزر الماوس الأيمن على قناة في البث المباشر لإضافتها."},
    {emptyLiveMessagePhone, u"Appuyez longuement sur une chaîne dans TV en direct pour l’ajouter.",
     u"Press and hold a channel in Live TV to add it.", u"اضغط مطوّلًا على قناة في البث المباشر لإضافتها."},
    {emptyLiveMessageTv, u"Maintenez OK sur une chaîne dans TV en direct pour l’ajouter.",
     u"Hold OK on a channel in Live TV to add it.", u"اضغط مطوّلًا على OK فوق قناة في البث المباشر لإضافتها."},
    {emptyLiveAction, u"Ouvrir TV en direct", u"Open Live TV", u"فتح البث المباشر"},
    {options, u"Options", u"Options", u"خيارات"},
    {orphanBadge, u"Plus proposé", u"No longer offered", u"لم يعد متاحًا"},
    {removeFromFavorites, u"Retirer des favoris", u"Remove from favorites", u"إزالة من المفضلة"},
    {open, u"Ouvrir", u"Open", u"فتح"},
    {confirmTitle, u"Retirer des favoris ?", u"Remove from favorites?", u"إزالة من المفضلة؟"},
    {confirmMessage, u"« %1 » n’apparaîtra plus dans vos favoris.", u"“%1” will no longer appear in your favorites.",
     u"لن يظهر «%1» في المفضلة بعد الآن."},
    {itemGone, u"Cet élément n’est plus proposé par votre liste de lecture.",
     u"This item is no longer offered by your playlist.", u"لم يعد هذا العنصر متاحًا في قائمة التشغيل."},
    {cancel, u"Annuler", u"Cancel", u"إلغاء"},
    {remove, u"Retirer", u"Remove", u"إزالة"},
    {removed, u"Retiré des favoris", u"Removed from favorites", u"تمت الإزالة من المفضلة"},
    {orphanSubtitle, u"Plus proposé · %1", u"No longer offered · %1", u"لم يعد متاحًا · %1"},
});
// clang-format on

FavoritesTexts FavoritesTexts::of(const AppLocalizations &l10n, FormFactor formFactor)
{
    // Passes no values to catalogueText, which suits only texts without a %1: confirmMessage
    // fetched this way would have nothing to put in its place. The lambda holds l10n by reference
    // and must not be kept beyond this call.
    const auto t = [&l10n](FavoritesText id) { return catalogueText(l10n, id); };
    using enum FavoritesText;
    // Three enumerators compete for the one field emptyLiveMessage, because adding a channel
    // starts with a different gesture: holding OK on a television, press and hold on a phone, a
    // right-click otherwise. Desktop is the last branch, so a form factor that is neither tv nor
    // phone gets the right-click wording too.
    const FavoritesText live = formFactor == FormFactor::tv      ? emptyLiveMessageTv
                               : formFactor == FormFactor::phone ? emptyLiveMessagePhone
                                                                 : emptyLiveMessageDesktop;
    // C++ wants designated initializers in the order in which the class declares its fields, so a
    // new line goes where its field stands. A field left out here would reach QML as an empty
    // string. In t(title) the name is the enumerator, since the using enum above hides the class's
    // member of the same name; in .title it is the field.
    return {.title = t(title),
            .subtitle = t(subtitle),
            .tabLive = t(tabLive),
            .tabMovies = t(tabMovies),
            .tabSeries = t(tabSeries),
            .noPlaylistTitle = t(noPlaylistTitle),
            .noPlaylistMessage = t(noPlaylistMessage),
            .addPlaylist = t(addPlaylist),
            .emptySeriesTitle = t(emptySeriesTitle),
            .emptySeriesMessage = t(emptySeriesMessage),
            .emptySeriesAction = t(emptySeriesAction),
            .emptyMoviesTitle = t(emptyMoviesTitle),
            .emptyMoviesMessage = t(emptyMoviesMessage),
            .emptyMoviesAction = t(emptyMoviesAction),
            .emptyLiveTitle = t(emptyLiveTitle),
            .emptyLiveMessage = t(live),
            .emptyLiveAction = t(emptyLiveAction),
            .options = t(options),
            .orphanBadge = t(orphanBadge),
            .removeFromFavorites = t(removeFromFavorites)};
}

} // namespace torvel
