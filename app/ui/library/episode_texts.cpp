/*
 * Holds the French, English and Arabic wording behind episodeText(), one row for each EpisodeText
 * value.
 */
#include "ui/library/episode_texts.h"

namespace torvel {

// Each row gives its texts in the order French, English, Arabic. The placeholders must stay the
// same across a row, because callers pass their values by position: for hoursMinutes, %1 takes the
// hours and %2 the minutes already padded to two digits, so 65 minutes arrives as "1" and "05".
TORVEL_TEXT_CATALOGUE(EpisodeText, {
                                       {episodes, u"Épisodes", u"Episodes", u"الحلقات"},
                                       {season, u"Saison %1", u"Season %1", u"الموسم %1"},
                                       {specials, u"Épisodes spéciaux", u"Specials", u"حلقات خاصة"},
                                       {minutes, u"%1 min", u"%1 min", u"%1 د"},
                                       {hoursMinutes, u"%1 h %2 min", u"%1 h %2 min", u"%1 س %2 د"},
                                       {startSignIn, u"Les identifiants doivent être vérifiés",
                                        u"Sign-in details need attention", u"بيانات تسجيل الدخول تحتاج إلى مراجعة"},
                                       {startNetwork, u"Le fournisseur n'a pas répondu", u"Provider did not answer",
                                        u"لم يستجب مزوّد الخدمة"},
                                       {startOther, u"Impossible de lancer la lecture", u"Could not start playback",
                                        u"تعذر بدء التشغيل"},
                                   });

} // namespace torvel
