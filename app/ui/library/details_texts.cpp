/*
 * Holds the wording of the details screens in French, English and Arabic, and gathers part of it
 * into plain value objects for QML. The table ties each DetailsText key to its three wordings. The
 * two make functions look keys up for one language and copy the results into string fields.
 * DetailsPageTexts::make fills the part both screens share, and MovieDetailsTexts::make builds on
 * it with the movie's own labels.
 */
#include "ui/library/details_texts.h"

#include "ui/library/library_texts.h"

namespace torvel {

// Each row is a key, then French, English and Arabic, in that order. %1 and %2 mark places for
// values, so the three wordings of a row need the same marks: with 1 and 35, runtimeHoursMinutes
// reads "1 h 35 min".
TORVEL_TEXT_CATALOGUE(
    DetailsText,
    {
        {play, u"Lecture", u"Play", u"تشغيل"},
        {resumeFrom, u"Reprendre à %1", u"Resume from %1", u"متابعة من %1"},
        {trailer, u"Bande-annonce", u"Trailer", u"الإعلان"},
        {addFavorite, u"Ajouter aux favoris", u"Add to favorites", u"إضافة إلى المفضلة"},
        {removeFavorite, u"Retirer des favoris", u"Remove from favorites", u"إزالة من المفضلة"},
        {savedDetails, u"Détails enregistrés", u"Saved details", u"تفاصيل محفوظة"},
        {story, u"Histoire", u"Story", u"القصة"},
        {cast, u"Distribution", u"Cast", u"طاقم التمثيل"},
        {director, u"Réalisation", u"Director", u"الإخراج"},
        {detailsFailed, u"Impossible de charger les détails", u"Could not load the details", u"تعذر تحميل التفاصيل"},
        {retry, u"Réessayer", u"Retry", u"إعادة المحاولة"},
        {goneTitle, u"Ce film n'est plus disponible", u"This movie is no longer offered", u"هذا الفيلم لم يعد متاحًا"},
        {goneMessage, u"Il a été retiré du catalogue de cette liste de lecture.",
         u"It was removed from this playlist's catalog.", u"تمت إزالته من كتالوج قائمة التشغيل هذه."},
        {back, u"Retour", u"Back", u"رجوع"},
        {startSignIn, u"Les identifiants de connexion demandent votre attention", u"Sign-in details need attention",
         u"بيانات تسجيل الدخول تحتاج إلى مراجعة"},
        {startNetwork, u"Le fournisseur ne répond pas", u"Provider did not answer", u"لم يستجب مزوّد الخدمة"},
        {startOther, u"Impossible de lancer la lecture", u"Could not start playback", u"تعذر بدء التشغيل"},
        {trailerFailed, u"Impossible d'ouvrir la bande-annonce", u"Could not open the trailer", u"تعذر فتح الإعلان"},
        {runtimeMinutes, u"%1 min", u"%1 min", u"%1 د"},
        {runtimeHoursMinutes, u"%1 h %2 min", u"%1 h %2 min", u"%1 س %2 د"},
    });

// The gone wording comes from the caller because it names the kind of item, as in "This movie is
// no longer offered".
DetailsPageTexts DetailsPageTexts::make(const AppLocalizations &l10n, QString goneTitle, QString goneMessage)
{
    DetailsPageTexts t;
    t.story = detailsText(l10n, DetailsText::story);
    t.cast = detailsText(l10n, DetailsText::cast);
    t.director = detailsText(l10n, DetailsText::director);
    t.retry = detailsText(l10n, DetailsText::retry);
    t.goneTitle = std::move(goneTitle);
    t.goneMessage = std::move(goneMessage);
    t.back = detailsText(l10n, DetailsText::back);
    return t;
}

MovieDetailsTexts MovieDetailsTexts::make(const AppLocalizations &l10n)
{
    MovieDetailsTexts t;
    // The cast assigns just the base part of `t`, so the shared texts have a single source; the
    // movie's own fields are still empty here and are set below.
    static_cast<DetailsPageTexts &>(t) = DetailsPageTexts::make(l10n, detailsText(l10n, DetailsText::goneTitle),
                                                                detailsText(l10n, DetailsText::goneMessage));
    t.play = detailsText(l10n, DetailsText::play);
    t.trailer = detailsText(l10n, DetailsText::trailer);
    t.saved = detailsText(l10n, DetailsText::savedDetails);
    t.lowQuality = catalogueText(l10n, LibraryText::lowQuality);
    t.failed = detailsText(l10n, DetailsText::detailsFailed);
    return t;
}

} // namespace torvel
