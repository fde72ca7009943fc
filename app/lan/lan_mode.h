#pragma once
// What a pairing session is for: adding a playlist from the phone, or moving
// a backup between the phone and the television. Route parameters carry it
// under these names.

#include "frame/enum_table.h"

namespace torvel {

enum class LanMode { addPlaylist, backup };
TORVEL_ENUM_TABLE(LanMode, {addPlaylist, u"addPlaylist"}, {backup, u"backup"});

} // namespace torvel
