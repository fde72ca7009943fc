// The guide grid's model over a real database file with a seeded guide and
// a reader that counts its queries: the rows in view and six on each side
// are read once per window and list, after one frame however often a load
// is asked for; a result that comes back after the list changed is
// dropped; a failed read is asked again at the next scroll; the cells a
// delegate reads carry the title, the programme's own times and how it is
// drawn; a new channel list keeps what was read for the same keys, is
// compared on the pool when large, and of two lists given back to back the
// last one wins; rows read in pages from the catalog draw blank until their
// page comes, and only then are their programmes read.

#include "ui/live/guide_grid_model.h"

#include "data/channel_pages.h"
#include "data/sections_dao.h"
#include "data/settings_dao.h"
#include "data/support/db_support.h"
#include "frame/async/async_completer.h"
#include "frame/settings/settings_store.h"
#include "ui/focus/large_list_compare.h"

#include <QDateTime>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace torvel::guide_grid_model_test {
namespace {

using test::waitUntil;

const QTimeZone kParis("Europe/Paris");

UtcTime parisAt(int h, int mi)
{
    return utcFromMicros(QDateTime(QDate(2026, 3, 20), QTime(h, mi), kParis).toMSecsSinceEpoch() * 1000);
}

constexpr int kRows = 40;

// The real reader, counting its queries; it may fail, or hold its answer
// until released.
class CountingReader : public GuideGridReader {
public:
    using GuideGridReader::GuideGridReader;
    QCoro::Task<QHash<QString, QList<Programme>>> programmesInWindow(qint64 playlistId, QStringList keys,
                                                                     GuideWindow window) override
    {
        asked.append(keys);
        const bool fail = failNext;
        failNext = false;
        const CompleterPtr gate = hold;
        auto read = GuideGridReader::programmesInWindow(playlistId, keys, window);
        QHash<QString, QList<Programme>> result = co_await read;
        if (gate) {
            auto wait = awaitCompleter(gate);
            co_await std::move(wait);
        }
        ++done;
        if (fail)
            throw std::runtime_error("disk I/O error");
        co_return result;
    }
    QList<QStringList> asked;
    int done = 0; // answered or failed
    bool failNext = false;
    CompleterPtr hold;
};

struct GuideGridLoading : test::DatabaseFixture {
    std::shared_ptr<CatalogDatabase> shared{&db, [](CatalogDatabase *) {}};
    std::shared_ptr<SettingsStore> settings = std::make_shared<SettingsStore>(std::make_shared<SettingsDao>(db));
    std::shared_ptr<CountingReader> reader = std::make_shared<CountingReader>(shared, settings);
    std::vector<std::function<void()>> frames;
    UtcTime now = parisAt(14, 47);
    std::unique_ptr<GuideGridModel> model;
    int activated = 0;
    int held = 0;
    QString lastActivated;

    void SetUp() override
    {
        exec("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'm3u_url')");
        exec("INSERT INTO epg_sources (id, url, cur_gen, max_gen) VALUES (1, 'http://127.0.0.1:9/g', 1, 1)");
        for (int c = 1; c <= kRows; ++c) {
            const QString xml = QStringLiteral("g%1").arg(c);
            // Back to back from 13:00: two hours, then an hour, then another.
            exec("INSERT INTO epg_programmes (source_id, xml_id, gen, start_utc, stop_utc, title) VALUES "
                 "(1, ?, 1, ?, ?, ?), (1, ?, 1, ?, ?, ?), (1, ?, 1, ?, ?, 'Late')",
                 {xml, microsSinceEpoch(parisAt(13, 0)), microsSinceEpoch(parisAt(15, 0)),
                  QStringLiteral("Show %1").arg(c), xml, microsSinceEpoch(parisAt(15, 0)),
                  microsSinceEpoch(parisAt(16, 0)), c == 1 ? QStringLiteral("   ") : QStringLiteral("Next %1").arg(c),
                  xml, microsSinceEpoch(parisAt(16, 0)), microsSinceEpoch(parisAt(17, 0))});
            exec("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule) VALUES (1, ?, 1, ?, 1)",
                 {QStringLiteral("x:%1").arg(c), xml});
        }
        model = std::make_unique<GuideGridModel>(
            GuideGridServices{.reader = reader,
                              .now = [this] { return now; },
                              .afterFrame = [this](std::function<void()> call) { frames.push_back(std::move(call)); },
                              .zone = kParis},
            GuideGridActions{.activate =
                                 [this](const Channel &c, const GuideCell &) {
                                     ++activated;
                                     lastActivated = c->key.text();
                                 },
                             .hold = [this](const Channel &, UtcTime) { ++held; }});
        model->setChannels(1, channels());
    }

