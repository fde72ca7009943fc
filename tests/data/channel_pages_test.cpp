// A channel list read in pages through the reader connection of a real
// file: the count and the pages around the rows in view, the same rows as
// the whole list in every order, a row changed inside a held page, a count
// that changes, and a resync that replaces the generation.

#include "data/channel_pages.h"
#include "data/sections_dao.h"

#include "support/db_support.h"

using namespace torvel;
using namespace torvel::test;

namespace {

constexpr qint64 P = CatalogReaderFixture::kPlaylist;
constexpr int kRows = 1000;

struct ChannelPagesTest : CatalogReaderFixture {
    void SetUp() override
    {
        CatalogReaderFixture::SetUp();
        exec("UPDATE playlist_sections SET cur_gen = 1, max_gen = 1 WHERE playlist_id = ? AND section = 'live'", {P});
        exec("INSERT INTO categories (id, playlist_id, section, ext_id, first_seen_gen, last_seen_gen) VALUES "
             "(5, 7, 'live', '5', 1, 1), (6, 7, 'live', '6', 1, 1)");
        seed(1, kRows, "Channel");
        // Category 5 holds every third channel, listed from the last one;
        // category 6 every seventh.
        exec("INSERT INTO channel_categories (channel_id, category_id, gen, position, name_norm, number) SELECT id, 5, "
             "1, 100000 - id, name_norm, number FROM channels WHERE gen = 1 AND id % 3 = 0");
        exec("INSERT INTO channel_categories (channel_id, category_id, gen, position, name_norm, number) SELECT id, 6, "
             "1, id, name_norm, number FROM channels WHERE gen = 1 AND id % 7 = 0");
    }
    // Channels x:0 .. x:(n-1) of generation gen, named "<name> <i>", numbered
    // from the last one down.
    void seed(qint64 gen, int n, const QString &name)
    {
        exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1) INSERT INTO channels "
             "(playlist_id, key, number, name, name_norm, url, gen) SELECT ?, 'x:' || i, ? - i, ? || ' ' || i, "
             "lower(?) || ' ' || printf('%04d', i), 'http://h/' || i, ? FROM n",
             {qint64(n), P, qint64(n), name, name, gen});
    }
    std::unique_ptr<ChannelPages> started(ChannelListQuery q = {.playlistId = P})
    {
        auto pages = repo.channelPages(std::move(q));
        pages->start();
        EXPECT_TRUE(waitUntil([&] { return pages->ready() && !pages->reading(); }));
        return pages;
    }
    // Waits until the row is held, asking for it as the rows in view.
    static const Channel *shown(ChannelPages &pages, int row)
    {
        pages.want(row, row);
        EXPECT_TRUE(waitUntil([&] { return pages.at(row) != nullptr && !pages.reading(); })) << "row " << row;
        return pages.at(row);
    }
    static QString keyAt(ChannelPages &pages, int row)
    {
        const Channel *c = shown(pages, row);
        return c ? (*c)->key.text() : QString();
    }
};

