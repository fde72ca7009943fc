#pragma once
// Enumerations carried by route parameters. Each reads back from its value
// name exactly (case-sensitive); an unknown text gives the route's default.

#include <QString>

#include <optional>

namespace torvel {

enum class M3uSource { url, file };
enum class PinPurpose { openCategory, parentalSettings, changeLocks, restoreBackup, disableParental };
enum class LanMode { addPlaylist, backup };
// `export` is a C++ keyword: the value is spelt export_ and named "export".
enum class LanBackupDirection { export_, import };
enum class LegalDoc { privacy, terms };

QString valueName(M3uSource v);
QString valueName(PinPurpose v);
QString valueName(LanMode v);
QString valueName(LanBackupDirection v);
QString valueName(LegalDoc v);

template <typename E>
std::optional<E> enumFromName(const QString &text);

} // namespace torvel