    static QList<Channel> channels(bool reversed = false)
    {
        QList<Channel> out;
        for (int c = 1; c <= kRows; ++c)
            out.append(Channel({.playlistId = 1,
                                .key = parseItemKey(QStringLiteral("x:%1").arg(reversed ? kRows + 1 - c : c)),
                                .name = QStringLiteral("Channel %1").arg(c),
                                .catchupMode = c == 1 ? CatchupMode::xc : CatchupMode::none,
                                .catchupDays = c == 1 ? 3 : 0}));
        return out;
    }

    // Runs what waits for the frame, as a window would after drawing.
    int frame()
    {
        std::vector<std::function<void()>> run;
        run.swap(frames);
        for (auto &f : run)
            f();
        return int(run.size());
    }
    // Waits until that many reads have ended.
    void settle(int reads)
    {
        ASSERT_TRUE(waitUntil([&] { return reader->done >= reads; }, 10s));
        QCoreApplication::processEvents();
    }
    static QStringList keysOf(int from, int to)
    {
        QStringList out;
        for (int c = from; c <= to; ++c)
            out << QStringLiteral("x:%1").arg(c);
        return out;
    }
};

TEST_F(GuideGridLoading, ReadsTheRowsInViewOncePerWindowAfterOneFrame)
{
    // 1216 by 600: the 984-unit timeline holds 4 hours; rows of 60 under a
    // 48 ruler, 552 of viewport: rows 0 to 9 in view, 15 with the margin.
    model->layout(1216, 600, false, 1.0);
    model->scheduleVisibleLoad();
    model->setScroll(0, 60 * kRows - 552);
    EXPECT_TRUE(reader->asked.isEmpty()) << "nothing before the frame";
    EXPECT_EQ(frame(), 1) << "one load per frame";
    settle(1);
    ASSERT_EQ(reader->asked.size(), 1);
    EXPECT_EQ(reader->asked[0], keysOf(1, 16));
    EXPECT_EQ(model->window()->toString(), GuideWindow({parisAt(14, 0), parisAt(18, 0)}).toString());

    // Scrolled to rows 10 to 19: only the rows not read yet.
    model->setScroll(600, 60 * kRows - 552);
    frame();
    settle(2);
    ASSERT_EQ(reader->asked.size(), 2);
    EXPECT_EQ(reader->asked[1], keysOf(17, 26));
    // Back to rows already read: no query.
    model->setScroll(0, 60 * kRows - 552);
    frame();
    QCoreApplication::processEvents();
    EXPECT_EQ(reader->asked.size(), 2);

    // Later past the window's end moves the window: its rows are read again.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(model->handleKey(Qt::Key_Right, false));
    EXPECT_EQ(model->window()->start, parisAt(18, 0));
    frame();
    settle(3);
    EXPECT_EQ(reader->asked.size(), 3);
    EXPECT_EQ(reader->asked[2], keysOf(1, 16));
}

TEST_F(GuideGridLoading, AResultAfterTheListChangedIsDropped)
{
    model->layout(1216, 600, false, 1.0);
    reader->hold = makeCompleter();
    frame();
    ASSERT_TRUE(waitUntil([&] { return reader->asked.size() == 1; }, 10s));
    // The same channels in another order: another list.
    const int generation = model->generation();
    model->setChannels(1, channels(true));
    EXPECT_EQ(model->generation(), generation + 1);
    reader->hold->complete();
    settle(1);
    EXPECT_FALSE(model->isCached(QStringLiteral("x:1"))) << "the old list's answer is dropped";
    reader->hold.reset();
    frame();
    settle(2);
    ASSERT_EQ(reader->asked.size(), 2);
    EXPECT_EQ(reader->asked[1].first(), QStringLiteral("x:40"));
    EXPECT_TRUE(model->isCached(QStringLiteral("x:40")));
}

// A list of `rows` channels x:1… (backwards when `reversed`), named with `tag`.
QList<Channel> namedChannels(int rows, bool reversed, const QString &tag)
{
    QList<Channel> out;
    out.reserve(rows);
    for (int c = 1; c <= rows; ++c)
        out.append(Channel({.playlistId = 1,
                            .key = parseItemKey(QStringLiteral("x:%1").arg(reversed ? rows + 1 - c : c)),
                            .name = QStringLiteral("%1 %2").arg(tag).arg(c)}));
    return out;
}

struct GuideListStep {
    int rows;
    bool reversed;
    const char *tag;
};

struct GuideListsFixture : GuideGridLoading {
    // Shows `rows` channels from another playlist (applied at once), reads
    // the rows in view and focuses the last row.
    void showLoaded(int rows)
    {
        model->setChannels(2, {});
        model->setChannels(1, namedChannels(rows, false, "old"));
        ASSERT_FALSE(model->channelsPending()) << "another playlist is never compared";
        const int before = reader->done;
        model->scheduleVisibleLoad();
        frame();
        settle(before + 1);
        ASSERT_TRUE(model->isCached(QStringLiteral("x:1")));
        model->tapCell(rows - 1, 0);
        ASSERT_EQ(model->focus()->row, rows - 1);
    }
    QString nameAt(int row) const { return model->data(model->index(row), GuideGridModel::NameRole).toString(); }
    // The changes of every role (a focus move names its one role).
    static int wholeRowChanges(const QSignalSpy &changed)
    {
        int n = 0;
        for (const QList<QVariant> &args : changed)
            n += args.at(2).value<QList<int>>().isEmpty() ? 1 : 0;
        return n;
    }
};

TEST_F(GuideListsFixture, LargeListsAreComparedOnThePoolAndTheSameKeysKeepTheCache)
{
    const int large = int(kLargeList);
    struct Case {
        const char *name;
        int shownRows;
        GuideListStep next;
        bool atOnce;
    } cases[] = {
        {"small, same keys", 40, {40, false, "new"}, true},
        {"small, other order", 40, {40, true, "new"}, true},
        {"one short of large, same keys", large - 1, {large - 1, false, "new"}, true},
        {"large, same keys", large, {large, false, "new"}, false},
        {"large, other order", large, {large, true, "new"}, false},
        {"small to large", 40, {large, false, "new"}, false},
        {"large to small", large + 500, {40, false, "new"}, false},
    };
    model->layout(1216, 600, false, 1.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        showLoaded(c.shownRows);
        const int generation = model->generation();
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

        model->setChannels(1, namedChannels(c.next.rows, c.next.reversed, c.next.tag));
        EXPECT_EQ(model->channelsPending(), !c.atOnce);
        if (!c.atOnce) {
            EXPECT_EQ(model->rowCount(), c.shownRows) << "the shown list stays while it is compared";
            EXPECT_EQ(nameAt(0), QStringLiteral("old 1"));
            ASSERT_TRUE(waitUntil([&] { return !model->channelsPending(); }));
        }

        const bool sameKeys = c.shownRows == c.next.rows && !c.next.reversed;
        EXPECT_EQ(model->rowCount(), c.next.rows);
        EXPECT_EQ(nameAt(0), QStringLiteral("new 1"));
        EXPECT_EQ(resets.count(), sameKeys ? 0 : 1);
        EXPECT_EQ(wholeRowChanges(changed), sameKeys ? 1 : 0) << "the same keys: every row's data, names too";
        EXPECT_EQ(model->generation(), sameKeys ? generation : generation + 1);
        EXPECT_EQ(model->isCached(QStringLiteral("x:1")), sameKeys);
        EXPECT_EQ(model->focus()->row, std::min(c.shownRows, c.next.rows) - 1) << "the focus stays in the list";
    }
}

TEST_F(GuideListsFixture, AnEmptyListTakesTheFocusBackToTheFirstRow)
{
    model->layout(1216, 600, false, 1.0);
    showLoaded(40);
    const UtcTime anchor = model->focus()->anchor;
    model->setChannels(1, {});
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->focus(), GuideFocus({0, 0, anchor}));
    model->setChannels(1, namedChannels(40, false, "back"));
    ASSERT_TRUE(waitUntil([&] { return !model->channelsPending(); }));
    EXPECT_EQ(model->focus()->row, 0) << "the list that comes back starts at its first row";
}

