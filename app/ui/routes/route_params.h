#pragma once
// Enumerations carried by route parameters. Each reads back from its value
// name exactly (case-sensitive); an unknown text gives the route's default.

#include "sources/playlist_draft.h"

#include <QString>

#include <optional>

namespace torvel {

enum class PinPurpose { openCategory, parentalSettings, changeLocks, restoreBackup, disableParental };
enum class LanMode { addPlaylist, backup };
// `export` is a C++ keyword: the value is spelt export_ and named "export".
enum class LanBackupDirection { export_, import };
enum class LegalDoc { privacy, terms };

QString valueName(PinPurpose v);
QString valueName(LanMode v);
QString valueName(LanBackupDirection v);
QString valueName(LegalDoc v);

template <typename E>
std::optional<E> enumFromName(const QString &text);

} // namespace torvel
