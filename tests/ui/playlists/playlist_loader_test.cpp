// Loading the playlist of an edit page from a real database file, with a
// read that can be made to fail.

#include "ui/playlists/playlist_loader.h"

#include "frame/l10n/app_localizations.h"
#include "frame/support/credential_fixture.h"
#include "sources/playlists_dao.h"

#include <stdexcept>

namespace torvel {
namespace {

using test::runTask;
using test::waitUntil;
using State = PlaylistLoaderModel::LoadState;

class PlaylistLoaderTest : public test::CredentialFixture {
protected:
    AppLocalizationsEn en;
    PlaylistsDao playlists{db()};
    int failures = 0; // reads still to fail

    // The returned lambda reads the failure count through this at each call, so a test can change
    // it after making the reader. The fixture must outlive the models that hold it.
    PlaylistLoaderModel::Reader reader()
    {
        return [this](qint64 id) -> QCoro::Task<std::optional<Playlist>> {
            if (failures > 0) {
                // Counts down before throwing, so a value of 1 fails one read and lets the next
                // through.
                --failures;
                throw std::runtime_error("disk I/O error");
            }
            // The DAO is a local of the coroutine and so stays alive across the co_await.
            PlaylistsDao dao(db());
            co_return co_await dao.getPlaylist(id);
        };
    }
};

TEST_F(PlaylistLoaderTest, ShowsThePlaylistItsAbsenceOrAFailureThatRetryMends)
{
    Playlist p;
    p.uid = QStringLiteral("6f1c2f5e-1d0b-4c55-9f0e-3a7d9b2c4e11");
    p.kind = PlaylistKind::m3uUrl;
    p.name = QStringLiteral("Home");
    p.m3uUrl = QStringLiteral("http://lists.example/tv.m3u");
    const qint64 id = runTask(playlists.insertPlaylist(p));

    PlaylistLoaderModel found(id, reader(), en);
    // Checked before any waiting, so the read cannot have finished unnoticed.
    EXPECT_EQ(found.state(), State::loading);
    // Waits for any outcome instead of ready, so a wrong state shows up in the next check rather
    // than as a timeout.
    ASSERT_TRUE(waitUntil([&] { return found.state() != State::loading; }));
    EXPECT_EQ(found.state(), State::ready);
    EXPECT_EQ(found.playlist()->name, QStringLiteral("Home"));

    // The row just inserted has the newest id, so the one after it matches nothing.
    PlaylistLoaderModel gone(id + 1, reader(), en);
    ASSERT_TRUE(waitUntil([&] { return gone.state() != State::loading; }));
    EXPECT_EQ(gone.state(), State::missing);
    EXPECT_EQ(gone.missingTitle(), QStringLiteral("This playlist no longer exists"));

    // Set before the model is built because its first read uses the failure up; the count is back
    // at 0 when retry reads again.
    failures = 1;
    PlaylistLoaderModel failing(id, reader(), en);
    ASSERT_TRUE(waitUntil([&] { return failing.state() != State::loading; }));
    EXPECT_EQ(failing.state(), State::failed);
    failing.retry();
    // Retry goes back to loading at once, which also keeps the wait below from passing on the old
    // failed state.
    EXPECT_EQ(failing.state(), State::loading);
    ASSERT_TRUE(waitUntil([&] { return failing.state() != State::loading; }));
    EXPECT_EQ(failing.state(), State::ready);

    // A playlist removed while its page is open leaves the page as it is.
    runTask(db().execute(QStringLiteral("DELETE FROM playlists")));
    // The model keeps the result of its finished read, so emptying the table does not turn ready
    // into missing.
    EXPECT_EQ(found.state(), State::ready);
}

} // namespace
} // namespace torvel
