/*
 * Holds the series page's own wording in French, English and Arabic, and gathers the fixed part of
 * it into one struct for a given language. The table is the single source: make() reads it by key
 * through seriesDetailsText, which picks the text for the l10n it is handed. Texts shared with
 * other details pages come from DetailsPageTexts.
 */
#include "ui/library/series_details_texts.h"

namespace torvel {

// Each row is a key, then French, English and Arabic in that order; the columns look alike to the
// compiler, so a swap would only show up on screen. A %1 marks where a value goes and has to stay
// in all three: with 3, "E%1" reads "E3".
TORVEL_TEXT_CATALOGUE(
    SeriesDetailsText,
    {
        {goneTitle, u"Cette série n'est plus proposée", u"This series is no longer offered",
         u"هذا المسلسل لم يعد متاحًا"},
        {goneMessage, u"Elle a été retirée du catalogue de cette liste de lecture.",
         u"It was removed from this playlist's catalog.", u"تمت إزالته من كتالوج قائمة التشغيل هذه."},
        {episodesTitle, u"Épisodes", u"Episodes", u"الحلقات"},
        {noEpisodesTitle, u"Pas encore d'épisodes", u"No episodes yet", u"لا توجد حلقات بعد"},
        {noEpisodesMessage, u"Le fournisseur n'a publié aucun épisode pour cette série.",
         u"The provider has not listed any episodes for this series.", u"لم يُدرج مزوّد الخدمة أي حلقات لهذا المسلسل."},
        {loadErrorTitle, u"Impossible de charger les épisodes", u"Could not load the episodes", u"تعذر تحميل الحلقات"},
        {loadErrorSignIn, u"Les identifiants doivent être vérifiés", u"Sign-in details need attention",
         u"بيانات تسجيل الدخول تحتاج إلى مراجعة"},
        {loadErrorOther, u"Le fournisseur n'a pas répondu. Réessayez dans un instant.",
         u"The provider did not answer. Try again in a moment.", u"لم يستجب مزوّد الخدمة. حاول مرة أخرى بعد قليل."},
        {play, u"Lecture", u"Play", u"تشغيل"},
        {watchAgain, u"Regarder à nouveau", u"Watch again", u"المشاهدة من جديد"},
        {resume, u"Reprendre %1", u"Resume %1", u"متابعة %1"},
        {watch, u"Regarder %1", u"Watch %1", u"مشاهدة %1"},
        {episodeNumber, u"E%1", u"E%1", u"E%1"},
        {watched, u"Vu", u"Watched", u"تمت المشاهدة"},
    });

// The texts are picked at the time of the call, so a language change needs a new call. Entries
// with a %1, such as resume, are not copied here.
SeriesDetailsTexts SeriesDetailsTexts::make(const AppLocalizations &l10n)
{
    SeriesDetailsTexts t;
    // The cast limits the assignment to the base part of t; the gone title and message are passed
    // in because their wording is specific to series.
    static_cast<DetailsPageTexts &>(t) =
        DetailsPageTexts::make(l10n, seriesDetailsText(l10n, SeriesDetailsText::goneTitle),
                               seriesDetailsText(l10n, SeriesDetailsText::goneMessage));
    t.episodesTitle = seriesDetailsText(l10n, SeriesDetailsText::episodesTitle);
    t.noEpisodesTitle = seriesDetailsText(l10n, SeriesDetailsText::noEpisodesTitle);
    t.noEpisodesMessage = seriesDetailsText(l10n, SeriesDetailsText::noEpisodesMessage);
    t.loadErrorTitle = seriesDetailsText(l10n, SeriesDetailsText::loadErrorTitle);
    t.watched = seriesDetailsText(l10n, SeriesDetailsText::watched);
    return t;
}

} // namespace torvel
