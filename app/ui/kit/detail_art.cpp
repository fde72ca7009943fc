/*
 * Chooses the backdrop's look: series starts its fade at 0.12 with the gradient as fallback, movie
 * at 0.10 without; the text match is case-sensitive, so "Series" gives the movie's look.
 */
#include "ui/kit/detail_art.h"

namespace torvel {

DetailBackdropLook detailBackdropLook(DetailBackdropVariant variant)
{
    DetailBackdropLook look;
    look.firstFadeOpacity = variant == DetailBackdropVariant::series ? 0.12 : 0.10;
    look.gradientFallback = variant == DetailBackdropVariant::series;
    return look;
}

DetailBackdropLook DetailArt::backdropLook(const QString &variant)
{
    return detailBackdropLook(variant == QLatin1String("series") ? DetailBackdropVariant::series
                                                                 : DetailBackdropVariant::movie);
}

} // namespace torvel
