// The guide store on a real database file: sources, generations and their
// batched deletions, chunk writes, purging, channel and link replacement, and
// the resolved links with their time shifts.

#include "data/epg_dao.h"

#include "support/db_support.h"

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

const auto kStart = UtcMicros(Micros(1'700'000'000'000'000));

struct GuideStore : DatabaseFixture {
    EpgDao dao{db};
    qint64 src = 0;

    void SetUp() override
    {
        exec("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'xtream')");
        exec("INSERT INTO playlists (id, uid, kind) VALUES (2, 'p2', 'm3u_url')");
        src = runTask(dao.ensureSource("http://g/1.xml"));
    }
    // n programme rows of a generation written straight into the table.
    void addRows(qint64 sourceId, qint64 gen, int n, qint64 start = 0)
    {
        runOn(db, [=](SqlConnection &c) {
            c.transaction([&](SqlConnection &tx) {
                for (int i = 0; i < n; ++i)
                    tx.execute("INSERT INTO epg_programmes (source_id, xml_id, gen, start_utc, stop_utc) "
                               "VALUES (?, 'a', ?, ?, ?)",
                               {sourceId, gen, start + i, start + i + 1});
            });
        });
    }
    void setGenerations(qint64 cur, qint64 max)
    {
        exec("UPDATE epg_sources SET cur_gen = ?, max_gen = ? WHERE id = ?", {cur, max, src});
    }
    qint64 rowsOf(qint64 gen) { return scalar("SELECT COUNT(*) FROM epg_programmes WHERE gen = ?", {gen}); }
    static Programme prog(const char *xml, UtcMicros start, UtcMicros stop)
    {
        return Programme({.xmlId = xml, .startUtc = start, .stopUtc = stop, .title = "T"});
    }
    template <typename T>
    static QString failure(QCoro::Task<T> task, DatabaseErrorKind kind)
    {
        try {
            runTask(std::move(task));
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.kind(), kind) << e.message().toStdString();
            return e.message();
        }
        ADD_FAILURE() << "no error";
        return {};
    }
};

TEST_F(GuideStore, SourcesStartEmptyAndShiftsStayInRange)
{
    EXPECT_EQ(runTask(dao.ensureSource("http://g/1.xml")), src);
    const EpgSourceState s = runTask(dao.requireSource(src));
    EXPECT_EQ(s, (EpgSourceState{src, "http://g/1.xml", std::nullopt, std::nullopt, std::nullopt, 0, 0, 0}));
    EXPECT_EQ(s.toString(), QString("EpgSourceState(id: %1, url: ***, shiftMin: 0, curGen: 0, maxGen: 0)").arg(src));
    EXPECT_EQ(runTask(dao.sourceByUrl("http://g/1.xml")), s);
    EXPECT_FALSE(runTask(dao.sourceByUrl("http://g/2.xml")));
    EXPECT_EQ(failure(dao.requireSource(77), DatabaseErrorKind::state), "unknown EPG source 77");
    EXPECT_FALSE(runTask(dao.sourceState(77)));

    struct Case {
        qint64 minutes;
        bool accepted;
    } cases[] = {{1440, true}, {-1440, true}, {0, true}, {1441, false}, {-1441, false}};
    for (const Case &c : cases) {
        exec("UPDATE epg_sources SET shift_min = 5");
        if (c.accepted) {
            runTask(dao.setShiftMin(src, c.minutes));
            EXPECT_EQ(runTask(dao.requireSource(src)).shiftMin, c.minutes);
        } else {
            EXPECT_EQ(failure(dao.setShiftMin(src, c.minutes), DatabaseErrorKind::argument),
                      "shiftMin: must be in -1440..1440: " + QString::number(c.minutes));
            EXPECT_EQ(runTask(dao.requireSource(src)).shiftMin, 5);
        }
    }
    runTask(dao.setShiftMin(999, 10)); // no such source: nothing written, no error

    const qint64 second = runTask(dao.ensureSource("http://g/0.xml"));
    const auto all = runTask(dao.listSources());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, src);
    EXPECT_EQ(all[1].id, second);

    runTask(dao.markSourceFetched(src, QString("e1"), kStart, std::nullopt));
    runTask(dao.markSourceFetched(src, std::nullopt, kStart + 1s, QString("lm")));
    const EpgSourceState fetched = runTask(dao.requireSource(src));
    EXPECT_EQ(fetched.etag, QString("e1"));
    EXPECT_EQ(fetched.lastModified, QString("lm"));
    EXPECT_EQ(fetched.fetchedAt, kStart + 1s);
}

