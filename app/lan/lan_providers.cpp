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
    bool busy() const override { return service_ && service_->busy(); }

private:
    std::shared_ptr<BackupService> service_;
};

} // namespace

const Provider<LanCandidateLister> &lanCandidateListerProvider()
{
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

std::shared_ptr<LanBackupAccess> lanBackupAccessOf(std::shared_ptr<BackupService> service)
{
    return std::make_shared<BackupServiceAccess>(std::move(service));
}

} // namespace torvel
