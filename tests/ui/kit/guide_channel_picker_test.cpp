// The guide-channel picker's model over a real database file, without a
// window: the shared snapshot followed, the suggestions and the search (a
// late search dropped), one write for two picks while the first saves, a
// failed write that keeps the dialog and tells the snackbar, the automatic
// match written from the snapshot, and the answers of Cancel and a save.

#include "ui/kit/guide_channel_picker.h"

#include "data/catalog_database.h"
#include "data/epg_dao.h"
#include "frame/l10n/app_localizations.h"
#include "guide/epg_mapping_source.h"
#include "sources/playlists_dao.h"
#include "ui/kit/dialog_service.h"

#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace torvel {
namespace guide_picker_test {
namespace {

// A fresh database file for each test, with one playlist, one guide source of three channels and
// one manual link. The folder is declared before the database, so the connection held here is
// released before the folder is removed.
struct PickerFixture : ::testing::Test {
    test::TempDir dir;
    std::shared_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.file(QStringLiteral("picker.sqlite")));
    qint64 playlist = 0;
    std::shared_ptr<EpgMappingSource> source;
    std::shared_ptr<SnackbarService> snackbar = std::make_shared<SnackbarService>();

    void exec(const QString &sql, SqlArgs args = {}) { test::runTask(db->execute(sql, std::move(args))); }
    // Reads the first cell of the first row, so the query must give at least one row. SELECT
    // COUNT(*) does so even when nothing matches.
    qint64 count(const QString &sql, SqlArgs args = {})
    {
        return test::runTask(db->execute(sql, std::move(args))).rows.front().at(0).toInt();
    }

    // The order counts. The playlist comes first because the link needs its id, and the source's
    // url repeats the one in the playlist's epgUrls. The snapshot source is made last, once the
    // rows are in place.
    void SetUp() override
    {
        PlaylistsDao playlists(*db);
        Playlist p;
        p.uid = QStringLiteral("uid-picker");
        p.name = QStringLiteral("List");
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/list.m3u");
        p.epgUrls = {QStringLiteral("http://127.0.0.1:9/a.xml")};
        playlist = test::runTask(playlists.insertPlaylist(p));
        exec(QStringLiteral("INSERT INTO epg_sources (id, url) VALUES (1, 'http://127.0.0.1:9/a.xml')"));
        exec(QStringLiteral("INSERT INTO epg_channels (source_id, xml_id, display_names, icon) VALUES "
                            "(1, 'news.one', '[\"News One\"]', NULL), (1, 'news.two', '[\"News Two\"]', NULL), "
                            "(1, 'sport', '[\"Sport\"]', NULL)"));
        // The channel is tied by hand to Sport, although the tests call it News One HD. A
        // suggestion for News One can therefore be told apart from the link that is already there.
        exec(QStringLiteral("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule, manual) VALUES "
                            "(?, 'x:1', 1, 'sport', 0, 1)"),
             {playlist});
        exec(QStringLiteral("CREATE TABLE test_writes (n INTEGER)"));
        // Adds one row to test_writes for each row inserted into epg_map. It is created after the
        // manual link above, so the count starts at zero and covers only what the picker writes.
        exec(QStringLiteral(
            "CREATE TRIGGER test_count AFTER INSERT ON epg_map BEGIN INSERT INTO test_writes VALUES (1); END"));
        // The loader gets its own share of the database and a copy of the id, not the fixture's
        // this pointer, so a load does not depend on the fixture's members.
        const std::shared_ptr<CatalogDatabase> held = db;
        const qint64 id = playlist;
        source = std::make_shared<EpgMappingSource>(id, [held, id] { return loadEpgMappingData(*held, id); });
    }