TEST_F(GuideStore, GenerationNumbersSkipDiscardedOnesAndLeftoversGo)
{
    EXPECT_EQ(runTask(dao.beginEpgGeneration(src)), 1);
    runTask(dao.insertProgrammeChunk(src, 1, {prog("a", kStart, kStart + 1h)}));
    EXPECT_EQ(runTask(dao.flipEpgGeneration(src, 1, QString("e"), kStart, std::nullopt)), 1);

    // cur 4 with visible rows; generation 5 begun, written and discarded.
    setGenerations(4, 4);
    addRows(src, 4, 3);
    EXPECT_EQ(runTask(dao.beginEpgGeneration(src)), 5);
    runTask(dao.insertProgrammeChunk(src, 5, {prog("a", kStart, kStart + 1h), prog("b", kStart, kStart + 1h)}));
    EXPECT_TRUE(runTask(dao.hasProgrammesInGeneration(src, 5)));
    EXPECT_EQ(runTask(dao.discardEpgGeneration(src, 5)), 2);
    EXPECT_FALSE(runTask(dao.hasProgrammesInGeneration(src, 5)));
    EXPECT_EQ(runTask(dao.requireSource(src)).maxGen, 5) << "max_gen is never lowered";

    // An interrupted run left rows above cur_gen behind.
    addRows(src, 5, 7);
    addRows(src, 9, 2);
    EXPECT_EQ(runTask(dao.beginEpgGeneration(src)), 6);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM epg_programmes WHERE gen > 4"), 0);
    EXPECT_EQ(rowsOf(4), 3) << "the visible generation stays";

    EXPECT_EQ(failure(dao.discardEpgGeneration(src, 4), DatabaseErrorKind::state),
              "discardEpgGeneration: generation 4 is visible or older (cur 4)");
    EXPECT_EQ(rowsOf(4), 3);
    EXPECT_EQ(failure(dao.discardEpgGeneration(88, 1), DatabaseErrorKind::state), "unknown EPG source 88");
    EXPECT_EQ(failure(dao.beginEpgGeneration(88), DatabaseErrorKind::state), "unknown EPG source 88");
}

TEST_F(GuideStore, ChunksLandOnlyInThePendingGeneration)
{
    const QString pendingText = "EPG generation %1 is not the pending one for source %2 (cur %3, max %4)";
    for (qint64 gen : {0, -3}) {
        EXPECT_EQ(failure(dao.insertProgrammeChunk(src, gen, {}), DatabaseErrorKind::argument),
                  "gen: use EpgDao.beginEpgGeneration: " + QString::number(gen));
    }
    EXPECT_EQ(runTask(dao.insertProgrammeChunk(src, 3, {})), 0) << "an empty chunk writes nothing";

    EXPECT_EQ(runTask(dao.beginEpgGeneration(src)), 1);
    EXPECT_EQ(runTask(dao.insertProgrammeChunk(
                  src, 1, {prog("a", kStart, kStart + 1h), prog("b", kStart, kStart), prog("c", kStart, kStart - 1s)})),
              1)
        << "programmes that do not end after they start are skipped";
    runTask(dao.flipEpgGeneration(src, 1, std::nullopt, kStart, std::nullopt));
    // A late chunk after the flip.
    EXPECT_EQ(failure(dao.insertProgrammeChunk(src, 1, {prog("late", kStart, kStart + 1h)}), DatabaseErrorKind::state),
              pendingText.arg(1).arg(src).arg(1).arg(1));
    // A chunk of a generation overtaken by a newer begin.
    EXPECT_EQ(runTask(dao.beginEpgGeneration(src)), 2);
    EXPECT_EQ(runTask(dao.beginEpgGeneration(src)), 3);
    EXPECT_EQ(failure(dao.insertProgrammeChunk(src, 2, {prog("old", kStart, kStart + 1h)}), DatabaseErrorKind::state),
              pendingText.arg(2).arg(src).arg(1).arg(3));
    EXPECT_EQ(failure(dao.flipEpgGeneration(src, 2, QString("x"), kStart, std::nullopt), DatabaseErrorKind::state),
              pendingText.arg(2).arg(src).arg(1).arg(3));
    EXPECT_EQ(texts("SELECT xml_id, gen FROM epg_programmes"), QStringList{"a|1"}) << "nothing else was written";
    EXPECT_EQ(runTask(dao.requireSource(src)).etag, std::nullopt);
    EXPECT_EQ(failure(dao.insertProgrammeChunk(55, 1, {prog("a", kStart, kStart + 1h)}), DatabaseErrorKind::state),
              "unknown EPG source 55");

    const Programme full({.xmlId = " Full.ID ",
                          .startUtc = kStart,
                          .stopUtc = kStart + 30min,
                          .title = "Title",
                          .subTitle = QString("Sub"),
                          .descr = QString("D"),
                          .category = QString("News"),
                          .icon = QString("http://i/1.png"),
                          .season = 2,
                          .episode = 7,
                          .catchupId = QString("c1"),
                          .hasArchive = true,
                          .serverStartText = QString("2024-01-01 10:00:00")});
    runTask(dao.insertProgrammeChunk(src, 3, {full}));
    EXPECT_EQ(texts("SELECT xml_id, gen, stop_utc - start_utc, title, sub_title, descr, category, icon, season, "
                    "episode, catchup_id, has_archive, server_start_text FROM epg_programmes WHERE gen = 3"),
              QStringList{"full.id|3|1800000000|Title|Sub|D|News|http://i/1.png|2|7|c1|1|2024-01-01 10:00:00"});
    EXPECT_EQ(runTask(dao.currentXmlIds(src)), QSet<QString>{"a"});
    EXPECT_EQ(runTask(dao.flipEpgGeneration(src, 3, std::nullopt, kStart, std::nullopt)), 1);
    EXPECT_EQ(runTask(dao.currentXmlIds(src)), QSet<QString>{"full.id"});
    EXPECT_EQ(runTask(dao.currentXmlIds(404)), QSet<QString>{});
}

