#pragma once
// The categories benchmarks' catalog: an active playlist whose live section
// is at generation 1 with `count` categories, ids and user order following
// their numbers ("Category 1" first).

#include "data/catalog_database.h"
#include "sources/playlists_dao.h"

#include "support/run_task.h"

namespace torvel::bench {

// The playlist's id.
inline qint64 seedBenchCategories(CatalogDatabase &db, const QString &uid, int count)
{
    PlaylistsDao playlists(db);
    Playlist p;
    p.uid = uid;
    p.name = QStringLiteral("Bench");
    p.m3uUrl = QStringLiteral("http://127.0.0.1:9/bench.m3u");
    const qint64 id = test::runTask(playlists.insertPlaylist(p));
    test::runTask(playlists.setActivePlaylist(id));
    test::runTask(db.execute(
        QStringLiteral("UPDATE playlist_sections SET cur_gen = 1, max_gen = 1 WHERE playlist_id = ?"), {id}));
    test::runTask(db.execute(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) INSERT INTO "
                       "categories (id, playlist_id, section, ext_id, name, provider_order, user_order, item_count, "
                       "first_seen_gen, last_seen_gen) SELECT i, ?, 'live', 'c' || i, 'Category ' || i, i, i - 1, "
                       "i % 50, 1, 1 FROM n")
            .arg(count),
        {id}));
    return id;
}

} // namespace torvel::bench
