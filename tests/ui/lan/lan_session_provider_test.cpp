// The container's LAN session controller: one per container, made from the
// container's services, and disposed with it.

#include "ui/lan/lan_session_provider.h"

#include "backup/backup_providers.h"
#include "data/database_providers.h"
#include "frame/app_folders.h"
#include "frame/device_profile.h"
#include "frame/settings/settings_providers.h"
#include "frame/support/credential_fixture.h"
#include "lan/lan_providers.h"
#include "parental/parental_providers.h"
#include "support/manual_timer_clock.h"
#include "sync/sync_providers.h"

#include <QSignalSpy>

namespace torvel {
namespace {

using test::runTask;

// Finishes without suspending and offers one loopback address, so the test does not depend on the
// machine's real networks and can expect the session to be bound to 127.0.0.1.
QCoro::Task<QList<LanCandidate>> loopbackCandidates()
{
    LanCandidate candidate;
    candidate.address = QHostAddress(QStringLiteral("127.0.0.1"));
    candidate.interfaceName = QStringLiteral("Ethernet");
    const QList<LanCandidate> found{candidate};
    co_return found;
}

// The application's servers, on a port the system chooses.
std::unique_ptr<LanPairingServer> freePortServers(LanServerParts parts)
{
    // The clock is copied into the options while `parts` is still whole; its other members are
    // moved out afterwards. Port 0 asks the system for a free port, so runs side by side cannot
    // collide on a fixed one.
    LanServerOptions options;
    options.clock = parts.clock;
    options.ports = {0};
    return std::make_unique<LanPairingServer>(std::move(parts.assets), std::move(parts.backup),
                                              std::move(parts.deviceName), std::move(parts.duplicateFinder), parts.mode,
                                              parts.session, std::move(options));
}

// The path is taken by value so that the coroutine keeps its own copy, whatever happens to the
// caller's string.
QCoro::Task<QString> folderAnswer(QString path) { co_return path; }

template <typename T>
std::shared_ptr<T> unownedLanDependency(T &object)
{
    // Aliasing an empty owner gives a non-null pointer with no control block, so releasing it
    // deletes nothing. The object must therefore outlive every copy handed to the container.
    return std::shared_ptr<T>(std::shared_ptr<T>(), &object);
}

class LanSessionProviderTest : public test::CredentialFixture {
protected:
    test::TempDir support;
};

TEST_F(LanSessionProviderTest, OneControllerPerContainerDisposedWithIt)
{
    using Folder = std::function<QCoro::Task<QString>()>;
    // The test keeps its own handle on the clock it gives the container, so it can count the
    // timers before and after disposal.
    auto clock = std::make_shared<test::ManualTimerClock>();
    DeviceProfile profile = DeviceProfile::desktopDefault(DevicePlatform::linux_);
    profile.model = QStringLiteral("  Salon TV ");
    ProviderContainer container({
        catalogDatabaseProvider().overrideWithValue(unownedLanDependency(db())),
        settingsStoreProvider().overrideWithValue(unownedLanDependency(settings())),
        credentialStoreProvider().overrideWithValue(unownedLanDependency(store())),
        deviceProfileProvider().overrideWithValue(std::make_shared<DeviceProfile>(profile)),
        applicationSupportDirectoryProvider().overrideWithValue(
            std::make_shared<Folder>([path = support.path()] { return folderAnswer(path); })),
        requestPlaylistSyncProvider().overrideWithValue(
            std::make_shared<PlaylistService::SyncRequester>([](qint64) {})),
        lanCandidateListerProvider().overrideWithValue(std::make_shared<LanCandidateLister>(loopbackCandidates)),
        lanTimerClockProvider().overrideWithValue(clock),
        lanServerFactoryProvider().overrideWithValue(std::make_shared<LanServerFactory>(freePortServers)),
    });
    const auto controller = container.read(lanSessionControllerProvider());
    EXPECT_EQ(container.read(lanSessionControllerProvider()), controller);

    runTask(controller->start(LanMode::backup));
    // Fatal on purpose: without a waiting session there is no bound address or running timer for
    // the checks below.
    ASSERT_EQ(controller->state(), LanUiState::waiting);
    EXPECT_EQ(controller->boundAddress(), u"127.0.0.1");
    EXPECT_GT(clock->activeTimers(), 0) << "the session runs on the container's clock";

    // The backup service's parental controller loads before the stores go.
    const auto parental = container.read(parentalControllerProvider());
    ASSERT_TRUE(test::waitUntil([&] { return parental->isLoaded(); }));

    // The spy has to be connected before the disposal, because the signal is sent in the course of
    // it. The local `controller` handle keeps the object readable afterwards, when its server must
    // be gone and no timer left on the clock.
    QSignalSpy closed(controller.get(), &LanSessionController::eventsClosed);
    container.dispose();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(controller->isDisposed());
    EXPECT_FALSE(controller->server());
    EXPECT_EQ(clock->activeTimers(), 0);
}

} // namespace
} // namespace torvel