TEST_F(GuideStore, LargeChunksKeepEveryRowInListOrder)
{
    // Rows go in several statements: sizes below, at and past a statement's rows.
    for (const int size : {99, 100, 101, 250, 2000}) {
        const qint64 gen = runTask(dao.beginEpgGeneration(src));
        QList<Programme> chunk;
        QStringList expected;
        for (int i = 0; i < size; ++i) {
            const bool empty = i % 7 == 3; // skipped, wherever it stands
            Programme p({.xmlId = QString("ch%1").arg(i / 50),
                         .startUtc = kStart + std::chrono::minutes(i),
                         .stopUtc = kStart + std::chrono::minutes(empty ? i : i + 1),
                         .title = QString("T%1").arg(i),
                         .season = i % 3 == 0 ? std::optional<qint64>(i) : std::nullopt});
            chunk << p;
            if (!empty)
                expected << QString("ch%1|T%2|%3").arg(i / 50).arg(i).arg(i % 3 == 0 ? QString::number(i) : "null");
        }
        EXPECT_EQ(runTask(dao.insertProgrammeChunk(src, gen, chunk)), expected.size()) << size;
        const QStringList stored =
            texts(QString("SELECT xml_id, title, season FROM epg_programmes WHERE gen = %1 ORDER BY id").arg(gen));
        EXPECT_EQ(stored.join(u' ').toStdString(), expected.join(u' ').toStdString()) << size;
        runTask(dao.flipEpgGeneration(src, gen, std::nullopt, kStart, std::nullopt));
    }
}

TEST_F(GuideStore, BatchedDeletionsGoByGenerationInPassesOfFiveThousand)
{
    for (GenerationRange range : {GenerationRange::equal, GenerationRange::below, GenerationRange::above}) {
        const SqlResult plan = runTask(db.execute("EXPLAIN QUERY PLAN " + EpgDao::deletionPassSql(range), {1, 1, 1}));
        for (const ResultRow &row : plan.rows)
            EXPECT_FALSE(row.value("detail").toText().contains("TEMP B-TREE"))
                << row.value("detail").toText().toStdString();
    }

    // Exactly 5000 rows: the second pass deletes none.
    addRows(src, 1, 5000);
    setGenerations(2, 2);
    EXPECT_EQ(runTask(dao.deleteOlderGenerations(src)), 5000);
    // Two older generations: a short pass of the first goes on with the next.
    addRows(src, 1, 3000);
    addRows(src, 2, 6000);
    addRows(src, 3, 10);
    setGenerations(3, 3);
    EXPECT_EQ(runTask(dao.deleteOlderGenerations(src)), 9000);
    EXPECT_EQ(rowsOf(3), 10);
    EXPECT_EQ(runTask(dao.deleteProgrammesInBatches(src, GenerationRange::equal, 3)), 10);
}

