// The watched list of every playlist over a real database file, read through
// the container's catalog reader: loading, then the list by sort and id, one
// new list for each insert, rename and removal.

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "frame/provider_container.h"
#include "sources/all_playlists.h"
#include "sources/playlists_dao.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::runTask;
using test::waitUntil;

Playlist listedPlaylist(const char *uid, const char *name, qint64 sort)
{
    Playlist p;
    p.uid = QString::fromLatin1(uid);
    // Read as UTF-8 because "Zénith" is not plain ASCII; read as Latin-1 it would become a
    // different name.
    p.name = QString::fromUtf8(name);
    p.kind = PlaylistKind::m3uUrl;
    p.m3uUrl = QStringLiteral("http://127.0.0.1:9/%1.m3u").arg(p.uid);
    p.sort = sort;
    return p;
}

class AllPlaylistsWatch : public ::testing::Test {
protected:
    test::TempDir dir;
    std::shared_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.file(QStringLiteral("torvel.sqlite")));
    PlaylistsDao dao{*db};
    // The override puts the same open database behind the container that dao writes to, so a write
    // through dao can reach the watched list.
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>(
        std::vector<ProviderOverride>{catalogDatabaseProvider().overrideWithValue(db)});

    // The container is disposed and dropped while the database is still open, so the list's watch
    // ends before the file is closed under it.
    void TearDown() override
    {
        container->dispose();
        container.reset();
        db->close();
    }
    static QStringList names(const AllPlaylists &list)
    {
        QStringList out;
        for (const Playlist &p : list.playlists())
            out << p.name;
        return out;
    }
};

TEST_F(AllPlaylistsWatch, EachInsertRenameAndRemovalGivesOneNewListInTheTabsOrder)
{
    const qint64 first = runTask(dao.insertPlaylist(listedPlaylist("u1", "Harbor", 2)));
    const qint64 second = runTask(dao.insertPlaylist(listedPlaylist("u2", "Atlas", 2)));

    // The event loop has not turned since the read, so the list is still loading and empty. The
    // spy is attached before the first wait so that the initial load is counted too.
    auto list = container->read(allPlaylistsProvider());
    EXPECT_EQ(list->state(), AllPlaylists::State::loading);
    EXPECT_TRUE(list->playlists().isEmpty());
    QSignalSpy changed(list.get(), &AllPlaylists::changed);
    ASSERT_TRUE(waitUntil([&] { return list->state() == AllPlaylists::State::ready; }));
    // Equal sort: by id.
    EXPECT_EQ(names(*list), (QStringList{"Harbor", "Atlas"}));
    EXPECT_EQ(changed.count(), 1);
    // One shared list for every screen.
    EXPECT_EQ(container->read(allPlaylistsProvider()), list);

    // Sort 1 goes ahead of the two playlists with sort 2, although this row was inserted last.
    const qint64 third = runTask(dao.insertPlaylist(listedPlaylist("u3", "Zénith", 1)));
    ASSERT_TRUE(waitUntil([&] { return list->playlists().size() == 3; }));
    EXPECT_EQ(names(*list), (QStringList{"Zénith", "Harbor", "Atlas"}));
    EXPECT_EQ(list->playlists().front().id, third);
    // One change for the first load and one for this insert.
    EXPECT_EQ(changed.count(), 2);

    Playlist renamed = *runTask(dao.getPlaylist(second));
    renamed.name = QStringLiteral("القمر");
    ASSERT_TRUE(runTask(dao.updatePlaylist(renamed)));
    // A rename leaves the size at 3, so the wait also looks at the name in the last place; size
    // alone would already hold for the old list.
    ASSERT_TRUE(waitUntil([&] { return list->playlists().size() == 3 && list->playlists().at(2).name == "القمر"; }));
    EXPECT_EQ(names(*list), (QStringList{"Zénith", "Harbor", "القمر"}));
    EXPECT_EQ(changed.count(), 3);

    ASSERT_TRUE(runTask(dao.removePlaylistRecord(first)).has_value());
    ASSERT_TRUE(waitUntil([&] { return list->playlists().size() == 2; }));
    EXPECT_EQ(names(*list), (QStringList{"Zénith", "القمر"}));
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(list->state(), AllPlaylists::State::ready);
}

TEST_F(AllPlaylistsWatch, AnEmptyTableIsAReadyEmptyListAndAFailedWatchSaysFailed)
{
    auto list = container->read(allPlaylistsProvider());
    ASSERT_TRUE(waitUntil([&] { return list->state() == AllPlaylists::State::ready; }));
    EXPECT_TRUE(list->playlists().isEmpty());

    // A run that fails ends the watch as failed; a fresh entry loads again.
    runTask(db->execute(QStringLiteral("ALTER TABLE playlists RENAME TO playlists_gone")));
    // Makes the watch query again, now against a table name that no longer exists.
    db->notifyTableUpdates({TableUpdate{TableId::playlists}});
    ASSERT_TRUE(waitUntil([&] { return list->state() == AllPlaylists::State::failed; }));
    EXPECT_TRUE(list->playlists().isEmpty());
}

} // namespace
} // namespace torvel
