#include "ui/library/episode_texts.h"

namespace torvel {

TORVEL_TEXT_CATALOGUE(EpisodeText, {
                                       {episodes, u"Épisodes", u"Episodes", u"الحلقات"},
                                       {season, u"Saison %1", u"Season %1", u"الموسم %1"},
                                       {specials, u"Épisodes spéciaux", u"Specials", u"حلقات خاصة"},
                                       {minutes, u"%1 min", u"%1 min", u"%1 د"},
                                       {hoursMinutes, u"%1 h %2 min", u"%1 h %2 min", u"%1 س %2 د"},
                                   });

} // namespace torvel