TEST_F(GuideStore, OtherClientsReadBetweenTheDeletionPassesOfABegin)
{
    addRows(src, 1, 20'000);
    CatalogDatabase other(db.worker());
    qint64 seenDuringDeletion = -1;
    std::optional<QCoro::Task<void>> read;
    // The notification of the first pass reaches this thread before the begin
    // sends its next pass, so the read is queued between two passes.
    QObject::connect(&other, &CatalogDatabase::tablesUpdated, &other, [&](TableSet tables) {
        if (read || !tables.contains(TableId::epgProgrammes))
            return;
        read.emplace([](CatalogDatabase &c, qint64 &out) -> QCoro::Task<void> {
            auto task = c.run([](SqlConnection &conn) {
                return conn.scalar("SELECT COUNT(*) FROM epg_programmes WHERE gen = 1").toInt();
            });
            out = co_await std::move(task);
        }(other, seenDuringDeletion));
    });
    EXPECT_EQ(runTask(dao.beginEpgGeneration(src)), 1);
    EXPECT_TRUE(waitUntil([&] { return seenDuringDeletion >= 0; }));
    EXPECT_EQ(seenDuringDeletion, 15'000);
    EXPECT_EQ(rowsOf(1), 0);
}

TEST_F(GuideStore, PurgeKeepsTheClampedWindowOfEveryGeneration)
{
    const qint64 now = storedMicros(kStart);
    const qint64 day = 86'400'000'000;
    struct Case {
        qint64 pastDays;
        qint64 keptFrom; // stop_utc at or after this stays
    } cases[] = {{0, now - day}, {1, now - day}, {3, now - 3 * day}, {30, now - 7 * day}};
    for (const Case &c : cases) {
        exec("DELETE FROM epg_programmes");
        for (qint64 gen : {1, 2}) {
            exec("INSERT INTO epg_programmes (source_id, xml_id, gen, start_utc, stop_utc) VALUES "
                 "(?, 'old', ?, ?, ?), (?, 'edge', ?, ?, ?), (?, 'late', ?, ?, ?), (?, 'far', ?, ?, ?)",
                 {src, gen, c.keptFrom - 10, c.keptFrom - 1, src, gen, c.keptFrom - 10, c.keptFrom, src, gen,
                  now + 7 * day, now + 7 * day + 5, src, gen, now + 7 * day + 1, now + 7 * day + 5});
        }
        EXPECT_EQ(runTask(dao.purgeProgrammes(src, kStart, c.pastDays)), 4) << c.pastDays;
        EXPECT_EQ(texts("SELECT DISTINCT xml_id FROM epg_programmes ORDER BY xml_id"), (QStringList{"edge", "late"}))
            << c.pastDays;
    }
}

TEST_F(GuideStore, ChannelsAreReplacedAndReadBackLeniently)
{
    runTask(dao.replaceEpgChannels(src, {EpgChannel({.xmlId = "B", .displayNames = {"Bee"}, .icon = QString("i")}),
                                         EpgChannel({.xmlId = " b ", .displayNames = {"Second"}}),
                                         EpgChannel({.xmlId = "a"})}));
    exec("INSERT INTO epg_channels (source_id, xml_id, display_names) VALUES (?, 'c', 'not json')", {src});
    const QList<EpgChannel> stored = runTask(dao.storedChannels(src));
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0], EpgChannel({.sourceId = src, .xmlId = "a"}));
    EXPECT_EQ(stored[1], EpgChannel({.sourceId = src, .xmlId = "b", .displayNames = {"Bee"}, .icon = QString("i")}));
    EXPECT_EQ(stored[2], EpgChannel({.sourceId = src, .xmlId = "c"})) << "not JSON: no display names";
}