// Signals of one list, in order.
struct PagesLog {
    std::vector<std::string> events;
    explicit PagesLog(ChannelPages &pages)
    {
        QObject::connect(&pages, &ChannelPages::replaced, &pages,
                         [this](bool same) { events.push_back(same ? "replaced same keys" : "replaced"); });
        QObject::connect(&pages, &ChannelPages::rowsRead, &pages, [this](int first, int last) {
            events.push_back("rows " + std::to_string(first) + "-" + std::to_string(last));
        });
    }
    bool saw(const std::string &event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
};

TEST_F(ChannelPagesTest, CountsTheListAndHoldsOnlyThePagesAroundTheRowsInView)
{
    auto pages = started();
    EXPECT_EQ(pages->count(), kRows);
    EXPECT_EQ(pages->generation(), 1);
    // Before any row is asked for: the first page and the margin after it.
    EXPECT_EQ(pages->heldPages(), 1 + ChannelPages::kPagesAround);
    ASSERT_NE(pages->at(0), nullptr);
    EXPECT_EQ((*pages->at(0))->name, "Channel 0");
    EXPECT_EQ(pages->at(500), nullptr);

    // Rows 520..540 in view: pages 3..7 are held, page 0 is let go.
    pages->want(520, 540);
    EXPECT_EQ(pages->at(520), nullptr) << "a page is read on the worker, not in the call";
    ASSERT_TRUE(waitUntil([&] { return pages->at(520) && pages->at(799) && !pages->reading(); }));
    EXPECT_EQ((*pages->at(540))->key.text(), "x:540");
    EXPECT_EQ(pages->at(0), nullptr);
    EXPECT_EQ(pages->at(299), nullptr);
    ASSERT_NE(pages->at(300), nullptr);
    EXPECT_EQ(pages->heldPages(), 5);
    EXPECT_EQ(pages->rowOfHeld("x:777"), 777);
    EXPECT_EQ(pages->rowOfHeld("x:5"), -1);

    // The last rows: the pages after the list do not exist.
    pages->want(kRows - 1, kRows - 1);
    ASSERT_TRUE(waitUntil([&] { return pages->at(kRows - 1) && !pages->reading(); }));
    EXPECT_EQ(pages->heldPages(), 1 + ChannelPages::kPagesAround);
    EXPECT_EQ(pages->at(kRows), nullptr);
}

struct OrderCase {
    const char *name;
    ChannelListQuery query;
};

TEST_F(ChannelPagesTest, PagesReadOneAfterAnotherGiveTheWholeListInEveryOrder)
{
    const OrderCase cases[] = {
        {"provider order", {.playlistId = P}},
        {"by number", {.playlistId = P, .sort = CatalogSort::number}},
        {"z to a", {.playlistId = P, .sort = CatalogSort::za}},
        {"one category", {.playlistId = P, .categoryId = 5}},
        {"one category a to z", {.playlistId = P, .sort = CatalogSort::az, .categoryId = 5}},
        {"without a hidden category", {.playlistId = P, .excluded = {6}}},
        {"a category without another", {.playlistId = P, .excluded = {6}, .categoryId = 5}},
    };
    for (const OrderCase &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList whole;
        auto log = startCollecting(repo.watchChannels(P, c.query.excluded, c.query.sort, c.query.categoryId));
        ASSERT_TRUE(waitUntil([&] { return !log->values.empty(); }));
        for (const Channel &ch : log->values.front())
            whole << ch->key.text();
        auto pages = started(c.query);
        ASSERT_EQ(pages->count(), whole.size());
        QStringList paged;
        for (int row = 0; row < pages->count(); ++row)
            paged << keyAt(*pages, row);
        EXPECT_EQ(paged, whole);
        EXPECT_LE(pages->heldPages(), 2 * ChannelPages::kPagesAround + 1);
    }
}

TEST_F(ChannelPagesTest, ARowChangedInsideAHeldPageIsReadAgainInPlace)
{
    auto pages = started();
    shown(*pages, 150);
    PagesLog log(*pages);
    // A page that is not held: nothing to tell. Then a held row.
    exec("UPDATE channels SET name = 'Far away' WHERE key = 'x:900'");
    exec("UPDATE channels SET name = 'Renamed', logo = 'http://h/logo.png' WHERE key = 'x:142'");
    ASSERT_TRUE(waitUntil([&] { return log.saw("rows 100-199"); }));
    ASSERT_TRUE(waitUntil([&] { return !pages->reading(); }));
    EXPECT_EQ((*pages->at(142))->name, "Renamed");
    EXPECT_EQ((*pages->at(142))->logo, QString("http://h/logo.png"));
    EXPECT_EQ((*pages->at(141))->name, "Channel 141");
    EXPECT_EQ(log.events, std::vector<std::string>{"rows 100-199"}) << "no other page changed, the list stays";
    EXPECT_EQ(pages->count(), kRows);
}

TEST_F(ChannelPagesTest, ACountThatChangesReplacesTheList)
{
    auto pages = started();
    shown(*pages, 250);
    PagesLog log(*pages);
    // A channel taken out before the rows in view moves them all up.
    exec("DELETE FROM channels WHERE key = 'x:10'");
    ASSERT_TRUE(waitUntil([&] { return log.saw("replaced") && !pages->reading(); }));
    EXPECT_EQ(pages->count(), kRows - 1);
    EXPECT_EQ(keyAt(*pages, 250), "x:251");
    EXPECT_EQ(keyAt(*pages, 10), "x:11");

    // One added at the end of the list.
    exec("INSERT INTO channels (playlist_id, key, name, name_norm, url, gen) VALUES (7, 'x:new', 'New', 'new', "
         "'http://h/new', 1)");
    ASSERT_TRUE(waitUntil([&] { return pages->count() == kRows && !pages->reading(); }));
    EXPECT_EQ(keyAt(*pages, kRows - 1), "x:new");
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "replaced"), 2);
}

TEST_F(ChannelPagesTest, AResyncThatReplacesTheGenerationReplacesTheRows)
{
    auto pages = started();
    shown(*pages, 450);
    PagesLog log(*pages);

    // The same keys in a new generation: the rows keep their places, their values are new.
    seed(2, kRows, "Synced");
    exec("UPDATE playlist_sections SET cur_gen = 2, max_gen = 2 WHERE playlist_id = ? AND section = 'live'", {P});
    ASSERT_TRUE(waitUntil([&] { return pages->generation() == 2 && !pages->reading(); }));
    EXPECT_EQ(log.events, std::vector<std::string>{"replaced same keys"});
    EXPECT_EQ((*pages->at(450))->name, "Synced 450");
    EXPECT_EQ(pages->count(), kRows);

    // A shorter list of other keys: replaced, and the rows are the new generation's.
    exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 399) INSERT INTO channels "
         "(playlist_id, key, name, name_norm, url, gen) SELECT 7, 'x:y' || i, 'Other ' || i, 'other', 'http://h/y', 3 "
         "FROM n");
    exec("UPDATE playlist_sections SET cur_gen = 3, max_gen = 3 WHERE playlist_id = ? AND section = 'live'", {P});
    exec("DELETE FROM channels WHERE gen < 3");
    ASSERT_TRUE(waitUntil([&] { return pages->generation() == 3 && pages->count() == 400 && !pages->reading(); }));
    EXPECT_TRUE(log.saw("replaced"));
    EXPECT_EQ(pages->at(450), nullptr);
    EXPECT_EQ(keyAt(*pages, 399), "x:y399");
    EXPECT_EQ(keyAt(*pages, 0), "x:y0");

    // The section without a generation: an empty list.
    exec("UPDATE playlist_sections SET cur_gen = 0 WHERE playlist_id = ? AND section = 'live'", {P});
    ASSERT_TRUE(waitUntil([&] { return pages->count() == 0 && !pages->reading(); }));
    EXPECT_EQ(pages->at(0), nullptr);
    EXPECT_EQ(pages->heldPages(), 0);
}

} // namespace
