/*
 * Defines the wording of every SearchText key in French, English and Arabic. The table is data
 * only; searchText looks entries up by key and passes along the values for their placeholders.
 */
#include "ui/search/search_texts.h"

namespace torvel {

// Each row is the key followed by its French, English and Arabic text, in that order, so a swapped
// column shows the wrong language without any error. The keys titleInSection, hintInSection and
// noResultsTitle contain %1 in all three languages and need one value from the caller; the others
// take none. A new key needs its enumerator in SearchText as well as a row here.
TORVEL_TEXT_CATALOGUE(
    SearchText,
    {
        {title, u"Recherche", u"Search", u"البحث"},
        {titleInSection, u"Rechercher dans %1", u"Search in %1", u"البحث في %1"},
        {hint, u"Chaînes, films, séries…", u"Channels, movies, series…", u"قنوات، أفلام، مسلسلات…"},
        {hintInSection, u"Rechercher dans %1…", u"Search %1…", u"ابحث في %1…"},
        {clearSearch, u"Effacer la recherche", u"Clear search", u"مسح البحث"},
        {all, u"Tout", u"All", u"الكل"},
        {liveTv, u"TV en direct", u"Live TV", u"البث المباشر"},
        {movies, u"Films", u"Movies", u"الأفلام"},
        {series, u"Séries", u"Series", u"المسلسلات"},
        {searchEverywhere, u"Rechercher partout", u"Search everywhere", u"البحث في كل مكان"},
        {seeAll, u"Tout voir", u"See all", u"عرض الكل"},
        {noResultsTitle, u"Aucun résultat pour « %1 »", u"No results for “%1”", u"لا توجد نتائج لـ «%1»"},
        {noResultsMessage, u"Essayez d'autres mots ou vérifiez l'orthographe.",
         u"Try other words, or check the spelling.", u"جرّب كلمات أخرى أو تحقّق من الإملاء."},
        {idleTitle, u"Recherchez dans votre liste", u"Search your playlist", u"ابحث في قائمة التشغيل"},
        {idleMessage, u"Trouvez chaînes, films et séries par leur nom. Les résultats s'affichent pendant la saisie.",
         u"Find channels, movies and series by name. Results appear as you type.",
         u"اعثر على القنوات والأفلام والمسلسلات بالاسم. تظهر النتائج أثناء الكتابة."},
        {startTyping, u"Commencer la saisie", u"Start typing", u"ابدأ الكتابة"},
        {noPlaylistTitle, u"Pas encore de liste de lecture", u"No playlist yet", u"لا توجد قائمة تشغيل بعد"},
        {noPlaylistMessage, u"Ajoutez une liste de lecture pour rechercher ses chaînes, films et séries.",
         u"Add a playlist to search its channels, movies and series.",
         u"أضف قائمة تشغيل للبحث في قنواتها وأفلامها ومسلسلاتها."},
        {addPlaylist, u"Ajouter une liste de lecture", u"Add playlist", u"إضافة قائمة تشغيل"},
    });

} // namespace torvel
