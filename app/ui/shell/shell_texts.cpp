/*
 * Holds the shell's wording in one table that ties each ShellText value to its French, English and
 * Arabic strings.
 */
#include "ui/shell/shell_texts.h"

namespace torvel {

// The columns are positional: French, English, Arabic. Two strings swapped within a row still
// compile and show the wrong language, so keep the order when adding a row, and use the
// enumerator's name from ShellText as its first entry. The u prefix makes the literals UTF-16, the
// encoding QString uses, so accents and Arabic letters need no decoding. Arabic strings are stored
// in reading order; an editor may display a row's columns rearranged.
TORVEL_TEXT_CATALOGUE(
    ShellText,
    {
        {home, u"Accueil", u"Home", u"الرئيسية"},
        {liveTv, u"TV en direct", u"Live TV", u"البث المباشر"},
        {movies, u"Films", u"Movies", u"الأفلام"},
        {series, u"Séries", u"Series", u"المسلسلات"},
        {search, u"Recherche", u"Search", u"البحث"},
        {favorites, u"Favoris", u"Favorites", u"المفضلة"},
        {playlists, u"Listes de lecture", u"Playlists", u"قوائم التشغيل"},
        {settings, u"Paramètres", u"Settings", u"الإعدادات"},
        {profile, u"Profil", u"Profile", u"الملف الشخصي"},
        {account, u"Compte", u"Account", u"الحساب"},
        {help, u"Aide", u"Help", u"المساعدة"},
        {about, u"À propos", u"About", u"حول التطبيق"},
        {categoryOrder, u"Ordre des catégories", u"Category order", u"ترتيب الفئات"},
        {more, u"Plus", u"More", u"المزيد"},
        {explore, u"Explorer", u"Explore", u"استكشاف"},
        {exitTitle, u"Quitter Torvel Player ?", u"Exit Torvel Player?", u"هل تريد الخروج من Torvel Player؟"},
        {exitMessage, u"La lecture s’arrête et l’application se ferme.", u"Playback stops and the app closes.",
         u"سيتوقف التشغيل ويُغلق التطبيق."},
        {stay, u"Rester", u"Stay", u"البقاء"},
        {exit, u"Quitter", u"Exit", u"خروج"},
        {invalidLinkTitle, u"Ce lien n’est pas valide", u"This link is not valid", u"هذا الرابط غير صالح"},
        {invalidLinkMessage, u"La page que vous avez essayé d’ouvrir n’existe pas ou il lui manque des informations.",
         u"The page you tried to open does not exist or is missing information.",
         u"الصفحة التي حاولت فتحها غير موجودة أو تنقصها معلومات."},
        {back, u"Retour", u"Back", u"رجوع"},
    });

} // namespace torvel
