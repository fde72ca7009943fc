#pragma once
// Rules of the movie, series and library screens that several of them share.

#include "data/catalog_values.h"

#include <QStringView>

namespace torvel {

// Whether a title carries a low-quality release tag: the title in lower
// case, cut at every run of characters that are neither letters nor digits,
// has a piece "cam", "hdcam", "camrip", "ts", "hdts", "telesync" or "sd".
bool hasLowQualityTag(QStringView title);

// The picture of a tile: a film's poster, a series' cover; empty without.
QString tilePicture(const Movie &movie);
QString tilePicture(const Series &series);

} // namespace torvel
