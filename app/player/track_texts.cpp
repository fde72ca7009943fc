/*
 * Gives each track text its wording in French, English and Arabic, in that column order; %1 is
 * where the track's number goes.
 */
#include "player/track_texts.h"

namespace torvel {

TORVEL_TEXT_CATALOGUE(TrackText, {
                                     {mono, u"Mono", u"Mono", u"أحادي"},
                                     {stereo, u"Stéréo", u"Stereo", u"ستيريو"},
                                     {closedCaptions, u"Sous-titres codés", u"Closed captions", u"التعليقات المغلقة"},
                                     {numberedTrack, u"Piste %1", u"Track %1", u"مسار %1"},
                                 });

} // namespace torvel