TEST_F(GuideStore, AutomaticMappingsSkipBlankIdsManualChannelsAndRepeats)
{
    const qint64 other = runTask(dao.ensureSource("http://g/2.xml"));
    runTask(dao.setManualLink(1, "x:m", src, " Hand.Picked "));
    runTask(dao.replaceAutomaticMappings(1, {
                                                {"x:1", other, "One.B", 2},
                                                {"x:1", src, "one.a", 1},
                                                {"x:1", src, "one.again", 1},
                                                {"x:2", src, QStringView(u" \uFEFF\u0085 ").toString(), 1},
                                                {"x:m", src, "auto.m", 1},
                                                {"x:3", src, QStringView(u"\uFEFFThree ").toString(), 4},
                                            }));
    EXPECT_EQ(texts("SELECT channel_key, source_id, xml_id, rule, manual FROM epg_map ORDER BY rowid"),
              (QStringList{QString("x:m|%1|hand.picked|0|1").arg(src), QString("x:1|%1|one.b|2|0").arg(other),
                           QString("x:1|%1|one.a|1|0").arg(src), QString("x:3|%1|three|4|0").arg(src)}));
    // A later import replaces the automatic rows only.
    runTask(dao.replaceAutomaticMappings(1, {{"x:1", src, "one.new", 1}}));
    const auto entries = runTask(dao.mapEntries(1));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (EpgMapEntry{"x:m", src, "hand.picked", 0, true}));
    EXPECT_EQ(entries[1].toString(), QString("EpgMapEntry(x:1 -> src %1/one.new, rule 1, manual: false)").arg(src));

    runTask(dao.replaceAutomaticMappings(2, {{"x:1", src, "two.a", 1}, {"x:2", other, "two.b", 1}}));
    EXPECT_EQ(runTask(dao.xmlIdsMappedElsewhere(src, 1)), QSet<QString>{"two.a"});
    EXPECT_EQ(runTask(dao.mappedXmlIds(src)), (QSet<QString>{"hand.picked", "one.new", "two.a"}));
}

TEST_F(GuideStore, ManualLinksAndTheReturnToAutomatic)
{
    const qint64 other = runTask(dao.ensureSource("http://g/2.xml"));
    runTask(dao.replaceAutomaticMappings(1, {{"x:1", src, "a", 1}, {"x:1", other, "b", 2}, {"x:2", src, "c", 1}}));
    // A third automatic row of x:1, written by hand.
    const qint64 third = runTask(dao.ensureSource("http://g/3.xml"));
    exec("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule) VALUES (1, 'x:1', ?, 'd', 3)",
         {third});
    runTask(dao.setManualLink(1, "x:1", other, "  Picked.ONE "));
    EXPECT_EQ(texts("SELECT source_id, xml_id, rule, manual FROM epg_map WHERE channel_key = 'x:1'"),
              QStringList{QString("%1|picked.one|0|1").arg(other)});
    EXPECT_EQ(failure(dao.setManualLink(1, "x:1", src, " "), DatabaseErrorKind::argument),
              "xmlId: must not be empty: \" \"");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM epg_map WHERE channel_key = 'x:1'"), 1) << "the refused link wrote nothing";

    runTask(dao.resetToAutomatic(
        1, "x:1", {{"x:1", src, " A1 ", 1}, {"x:1", src, "a2", 1}, {"x:1", other, "", 2}, {"x:1", third, "D", 3}}));
    EXPECT_EQ(texts("SELECT source_id, xml_id, rule, manual FROM epg_map WHERE channel_key = 'x:1' ORDER BY rowid"),
              (QStringList{QString("%1|a1|1|0").arg(src), QString("%1|d|3|0").arg(third)}));
    runTask(dao.resetToAutomatic(1, "x:1", {}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM epg_map WHERE channel_key = 'x:1'"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM epg_map WHERE channel_key = 'x:2'"), 1);
}

