// Catalog generations on a real database file: begin, flip, discard, the
// removal of leftovers and older rows in passes, and the failures that
// change nothing.

#include "data/sections_dao.h"

#include "support/db_support.h"

using namespace torvel;
using namespace torvel::test;

namespace {

// Runs SectionsDao against a temporary database that holds one playlist row, inserted afresh for
// each test. The tests write item, category and membership rows by plain SQL, call a DAO step
// through runTask or runOn, then compare its result text and the rows read back. The usual path is
// beginGeneration, rows inserted under the number it returned, flipSection to make that number
// current, then deletion of the older rows; discardGeneration takes the place of the flip for an
// abandoned number. The SQL helpers must write the same generation number into items, memberships
// and categories, because nothing in the fixture ties them together.
constexpr qint64 P = 7;

struct Generations : ::testing::Test {
    // Declaration order matters here: db binds to the database inside t, and sections is built
    // from db, so t has to come first and is destroyed last.
    TempDatabase t;
    CatalogDatabase &db = *t.db;
    SectionsDao sections{db};
    // A fixed instant, so that the lastSync read back after a flip can be compared for equality.
    const UtcMicros syncTime = UtcMicros(std::chrono::microseconds(1'700'000'000'000'000));

    // Adds the playlist but no playlist_sections rows, so a test starts with sections that have
    // not been begun.
    void SetUp() override { exec("INSERT INTO playlists (id, uid, kind) VALUES (?, 'p7', 'xtream')", {P}); }
    void exec(const QString &sql, SqlArgs args = {}) { runTask(db.execute(sql, std::move(args))); }
    qint64 scalar(const QString &sql, SqlArgs args = {})
    {
        return runOn(db, [sql, args](SqlConnection &c) { return c.scalar(sql, args).toInt(); });
    }
    std::string state(Section s = Section::live)
    {
        return runTask(sections.readSectionState(P, s)).toString().toStdString();
    }
    // ensureSections comes first because an UPDATE that matches no row succeeds silently and would
    // leave the numbers unset. item_count is not written, so state() can report 0 items although
    // rows of the current generation exist.
    void setGenerations(Section s, qint64 cur, qint64 max)
    {
        runTask(sections.ensureSections(P));
        exec("UPDATE playlist_sections SET cur_gen = ?, max_gen = ? WHERE playlist_id = ? AND section = ?",
             {cur, max, P, storedText(s)});
    }
    // n rows of generation gen in the section's item table, keys "k<gen>-<i>".
    void addItems(Section s, qint64 gen, qint64 n)
    {
        // The recursive query yields its first row before it tests the limit, so a count of 0
        // would still insert one row.
        if (n == 0)
            return;
        const QString table = s == Section::live ? "channels" : s == Section::movie ? "movies" : "series";
        const QString url = s == Section::live ? ", url" : "";
        const QString urlValue = s == Section::live ? ", 'http://h/s'" : "";
        // The values bind in text order: the row limit, the playlist, the generation inside the
        // key, then the gen column. Generation 2 with n = 3 gives the keys k2-1, k2-2 and k2-3. A
        // second call for the same generation would repeat keys, so callers remove the old rows
        // first.
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO " + table +
                 " (playlist_id, key, name, gen" + url + ") SELECT ?, 'k' || ? || '-' || i, 'item', ?" + urlValue +
                 " FROM n",
             {n, P, gen, gen});
    }
    qint64 addCategory(Section s, const QString &ext, qint64 firstSeen, qint64 lastSeen, qint64 count = 0)
    {
        exec("INSERT INTO categories (playlist_id, section, ext_id, first_seen_gen, last_seen_gen, item_count) "
             "VALUES (?, ?, ?, ?, ?, ?)",
             {P, storedText(s), ext, firstSeen, lastSeen, count});
        // The id is looked up by playlist, section and ext_id, so ext must be unused in that
        // section for the result to be the row just inserted.
        return scalar("SELECT id FROM categories WHERE playlist_id = ? AND section = ? AND ext_id = ?",
                      {P, storedText(s), ext});
    }
    // Every channel of generation gen joins the category.
    void addMemberships(qint64 categoryId, qint64 gen)
    {
        // Memberships are derived from channels already stored, so addItems must run first; with
        // no matching channels this inserts nothing.
        exec("INSERT INTO channel_categories (channel_id, category_id, gen, position) "
             "SELECT id, ?, gen, 0 FROM channels WHERE playlist_id = ? AND gen = ?",
             {categoryId, P, gen});
    }
    qint64 rowsOf(const QString &table, qint64 gen)
    {
        // Counts across playlists. A test with a second playlist has to filter by playlist_id
        // itself.
        return scalar("SELECT COUNT(*) FROM " + table + " WHERE gen = ?", {gen});
    }
    // Everything the generation operations may touch, as text.
    QString snapshot()
    {
        // Four scalar subqueries give exactly one row, even when the tables are empty. The row
        // counts cover channels and their memberships, which are the tables the live section uses.
        const SqlResult r = runTask(db.execute(
            "SELECT (SELECT group_concat(section || ':' || cur_gen || '/' || max_gen || '/' || item_count, ' ') FROM "
            "playlist_sections), (SELECT group_concat(ext_id || ':' || item_count, ' ') FROM categories), "
            "(SELECT COUNT(*) FROM channels), (SELECT COUNT(*) FROM channel_categories)"));
        QStringList cells;
        for (int i = 0; i < r.rows.front().size(); ++i)
            cells << r.rows.front().at(i).debugText();
        return cells.join('|');
    }
};

TEST_F(Generations, FirstSyncAndADiscardedFirstAttempt)
{
    EXPECT_EQ(state(), "SectionState(7, live, cur: 0, max: 0, items: 0)");
    EXPECT_FALSE(runTask(sections.readSectionState(P, Section::live)).lastSync);

    // A first attempt that is discarded leaves its categories behind.
    EXPECT_EQ(runTask(sections.beginGeneration(P, Section::live)), 1);
    // Beginning live leaves a row for each of the three sections, not just for live.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM playlist_sections WHERE playlist_id = ?", {P}), 3);
    const qint64 news = addCategory(Section::live, "news", 1, 1);
    addCategory(Section::live, "defaults", 0, 0); // would count as removed at generation 0
    addItems(Section::live, 1, 4);
    addMemberships(news, 1);
    // The result counts the four channels; their four memberships go too but are not part of the
    // number.
    EXPECT_EQ(runTask(sections.discardGeneration(P, Section::live, 1)), 4);
    EXPECT_EQ(rowsOf("channel_categories", 1), 0);

    // A discarded number is not handed out again: 1 is gone, so the next is 2.
    EXPECT_EQ(runTask(sections.beginGeneration(P, Section::live)), 2);
    exec("UPDATE categories SET last_seen_gen = 2 WHERE id = ?", {news});
    addItems(Section::live, 2, 3);
    addMemberships(news, 2);
    // The flip goes from 0 straight to 2, past the discarded generation, and recounts news from
    // its three memberships of generation 2.
    EXPECT_EQ(runTask(sections.flipSection(P, Section::live, 2, syncTime)).toString().toStdString(),
              "FlipResult(0 -> 2, items: 3, removed categories: 0)");
    const SectionState s = runTask(sections.readSectionState(P, Section::live));
    EXPECT_EQ(s.toString().toStdString(), "SectionState(7, live, cur: 2, max: 2, items: 3)");
    EXPECT_EQ(s.lastSync, syncTime);
    EXPECT_EQ(scalar("SELECT item_count FROM categories WHERE id = ?", {news}), 3);
}

TEST_F(Generations, FlipsCountItemsAndRemovedCategoriesPerSection)
{
    struct Case {
        Section section;
        const char *firstFlip;
        const char *secondFlip;
    } cases[] = {
        {Section::live, "FlipResult(0 -> 1, items: 5, removed categories: 0)",
         "FlipResult(1 -> 2, items: 2, removed categories: 1)"},
        {Section::movie, "FlipResult(0 -> 1, items: 5, removed categories: 0)",
         "FlipResult(1 -> 2, items: 2, removed categories: 1)"},
        {Section::series, "FlipResult(0 -> 1, items: 5, removed categories: 0)",
         "FlipResult(1 -> 2, items: 2, removed categories: 1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(storedText(c.section).toStdString());
        // Numbers run per section: each section starts at 1 although the playlist is the same.
        ASSERT_EQ(runTask(sections.beginGeneration(P, c.section)), 1);
        const qint64 kept = addCategory(c.section, "kept", 1, 1);
        addCategory(c.section, "gone", 1, 1);
        addItems(c.section, 1, 5);
        EXPECT_EQ(runTask(sections.flipSection(P, c.section, 1, syncTime)).toString().toStdString(), c.firstFlip);

        ASSERT_EQ(runTask(sections.beginGeneration(P, c.section)), 2);
        // Only kept is marked as seen by generation 2. gone stays at 1, so the second flip reports
        // one removed category.
        exec("UPDATE categories SET last_seen_gen = 2 WHERE id = ?", {kept});
        addItems(c.section, 2, 2);
        // A live category gets its item count through channel_categories, while a movie or series
        // row points to its category in its own category_id column.
        if (c.section == Section::live)
            addMemberships(kept, 2);
        else
            exec("UPDATE " + QString(c.section == Section::movie ? "movies" : "series") +
                     " SET category_id = ? WHERE gen = 2",
                 {kept});
        EXPECT_EQ(runTask(sections.flipSection(P, c.section, 2, syncTime)).toString().toStdString(), c.secondFlip);
        EXPECT_EQ(scalar("SELECT item_count FROM categories WHERE id = ?", {kept}), 2);
        // Both generations stay until the older one is deleted.
        EXPECT_EQ(runTask(sections.deleteOlderGenerations(P, c.section)), 5);
        // The section's count stays at 2 after five older rows are deleted, because it describes
        // the current generation alone.
        EXPECT_EQ(runTask(sections.readSectionState(P, c.section)).items, 2);
        exec("DELETE FROM categories");
    }
}

TEST_F(Generations, BeginRemovesWhatADeadRunLeft)
{
    // cur 3 with max 4 is the trace of a run that began generation 4 and stopped before its flip.
    setGenerations(Section::live, 3, 4);
    const qint64 news = addCategory(Section::live, "news", 3, 4);
    addItems(Section::live, 3, 2);
    addItems(Section::live, 4, 6);
    addMemberships(news, 3);
    addMemberships(news, 4);
    // Begin returns max + 1, so 5 rather than the abandoned 4, and clears the six channels of 4 on
    // the way. The two rows of the visible generation 3 must survive.
    EXPECT_EQ(runTask(sections.beginGeneration(P, Section::live)), 5);
    EXPECT_EQ(rowsOf("channels", 4), 0);
    EXPECT_EQ(rowsOf("channel_categories", 4), 0);
    EXPECT_EQ(rowsOf("channels", 3), 2);
    EXPECT_EQ(rowsOf("channel_categories", 3), 2);
    EXPECT_EQ(state(), "SectionState(7, live, cur: 3, max: 5, items: 0)");
}

TEST_F(Generations, RefusedFlipsAndDiscardsChangeNothing)
{
    // A flip is accepted when gen is above cur and equal to max. With cur 4 and max 6, generation
    // 5 fails because 6 was begun after it, and 3 fails because it is already behind cur. A
    // discard is refused when gen is at or below cur.
    struct Case {
        const char *name;
        qint64 cur, max;
        bool flip; // else discard
        qint64 gen;
        const char *message;
    } cases[] = {
        {"second flip", 5, 5, true, 5,
         "flipSection: generation 5 is not the pending one for playlist 7 live (cur 5, max 5)"},
        {"overtaken", 4, 6, true, 5,
         "flipSection: generation 5 is not the pending one for playlist 7 live (cur 4, max 6)"},
        {"older", 4, 6, true, 3, "flipSection: generation 3 is not the pending one for playlist 7 live (cur 4, max 6)"},
        {"discard current", 5, 5, false, 5, "discardGeneration: generation 5 is visible or older (cur 5)"},
        {"discard older", 5, 6, false, 2, "discardGeneration: generation 2 is visible or older (cur 5)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM channels");
        exec("DELETE FROM categories");
        setGenerations(Section::live, c.cur, c.max);
        // The count of 9 matches no number of rows inserted here, so a refused flip that still
        // recounted the category would show up in the snapshot.
        const qint64 news = addCategory(Section::live, "news", 1, c.max, 9);
        // When cur and gen are the same number, the check stops the second turn from inserting the
        // same keys again. Cases with two different numbers end up with six channels, the others
        // with three.
        for (qint64 g : {c.cur, c.gen})
            if (rowsOf("channels", g) == 0)
                addItems(Section::live, g, 3);
        addMemberships(news, c.gen);
        const QString before = snapshot();
        try {
            if (c.flip)
                runTask(sections.flipSection(P, Section::live, c.gen, syncTime));
            else
                runTask(sections.discardGeneration(P, Section::live, c.gen));
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.kind(), DatabaseErrorKind::state);
            EXPECT_EQ(e.message().toStdString(), c.message);
        }
        EXPECT_EQ(snapshot(), before);
    }
    // A number above max_gen was never begun: nothing to delete.
    setGenerations(Section::live, 5, 5);
    // Unlike a discard at or below cur, this one is no error; it returns 0.
    EXPECT_EQ(runTask(sections.discardGeneration(P, Section::live, 9)), 0);
}

TEST_F(Generations, DeletionsRunInPassesOfTheLowestIds)
{
    // A pass removes at most 5000 rows, and a full pass is followed by another because more may
    // remain. So 5000 rows take a second, empty pass, 10001 take three, and 4999 stop after one.
    struct Case {
        Section section;
        qint64 rows;
        QList<qint64> passes;
    } cases[] = {
        {Section::live, 5000, {5000, 0}},
        {Section::live, 10001, {5000, 5000, 1}},
        {Section::movie, 4999, {4999}},
        {Section::series, 0, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        // Live is the one section that occurs twice in the table, so channels has to be emptied
        // before the same keys are inserted again.
        exec("DELETE FROM channels");
        exec("DELETE FROM categories");
        const qint64 news = addCategory(c.section, "news", 1, 2);
        addItems(c.section, 1, c.rows);
        addItems(c.section, 2, 2);
        if (c.section == Section::live) {
            addMemberships(news, 1);
            addMemberships(news, 2);
        }
        QList<qint64> passes;
        // below 2 selects generation 1 and leaves the two rows of generation 2. The return value
        // is the sum of the entries in passes.
        EXPECT_EQ(runTask(sections.deleteGenerationRows(P, c.section, GenerationRows::below, 2, &passes)), c.rows);
        EXPECT_EQ(passes, c.passes);
        const QString table = c.section == Section::live    ? "channels"
                              : c.section == Section::movie ? "movies"
                                                            : "series";
        EXPECT_EQ(rowsOf(table, 1), 0);
        EXPECT_EQ(rowsOf(table, 2), 2);
        EXPECT_EQ(rowsOf("channel_categories", 1), 0);
        EXPECT_EQ(rowsOf("channel_categories", 2), c.section == Section::live ? 2 : 0);
        // The worker-side form deletes the same way.
        addItems(c.section, 1, c.rows);
        const qint64 n = runOn(db, [&](SqlConnection &conn) {
            return SectionsDao::deleteGenerationRows(conn, P, c.section, GenerationRows::equal, 1);
        });
        EXPECT_EQ(n, c.rows);
    }
}

TEST_F(Generations, DeletionsSkipRowsThatStayBetweenTheDeletedOnes)
{
    // Old rows of playlist P in three runs of ids, with rows that stay
    // between them: P's current generation and another playlist's old one.
    exec("INSERT INTO playlists (id, uid, kind) VALUES (8, 'p8', 'xtream')");
    // Unlike addItems, this takes the playlist and a key prefix, so several runs of the same
    // playlist and generation can be inserted without repeating keys.
    const auto add = [&](const QString &table, qint64 playlist, qint64 gen, const QString &prefix, qint64 n) {
        const bool live = table == "channels";
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO " + table +
                 " (playlist_id, key, name, gen" + (live ? ", url" : "") + ") SELECT ?, ? || i, 'item', ?" +
                 (live ? ", 'http://h/s'" : "") + " FROM n",
             {n, playlist, prefix, gen});
    };
    for (Section section : {Section::live, Section::movie}) {
        const QString table = section == Section::live ? "channels" : "movies";
        SCOPED_TRACE(table.toStdString());
        // The old rows of P number 3000 + 4000 + 3001 = 10001. With ids rising in insertion order,
        // the first pass takes all of a and 2000 of d, the second the other 2000 of d and 3000 of
        // f, and the third the last row of f. Deleting a plain range of ids would also hit b, c
        // and e.
        add(table, P, 1, "a", 3000);
        add(table, P, 2, "b", 4);
        add(table, 8, 1, "c", 6000);
        add(table, P, 1, "d", 4000);
        add(table, 8, 1, "e", 3);
        add(table, P, 1, "f", 3001);
        const qint64 news = addCategory(section, "news-" + table, 1, 2);
        if (section == Section::live) {
            addMemberships(news, 1);
            addMemberships(news, 2);
            // The other playlist's channels join the category as well, so wrongly deleted
            // memberships of rows that stay would be noticed.
            exec("INSERT INTO channel_categories (channel_id, category_id, gen, position) "
                 "SELECT id, ?, gen, 0 FROM channels WHERE playlist_id = 8",
                 {news});
        }
        QList<qint64> passes;
        EXPECT_EQ(runTask(sections.deleteGenerationRows(P, section, GenerationRows::below, 2, &passes)), 10001);
        EXPECT_EQ(passes, (QList<qint64>{5000, 5000, 1}));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + table + " WHERE playlist_id = ? AND gen = 1", {P}), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + table + " WHERE playlist_id = ? AND gen = 2", {P}), 4);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + table + " WHERE playlist_id = 8"), 6003);
        if (section == Section::live) {
            // What remains is 4 memberships of P's generation 2 and 6003 of playlist 8.
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM channel_categories"), 6007);
        }
        // Nothing is left to delete: one empty pass.
        passes.clear();
        EXPECT_EQ(runTask(sections.deleteGenerationRows(P, section, GenerationRows::below, 2, &passes)), 0);
        EXPECT_EQ(passes, QList<qint64>{0});
    }
}

