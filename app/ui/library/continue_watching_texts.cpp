/*
 * Supplies the wording of the continue-watching screen in French, English and Arabic, one row for
 * each ContinueWatchingText key. Callers reach a row through continueWatchingText(), which passes
 * the key and the localizations on to catalogueText(). None of the texts has a placeholder, so the
 * key and the language are enough to get a finished string.
 */
#include "ui/library/continue_watching_texts.h"

namespace torvel {

// A row reads key, French, English, Arabic; swapping two columns would still compile and show the
// wrong language. The rows follow the order of the enumerators in the header, and a new key needs
// its row here. The screen's name recurs inside offTitle and removeFromContinueWatching, so
// renaming it means changing three rows.
TORVEL_TEXT_CATALOGUE(
    ContinueWatchingText,
    {
        {title, u"Continuer à regarder", u"Continue watching", u"متابعة المشاهدة"},
        {noPlaylistTitle, u"Pas encore de liste de lecture", u"No playlist yet", u"لا توجد قائمة تشغيل بعد"},
        {noPlaylistMessage,
         u"Ajoutez une liste de lecture pour remplir l'accueil avec des films, des séries et des chaînes.",
         u"Add a playlist to fill your home with movies, series and live channels.",
         u"أضف قائمة تشغيل لتملأ صفحتك الرئيسية بالأفلام والمسلسلات والقنوات."},
        {addPlaylist, u"Ajouter une liste de lecture", u"Add playlist", u"إضافة قائمة تشغيل"},
        {offTitle, u"Continuer à regarder est désactivé", u"Continue watching is off", u"متابعة المشاهدة متوقفة"},
        {offMessage,
         u"Activez-le dans les paramètres de lecture pour retrouver votre position dans les films et épisodes.",
         u"Turn it on in playback settings to keep your place across movies and episodes.",
         u"فعّلها في إعدادات التشغيل لتحفظ موضعك في الأفلام والحلقات."},
        {openSettings, u"Ouvrir les paramètres", u"Open settings", u"فتح الإعدادات"},
        {emptyTitle, u"Rien à reprendre", u"Nothing to continue", u"لا شيء للمتابعة"},
        {emptyMessage, u"Les films et épisodes que vous commencez apparaîtront ici.",
         u"Movies and episodes you start watching will show up here.",
         u"ستظهر هنا الأفلام والحلقات التي تبدأ بمشاهدتها."},
        {browseMovies, u"Parcourir les films", u"Browse movies", u"تصفح الأفلام"},
        {removeFromContinueWatching, u"Retirer de Continuer à regarder", u"Remove from Continue watching",
         u"إزالة من متابعة المشاهدة"},
        {startSignIn, u"Les identifiants de connexion demandent votre attention", u"Sign-in details need attention",
         u"بيانات تسجيل الدخول تحتاج إلى مراجعة"},
        {startNetwork, u"Le fournisseur ne répond pas", u"Provider did not answer", u"لم يستجب مزوّد الخدمة"},
        {startOther, u"Impossible de lancer la lecture", u"Could not start playback", u"تعذر بدء التشغيل"},
        {noLongerOffered, u"Ce titre n'est plus proposé", u"This title is no longer offered",
         u"لم يعد هذا العنصر متاحًا"},
        {remove, u"Retirer", u"Remove", u"إزالة"},
        {cancel, u"Annuler", u"Cancel", u"إلغاء"},
    });

} // namespace torvel