TEST_F(GuideListsFixture, OfTwoListsGivenDuringAComparisonTheLastWins)
{
    const int large = int(kLargeList) + 500;
    struct Case {
        const char *name;
        GuideListStep first, second;
        bool cacheKept;
    } cases[] = {
        {"other keys, then the same keys", {large, true, "first"}, {large, false, "second"}, true},
        {"the same keys, then other keys", {large, false, "first"}, {large + 100, false, "second"}, false},
        {"large, then small at once", {large, false, "first"}, {40, false, "second"}, false},
    };
    model->layout(1216, 600, false, 1.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        showLoaded(large);
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

        // Back to back: the first comparison cannot end before the second list.
        model->setChannels(1, namedChannels(c.first.rows, c.first.reversed, c.first.tag));
        model->setChannels(1, namedChannels(c.second.rows, c.second.reversed, c.second.tag));
        ASSERT_TRUE(waitUntil([&] { return !model->channelsPending(); }));
        QCoreApplication::processEvents();

        EXPECT_EQ(model->rowCount(), c.second.rows);
        EXPECT_EQ(nameAt(0), QStringLiteral("second 1")) << "the older list is never applied";
        EXPECT_EQ(resets.count() + wholeRowChanges(changed), 1) << "one list applied";
        EXPECT_EQ(resets.count(), c.cacheKept ? 0 : 1);
        EXPECT_EQ(model->isCached(QStringLiteral("x:1")), c.cacheKept);
    }
}

