// A catalog sync's core on a real database file: section writers filling
// generations in batches, commits with their reports and progress, the
// search rows and full-text index rebuilt after each commit, pending
// generations discarded, and writes refused once a generation is overtaken.

#include "sync/section_writer.h"

#include "data/search_dao.h"
#include "data/support/db_support.h"

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// SetUp inserts the row with this id. The expected error text in OvertakenGenerationGetsNothing
// and a query in HeaderGuideLinksStored spell out 7 themselves, so a change here has to reach them
// too.
constexpr qint64 kRunPlaylist = 7;

Category category(Section s, const QString &ext, const QString &name, qint64 order = 0)
{
    return Category({.section = s, .extId = ext, .name = name, .providerOrder = order});
}

Channel channel(const QString &key, const QString &name, QStringList cats)
{
    return Channel({.key = parseItemKey(key), .name = name, .url = "http://h/" + key, .categoryExtIds = cats});
}

// No value means the movie names no category at all. That differs from passing
// kUncategorizedExtId, which makes the writer register the uncategorised category.
Movie movie(const QString &key, const QString &name, std::optional<QString> cat)
{
    return Movie({.key = parseItemKey(key), .name = name, .categoryExtId = cat});
}

// Takes one section through the whole sequence: open, add, flush, commit. The run is held by
// reference across the suspensions and must outlive the task; the categories and items are taken
// by value, so temporaries may be passed.
QCoro::Task<SectionSyncReport> writeSection(CatalogSyncRun &run, Section s, QList<Category> cats,
                                            std::vector<CatalogItem> items)
{
    auto writer = co_await openSectionWriter(run, s, cats);
    for (CatalogItem &item : items)
        co_await writer->add(std::move(item));
    // Adding hands over full batches, so a remainder can still sit in the buffer here: with 5000
    // items, 1000 are left after two batches of 2000. Without the flush the commit would come
    // before those rows are written.
    co_await writer->flush();
    co_return co_await run.commitSection(*writer, 1);
}

// The three lists are filled by the callbacks makeRun installs. All runs of a test share them, so
// a test that makes a second run clears a list before checking what the new run alone reported.
struct SyncRunTest : DatabaseFixture {
    std::vector<SyncProgress> progress;
    std::vector<SectionSyncReport> published;
    QStringList logLines;

    void SetUp() override
    {
        exec("INSERT INTO playlists (id, uid, kind) VALUES (?, 'p7', 'xtream')", {kRunPlaylist});
        exec("INSERT INTO playlists (id, uid, kind) VALUES (8, 'p8', 'm3u_url')");
    }
    // The callbacks capture the fixture, so the run must not outlive it. The clock is fixed at 1 s
    // and the offset is 5 s, which puts a commit's sync time at 6 s. The password is there for the
    // log test to find masked.
    std::unique_ptr<CatalogSyncRun> makeRun(PlaylistKind kind = PlaylistKind::xtream, qint64 id = kRunPlaylist)
    {
        CatalogSyncRequest request{.playlist = Playlist{.id = id, .kind = kind, .username = QString("joe")},
                                   .password = QString("s3cret"),
                                   .clockOffsetMicros = 5'000'000};
        auto run = std::make_unique<CatalogSyncRun>(
            db, request, [this](const SyncProgress &p) { progress.push_back(p); },
            [this](const SectionSyncReport &r) { published.push_back(r); },
            [this](const QString &line) { logLines << line; }, [] { return utcFromMicros(1'000'000); });
        // The added and removed counts of a section report compare against the categories loaded
        // here. A run meant to see an earlier run's result must therefore be made after that run
        // has committed.
        runTask(run->loadCategoriesBefore());
        return run;
    }
    // Gives "type|folded name" for each match. The inner join drops index entries whose
    // search_items row is gone, so a stale full-text index shows up as missing names.
    QStringList searchNames(const QString &query)
    {
        return texts("SELECT s.type, s.name_fold FROM search_fts JOIN search_items s ON s.id = search_fts.rowid "
                     "WHERE search_fts MATCH ? ORDER BY s.type, s.name_fold",
                     {query});
    }
};

