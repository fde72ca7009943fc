#pragma once
// Movie details read back from their stored JSON form (column info_json).

#include "data/movie_info.h"

namespace torvel {

// The value read back from its stored form; none for anything but a map.
std::optional<MovieInfo> movieInfoFromJson(const nlohmann::ordered_json &value);

} // namespace torvel