TEST_F(Generations, AnEmptySectionZeroesItsCategories)
{
    setGenerations(Section::movie, 1, 1);
    // The counts 12 and 3 are stored directly; the fifteen movies below are not linked to either
    // category.
    const qint64 a = addCategory(Section::movie, "a", 1, 1, 12);
    const qint64 b = addCategory(Section::movie, "b", 1, 1, 3);
    addItems(Section::movie, 1, 15);
    ASSERT_EQ(runTask(sections.beginGeneration(P, Section::movie)), 2);
    // Both categories count as seen by generation 2, so the flip reports none removed, and their
    // counts must drop to 0 because the new generation has no items.
    exec("UPDATE categories SET last_seen_gen = 2");
    EXPECT_EQ(runTask(sections.flipSection(P, Section::movie, 2, syncTime)).toString().toStdString(),
              "FlipResult(1 -> 2, items: 0, removed categories: 0)");
    EXPECT_EQ(scalar("SELECT item_count FROM categories WHERE id = ?", {a}), 0);
    EXPECT_EQ(scalar("SELECT item_count FROM categories WHERE id = ?", {b}), 0);
    EXPECT_EQ(state(Section::movie), "SectionState(7, movie, cur: 2, max: 2, items: 0)");
}

TEST_F(Generations, WorkerSideStepsNestInTheCallersTransaction)
{
    // A begin and a flip inside a transaction that then fails leave nothing.
    try {
        // Both steps run on the connection of the open transaction, and the flip relies on the
        // number that begin has just written there. If either step committed by itself, its rows
        // would outlive the exception.
        runTask(db.transaction([this](SqlConnection &c) {
            const qint64 gen = SectionsDao::beginGeneration(c, P, Section::live);
            SectionsDao::flipSection(c, P, Section::live, gen, syncTime);
            throw std::runtime_error("later step failed");
        }));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &) {}
    // Even the section rows that begin created are rolled back, and state() then reports zeros for
    // a section without a row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM playlist_sections"), 0);
    EXPECT_EQ(state(), "SectionState(7, live, cur: 0, max: 0, items: 0)");
}

} // namespace