// 5000 channels in four groups, every tenth uncategorised, and every fiftieth
// repeating the key before it in another group.
std::vector<CatalogItem> liveItems()
{
    std::vector<CatalogItem> items;
    // The repeats at i = 49, 99 up to 4999 are 100 of the 5000, leaving 4900 distinct keys. The
    // uncategorised ones end in 3 and the repeats in 9, so the two cases do not overlap and
    // exactly 500 channels are uncategorised.
    for (int i = 0; i < 5000; ++i) {
        // The repeat takes the group two further on, so it differs from the first one's: i = 49
        // repeats x:48, which is in g0 (48 % 4), and puts it in g2 (50 % 4).
        if (i % 50 == 49)
            items.push_back(channel(QString("x:%1").arg(i - 1), "Dup", {QString("g%1").arg((i + 1) % 4)}));
        else if (i % 10 == 3)
            items.push_back(channel(QString("x:%1").arg(i), QString("Ch %1").arg(i), {kUncategorizedExtId}));
        else
            items.push_back(channel(QString("x:%1").arg(i), QString("Ch %1").arg(i), {QString("g%1").arg(i % 4)}));
    }
    return items;
}

// The range is half-open and g is also the provider order: groups(s, 1, 5, "g") gives g1 to g4
// with orders 1 to 4. The name is G plus the number whatever the prefix.
QList<Category> groups(Section s, int from, int to, const char *prefix)
{
    QList<Category> out;
    for (int g = from; g < to; ++g)
        out << category(s, QString("%1%2").arg(prefix).arg(g), QString("G%1").arg(g), g);
    return out;
}

} // namespace

TEST_F(SyncRunTest, SectionsWrittenInBatchesAndCommitted)
{
    auto run = makeRun();
    const SectionSyncReport live =
        runTask(writeSection(*run, Section::live, groups(Section::live, 0, 4, "g"), liveItems()));
    std::vector<CatalogItem> movies;
    for (int i = 0; i < 3000; ++i)
        movies.push_back(movie(QString("x:%1").arg(i), QString("Movie %1").arg(i),
                               i % 5 == 0 ? std::optional<QString>() : QString("m%1").arg(i % 3)));
    // From this line on the local report hides the movie() helper, so the items have to be built
    // before it.
    const SectionSyncReport movie =
        runTask(writeSection(*run, Section::movie, groups(Section::movie, 0, 3, "m"), std::move(movies)));

    // 5000 inputs less the 100 repeated keys.
    EXPECT_EQ(live.items, 4900);
    EXPECT_EQ(live.added, 5) << "four groups and the uncategorised one";
    EXPECT_EQ(movie.items, 3000);
    // One membership for each of the 4900 channels, plus the second group brought by each of the
    // 100 repeats.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM channel_categories"), 5000);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM channel_categories cc JOIN channels c ON c.id = cc.channel_id "
                     "WHERE c.\"key\" = 'x:48'"),
              2)
        << "a repeated key adds its group to the first channel";
    EXPECT_EQ(texts("SELECT name FROM channels WHERE \"key\" = 'x:48'"), QStringList{"Ch 48"});
    // Positions run on across the flushes of 2000: 0..n-1 in every category.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM (SELECT category_id FROM channel_categories GROUP BY category_id "
                     "HAVING MIN(position) <> 0 OR MAX(position) <> COUNT(*) - 1 "
                     "OR COUNT(DISTINCT position) <> COUNT(*))"),
              0);
    EXPECT_EQ(scalar("SELECT item_count FROM categories WHERE ext_id = '__uncategorized__' AND section = 'live'"), 500);
    // Every fifth of the 3000 movies was built without a category.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM movies WHERE category_id IS NULL"), 600)
        << "movies without a category go into none: the writer registered no uncategorised category";
    // Search rows count channels, not memberships: the 100 channels in two groups appear once
    // each, hence 4900 and not 5000.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM search_items WHERE type = 'live'"), 4900);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM search_items WHERE type = 'movie'"), 3000);
    EXPECT_EQ(run->pendingGenerations().size(), 0u);
    // The callback received the same reports, in the same order, as the run keeps itself.
    EXPECT_EQ(published, run->reports());

    // The next run lists g1 to g4: g4 is added, G0 removed.
    auto next = makeRun();
    // Channel x:2 brings the uncategorised category into this run as well. It existed before, so
    // it counts neither as added nor as removed.
    const SectionSyncReport again =
        runTask(writeSection(*next, Section::live, groups(Section::live, 1, 5, "g"),
                             {channel("x:1", "One", {"g1"}), channel("x:2", "Two", {kUncategorizedExtId})}));
    EXPECT_EQ(again.items, 2);
    EXPECT_EQ(again.added, 1);
    EXPECT_EQ(again.removed, 1);
    EXPECT_EQ(again.removedCategoryNames, QStringList{"G0"});
    // Filtered by generation because the first run's 4900 channels may still be in the table at
    // this point.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM channels WHERE gen = 2"), 2);
    // The older generation is deleted in the background after the commit. The unfiltered counts
    // below would depend on timing without this wait.
    finishBackgroundWork(db);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM channels"), 2) << "the older generation is deleted";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM search_items WHERE type = 'live'"), 2);
    // The live commit rebuilt its own section's search rows and left the movie rows of the first
    // run alone.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM search_items WHERE type = 'movie'"), 3000);
}

