#pragma once
// What an asked-for PIN is to allow; routes carry it by name.

#include "frame/enum_table.h"

namespace torvel {

enum class PinPurpose { openCategory, parentalSettings, changeLocks, restoreBackup, disableParental };
TORVEL_ENUM_TABLE(PinPurpose, {openCategory, u"openCategory"}, {parentalSettings, u"parentalSettings"},
                  {changeLocks, u"changeLocks"}, {restoreBackup, u"restoreBackup"},
                  {disableParental, u"disableParental"});

} // namespace torvel
