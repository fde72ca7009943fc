/*
 * Checks that the player's settings survive in a real database file and reach the objects that use
 * them. StoreFile owns the database and the loaded store. The first tests put StorePlayerSettings
 * on that store, while the provider tests build the application's container over the same store
 * and read the engine and controller from it. Values are therefore checked from both ends: written
 * through the player and read from the store or its table, or written to the store and seen in the
 * engine. Rows that the engine or the lookups depend on must be written before the container's
 * objects are read.
 */
#include "player/store_player_settings.h"

#include "data/catalog_database.h"
#include "data/credential_store_fallback_dao.h"
#include "data/database_providers.h"
#include "data/settings_dao.h"
#include "frame/device_profile.h"
#include "frame/settings/settings_store.h"
#include "player/media_backend.h"
#include "player/player_engine.h"
#include "player/player_providers.h"
#include "start/app_providers.h"

#include "frame/support/fake_secure_storage.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>

using namespace torvel;
using namespace torvel::test;

namespace {

// A loaded settings store over a real database file.
struct StoreFile {
    // Declaration order matters: path is made from dir, and the constructor's open() needs both.
    // Destruction runs the other way, so the store and database handles are released before dir.
    TempDir dir;
    QString path = dir.file(QStringLiteral("torvel.sqlite"));
    std::shared_ptr<CatalogDatabase> db;
    std::shared_ptr<SettingsStore> store;