TEST_F(SyncRunTest, BatchesOfTwoThousandAndCategoriesOfTheWriter)
{
    auto run = makeRun();
    auto writer = runTask(openSectionWriter(*run, Section::movie, groups(Section::movie, 0, 5, "m")));
    // One short of a full batch, so the table must still be empty afterwards. The first of these
    // adds also registers the uncategorised category, as the sixth after m0 to m4.
    for (int i = 0; i < 1999; ++i)
        runTask(writer->add(movie(QString("x:%1").arg(i), "M", kUncategorizedExtId)));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM movies"), 0);
    runTask(writer->add(movie("x:1999", "M", QString("m1"))));
    EXPECT_EQ(writer->buffered(), 0) << "the 2000th add hands the batch to the database";

    // Held by reference on purpose: the checks after the ensureCategory and addCategory calls see
    // the grown list through the same name.
    const auto &cats = writer->registeredCategories();
    ASSERT_EQ(cats.size(), 6);
    EXPECT_EQ(cats.last()->extId, kUncategorizedExtId);
    EXPECT_EQ(cats.last()->name, "Uncategorized");
    EXPECT_EQ(cats.last()->providerOrder, 5);
    writer->ensureCategory("News");
    writer->ensureCategory("News");
    writer->addCategory(category(Section::movie, "m1", "Other", 9));
    // Three calls add one entry: the second "News" is a repeat, and m1 is already registered, so
    // "Other" is dropped.
    ASSERT_EQ(cats.size(), 7);
    EXPECT_EQ(cats.last()->name, "News");
    EXPECT_EQ(cats.last()->providerOrder, 6);
    EXPECT_EQ(cats.at(1)->name, "G1") << "the first registration of an ext id wins";

    // An item of another section is refused.
    try {
        // The refusal does not spoil the writer. The flush below still succeeds and leaves exactly
        // the 2000 movies.
        runTask(writer->add(channel("x:1", "C", {})));
        ADD_FAILURE() << "a channel was taken by the movie writer";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.kind(), DatabaseErrorKind::state);
        EXPECT_EQ(e.message(), "Unsupported catalog item");
    }
    runTask(writer->flush());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM movies"), 2000) << "a flush returns once every batch is written";
    // m0 to m4, the uncategorised one and News. News is stored although no movie refers to it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM categories WHERE section = 'movie'"), 7);

    // Discarding what the run left pending removes the generation's rows.
    EXPECT_EQ(run->pendingGenerations().at(Section::movie), writer->generation());
    runTask(run->discardPending());
    EXPECT_TRUE(run->pendingGenerations().empty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM movies"), 0);
}

