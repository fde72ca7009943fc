// The list model over watch streams: what each kind of delivery tells the
// views (nothing, one insert, changed rows, a reset that hands back the
// focused row), paging by a growing limit over a real database watch,
// large lists compared on the pool, failures and retry, and stale streams.

#include "ui/focus/watch_list_model.h"

#include "data/catalog_reads.h"
#include "data/repo_unavailable.h"
#include "data/sections_dao.h"

#include "data/support/db_support.h"
#include "ui/support/list_feed.h"

#include <QSignalSpy>

#include <algorithm>
#include <functional>

namespace torvel {
namespace {

using test::runTask;
using test::waitUntil;
using Item = test::FeedItem;
using test::Feed;
using test::feedStream;
using test::items;

using test::feedModel;

// Every signal a view listens to.
struct Signals {
    // The spies count only what is emitted after this object is built, so the tests create it
    // after the first delivery to leave the initial fill out of the counts.
    explicit Signals(QAbstractItemModel *m)
        : inserted(m, &QAbstractItemModel::rowsInserted), removed(m, &QAbstractItemModel::rowsRemoved),
          reset(m, &QAbstractItemModel::modelReset), changed(m, &QAbstractItemModel::dataChanged)
    {}
    // Row moves are not in this sum. A test that expects a move needs its own spy on rowsMoved.
    int total() const { return int(inserted.count() + removed.count() + reset.count() + changed.count()); }
    QSignalSpy inserted, removed, reset, changed;
};

// The steps build on each other: every pushed list is compared with the one before it, and the spy
// counts add up across steps. Inserting or reordering a step shifts the expected totals and
// delivery numbers after it.
TEST(WatchListModel, EachDeliveryTellsTheViewsOnlyWhatChanged)
{
    auto feed = std::make_shared<Feed>();
    auto model = feedModel(feed);
    model->start();
    EXPECT_EQ(model->status(), WatchListModelBase::Loading);
    feed->push(items(120));
    // Waiting on the delivery counter rather than on a signal matters because an identical list
    // emits none, and such a wait would time out.
    ASSERT_TRUE(waitUntil([&] { return model->deliveries() == 1; }));
    EXPECT_EQ(model->status(), WatchListModelBase::Ready);
    EXPECT_EQ(model->rowCount(), 120);

    Signals s(model.get());
    QSignalSpy status(model.get(), &WatchListModelBase::statusChanged);
    feed->push(items(120));
    ASSERT_TRUE(waitUntil([&] { return model->deliveries() == 2; }));
    EXPECT_EQ(s.total(), 0) << "an identical list emits nothing";
    EXPECT_EQ(status.count(), 0);

    // The first 120 rows equal those already shown, so only rows 120 to 239 are new. In
    // rowsInserted, argument 0 is the parent, 1 the first row and 2 the last.
    feed->push(items(240));
    ASSERT_TRUE(waitUntil([&] { return model->deliveries() == 3; }));
    ASSERT_EQ(s.inserted.count(), 1) << "an extended list is one insert";
    EXPECT_EQ(s.inserted.at(0).at(1).toInt(), 120);
    EXPECT_EQ(s.inserted.at(0).at(2).toInt(), 239);
    EXPECT_EQ(s.total(), 1);

    // Only the names differ, not the keys. Row 8 is unchanged but lies between the two renamed
    // rows, so it falls inside the single reported span 7 to 9.
    auto renamed = items(240);
    renamed[7].name = QStringLiteral("seven");
    renamed[9].name = QStringLiteral("nine");
    feed->push(renamed);
    ASSERT_TRUE(waitUntil([&] { return model->deliveries() == 4; }));
    ASSERT_EQ(s.changed.count(), 1) << "same keys: the changed span";
    EXPECT_EQ(s.changed.at(0).at(0).toModelIndex().row(), 7);
    EXPECT_EQ(s.changed.at(0).at(1).toModelIndex().row(), 9);
    EXPECT_EQ(model->data(model->index(9), Qt::UserRole).toString(), QStringLiteral("nine"));
    EXPECT_EQ(s.reset.count(), 0);

    // A reorder resets; the focused item's row is handed back.
    model->setFocusedRow(5);
    QSignalSpy moved(model.get(), &WatchListModelBase::focusRowMoved);
    auto reordered = renamed;
    // With 240 rows, reversing sends row r to 239 - r, so the focused row 5 lands on 234.
    std::reverse(reordered.begin(), reordered.end());
    feed->push(reordered);
    ASSERT_TRUE(waitUntil([&] { return model->deliveries() == 5; }));
    EXPECT_EQ(s.reset.count(), 1);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 234) << "k5 now stands 6th from the end";
    EXPECT_EQ(model->focusedRow(), 234);