    StoreFile() { open(); }
    // Doubles as a restart: the old store is dropped and the old database closed before the same
    // path is opened again, so later reads come from the file. It replaces the store member, so a
    // test makes a new StorePlayerSettings from it afterwards.
    void open()
    {
        store.reset();
        if (db)
            db->close();
        db = CatalogDatabase::open(path);
        store = std::make_shared<SettingsStore>(std::make_shared<SettingsDao>(*db));
        // The settings getters are plain calls that cannot wait, so loading has to finish here.
        runTask(store->load());
    }
    // Reads the table directly, past the store, so tests see the raw JSON text. The map sorts by
    // key, which makes comparisons independent of row order.
    std::map<QString, QString> rows() const
    {
        std::map<QString, QString> out;
        for (const auto &row : runTask(db->select<SettingRow>(QStringLiteral("SELECT * FROM settings"))))
            out.emplace(row.key, row.valueJson);
        return out;
    }
};

TEST(StorePlayerSettingsTest, ReadsAndWritesTheSettingsOfTheStoreFile)
{
    StoreFile f;
    {
        // A store without rows must give these defaults. The inner scope ends this object before
        // f.open() replaces the store.
        StorePlayerSettings s(f.store);
        EXPECT_EQ(s.decoderMode(), DecoderMode::automatic);
        EXPECT_EQ(s.crashGuardArmedAtMs(), 0);
        EXPECT_EQ(s.crashGuardFailedStarts(), 0);
        EXPECT_EQ(s.crashGuardMode(), QString());
        runTask(s.writeDecoderMode(DecoderMode::software));
        runTask(s.writeCrashGuardArmedAtMs(1765000000123));
        runTask(s.writeCrashGuardFailedStarts(1));
        runTask(s.writeCrashGuardMode(QStringLiteral("software")));
    }
    // The values are JSON, so the texts keep their quotes and the numbers are bare. Comparing the
    // whole map also proves that the four writes left no other row.
    const std::map<QString, QString> expected{{QStringLiteral("decoderMode"), QStringLiteral(R"("software")")},
                                              {QStringLiteral("crashGuard.armedAtMs"), QStringLiteral("1765000000123")},
                                              {QStringLiteral("crashGuard.failedStarts"), QStringLiteral("1")},
                                              {QStringLiteral("crashGuard.mode"), QStringLiteral(R"("software")")}};
    EXPECT_EQ(f.rows(), expected);
    f.open(); // as at the next start
    StorePlayerSettings again(f.store);
    EXPECT_EQ(again.decoderMode(), DecoderMode::software);
    EXPECT_EQ(again.crashGuardArmedAtMs(), 1765000000123);
    EXPECT_EQ(again.crashGuardFailedStarts(), 1);
    EXPECT_EQ(again.crashGuardMode(), QStringLiteral("software"));
}

TEST(StorePlayerSettingsTest, RefusedValuesFailTypedAndStoreNothing)
{
    StoreFile f;
    StorePlayerSettings s(f.store);
    struct Case {
        // A callable rather than a started task, so that the write begins inside the try block
        // below.
        std::function<QCoro::Task<void>()> write;
        // A std::string makes EXPECT_EQ compare the text; two char pointers would be compared by
        // address.
        std::string message;
    };
    const Case cases[] = {
        {[&] { return s.writeCrashGuardFailedStarts(-1); }, "setting crashGuard.failedStarts does not accept it"},
        {[&] { return s.writeCrashGuardArmedAtMs(-5); }, "setting crashGuard.armedAtMs does not accept it"},
        {[&] { return s.writeCrashGuardMode(QStringLiteral("turbo")); }, "setting crashGuard.mode does not accept it"},
    };
    for (const auto &c : cases) {
        try {
            runTask(c.write());
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const SettingRejectedError &e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_EQ(e.parameter(), QStringLiteral("value"));
        }
    }
    // Each refusal must come before anything reaches the table, not only raise the error.
    EXPECT_TRUE(f.rows().empty());
}

TEST(StorePlayerSettingsTest, EveryAnnouncedDecoderModeReachesTheEngine)
{
    StoreFile f;
    StorePlayerSettings s(f.store);
    std::vector<DecoderMode> seen;
    QObject::connect(&s, &PlayerSettings::decoderModeChanged, [&](DecoderMode m) { seen.push_back(m); });
    runTask(s.writeDecoderMode(DecoderMode::software));                       // the engine's own write
    runTask(f.store->write(settings::decoderMode, DecoderMode::performance)); // a settings screen's
    runTask(f.store->reset(settings::decoderMode));
    runTask(f.store->write(settings::seekStepSec, qint64(30))); // another key: nothing
    // A stored "performance" reads as automatic on this platform.
    const std::vector<DecoderMode> expected{DecoderMode::software, DecoderMode::automatic, DecoderMode::automatic};
    // Four changes give three announcements: software, then performance read as automatic, then
    // the reset, again automatic. Equal modes in a row are not merged, and the seek step adds
    // nothing.
    EXPECT_EQ(seen, expected);
}

// The engine as the container makes it: started at once over the store file.
TEST(PlayerProvidersTest, TheContainersEngineRunsOnTheStoreFile)
{
    StoreFile f;
    // The previous run died twice during a start in automatic mode.
    runTask(f.store->write(settings::crashGuardArmedAtMs, qint64(1765000000000)));
    runTask(f.store->write(settings::crashGuardMode, QStringLiteral("default")));
    // The stored count holds one failed start, and the armed time that was never cleared stands
    // for the second. Together they make the engine step down.
    runTask(f.store->write(settings::crashGuardFailedStarts, qint64(1)));
    auto container =
        buildProviderContainer(f.db, f.store, std::make_shared<DeviceProfile>(DeviceProfile::desktopDefault()));
    auto engine = container->read(playerEngineProvider());
    EXPECT_EQ(container->read(mediaBackendProvider()).get(), engine->backend());
    // No media is opened: the engine acts on the stored guard by itself. That work ends
    // asynchronously, so wait for the mode before looking at the store.
    ASSERT_TRUE(waitUntil([&] { return engine->mode() == DecoderMode::software; }));
    EXPECT_EQ(f.store->read(settings::decoderMode), DecoderMode::software);
    // The guard is disarmed and its count is back at 0, so the next start is not charged with the
    // same failures again.
    EXPECT_EQ(f.store->read(settings::crashGuardArmedAtMs), 0);
    EXPECT_EQ(f.store->read(settings::crashGuardFailedStarts), 0);
    EXPECT_EQ(engine->notice(),
              (EngineNotice{EngineNotice::Type::decoderSteppedDown, DecoderMode::automatic, DecoderMode::software}));
    // A change in the store reaches the running engine.
    runTask(f.store->write(settings::decoderMode, DecoderMode::automatic));
    // There is no wait here: the engine and its snapshot must both have followed by the time the
    // write's task ends.
    EXPECT_EQ(engine->mode(), DecoderMode::automatic);
    EXPECT_EQ(engine->snapshot().mode, DecoderMode::automatic);

    // A QPointer turns null when its object is destroyed, so the end of the backend can be
    // observed without owning it. The local engine pointer keeps the engine alive past dispose(),
    // so its state can still be asked.
    QPointer<MediaBackend> backend = engine->backend();
    container->dispose();
    EXPECT_TRUE(engine->isDisposed());
    EXPECT_TRUE(backend->isDisposed());
    engine.reset(); // the last holder: engine and backend go once their disposal has ended
    EXPECT_TRUE(waitUntil([&] { return backend.isNull(); }));
}

TEST(PlayerProvidersTest, DeviceFactsComeFromTheProfile)
{
    // Two different sizes go in, 1920x1080 and 3840x2160; the larger must come out as the largest
    // display. With equal sizes a mix-up would go unnoticed.
    auto profile = DeviceProfile::make(DevicePlatform::android, true, true, 1073741824, false, 30,
                                       QStringLiteral("Box"), QStringLiteral("Maker"), 1920, 1080, 3840, 2160, false);
    const PlayerDeviceFacts f = playerDeviceFacts(profile);
    EXPECT_EQ(f.platform, DevicePlatform::android);
    EXPECT_EQ(f.totalMemoryBytes, 1073741824);
    EXPECT_FALSE(f.lowMemory);
    EXPECT_EQ(f.largestDisplayWidth, 3840);
    EXPECT_EQ(f.largestDisplayHeight, 2160);
    EXPECT_TRUE(isLargeDisplay(f));
}

} // namespace