TEST_F(SyncRunTest, AWriterGoneWithABatchStillBeingWrittenLeavesNothingOnceTheRunDiscards)
{
    // A run that stops while a batch is being written drops its writer; the
    // write goes on without it, and the discard that follows takes its rows.
    auto run = makeRun();
    auto writer = runTask(openSectionWriter(*run, Section::live, groups(Section::live, 0, 2, "g")));
    // One more than a batch: the first 2000 are handed to the database, and the last item stays in
    // the buffer and is lost with the writer.
    for (int i = 0; i < SectionWriter::kBatchSize + 1; ++i)
        runTask(writer->add(channel(QString("x:%1").arg(i + 1), "One", {"g0"})));
    writer.reset();
    // The discard has to take effect after the write still under way. Rows landing later would
    // belong to a generation nobody cleans up, and the counts below would not be zero.
    runTask(run->discardPending());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM channels"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM channel_categories"), 0);
    EXPECT_EQ(runTask(SectionsDao(db).readSectionState(kRunPlaylist, Section::live)).cur, 0)
        << "nothing was made visible";
}

TEST_F(SyncRunTest, OvertakenGenerationGetsNothing)
{
    auto run = makeRun();
    auto writer = runTask(openSectionWriter(*run, Section::live, groups(Section::live, 0, 2, "g")));
    // Starting a second generation for the same section makes 2 the pending one while the writer
    // still holds 1. That is the "max 2" in the expected message; "cur 0" says nothing has been
    // committed yet.
    runTask(SectionsDao(db).beginGeneration(kRunPlaylist, Section::live));
    // The first batch's write fails while the next is being read: the
    // failure comes out of the flush.
    for (int i = 0; i <= SectionWriter::kBatchSize; ++i)
        runTask(writer->add(channel(QString("x:%1").arg(i + 1), "One", {"g0"})));
    try {
        runTask(writer->flush());
        ADD_FAILURE() << "an overtaken generation was written";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.kind(), DatabaseErrorKind::state);
        EXPECT_EQ(e.message(), "generation 1 is not the pending one for playlist 7 live (cur 0, max 2)");
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM channels"), 0);
    // Registering a category touches memory alone, so this succeeds even now. The refusal comes
    // when the category is written.
    writer->ensureCategory("late");
    EXPECT_THROW(runTask(writer->flushCategories()), DatabaseError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM categories WHERE ext_id = 'late'"), 0);

    // A cancelled run raises its marker at the writer's next step.
    run->cancel();
    // Cancelling twice must be harmless.
    run->cancel();
    // This writer's generation was already refused, yet the cancel is what gets reported:
    // SyncCancelled, not another DatabaseError.
    EXPECT_THROW(runTask(writer->add(channel("x:2", "Two", {}))), SyncCancelled);
    EXPECT_THROW(runTask(openSectionWriter(*run, Section::movie, {})), SyncCancelled);
}

TEST_F(SyncRunTest, SearchRowsFollowTheVisibleItems)
{
    auto run = makeRun();
    runTask(writeSection(*run, Section::live,
                         {category(Section::live, "12", "Twelve"), category(Section::live, "7", "Seven")},
                         {channel("x:1", "Café Crème", {"12", "7"}), channel("x:2", "Lonely", {"nowhere"}),
                          channel("x:3", "\u0645\u064F\u062D\u064E\u0645\u0651\u064E\u062F", {"7"}),
                          channel("x:4", "\u0627\u0644\u0631\u062D\u0645\u0670\u0646", {"12"})}));
    runTask(writeSection(*run, Section::movie, {}, {movie("x:1", "Cafe Society", std::nullopt)}));

    const qint64 seven = scalar("SELECT id FROM categories WHERE ext_id = '7'");
    const qint64 twelve = scalar("SELECT id FROM categories WHERE ext_id = '12'");
    // The expected id is computed with min because the order in which the two categories receive
    // their ids is not part of what is tested.
    EXPECT_EQ(texts("SELECT s.category_id FROM search_items s JOIN channels c ON c.id = s.item_id "
                    "WHERE s.type = 'live' AND c.\"key\" = 'x:1'"),
              QStringList{QString::number(std::min(seven, twelve))})
        << "a channel in two categories is indexed once, under the lower id";
    // The channel names a group that was not among the section's categories. It is still indexed,
    // with no category, and texts() renders the SQL null as "null".
    EXPECT_EQ(texts("SELECT s.category_id FROM search_items s JOIN channels c ON c.id = s.item_id "
                    "WHERE s.type = 'live' AND c.\"key\" = 'x:2'"),
              QStringList{"null"});
    EXPECT_EQ(searchNames("cafe"), (QStringList{"live|cafe creme", "movie|cafe society"}));
    EXPECT_EQ(searchNames("\u0645\u062D\u0645\u062F").size(), 1) << "unvowelled finds vowelled";
    EXPECT_EQ(searchNames("\u0627\u0644\u0631\u062D\u0645\u0646").size(), 1) << "the superscript alef is folded away";

    // Another playlist's section keeps its rows through this one's rebuild.
    EXPECT_EQ(runTask(SearchDao(db).rebuild(8, Section::live)), 0);
    EXPECT_EQ(runTask(SearchDao(db).rebuild(kRunPlaylist, Section::movie)), 1);
    // Four channels and one movie. The movie's row was replaced, not added a second time.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM search_items"), 5);
    // Right after a section's rebuild, before the index rebuild, the section finds nothing.
    EXPECT_EQ(searchNames("society"), QStringList{});
    // A section commit performs this step too, which is why the searches above found names without
    // calling it. Code that calls rebuild() directly must follow it with this.
    runTask(SearchDao(db).rebuildFts());
    EXPECT_EQ(searchNames("society"), QStringList{"movie|cafe society"});
}

TEST_F(SyncRunTest, FailingSearchRebuildLeavesTheSectionCommitted)
{
    auto run = makeRun();
    // Makes the search rebuild fail while the section's own tables stay writable. The trigger
    // fires per inserted row, so the section below needs at least one item; an empty one would
    // commit without an error.
    exec("CREATE TRIGGER search_full BEFORE INSERT ON search_items BEGIN SELECT RAISE(ABORT, 'full'); END");
    try {
        runTask(writeSection(*run, Section::live, {}, {channel("x:1", "One", {})}));
        ADD_FAILURE() << "the failing rebuild went unnoticed";
    } catch (const CatalogSyncException &e) {
        EXPECT_EQ(e.kind(), CatalogSyncError::storage);
        // The message names the type of the error and leaves out the trigger's text "full".
        EXPECT_EQ(e.message(), QString("database: DatabaseError"));
    }
    // The generation became visible before the rebuild failed and is not rolled back. Accordingly
    // it is no longer pending, and its report has been both kept and published.
    EXPECT_EQ(runTask(SectionsDao(db).readSectionState(kRunPlaylist, Section::live)).cur, 1);
    ASSERT_EQ(run->reports().size(), 1u);
    EXPECT_EQ(run->reports()[0].items, 1);
    EXPECT_TRUE(run->pendingGenerations().empty());
    EXPECT_EQ(published.size(), 1u);
}

TEST_F(SyncRunTest, ProgressClockAndLog)
{
    auto run = makeRun();
    // Empty sections are committed like others, and each commit sends one progress report, so
    // three are expected.
    for (Section s : {Section::live, Section::movie, Section::series})
        runTask(writeSection(*run, s, {}, {}));
    std::vector<std::optional<double>> fractions;
    for (const SyncProgress &p : progress)
        fractions.push_back(p.fraction);
    ASSERT_EQ(fractions.size(), 3u);
    EXPECT_NEAR(*fractions[0], 0.4, 1e-9);
    EXPECT_NEAR(*fractions[1], 0.7, 1e-9);
    EXPECT_EQ(fractions[2], 1.0);
    // The set grows with each commit: the second report lists both sections committed so far.
    EXPECT_EQ(progress[1].flipped, (std::set<Section>{Section::live, Section::movie}));
    EXPECT_EQ(progress[1].phase, SyncPhase::running);
    EXPECT_EQ(run->reportsBySection().size(), 3u);
    EXPECT_EQ(runTask(SectionsDao(db).readSectionState(kRunPlaylist, Section::series)).lastSync,
              utcFromMicros(6'000'000))
        << "the commit's sync time is the device clock plus the request's offset";

    // Monotonic and clamped; none is taken, and a number after it as it is.
    auto m3u = makeRun(PlaylistKind::m3uUrl, 8);
    // The list still holds the first run's three reports.
    progress.clear();
    // Traced: 0.4 passes, 0.3 is held at 0.4, 7.0 is cut to 1.0. The empty value passes and lifts
    // the floor, so 0.2 is accepted although it is below 1.0. Then -1.0 is held at 0.2.
    for (std::optional<double> f : {std::optional<double>(0.4), std::optional<double>(0.3), std::optional<double>(7.0),
                                    std::optional<double>(), std::optional<double>(0.2), std::optional<double>(-1.0)})
        m3u->reportProgress(f);
    fractions.clear();
    for (const SyncProgress &p : progress)
        fractions.push_back(p.fraction);
    EXPECT_EQ(fractions, (std::vector<std::optional<double>>{0.4, 0.4, 1.0, std::nullopt, 0.2, 0.2}));
    // An M3U commit keeps the fraction.
    m3u->reportProgress(std::nullopt);
    m3u->reportProgress(0.3);
    // The Xtream run above moved to 0.4 on its live commit; here the last reported 0.3 has to
    // stay.
    runTask(writeSection(*m3u, Section::live, {}, {}));
    EXPECT_EQ(progress.back().fraction, 0.3);

    m3u->log("login s3cret failed");
    // The password given in makeRun is masked inside the line, and the rest is kept. Being at
    // index 0, it is also the first line either run logged.
    EXPECT_EQ(logLines.value(0), "login *** failed");
}

namespace {

// Builds rows for the half-open range from..to. The key depends on i alone, so building an
// overlapping range again for the same playlist yields rows that replace the earlier ones.
std::vector<EpisodesCompanion> episodeRows(qint64 playlistId, int from, int to)
{
    std::vector<EpisodesCompanion> rows;
    for (int i = from; i < to; ++i)
        rows.push_back(EpisodesCompanion::insert({playlistId, "t:show", QString("u:e%1").arg(i), 1, i}));
    return rows;
}

} // namespace

TEST_F(SyncRunTest, EpisodesReplacedThenStaleOnesDeletedInPasses)
{
    auto run = makeRun(PlaylistKind::m3uUrl, 8);
    std::vector<EpisodesCompanion> old = episodeRows(8, 0, 5300);
    // The rows are taken out of the caller's vector, which is empty afterwards and can be filled
    // again.
    runTask(run->flushRows(old));
    EXPECT_TRUE(old.empty());
    std::vector<EpisodesCompanion> other = episodeRows(kRunPlaylist, 0, 3);
    runTask(run->flushRows(other));

    // Has to be read before the fresh rows are written, since it separates old ids from new ones.
    // It is the maximum over all playlists, so the three rows of the other playlist lie at or
    // below it as well.
    const qint64 watermark = runTask(run->maxEpisodeId());
    EXPECT_EQ(watermark, scalar("SELECT MAX(id) FROM episodes"));
    std::vector<EpisodesCompanion> fresh = episodeRows(8, 5000, 5400); // 300 replace older rows
    runTask(run->flushRows(fresh));
    // Rows 5000 to 5299 were replaced under new ids above the watermark and 5300 to 5399 are new,
    // so 400 stay. The 5000 rows 0 to 4999 go. The other playlist's rows survive because the
    // delete is limited to the run's own playlist.
    runTask(run->deleteStaleEpisodes(watermark));

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM episodes WHERE playlist_id = 8"), 400);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM episodes WHERE playlist_id = 8 AND id <= ?", {watermark}), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM episodes WHERE playlist_id = ?", {kRunPlaylist}), 3);
}

