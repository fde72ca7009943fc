#pragma once
// Rules of the movie, series and library screens that several of them share.

#include "data/catalog_values.h"
#include "sources/playlist.h"

#include <QStringView>

#include <optional>

namespace torvel {

// Whether a title carries a low-quality release tag: the title in lower
// case, cut at every run of characters that are neither letters nor digits,
// has a piece "cam", "hdcam", "camrip", "ts", "hdts", "telesync" or "sd".
bool hasLowQualityTag(QStringView title);

// Whether the account-expired notice shows for the active playlist (none
// when no playlist is active or none has its id), checked in this order: the
// playlist is present, is an Xtream login, its login is not refused (that is
// reported elsewhere), and its account has expired at `now`.
bool accountExpiredShown(const std::optional<Playlist> &playlist, UtcMicros now);

// The picture of a tile: a film's poster, a series' cover; empty without.
QString tilePicture(const Movie &movie);
QString tilePicture(const Series &series);

} // namespace torvel