TEST_F(GuideStore, ResolvedLinksPreferManualRowsThenTheFirstRowAndAddShifts)
{
    exec("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (1, 'live', 2, 2)");
    const qint64 other = runTask(dao.ensureSource("http://g/2.xml"));
    const qint64 gone = runTask(dao.ensureSource("http://g/gone.xml"));
    exec("UPDATE epg_sources SET cur_gen = 7 WHERE id = ?", {other});
    // x:auto has two automatic rows; x:manual an automatic row written before its manual one.
    exec("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule, manual) VALUES "
         "(1, 'x:auto', ?, 'first', 1, 0), (1, 'x:auto', ?, 'second', 1, 0), "
         "(1, 'x:manual', ?, 'auto', 1, 0), (1, 'x:manual', ?, 'hand', 0, 1), "
         "(1, 'x:gone', ?, 'g', 1, 0), (2, 'x:auto', ?, 'other playlist', 1, 0)",
         {other, src, src, other, gone, src});
    exec("DELETE FROM epg_sources WHERE id = ?", {gone});
    auto links = runTask(dao.resolveGuideLinks(1, {"x:auto", "x:manual", "x:gone", "x:none"}, false));
    EXPECT_EQ(links.size(), 2);
    EXPECT_EQ(links.value("x:auto"), (ResolvedGuideLink{other, "first", 7, 0}));
    EXPECT_EQ(links.value("x:manual"), (ResolvedGuideLink{other, "hand", 7, 0}));

    struct Case {
        qint64 sourceShift;
        std::optional<qint64> channelShift;
        qint64 channelGen;
        bool ignoreChannel;
        qint64 expected;
    } cases[] = {
        {1000, 2000, 2, false, 2880},     {1000, 2000, 2, true, 1000}, {-1440, -1500, 2, false, -2880},
        {30, std::nullopt, 2, false, 30}, {30, 45, 1, false, 30},      {0, -90, 2, false, -90},
    };
    for (const Case &c : cases) {
        exec("DELETE FROM channels");
        exec("UPDATE epg_sources SET shift_min = ? WHERE id = ?", {c.sourceShift, other});
        exec("INSERT INTO channels (playlist_id, key, url, gen, epg_shift_min) VALUES (1, 'x:auto', 'u', ?, ?)",
             {c.channelGen, c.channelShift});
        links = runTask(dao.resolveGuideLinks(1, {"x:auto"}, c.ignoreChannel));
        EXPECT_EQ(links.value("x:auto").shiftMin, c.expected) << c.sourceShift << " " << c.ignoreChannel;
    }
}

TEST_F(GuideStore, ManyKeysResolveInChunksIntoOneMap)
{
    QStringList keys;
    runOn(db, [&](SqlConnection &c) {
        c.transaction([&](SqlConnection &tx) {
            for (int i = 0; i < 1201; ++i) {
                keys << QString("x:%1").arg(i);
                tx.execute("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule) "
                           "VALUES (1, ?, ?, ?, 1)",
                           {keys.back(), src, QString("id%1").arg(i)});
            }
        });
    });
    keys << "x:unknown";
    const auto links = runTask(dao.resolveGuideLinks(1, keys, true));
    ASSERT_EQ(links.size(), 1201);
    EXPECT_EQ(links.value("x:0").xmlId, "id0");
    EXPECT_EQ(links.value("x:500").xmlId, "id500");
    EXPECT_EQ(links.value("x:1200").xmlId, "id1200");
    EXPECT_EQ(runOn(db, [&](SqlConnection &c) { return EpgDao::resolveGuideLinks(c, 1, keys, false); }), links);
}

TEST_F(GuideStore, OrphanSourcesGoWithTheirRows)
{
    const qint64 orphan = runTask(dao.ensureSource("http://g/orphan.xml"));
    runTask(dao.replaceEpgChannels(orphan, {EpgChannel({.xmlId = "a"})}));
    addRows(orphan, 1, 3);
    runTask(dao.replaceAutomaticMappings(1, {{"x:1", orphan, "a", 1}, {"x:1", src, "a", 1}}));
    EXPECT_EQ(runTask(dao.removeOrphanSources({"http://g/1.xml", "http://g/unknown.xml"})), 1);
    EXPECT_EQ(texts("SELECT url FROM epg_sources"), QStringList{"http://g/1.xml"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM epg_channels") + scalar("SELECT COUNT(*) FROM epg_programmes"), 0);
    EXPECT_EQ(texts("SELECT source_id FROM epg_map"), QStringList{QString::number(src)});
    EXPECT_EQ(runTask(dao.removeOrphanSources({"http://g/1.xml"})), 0);
    db.close();
    EXPECT_EQ(runTask(dao.removeOrphanSources({})), 0) << "a failure reports 0";
}

TEST(GuideIds, TrimUnicodeWhiteSpaceAndByteOrderMarks)
{
    EXPECT_EQ(normalizedXmlId(QStringView(u"\uFEFF\u00A0 TF1.Fr\u0085\u3000").toString()), "tf1.fr");
    EXPECT_EQ(normalizedXmlId(QStringView(u"\u200B").toString()), QStringView(u"\u200B").toString())
        << "zero-width space is not white space";
    EXPECT_EQ(Programme({.xmlId = QStringView(u"\uFEFFA").toString()})->xmlId, "a");
}

} // namespace