TEST_F(SyncRunTest, EpisodeStepsStopOnCancel)
{
    auto run = makeRun(PlaylistKind::m3uUrl, 8);
    std::vector<EpisodesCompanion> rows = episodeRows(8, 0, 10);
    runTask(run->flushRows(rows));
    run->cancel();
    std::vector<EpisodesCompanion> more = episodeRows(8, 10, 20);
    EXPECT_THROW(runTask(run->flushRows(more)), SyncCancelled);
    // The watermark is far above the ten ids, so a delete that ran despite the cancel would empty
    // the table and fail the count below.
    EXPECT_THROW(runTask(run->deleteStaleEpisodes(1'000'000)), SyncCancelled);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM episodes"), 10) << "a cancelled run deletes and writes nothing";
}

TEST_F(SyncRunTest, HeaderGuideLinksStored)
{
    auto run = makeRun(PlaylistKind::m3uUrl, 8);
    runTask(run->saveHeaderEpgUrls({"http://g/a.xml", "http://g/b.xml.gz"}));
    EXPECT_EQ(texts("SELECT header_epg_urls FROM playlists WHERE id = 8"),
              QStringList{R"(["http://g/a.xml","http://g/b.xml.gz"])"});
    // An import without guide links overwrites the stored list with an empty one; the old links
    // are not kept.
    runTask(run->saveHeaderEpgUrls({}));
    EXPECT_EQ(texts("SELECT header_epg_urls FROM playlists WHERE id = 8"), QStringList{"[]"});
    EXPECT_EQ(texts("SELECT header_epg_urls FROM playlists WHERE id = 7"), QStringList{"[]"});
}

namespace {

// Yields 1 to n, then either ends or throws, so the error arrives after all items have been
// delivered.
QCoro::AsyncGenerator<int> numbers(int n, bool failAtEnd)
{
    for (int i = 1; i <= n; ++i)
        co_yield i;
    if (failAtEnd)
        throw std::runtime_error("source failed");
}

// Reads the stream, cancelling the token after `cancelAfter` items.
QCoro::Task<std::vector<int>> drain(QCoro::AsyncGenerator<int> stream, CancelToken token, int cancelAfter)
{
    std::vector<int> got;
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
        got.push_back(*it);
        if (int(got.size()) == cancelAfter)
            token.cancel();
    }
    co_return got;
}

} // namespace

TEST(StreamUntilCancelled, ForwardsItemsErrorsAndStopsOnCancel)
{
    CancelToken quiet;
    EXPECT_EQ(runTask(drain(streamUntilCancelled(quiet, numbers(3, false)), quiet, -1)), (std::vector<int>{1, 2, 3}));
    CancelToken failing;
    // The source's own exception type comes through the wrapper unchanged.
    EXPECT_THROW(runTask(drain(streamUntilCancelled(failing, numbers(2, true)), failing, -1)), std::runtime_error);
    CancelToken token;
    // Three of the five items are still to come when the token is cancelled, and the next step
    // throws instead of delivering the third.
    EXPECT_THROW(runTask(drain(streamUntilCancelled(token, numbers(5, false)), token, 2)), SyncCancelled);
    CancelToken early;
    early.cancel();
    // Cancelled before the first item is asked for: the stream throws and does not pass itself off
    // as an empty one.
    EXPECT_THROW(runTask(drain(streamUntilCancelled(early, numbers(5, false)), early, -1)), SyncCancelled);
}
