/*
 * Reads the state of a device back into maps that a test can compare with equality before and
 * after a restore. The sources are the catalog database, the settings store, the credential store
 * and the folder of stored playlist files. Keys are uids, setting keys, table labels or file
 * names, and the maps sort them, so two devices with the same content give equal maps.
 */
#include "backup/support/device_rows.h"

#include "data/catalog_tables.h"
#include "sources/m3u_store.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>

namespace torvel::test {

std::map<QString, std::vector<QString>> carriedRows(CatalogDatabase &db)
{
    // The numbers in ORDER BY are column positions, so rows sort by uid and then by their own
    // keys, not by insertion order. Guide links count only when set by hand, and guide sources
    // only when they have a shift.
    const std::pair<const char *, const char *> queries[] = {
        {"playlists", "SELECT uid, kind, name, base_url, username, password_ref, m3u_url, epg_urls, user_agent, "
                      "allow_bad_cert, live_format, catchup_correction_h, catchup_style, encoding, refresh_hours, "
                      "sort, is_active FROM playlists ORDER BY uid"},
        {"categories", "SELECT p.uid, c.section, c.ext_id, c.name, c.user_order, c.hidden FROM categories c "
                       "JOIN playlists p ON p.id = c.playlist_id ORDER BY 1, 2, 3"},
        {"guide links", "SELECT p.uid, m.channel_key, s.url, m.xml_id FROM epg_map m JOIN playlists p ON p.id = "
                        "m.playlist_id JOIN epg_sources s ON s.id = m.source_id WHERE m.manual = 1 ORDER BY 1, 2"},
        {"guide sources", "SELECT url, shift_min FROM epg_sources WHERE shift_min <> 0 ORDER BY url"},
        {"favorites", "SELECT p.uid, f.type, f.item_key, f.name, f.image, f.added_at FROM favorites f "
                      "JOIN playlists p ON p.id = f.playlist_id ORDER BY 1, 2, 3"},
        {"history", "SELECT p.uid, h.type, h.item_key, h.series_key, h.name, h.image, h.position_ms, h.duration_ms, "
                    "h.watched_at, h.hidden_from_cw FROM history h JOIN playlists p ON p.id = h.playlist_id "
                    "ORDER BY 1, 2, 3"},
        {"locks", "SELECT p.uid, l.section, l.category_ext_id, l.name FROM parental_locks l "
                  "JOIN playlists p ON p.id = l.playlist_id ORDER BY 1, 2, 3"},
    };
    std::map<QString, std::vector<QString>> out;
    for (const auto &[table, sql] : queries) {
        // Creates the entry before reading, so a table without rows still appears, with an empty
        // list.
        std::vector<QString> &rows = out[QString::fromLatin1(table)];
        for (const ResultRow &row : runTask(db.execute(QString::fromLatin1(sql))).rows) {
            QStringList values;
            for (int i = 0; i < row.size(); ++i)
                values.append(row.at(i).debugText());
            rows.push_back(values.join(u'|'));
        }
    }
    return out;
}

// Values are kept as JSON text, so a failed comparison prints readably.
std::map<QString, std::string> settingsOf(const SettingsStore &settings)
{
    std::map<QString, std::string> out;
    for (const SettingDescriptor *d : settingDescriptors())
        out[d->key] = settings.readStoredForm(*d).dump();
    return out;
}

// A playlist without a password reference has no entry, while an entry without a value means the
// reference exists but the store gave no password for it.
std::map<QString, std::optional<QString>> passwordsOf(CatalogDatabase &db, CredentialStore &store)
{
    std::map<QString, std::optional<QString>> out;
    for (const PlaylistRow &p : runTask(db.select<PlaylistRow>(QStringLiteral("SELECT * FROM playlists")))) {
        if (p.passwordRef)
            out[p.uid] = runTask(store.read(*p.passwordRef));
    }
    return out;
}

std::map<QString, QByteArray> storedPlaylistFiles(const QString &supportFolder)
{
    std::map<QString, QByteArray> out;
    const QDir dir(storedM3uFolder(supportFolder));
    // Hidden files are listed too, so leftovers with a dot name count as a difference. A missing
    // folder gives an empty map.
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile f(info.filePath());
        if (f.open(QIODevice::ReadOnly))
            out[info.fileName()] = f.readAll();
    }
    return out;
}

} // namespace torvel::test
