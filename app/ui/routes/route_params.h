#pragma once
// Enumerations carried by route parameters, under their value names. Each
// reads back from its name exactly (case-sensitive, parseEnum); an unknown
// text gives the route's default. PinPurpose is the parental service's.

#include "frame/enum_table.h"
#include "lan/lan_mode.h"
#include "parental/pin_purpose.h"
#include "sources/playlist_draft.h"

namespace torvel {

// `export` is a C++ keyword: the value is spelt export_ and named "export".
enum class LanBackupDirection { export_, import };
TORVEL_ENUM_TABLE(LanBackupDirection, {export_, u"export"}, {import, u"import"});
enum class LegalDoc { privacy, terms };
TORVEL_ENUM_TABLE(LegalDoc, {privacy, u"privacy"}, {terms, u"terms"});

} // namespace torvel
