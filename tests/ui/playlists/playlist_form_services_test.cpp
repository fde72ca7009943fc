// The playlist form over the services of a dependency container: the real
// playlist service and duplicate lookup on a database file, the container's
// file picker, support folder and sync request, and a prober put in its place.

#include "ui/playlists/playlist_form_services.h"

#include "data/database_providers.h"
#include "frame/app_folders.h"
#include "frame/device_profile.h"
#include "frame/l10n/app_localizations.h"
#include "frame/support/credential_fixture.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"

#include <QDir>

namespace torvel {
namespace {

using test::runTask;
using test::waitUntil;

// The parameter is taken by value so that the bytes live in the coroutine frame. A reference to
// the caller's temporary would dangle by the time the generator is first advanced. The whole
// content arrives as one chunk.
QCoro::AsyncGenerator<QByteArray> bytesOf(QByteArray bytes) { co_yield bytes; }

class OneFilePicker final : public M3uFilePicker {
public:
    // Counts calls, so the test can tell that the form used this picker and asked it just once.
    int picks = 0;
    QCoro::Task<std::optional<M3uUpload>> pick() override
    {
        ++picks;
        M3uUpload upload;
        // The form derives the playlist name from this: "Sports.m3u" is expected to be saved as
        // "Sports".
        upload.displayName = QStringLiteral("Sports.m3u");
        // Captures nothing, so each call to open starts a fresh generator over the same
        // one-channel list.
        upload.open = [] { return bytesOf("#EXTM3U\n#EXTINF:-1,One\nhttp://a/1\n"); };
        co_return upload;
    }
};

class OkProber final : public PlaylistProber {
public:
    // Keeps each probed path in call order. Comparing the whole list later checks both the path
    // and that there was a single probe.
    QStringList paths;
    QCoro::Task<PlaylistProbeResult> probeM3uFile(QString path, CancelToken) override
    {
        paths << path;
        co_return PlaylistProbeResult::of(PlaylistProbeResult::Kind::ok);
    }
};

// Wraps an object owned elsewhere in the shared_ptr that an override takes. The empty deleter
// leaves ownership with the fixture, so the value must outlive every copy of the pointer.
template <typename T>
std::shared_ptr<T> borrowed(T &value)
{
    return std::shared_ptr<T>(&value, [](T *) {});
}

class PlaylistFormServicesTest : public test::CredentialFixture {};

TEST_F(PlaylistFormServicesTest, AFilePickedThroughTheContainerIsStoredSavedAndSynced)
{
    test::TempDir support;
    auto picker = std::make_shared<OneFilePicker>();
    auto prober = std::make_shared<OkProber>();
    // Declared before the container because the sync override holds a reference to it; locals are
    // destroyed in reverse order.
    std::vector<qint64> syncs;
    using FolderSource = std::function<QCoro::Task<QString>()>;
    // The database and credential store are the fixture's own, while the picker and prober are
    // shared with the test so it can inspect them afterwards. The folder override captures the
    // path by value and hands it back through a coroutine.
    ProviderContainer container({
        catalogDatabaseProvider().overrideWithValue(borrowed(db())),
        credentialStoreProvider().overrideWithValue(borrowed(store())),
        requestPlaylistSyncProvider().overrideWithValue(
            std::make_shared<PlaylistService::SyncRequester>([&syncs](qint64 id) { syncs.push_back(id); })),
        applicationSupportDirectoryProvider().overrideWithValue(
            std::make_shared<FolderSource>([dir = support.path()]() -> QCoro::Task<QString> { co_return dir; })),
        m3uFilePickerProvider().overrideWithValue(picker),
        playlistProberProvider().overrideWithValue(prober),
        filePickerAvailableProvider().overrideWithValue(std::make_shared<bool>(true)),
    });
    AppLocalizationsEn en;
    PlaylistFormModel form(addM3uFormParams(en, M3uSource::file), playlistFormServicesFrom(container), en);
    // Zero means that no saved signal has come yet, which is what the wait after submit tests for.
    qint64 saved = 0;
    QObject::connect(&form, &PlaylistFormModel::saved, [&](qint64 id, bool firstSync) {
        EXPECT_TRUE(firstSync);
        saved = id;
    });
    // The file has to be picked before submit, which needs its name and content.
    runTask(form.pickFile());
    EXPECT_EQ(picker->picks, 1);
    runTask(form.submit());
    // Asserts rather than expects, since the lookup below would otherwise run with id 0.
    ASSERT_TRUE(waitUntil([&] { return saved != 0; }));

    PlaylistsDao playlists(db());
    const std::optional<Playlist> p = runTask(playlists.getPlaylist(saved));
    ASSERT_TRUE(p.has_value());
    // The stored file is named after the playlist's uid, not the picked file, so the path can only
    // be built once the row is read back. A uid of "abc" gives "/playlists/abc.m3u" under the
    // support folder.
    const QString path = support.path() + QStringLiteral("/playlists/") + p->uid + QStringLiteral(".m3u");
    EXPECT_EQ(p->name, QStringLiteral("Sports"));
    EXPECT_EQ(p->m3uFilePath, path);
    EXPECT_EQ(prober->paths, QStringList{path});
    EXPECT_TRUE(QFileInfo::exists(path));
    // Equality with a one-element list also rules out a second sync request.
    EXPECT_EQ(syncs, std::vector<qint64>{saved});

    // The edit page reads it through the same database.
    PlaylistLoaderModel loader(saved, playlistReaderFrom(container), en);
    ASSERT_TRUE(waitUntil([&] { return loader.state() == PlaylistLoaderModel::LoadState::ready; }));
    EXPECT_EQ(loader.playlist()->uid, p->uid);

    // A device without a file picker offers no file mode.
    ProviderContainer bare({filePickerAvailableProvider().overrideWithValue(std::make_shared<bool>(false)),
                            catalogDatabaseProvider().overrideWithValue(borrowed(db())),
                            credentialStoreProvider().overrideWithValue(borrowed(store())),
                            requestPlaylistSyncProvider().overrideWithValue(
                                std::make_shared<PlaylistService::SyncRequester>([](qint64) {}))});
    // Only the availability flag matters here; the sync request does nothing because no form is
    // submitted.
    EXPECT_FALSE(playlistFormServicesFrom(bare).canPickFiles);
}

} // namespace
} // namespace torvel