TEST_F(GuideGridLoading, PagedRowsAreReadAroundTheViewAndTheirProgrammesOnceTheirPageIsIn)
{
    // 1,000 live channels x:1… of the current generation, read through the reader connection.
    test::runTask(SectionsDao(db).ensureSections(1));
    exec("UPDATE playlist_sections SET cur_gen = 1, max_gen = 1 WHERE playlist_id = 1 AND section = 'live'");
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) INSERT INTO channels "
         "(playlist_id, key, name, name_norm, url, gen) SELECT 1, 'x:' || i, 'Paged ' || i, 'paged', 'http://h/' || "
         "i, 1 FROM n");
    const std::unique_ptr<CatalogDatabase> catalog = openCatalogReader(db);
    model->setChannelPages(1, std::make_unique<ChannelPages>(*catalog, ChannelListQuery{.playlistId = 1}));
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 1000 && !model->channelPages()->reading(); }, 10s));
    const auto nameAt = [&](int row) { return model->data(model->index(row), GuideGridModel::NameRole).toString(); };
    EXPECT_EQ(nameAt(0), "Paged 1");
    EXPECT_EQ(nameAt(600), "") << "a row whose page is not read draws blank";

    // The first rows in view: their programmes, as over a whole list.
    model->layout(1216, 600, false, 1.0);
    frame();
    settle(1);
    ASSERT_EQ(reader->asked.size(), 1);
    EXPECT_EQ(reader->asked[0], keysOf(1, 16));
    EXPECT_TRUE(model->rowLoaded(0));

    // Rows 600 to 609 in view: their page is read first, then their programmes.
    model->setScroll(600 * 60, 60 * 1000 - 552);
    frame();
    EXPECT_EQ(reader->asked.size(), 1) << "no programmes for rows that have no channel yet";
    ASSERT_TRUE(waitUntil([&] { return !nameAt(600).isEmpty() && !model->channelPages()->reading(); }, 10s));
    EXPECT_EQ(nameAt(600), "Paged 601");
    frame();
    settle(2);
    ASSERT_EQ(reader->asked.size(), 2);
    EXPECT_EQ(reader->asked[1], keysOf(595, 616));
    EXPECT_TRUE(model->rowLoaded(600));
    EXPECT_EQ(nameAt(0), "") << "the first page has been let go";

    // A row renamed in the catalog is drawn again with its new name.
    exec("UPDATE channels SET name = 'Renamed' WHERE key = 'x:605'");
    EXPECT_TRUE(waitUntil([&] { return nameAt(604) == "Renamed"; }, 10s));
    EXPECT_EQ(model->rowCount(), 1000);
    EXPECT_TRUE(model->isCached(QStringLiteral("x:605"))) << "the same keys keep their programmes";
}

TEST_F(GuideGridLoading, AFailedReadIsAskedAgainAtTheNextScroll)
{
    model->layout(1216, 600, false, 1.0);
    reader->failNext = true;
    frame();
    settle(1);
    EXPECT_FALSE(model->isCached(QStringLiteral("x:3")));
    model->setScroll(0, 60 * kRows - 552);
    frame();
    settle(2);
    ASSERT_EQ(reader->asked.size(), 2);
    EXPECT_EQ(reader->asked[1], keysOf(1, 16)) << "the same rows again";
    EXPECT_TRUE(model->isCached(QStringLiteral("x:3")));
}

