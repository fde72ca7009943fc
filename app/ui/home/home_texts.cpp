/*
 * Holds the wording of the home page in French, English and Arabic and copies it into the values
 * that QML reads. The table is keyed by HomeText, and homeText looks up one entry for a given
 * language. Three factories call it once per field, for the rows, the page and the hero. The
 * values they return hold plain strings and no link to the localizations, so a change of language
 * needs a new value.
 */
#include "ui/home/home_texts.h"

namespace torvel {

// The columns run French, English, Arabic, and an entry with its columns swapped would still
// compile. In pageOf, %1 and %2 are place markers in the style of QString::arg and have to stay in
// each language, though their order may change. Long texts are split into adjacent literals that
// the compiler joins, so the space before a closing quote keeps two words apart. pageOf and
// couldNotLoad belong to none of the three values below; homeText reaches them directly.
TORVEL_TEXT_CATALOGUE(
    HomeText, {
                  {seeAll, u"Tout voir", u"See all", u"عرض الكل"},
                  {previousPage, u"Page précédente", u"Previous page", u"الصفحة السابقة"},
                  {nextPage, u"Page suivante", u"Next page", u"الصفحة التالية"},
                  {rowFailed, u"Impossible de charger cette ligne", u"Couldn't load this row", u"تعذّر تحميل هذا الصف"},
                  {retry, u"Réessayer", u"Retry", u"إعادة المحاولة"},
                  {newMovie, u"Nouveau film", u"New movie", u"فيلم جديد"},
                  {newSeries, u"Nouvelle série", u"New series", u"مسلسل جديد"},
                  {play, u"Lire", u"Play", u"تشغيل"},
                  {open, u"Ouvrir", u"Open", u"فتح"},
                  {moreInfo, u"Plus d'infos", u"More info", u"مزيد من المعلومات"},
                  {pageOf, u"%1 sur %2", u"%1 of %2", u"%1 من %2"},
                  {continueWatching, u"Continuer à regarder", u"Continue watching", u"متابعة المشاهدة"},
                  {favoriteChannels, u"Chaînes favorites", u"Favorite channels", u"القنوات المفضلة"},
                  {latestMovies, u"Derniers films", u"Latest movies", u"أحدث الأفلام"},
                  {latestSeries, u"Dernières séries", u"Latest series", u"أحدث المسلسلات"},
                  {moreMovies, u"Plus de films", u"More movies", u"المزيد من الأفلام"},
                  {noPlaylistTitle, u"Pas encore de liste de lecture", u"No playlist yet", u"لا توجد قائمة تشغيل بعد"},
                  {noPlaylistMessage,
                   u"Ajoutez une liste de lecture pour remplir l'accueil avec des films, des "
                   u"séries et des chaînes.",
                   u"Add a playlist to fill your home with movies, series and live channels.",
                   u"أضف قائمة تشغيل لتملأ صفحتك الرئيسية بالأفلام والمسلسلات والقنوات."},
                  {addPlaylist, u"Ajouter une liste de lecture", u"Add playlist", u"إضافة قائمة تشغيل"},
                  {nothingTitle, u"Rien ici pour l'instant", u"Nothing here yet", u"لا يوجد شيء هنا بعد"},
                  {nothingMessage,
                   u"Cette liste de lecture n'a encore ni films, ni séries, ni chaînes favorites "
                   u"à afficher. Choisissez quelques favoris dans TV en direct pour les voir ici.",
                   u"This playlist has no movies, series or favorite channels to show yet. Pick "
                   u"a few favorites in Live TV to see them here.",
                   u"لا توجد في قائمة التشغيل هذه أفلام أو مسلسلات أو قنوات مفضلة لعرضها بعد. "
                   u"اختر بعض القنوات المفضلة في البث المباشر لتظهر هنا."},
                  {openLiveTv, u"Ouvrir TV en direct", u"Open Live TV", u"فتح البث المباشر"},
                  {couldNotLoad, u"Impossible de charger ce contenu. Vérifiez votre connexion, puis réessayez.",
                   u"We could not load this. Check your connection and try again.",
                   u"تعذّر تحميل هذا المحتوى. تحقّق من اتصالك ثم حاول مرة أخرى."},
              });

// Takes a pointer, unlike the other two factories, and leaves the case without texts to
// localizationsOf.
HomeRowTexts HomeRowTexts::of(const L10nTexts *texts)
{
    const AppLocalizations &l10n = localizationsOf(texts);
    // The fields are assigned one by one, so a new field that is forgotten here compiles and stays
    // an empty string.
    HomeRowTexts t;
    t.seeAll = homeText(l10n, HomeText::seeAll);
    t.previousPage = homeText(l10n, HomeText::previousPage);
    t.nextPage = homeText(l10n, HomeText::nextPage);
    t.rowFailed = homeText(l10n, HomeText::rowFailed);
    t.retry = homeText(l10n, HomeText::retry);
    return t;
}

// The properties over these fields are CONSTANT, so QML expects no change within one value; new
// wording has to arrive as a whole new value.
HomePageTexts HomePageTexts::make(const AppLocalizations &l10n)
{
    using T = HomeText;
    // Captures the localizations by reference, which holds because the lambda does not outlive
    // this call.
    const auto t = [&l10n](T id) { return homeText(l10n, id); };
    // Designated initializers have to follow the order in which the class declares its fields.
    // Reordering the declaration means reordering this list, and a field left out becomes an empty
    // string.
    return {.continueWatching = t(T::continueWatching),
            .favoriteChannels = t(T::favoriteChannels),
            .latestMovies = t(T::latestMovies),
            .latestSeries = t(T::latestSeries),
            .moreMovies = t(T::moreMovies),
            .noPlaylistTitle = t(T::noPlaylistTitle),
            .noPlaylistMessage = t(T::noPlaylistMessage),
            .addPlaylist = t(T::addPlaylist),
            .nothingTitle = t(T::nothingTitle),
            .nothingMessage = t(T::nothingMessage),
            .openLiveTv = t(T::openLiveTv)};
}

// Reads previousPage and nextPage from the same entries as HomeRowTexts::of, so one edit in the
// table changes the wording of both sets of page buttons.
HeroTexts HeroTexts::of(const AppLocalizations &l10n)
{
    HeroTexts t;
    t.newMovie = homeText(l10n, HomeText::newMovie);
    t.newSeries = homeText(l10n, HomeText::newSeries);
    t.play = homeText(l10n, HomeText::play);
    t.open = homeText(l10n, HomeText::open);
    t.moreInfo = homeText(l10n, HomeText::moreInfo);
    t.previousPage = homeText(l10n, HomeText::previousPage);
    t.nextPage = homeText(l10n, HomeText::nextPage);
    return t;
}

} // namespace torvel
