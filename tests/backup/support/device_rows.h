#pragma once
// What a backup carries of a device, read back to compare devices before
// and after a restore: the carried rows with row ids replaced by the
// playlists' uids and the guide sources' addresses, every setting, the
// playlists' passwords and the stored playlist files.

#include "data/catalog_database.h"
#include "frame/credential_store.h"
#include "frame/settings/settings_store.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvel::test {

std::map<QString, std::vector<QString>> carriedRows(CatalogDatabase &db);
// Every setting as the store reads it (a default reads the same whether
// its row is absent or holds the default).
std::map<QString, std::string> settingsOf(const SettingsStore &settings);
// Playlist uid → the password its reference reads.
std::map<QString, std::optional<QString>> passwordsOf(CatalogDatabase &db, CredentialStore &store);
// File name → contents of every file in the stored playlists folder.
std::map<QString, QByteArray> storedPlaylistFiles(const QString &supportFolder);

} // namespace torvel::test