TEST_F(GuideGridLoading, CellsCarryTitlesTimesAndLooks)
{
    // A two-hour window from 14:00: the 13:00-15:00 programme drawn from
    // the start over one hour, reading its own times.
    model->layout(232 + 480, 600, false, 1.0);
    ASSERT_EQ(model->window()->start, parisAt(14, 0));
    frame();
    settle(1);
    const double scale = 480.0 / 120;
    struct Want {
        int row;
        int cell;
        const char *title;
        bool noInfo;
        bool onAir;
        bool replayable;
        bool faded;
        double x;
        double width;
    } wants[] = {
        {1, 0, "Show 2", false, true, false, false, 0, 60 * scale - 4},
        {1, 1, "Next 2", false, false, false, false, 60 * scale, 60 * scale - 4},
        // A blank title reads "No information".
        {0, 1, "No information", true, false, false, false, 60 * scale, 60 * scale - 4},
    };
    for (const Want &w : wants) {
        const QVariantMap cell = model->cellsOf(w.row).at(w.cell).toMap();
        SCOPED_TRACE(w.title);
        EXPECT_EQ(cell["title"].toString(), QString::fromUtf8(w.title));
        EXPECT_EQ(cell["noInfo"].toBool(), w.noInfo);
        EXPECT_EQ(cell["onAir"].toBool(), w.onAir);
        EXPECT_EQ(cell["replayable"].toBool(), w.replayable);
        EXPECT_EQ(cell["faded"].toBool(), w.faded);
        EXPECT_DOUBLE_EQ(cell["x"].toDouble(), w.x);
        EXPECT_DOUBLE_EQ(cell["width"].toDouble(), w.width);
    }
    EXPECT_EQ(model->cellsOf(1).at(0).toMap()["times"].toString(), QStringLiteral("\u206613:00–15:00\u2069"));
    EXPECT_NEAR(model->cellsOf(1).at(0).toMap()["progress"].toDouble(), 107.0 / 120, 1e-9);
    EXPECT_TRUE(model->nowShown());
    EXPECT_DOUBLE_EQ(model->nowX(), 47 * scale);

    // In right-to-left text the timeline runs from the right edge.
    model->setMirrored(true);
    EXPECT_DOUBLE_EQ(model->cellsOf(1).at(0).toMap()["x"].toDouble(), 480 - (60 * scale - 4));
    EXPECT_DOUBLE_EQ(model->nowX(), 480 - 47 * scale);
    model->setMirrored(false);

    // Later: the past programme fades unless its channel can replay it.
    now = parisAt(17, 10);
    model->jumpToDay(0);
    EXPECT_EQ(model->window()->start, parisAt(16, 30));
    frame();
    settle(2);
    EXPECT_TRUE(model->cellsOf(0).at(0).toMap()["replayable"].toBool()) << "catch-up of 3 days";
    EXPECT_TRUE(model->cellsOf(1).at(0).toMap()["faded"].toBool()) << "no catch-up";
    // A window wholly in the past shows no now marks.
    model->page(-1);
    EXPECT_EQ(model->window()->start, parisAt(14, 30));
    EXPECT_FALSE(model->nowShown());
}

TEST_F(GuideGridLoading, KeysTapsAndHolds)
{
    model->layout(1216, 600, false, 1.0);
    frame();
    settle(1);
    EXPECT_FALSE(model->handleKey(Qt::Key_Up, false)) << "the first row leaves Up to the key layer";
    EXPECT_TRUE(model->handleKey(Qt::Key_Down, false));
    EXPECT_EQ(model->focus()->row, 1);
    EXPECT_FALSE(model->handleKey(Qt::Key_Return, false)) << "OK is the activator's";
    model->setMirrored(true);
    EXPECT_TRUE(model->handleKey(Qt::Key_Left, false)) << "Left is later in right-to-left text";
    EXPECT_EQ(model->focus()->index, 1);
    model->activateFocused();
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(lastActivated, QStringLiteral("x:2"));
    model->tapCell(3, 0);
    EXPECT_EQ(model->focus(), GuideFocus({3, 0, parisAt(14, 0)}));
    EXPECT_EQ(activated, 2);
    model->holdCell(4, 1);
    EXPECT_EQ(held, 1);
    EXPECT_EQ(model->focus()->row, 4);
    // The last row leaves Down to the key layer.
    model->tapCell(kRows - 1, 0);
    EXPECT_FALSE(model->handleKey(Qt::Key_Down, false));
}

} // namespace
} // namespace torvel::guide_grid_model_test
