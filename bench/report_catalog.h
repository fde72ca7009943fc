/*
 * Fills a catalog database with fixed content, so that benches using it measure the same data.
 * Each playlist goes through the stores in one order: its row is inserted, a live generation is
 * begun, categories and then channels are written under that generation, and the section is
 * flipped to it. The ids returned by one step feed the next, and each step is run to its end
 * before the following one starts.
 */
#pragma once
// The diagnostics report's large installation, shared by the report's bench
// and the help page's: 30 playlists holding 100,000 live channels in 3,000
// categories (a tenth of them hidden), written through the real stores.
// TORVEL_BENCH_SCALE divides the sizes.

#include "data/catalog_dao.h"
#include "data/catalog_database.h"
#include "data/sections_dao.h"
#include "sources/playlists_dao.h"

#include "bench_scale.h"
#include "support/run_task.h"

#include <algorithm>

namespace torvel {

constexpr int kReportPlaylists = 30;
constexpr qint64 kReportChannels = 100'000;
constexpr qint64 kReportCategories = 3'000;
constexpr qint64 kReportWriteBatch = 5'000;

// A fixed instant instead of the current time, so the stored flip times do not differ between
// runs.
inline UtcMicros reportBenchTime() { return *utcFromStoredMicros(1'740'000'000'000'000LL); }

// The uids are fixed, uid-bench-0 to uid-bench-29, so a second call on one database would insert
// the same uids again.
inline void seedReportCatalog(CatalogDatabase &db)
{
    PlaylistsDao playlists(db);
    SectionsDao sections(db);
    CatalogDao catalog(db);
    // At scale 1 this is 3,333 channels and 100 categories per playlist, 99,990 channels in all.
    // The lower bound matters at large scales: at 1,000 the categories would round to 0, and the n
    // % categoriesEach below would divide by zero.
    const qint64 channelsEach = std::max<qint64>(1, kReportChannels / bench::scale() / kReportPlaylists);
    const qint64 categoriesEach = std::max<qint64>(1, kReportCategories / bench::scale() / kReportPlaylists);
    for (int i = 0; i < kReportPlaylists; ++i) {
        Playlist p;
        p.uid = QStringLiteral("uid-bench-%1").arg(i);
        // Kinds rotate with i, giving ten playlists of each, and only the address fields of that
        // kind are filled.
        p.kind = i % 3 == 0 ? PlaylistKind::xtream : i % 3 == 1 ? PlaylistKind::m3uUrl : PlaylistKind::m3uFile;
        p.name = QStringLiteral("Provider %1").arg(i);
        if (p.kind == PlaylistKind::xtream) {
            p.baseUrl = QStringLiteral("http://panel-%1.example:8080").arg(i);
            p.username = QStringLiteral("user%1").arg(i);
        } else if (p.kind == PlaylistKind::m3uUrl) {
            p.m3uUrl = QStringLiteral("http://lists-%1.example/get.m3u?token=tok%1x").arg(i);
        } else {
            p.m3uFilePath = QStringLiteral("/home/bench/lists/list-%1.m3u").arg(i);
        }
        p.epgUrls = {QStringLiteral("http://guide-%1.example/xmltv.php").arg(i)};
        p.isActive = i == 0;
        const qint64 id = test::runTask(playlists.insertPlaylist(p));
        const qint64 gen = test::runTask(sections.beginGeneration(id, Section::live));
        QList<Category> categories;
        for (qint64 c = 0; c < categoriesEach; ++c)
            categories << Category(
                {.section = Section::live, .extId = QString::number(c), .name = QStringLiteral("Category %1").arg(c)});
        const CategoryIds ids = test::runTask(catalog.writeCategories(id, Section::live, gen, categories));
        CategoryPositions positions;
        // Each batch receives the positions returned by the one before. At scale 1 the 3,333
        // channels fit in a single batch.
        for (qint64 from = 0; from < channelsEach; from += kReportWriteBatch) {
            QList<Channel> channels;
            for (qint64 n = from; n < std::min(channelsEach, from + kReportWriteBatch); ++n)
                channels << Channel({.key = parseItemKey(QStringLiteral("x:%1").arg(n + 1)),
                                     .name = QStringLiteral("Channel %1").arg(n),
                                     .url = QStringLiteral("http://127.0.0.1:9/live/%1.ts").arg(n),
                                     .categoryExtIds = {QString::number(n % categoriesEach)}});
            positions = test::runTask(catalog.writeChannels(id, gen, ids, positions, channels)).positions;
        }
        test::runTask(sections.flipSection(id, Section::live, gen, reportBenchTime()));
        // Every tenth category is hidden, starting with 0: ten of 100 per playlist, or the only
        // one when there is just one.
        for (qint64 c = 0; c < categoriesEach; c += 10)
            test::runTask(catalog.setCategoryHidden(ids.value(QString::number(c)), true));
    }
}

} // namespace torvel