namespace {

// The controller as the container makes it: over the container's engine,
// with the playlists' connection limit and the media-key sink, let go with
// the container.
TEST(PlayerProvidersTest, TheContainersControllerIsWiredAndLetGoWithTheContainer)
{
    StoreFile f;
    // The connection limit sits inside the account JSON, so the lookup has to parse it: playlist 7
    // gives 3, while 404 has no row and gives no value.
    runTask(f.db->execute(QStringLiteral("INSERT INTO playlists (id, uid, kind, username, account_json) VALUES "
                                         "(7, 'p7', 'xtream', 'alice', '{\"maxConnections\": 3}')")));
    auto secure = std::make_shared<FakeSecureStorage>();
    // The password's key is built from the playlist's uid, p7, and not from its numeric id, 7.
    secure->entries[QStringLiteral("pw:p7")] = QStringLiteral("hunter2");
    auto fallback = std::make_shared<CredentialFallbackDao>(*f.db);
    auto credentials = std::make_shared<CredentialStore>(secure, fallback, *f.store);
    std::vector<ProviderOverride> overrides;
    // Overrides are handed over when the container is built, so the fake has to be in place before
    // that.
    overrides.push_back(credentialStoreProvider().overrideWithValue(credentials));
    auto container = buildProviderContainer(
        f.db, f.store, std::make_shared<DeviceProfile>(DeviceProfile::desktopDefault()), std::move(overrides));
    const auto lookup = container->read(maxConnectionsLookupProvider());
    EXPECT_EQ(runTask((*lookup)(7)), 3);
    EXPECT_EQ(runTask((*lookup)(404)), std::nullopt);
    // The playback of playlist 7 masks its login.
    const auto secrets = container->read(playlistSecretsLookupProvider());
    // The order is part of the check: user name first, then password. An unknown playlist gives an
    // empty list rather than an error.
    EXPECT_EQ(runTask((*secrets)(7)), (QStringList{"alice", "hunter2"}));
    EXPECT_EQ(runTask((*secrets)(404)), QStringList());

    auto controller = container->read(playerControllerProvider());
    EXPECT_EQ(controller->engine(), container->read(playerEngineProvider()).get());
    const auto sink = container->read(transportActionSinkProvider());
    EXPECT_TRUE(sink->hasHandler());
    EXPECT_EQ(controller->snapshot(), PlayerSnapshot{});
    EXPECT_EQ(controller->audioOutput(), AudioOutput::normal);

    container->dispose();
    EXPECT_TRUE(controller->isDisposed());
    // Disposal must also detach the handler, or a media key could still call a disposed
    // controller.
    EXPECT_FALSE(sink->hasHandler());
    // The local pointer is the last holder here. Deletion may finish later in the event loop,
    // hence the wait.
    QPointer<PlayerController> gone = controller.get();
    controller.reset();
    EXPECT_TRUE(waitUntil([&] { return gone.isNull(); }));
}

} // namespace
