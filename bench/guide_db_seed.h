/*
 * Fills a temporary database with a reproducible guide and hands out one shared instance of it.
 * The member initializers create the directory and open the database; the constructor then adds a
 * playlist and a source, begins a generation, inserts the programmes in chunks, flips the
 * generation and stores one link per channel. The constants are public so that a benchmark can
 * compute keys and times that fall inside the data.
 */
#pragma once
// The bench guide in a database file (2,000 channels "x:0" … "x:1999" linked
// to "ch<n>.example", then 200 back-to-back programmes of 15 to 120 minutes
// per channel from 2026-12-10 00:00 UTC, about 9.4 days, fixed seed), on
// playlist 1, with no import running. Built once per program.

#include "data/catalog_database.h"
#include "data/epg_dao.h"
#include "support/run_task.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace torvel::bench {

struct SeededGuide {
    static constexpr int channels = 2000;
    static constexpr int perChannel = 200;
    // 2026-12-10 00:00 UTC.
    static constexpr qint64 startMicros = 1'797'206'400'000'000;
    static constexpr qint64 minuteMicros = 60'000'000;

    // Declared before db, so the directory exists when the file is opened and is removed only
    // after this struct has let go of the database.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/torvel-bench-XXXXXX")};
    std::shared_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.filePath(QStringLiteral("guide.sqlite")));
    qint64 programmes = 0;

    SeededGuide()
    {
        EpgDao dao(*db);
        test::runTask(db->execute(QStringLiteral("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'xtream')")));
        const qint64 source = test::runTask(dao.ensureSource(QStringLiteral("http://guide.example/bench.xml")));
        const qint64 gen = test::runTask(dao.beginEpgGeneration(source));
        std::mt19937 rng(20261210);
        QList<Programme> chunk;
        std::vector<EpgMapEntry> links;
        for (int c = 0; c < channels; ++c) {
            const QString xml = QStringLiteral("ch%1.example").arg(c);
            links.push_back({QStringLiteral("x:%1").arg(c), source, xml, 1, false});
            qint64 at = 0;
            for (int p = 0; p < perChannel; ++p) {
                // The remainder is 0 to 105, which gives 15 to 120 minutes. The mean of 67.5 over
                // 200 programmes comes to about 13,500 minutes per channel.
                const qint64 length = 15 + qint64(rng() % 106);
                chunk << Programme({.xmlId = xml,
                                    .startUtc = utcFromMicros(startMicros + at * minuteMicros),
                                    .stopUtc = utcFromMicros(startMicros + (at + length) * minuteMicros),
                                    .title = QStringLiteral("Show %1 & Friends").arg(p),
                                    .descr = QString(110, QLatin1Char('d')),
                                    .category = QStringLiteral("Entertainment")});
                at += length;
            }
            // Tested after each whole channel: 50 channels of 200 programmes reach 10,000, so
            // 2,000 channels go out in 40 chunks and nothing remains for the insert after the
            // loop.
            if (chunk.size() >= 10'000) {
                programmes += test::runTask(dao.insertProgrammeChunk(source, gen, std::exchange(chunk, {})),
                                            std::chrono::minutes(5));
            }
        }
        if (!chunk.isEmpty())
            programmes += test::runTask(dao.insertProgrammeChunk(source, gen, chunk));
        test::runTask(dao.flipEpgGeneration(source, gen, std::nullopt, utcFromMicros(startMicros), std::nullopt));
        test::runTask(dao.replaceAutomaticMappings(1, std::move(links)));
    }

    static SeededGuide &shared()
    {
        static SeededGuide g;
        return g;
    }
};

} // namespace torvel::bench