    // An empty list is a delivery like any other: the counter advances, and the status becomes
    // Empty instead of Ready.
    feed->push({});
    ASSERT_TRUE(waitUntil([&] { return model->deliveries() == 6; }));
    EXPECT_EQ(model->status(), WatchListModelBase::Empty);
    EXPECT_EQ(model->rowCount(), 0);
}

// One span inserted or removed, or one row moved, is told in place (the
// views keep every other delegate), with the other rows whose data changed
// as one span; the focused row follows its item. Two spans, or a removed
// span that takes the focused row, are a reset.
TEST(WatchListModel, OneSpanOrOneMovedRowIsToldInPlace)
{
    struct Case {
        const char *name;
        std::function<std::vector<Item>(std::vector<Item>)> change;
        const char *told; // "removed", "inserted", "moved" or "reset"
        // Both ends are inclusive, as in Qt's row signals. The reset cases leave these at 0, and
        // the checks below do not read them.
        int first, last;  // the span told (moved: the row that moved)
        // Qt counts the destination in the rows as they stood before the move, so for a downward
        // move it is one past the row where the item ends up.
        int destination;  // moved: Qt's destination row
        // Rows are numbered as in the new list. A first value of -1 means no dataChanged may be
        // emitted.
        int changedFirst, changedLast;
        // The focused row before and after the second delivery; -1 afterwards means that no row
        // holds the focus.
        int focusBefore, focusAfter;
    };
    // Each change receives a fresh list of ten items, rows 0 to 9, equal to the one the model
    // already shows.
    const Case cases[] = {
        {"a middle span removed",
         [](std::vector<Item> l) {
             // Rows 3 and 4 go, both above the focused row 6, so the focus moves up by two to 4.
             l.erase(l.begin() + 3, l.begin() + 5);
             return l;
         },
         "removed", 3, 4, 0, -1, -1, 6, 4},
        {"a middle span inserted",
         [](std::vector<Item> l) {
             // Two items enter ahead of row 5, which pushes the focused row 6 down to 8.
             l.insert(l.begin() + 5,
                      {{QStringLiteral("x1"), QStringLiteral("x1")}, {QStringLiteral("x2"), QStringLiteral("x2")}});
             return l;
         },
         "inserted", 5, 6, 0, -1, -1, 6, 8},
        {"a row moved up",
         [](std::vector<Item> l) {
             // Row 6 is rotated to the front of the range 2 to 6, giving 0 1 6 2 3 4 5 7 8 9. The
             // focused item at row 2 is pushed down to 3.
             std::rotate(l.begin() + 2, l.begin() + 6, l.begin() + 7);
             return l;
         },
         "moved", 6, 6, 2, -1, -1, 2, 3},
        {"a row moved down",
         [](std::vector<Item> l) {
             // Row 1 goes behind row 7, giving 0 2 3 4 5 6 7 1 8 9. The item ends at row 7, while
             // Qt's destination is 8. The focus is on the moved row itself and travels with it.
             std::rotate(l.begin() + 1, l.begin() + 2, l.begin() + 8);
             return l;
         },
         "moved", 1, 1, 8, -1, -1, 1, 7},
        {"a row removed while another changed",
         [](std::vector<Item> l) {
             // The renames come before the erase, so they use the old row numbers. Once row 5 is
             // gone, old row 8 stands at 7, which makes the changed span 0 to 7, and the focused
             // row 9 becomes 8.
             l[0].name = QStringLiteral("zero");
             l[8].name = QStringLiteral("eight");
             l.erase(l.begin() + 5);
             return l;
         },
         "removed", 5, 5, 0, 0, 7, 9, 8},
        // Its delegate must not wait in the view's pool holding the focus.
        {"the focused row removed",
         [](std::vector<Item> l) {
             l.erase(l.begin() + 4);
             return l;
         },
         "reset", 0, 0, 0, -1, -1, 4, -1},
        {"a span removed after the focused row",
         [](std::vector<Item> l) {
             // The removed rows 5 and 6 lie below the focused row 4, which therefore keeps its
             // number.
             l.erase(l.begin() + 5, l.begin() + 7);
             return l;
         },
         "removed", 5, 6, 0, -1, -1, 4, 4},
        {"two spans removed",
         [](std::vector<Item> l) {
             // The higher row is erased first so that index 2 still means the original row 2. The
             // focused item survives the reset and is found again one row up, at 2.
             l.erase(l.begin() + 7);
             l.erase(l.begin() + 2);
             return l;
         },
         "reset", 0, 0, 0, -1, -1, 3, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto feed = std::make_shared<Feed>();
        auto model = feedModel(feed);
        model->start();
        feed->push(items(10));
        ASSERT_TRUE(waitUntil([&] { return model->deliveries() == 1; }));
        // The focus has to be set before the second push, because the outcome depends on it:
        // removing row 4 is a reset only when row 4 is focused.
        model->setFocusedRow(c.focusBefore);
        Signals s(model.get());
        QSignalSpy moved(model.get(), &QAbstractItemModel::rowsMoved);
        const std::vector<Item> next = c.change(items(10));
        feed->push(next);
        ASSERT_TRUE(waitUntil([&] { return model->deliveries() == 2; }));
        const QString told = QString::fromLatin1(c.told);
        EXPECT_EQ(s.reset.count(), told == u"reset" ? 1 : 0);
        if (told == u"removed" || told == u"inserted") {
            const QSignalSpy &spy = told == u"removed" ? s.removed : s.inserted;
            ASSERT_EQ(spy.count(), 1);
            EXPECT_EQ(spy.at(0).at(1).toInt(), c.first);
            EXPECT_EQ(spy.at(0).at(2).toInt(), c.last);
        }
        if (told == u"moved") {
            ASSERT_EQ(moved.count(), 1);
            EXPECT_EQ(moved.at(0).at(1).toInt(), c.first);
            EXPECT_EQ(moved.at(0).at(2).toInt(), c.last);
            // The arguments of rowsMoved are source parent, first, last, destination parent and
            // destination row, hence index 4.
            EXPECT_EQ(moved.at(0).at(4).toInt(), c.destination);
        }
        if (told != u"reset") {
            // Exactly one structural signal in total, so a move told as a removal plus an insert
            // would fail here.
            const int structural = int(s.removed.count() + s.inserted.count() + moved.count());
            EXPECT_EQ(structural, 1);
            if (c.changedFirst >= 0) {
                ASSERT_EQ(s.changed.count(), 1);
                EXPECT_EQ(s.changed.at(0).at(0).toModelIndex().row(), c.changedFirst);
                EXPECT_EQ(s.changed.at(0).at(1).toModelIndex().row(), c.changedLast);
            } else {
                EXPECT_EQ(s.changed.count(), 0);
            }
        }
        EXPECT_EQ(model->focusedRow(), c.focusAfter);
        // This has to stop the test on a mismatch, since the loop below uses the model's row count
        // to index into the expected list.
        ASSERT_EQ(model->rowCount(), int(next.size()));
        // Whatever the signals said, the rows must end up equal to the pushed list; this also
        // covers the reset cases.
        for (int row = 0; row < model->rowCount(); ++row)
            EXPECT_EQ(model->data(model->index(row), Qt::UserRole).toString(), next[size_t(row)].name) << row;
    }
}

TEST(WatchListModel, LargeListsAreComparedOnThePool)
{
    auto feed = std::make_shared<Feed>();
    auto model = feedModel(feed);
    model->start();
    feed->push(items(100000));
    ASSERT_TRUE(waitUntil([&] { return model->deliveries() == 1; }));
    Signals s(model.get());
    // The 120 extra rows follow 100000 unchanged ones, so the outcome must be the same single
    // insert that a short list gets.
    auto longer = items(100120);
    feed->push(longer);
    ASSERT_TRUE(waitUntil([&] { return model->deliveries() == 2; }));
    ASSERT_EQ(s.inserted.count(), 1);
    EXPECT_EQ(s.inserted.at(0).at(1).toInt(), 100000);
    EXPECT_EQ(s.total(), 1);
}

TEST(WatchListModel, AFailureHasItsKindAndRetryStartsAgain)
{
    auto feed = std::make_shared<Feed>();
    auto model = feedModel(feed);
    model->start();
    feed->push(items(3));
    ASSERT_TRUE(waitUntil([&] { return model->deliveries() == 1; }));
    feed->fail(RepoErrorKind::network);
    // The wait is on the status because the test expects a failure here, not a further list.
    ASSERT_TRUE(waitUntil([&] { return model->status() == WatchListModelBase::Error; }));
    EXPECT_EQ(model->errorKind(), QStringLiteral("network"));
    EXPECT_EQ(model->rowCount(), 3) << "what was shown stays";

    model->retry();
    // Checked without waiting: retry has to switch to Loading and clear the error kind before it
    // returns.
    EXPECT_EQ(model->status(), WatchListModelBase::Loading);
    EXPECT_EQ(model->errorKind(), QString());
    // One start came from start() and one from retry().
    EXPECT_EQ(feed->starts, 2);
    feed->push(items(4));
    // Retry has already set Loading, so Ready can only come from the new list.
    ASSERT_TRUE(waitUntil([&] { return model->status() == WatchListModelBase::Ready; }));
    EXPECT_EQ(model->rowCount(), 4);
}

TEST(WatchListModel, AStaleStreamNeverLands)
{
    // Two streams: the first is superseded by a retry before it delivers.
    auto first = std::make_shared<Feed>();
    auto second = std::make_shared<Feed>();
    // The source lambda holds this counter and both feeds by reference, so they are declared
    // before the model and outlive it.
    int starts = 0;
    // The first call returns the first feed's stream, and every later call returns the second's.
    WatchListModel<Item> model(test::feedConfig([&](int) { return feedStream(starts++ == 0 ? first : second); }));
    model.start();
    model.retry();
    // The sizes differ, nine against two, so the row count shows which stream landed.
    first->push(items(9, "stale"));
    second->push(items(2));
    ASSERT_TRUE(waitUntil([&] { return model.deliveries() == 1; }));
    // One more round of the event loop gives a late stale list its chance to arrive before the
    // final checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.deliveries(), 1);
}

// Paging over the real movie watch: the limit grows by 120, offset 0.
struct PagedMovies : test::DatabaseFixture {
    // The SQL in SetUp repeats this value as a literal in the movies insert, so the two must
    // change together.
    static constexpr qint64 P = 7;
    // Declared ahead of repo, which is built from it: members are initialised in this order and
    // destroyed in reverse.
    std::unique_ptr<CatalogDatabase> reader = openCatalogReader(db);
    CatalogRepository repo{*reader};

    void SetUp() override
    {
        exec("INSERT INTO playlists (id, uid, kind) VALUES (?, 'p7', 'xtream')", {P});
        runTask(SectionsDao(db).ensureSections(P));
        // An update touches only existing rows, so the sections must have been created first. The
        // value 1 matches the gen given to the movies below.
        exec("UPDATE playlist_sections SET cur_gen = 1, max_gen = 1 WHERE playlist_id = ?", {P});
        // This makes 300 movies. The names are zero-padded, m001 to m300, so that sorting them as
        // text gives numeric order and row 299 is m300.
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
             "INSERT INTO movies (id, playlist_id, key, name, name_norm, gen) "
             "SELECT i, 7, 'x:' || i, printf('m%03d', i), printf('m%03d', i), 1 FROM n");
    }
};

// The catalog's shared movie lists as the plain rows the model keeps.
QCoro::AsyncGenerator<std::vector<Movie>> asRows(QCoro::AsyncGenerator<MovieList> lists)
{
    // The generator is taken by value, so it lives in this coroutine's frame for as long as the
    // loop runs.
    QCORO_FOREACH(const MovieList &list, lists) { co_yield list.toVector(); }
}

TEST_F(PagedMovies, SharedListPagesAreAppendsOverTheShownRowsThemselves)
{
    WatchListModel<Movie, MovieList> model({
        .source = [this](int limit) { return repo.watchMovies(P, limit, {}, CatalogSort::az); },
        .key = [](const Movie &m) { return m->key.toString(); },
        .roles = {{Qt::UserRole, "name"}},
        .data = [](const Movie &m, int) { return QVariant(m->name); },
        .pageSize = 120,
        .firstLimit = 240,
    });
    // When firstLimit is given, it sets the opening limit, and pageSize is only the step by which
    // it grows.
    EXPECT_EQ(model.limit(), 240);
    model.start();
    ASSERT_TRUE(waitUntil([&] { return model.deliveries() == 1; }));
    ASSERT_EQ(model.rowCount(), 240);
    // These addresses are kept to compare after the next page arrives; equal values alone would
    // not reveal a copy.
    const Movie *first = &model.rows()[0];
    const Movie *last = &model.rows()[239];

    Signals s(&model);
    // The limit grows from 240 to 360, but the table holds only 300 movies, so the insert covers
    // the remaining 60 rows, 240 to 299.
    model.loadMore();
    EXPECT_TRUE(model.fetchingMore());
    ASSERT_TRUE(waitUntil([&] { return model.deliveries() == 2; }));
    ASSERT_EQ(s.inserted.count(), 1);
    EXPECT_EQ(s.inserted.at(0).at(1).toInt(), 240);
    EXPECT_EQ(s.inserted.at(0).at(2).toInt(), 299);
    EXPECT_EQ(s.total(), 1);
    EXPECT_FALSE(model.fetchingMore());
    // The shown rows were neither copied nor replaced.
    EXPECT_EQ(&model.rows()[0], first);
    EXPECT_EQ(&model.rows()[239], last);
    EXPECT_EQ(model.data(model.index(299), Qt::UserRole).toString(), QStringLiteral("m300"));
}

TEST_F(PagedMovies, FetchingMoreGrowsTheLimitAndInsertsTheNextPage)
{
    WatchListModel<Movie> model({
        .source = [this](int limit) { return asRows(repo.watchMovies(P, limit, {}, CatalogSort::az)); },
        .key = [](const Movie &m) { return m->key.toString(); },
        .roles = {{Qt::UserRole, "name"}},
        .data = [](const Movie &m, int) { return QVariant(m->name); },
        .pageSize = 120,
    });
    // Without a firstLimit, the opening limit is one page.
    EXPECT_EQ(model.limit(), 120);
    model.start();
    ASSERT_TRUE(waitUntil([&] { return model.deliveries() == 1; }));
    EXPECT_EQ(model.rowCount(), 120);
    // The 120 rows fill the limit of 120 completely, so there may be more.
    EXPECT_TRUE(model.canLoadMore());

    Signals s(&model);
    model.loadMore();
    // The limit rises at once, while the rows follow with the next delivery.
    EXPECT_EQ(model.limit(), 240);
    EXPECT_FALSE(model.canLoadMore()) << "one fetch at a time";
    ASSERT_TRUE(waitUntil([&] { return model.deliveries() == 2; }));
    ASSERT_EQ(s.inserted.count(), 1);
    EXPECT_EQ(s.inserted.at(0).at(1).toInt(), 120);
    EXPECT_EQ(s.inserted.at(0).at(2).toInt(), 239);
    EXPECT_EQ(s.total(), 1);

    // The second delivery has ended the previous fetch, so this call is accepted and raises the
    // limit to 360. Only 300 rows come back, fewer than asked for, which is how the model knows it
    // has reached the end.
    model.loadMore();
    ASSERT_TRUE(waitUntil([&] { return model.deliveries() == 3; }));
    EXPECT_EQ(model.rowCount(), 300);
    EXPECT_EQ(model.data(model.index(299), Qt::UserRole).toString(), QStringLiteral("m300"));
    EXPECT_FALSE(model.canLoadMore()) << "a short page is the end";
}

} // namespace
} // namespace torvel
