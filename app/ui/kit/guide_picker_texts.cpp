/*
 * Holds the wording of each GuidePickerText id in French, English and Arabic, for guidePickerText
 * to look up by id.
 */
#include "ui/kit/guide_picker_texts.h"

namespace torvel {

// Every row is an id followed by its texts in a fixed order: French, English, Arabic. The rows
// follow the order of the enum. A %1 marks where a value goes: guideChannelFor and nowLinked take
// one, and it must stand in all three texts, or that language would lose the value.
TORVEL_TEXT_CATALOGUE(GuidePickerText,
                      {
                          {guideChannelFor, u"Chaîne du guide pour %1", u"Guide channel for %1", u"قناة الدليل لـ %1"},
                          {noGuideChannel, u"Aucune chaîne du guide", u"No guide channel", u"لا توجد قناة دليل"},
                          {nowLinked, u"Actuellement : %1", u"Now: %1", u"الحالية: %1"},
                          {searchGuideChannels, u"Rechercher des chaînes du guide", u"Search guide channels",
                           u"ابحث في قنوات الدليل"},
                          {searchResults, u"Résultats de la recherche", u"Search results", u"نتائج البحث"},
                          {suggestions, u"Suggestions", u"Suggestions", u"اقتراحات"},
                          {nothingMatches, u"Aucun résultat", u"Nothing matches", u"لا توجد نتائج مطابقة"},
                          {useAutomaticMatch, u"Utiliser l’association automatique", u"Use automatic match",
                           u"استخدام المطابقة التلقائية"},
                          {cancel, u"Annuler", u"Cancel", u"إلغاء"},
                          {noGuideLoaded, u"Aucun guide TV chargé pour l’instant", u"No TV guide loaded yet",
                           u"لم يُحمَّل دليل التلفزيون بعد"},
                          {couldNotSave, u"Impossible d’enregistrer la modification.", u"Could not save the change.",
                           u"تعذّر حفظ التغيير."},
                      });

} // namespace torvel
