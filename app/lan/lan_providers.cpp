/*
 * Wires the LAN pairing area into the provider container and adapts the backup service for the
 * pairing server. The regular entries build the address lister, the server factory and the
 * monotonic clock. lanLoopbackOverrides() builds replacements for the first two, so a loopback run
 * differs in its address and server options but keeps the clock entry.
 */
#include "lan/lan_providers.h"

#include "lan/lan_clock.h"

namespace torvel {

namespace {

QCoro::Task<QList<LanCandidate>> listMachineCandidates()
{
    const QList<LanCandidate> found = listLanCandidates();
    co_return found;
}

class BackupServiceAccess final : public LanBackupAccess {
public:
    explicit BackupServiceAccess(std::shared_ptr<BackupService> service) : service_(std::move(service)) {}
    // Without a service the answer is "not busy", so a null pointer is accepted here.
    bool busy() const override { return service_ && service_->busy(); }

private:
    std::shared_ptr<BackupService> service_;
};

} // namespace

const Provider<LanCandidateLister> &lanCandidateListerProvider()
{
    // The static keeps one provider object for the whole run, so the override made in
    // lanLoopbackOverrides() refers to this same entry.
    static const Provider<LanCandidateLister> p("lanCandidateLister", [](ProviderRef &) {
        return std::make_shared<LanCandidateLister>(listMachineCandidates);
    });
    return p;
}

const Provider<LanServerFactory> &lanServerFactoryProvider()
{
    static const Provider<LanServerFactory> p("lanServerFactory", [](ProviderRef &) {
        return std::make_shared<LanServerFactory>(defaultLanServerFactory());
    });
    return p;
}

const Provider<TimerClock> &lanTimerClockProvider()
{
    static const Provider<TimerClock> p("lanTimerClock", [](ProviderRef &) { return monotonicTimerClock(); });
    return p;
}

// Exactly "1" turns it on; unset, "0" or "true" leave it off.
bool lanLoopbackFromEnvironment() { return qEnvironmentVariable("TORVEL_LAN_LOOPBACK") == QLatin1String("1"); }

std::vector<ProviderOverride> lanLoopbackOverrides()
{
    LanCandidate loopback;
    loopback.address = QHostAddress(QHostAddress::LocalHost);
    loopback.interfaceName = QStringLiteral("lo");
    loopback.transport = LanTransport::other;
    loopback.prefixLength = 8;
    loopback.isDefault = true;
    std::vector<ProviderOverride> out;
    // The lambda owns a copy of the candidate, and its body never suspends, so the capture is read
    // before the call returns.
    out.push_back(lanCandidateListerProvider().overrideWithValue(std::make_shared<LanCandidateLister>(
        [loopback]() -> QCoro::Task<QList<LanCandidate>> { co_return QList<LanCandidate>{loopback}; })));
    out.push_back(
        lanServerFactoryProvider().overrideWithValue(std::make_shared<LanServerFactory>([](LanServerParts parts) {
            LanServerOptions options;
            options.clock = parts.clock;
            // This option is the only difference from defaultLanServerFactory().
            options.loopbackPhones = true;
            return std::make_unique<LanPairingServer>(std::move(parts.assets), std::move(parts.backup),
                                                      std::move(parts.deviceName), std::move(parts.duplicateFinder),
                                                      parts.mode, parts.session, std::move(options));
        })));
    return out;
}

std::shared_ptr<LanBackupAccess> lanBackupAccessOf(std::shared_ptr<BackupService> service)
{
    return std::make_shared<BackupServiceAccess>(std::move(service));
}

} // namespace torvel