    // Builds a model for the linked channel and waits for its first list, so a test starts with
    // the suggestions ready. The key x:1 is the one used in the epg_map row.
    std::unique_ptr<GuideChannelPickerModel> picker(bool tv = false)
    {
        auto model = std::make_unique<GuideChannelPickerModel>(
            GuideChannelPickerModel::Services{source, db, snackbar},
            EpgMatchChannel(parseItemKey(QStringLiteral("x:1")), QStringLiteral("News One HD")),
            QStringLiteral("News One HD"), tv, appLocalizationsFor(AppLanguage::en));
        EXPECT_TRUE(test::waitUntil([&] { return model->listReady(); }));
        return model;
    }
    // Waits for the dialog's answer. An empty optional means that none came in time, which keeps a
    // timeout apart from false, the answer of Cancel.
    std::optional<bool> answer(GuideChannelPickerModel &model)
    {
        const CompleterPtr closed = model.closed();
        if (!test::waitUntil([&] { return closed->isDone(); }))
            return std::nullopt;
        return closed->value().toBool();
    }
};

TEST_F(PickerFixture, SuggestionsThenTheLatestSearch)
{
    // The television flag is on, because the first-focus check below depends on it.
    auto model = picker(true);
    EXPECT_EQ(model->body(), GuideChannelPickerModel::Body::Content);
    EXPECT_EQ(model->listLabel(), "Suggestions");
    // The link is shown by the channel's display name, wrapped in isolating marks so that its
    // direction does not disturb the text around it.
    EXPECT_EQ(model->currentLink(), QStringLiteral("Now: \u2068Sport\u2069"));
    EXPECT_TRUE(model->useAutomaticShown()) << "a manual link";
    ASSERT_GE(model->rowCount(), 1);
    EXPECT_LE(model->rowCount(), 5);
    const auto first = model->rows().front().value<GuidePickerRow>();
    // The row key joins the source id and the xml id, here 1 and news.one.
    EXPECT_EQ(first.key, "epg-picker-1-news.one");
    EXPECT_TRUE(first.autofocus) << "the television's first suggestion";
    EXPECT_EQ(first.subtitle, "news.one") << "one source: the xml id alone";

    // Two keystrokes at once: only the last one's list lands.
    const int before = model->searchesApplied();
    model->setQuery(QStringLiteral("spo"));
    model->setQuery(QStringLiteral("news two"));
    ASSERT_TRUE(test::waitUntil([&] { return model->searchesApplied() > before && model->listReady(); }));
    // Two queries went in but the counter rises by one, and the row found belongs to the second. A
    // result of "spo" landing late would show Sport under a newer query.
    EXPECT_EQ(model->searchesApplied(), before + 1) << "the overtaken search is dropped";
    EXPECT_EQ(model->listLabel(), "Search results");
    ASSERT_GE(model->rowCount(), 1);
    const auto hit = model->rows().front().value<GuidePickerRow>();
    EXPECT_EQ(hit.key, "epg-picker-1-news.two");
    EXPECT_FALSE(hit.autofocus) << "search results take no first focus";
    model->cancel();
    EXPECT_EQ(answer(*model), false);
}

TEST_F(PickerFixture, TwoPicksWhileSavingWriteOnceAndAnswerTrue)
{
    auto model = picker();
    model->setQuery(QStringLiteral("news"));
    // Two rows are needed, so that the second pick names a real row and is refused because of the
    // save and not because of its index.
    ASSERT_TRUE(test::waitUntil([&] { return model->rowCount() >= 2; }));
    model->pick(0);
    // No event loop runs between the two picks, so the first save is still under way when the
    // second pick comes, and that pick is dropped.
    model->pick(1);
    EXPECT_TRUE(model->saving());
    EXPECT_EQ(answer(*model), true);
    // The trigger's count catches a second write even if it had been replaced afterwards. The next
    // query shows that the write came from the first pick and is marked as manual.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM test_writes")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM epg_map WHERE channel_key = 'x:1' AND xml_id = 'news.one' AND "
                                   "manual = 1")),
              1);
}

TEST_F(PickerFixture, AFailedWriteKeepsTheLinksAndTheDialog)
{
    // RAISE(ABORT) makes the insert fail inside the database, so the picker meets a real write
    // error and not a simulated one.
    exec(QStringLiteral(
        "CREATE TRIGGER test_refuse BEFORE INSERT ON epg_map BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    auto model = picker();
    model->pick(0);
    ASSERT_TRUE(test::waitUntil([&] { return !model->saving(); }));
    EXPECT_EQ(snackbar->message(), "Could not save the change.");
    EXPECT_FALSE(model->closed()->isDone()) << "the dialog stays";
    // The old link is still there, so a failed save costs the user nothing that was stored before.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM epg_map WHERE channel_key = 'x:1' AND xml_id = 'sport'")), 1);

    // The automatic match from the snapshot replaces the manual link.
    exec(QStringLiteral("DROP TRIGGER test_refuse"));
    // The expected entries are worked out from the same snapshot and the same channel, and before
    // the write is started. The test compares with the matcher's result instead of a fixed number.
    const std::vector<EpgMapEntry> expected = automaticEntriesFor(
        *source->data(), EpgMatchChannel(parseItemKey(QStringLiteral("x:1")), QStringLiteral("News One HD")));
    // The same model is used again after its failure, so a refused write must leave it able to
    // save.
    model->useAutomatic();
    EXPECT_EQ(answer(*model), true);
    // No manual row may remain, or the channel would still count as linked by hand after the
    // automatic match was chosen.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM epg_map WHERE channel_key = 'x:1' AND manual = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM epg_map WHERE channel_key = 'x:1'")), qint64(expected.size()));
}

} // namespace
} // namespace guide_picker_test
} // namespace torvel
