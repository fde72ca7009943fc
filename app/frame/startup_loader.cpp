/*
 * Runs the start-up checks as one coroutine and turns their result into the next screen. start()
 * gives the run a number, and run() reads the playlists, then the active playlist's live
 * generation, then the network state, announcing each phase through changed(). After each wait it
 * compares its number with pending_, so a run that was disposed of stops without storing anything.
 * The result is published only once it is complete, and decideStartup() then works on that value
 * alone.
 */
#include "frame/startup_loader.h"

#include "frame/async/async_completer.h"
#include "frame/async/pool_run.h"
#include "frame/log.h"

#include <QNetworkInterface>

#include <exception>

namespace torvel {

StartupDecision decideStartup(const StartupResult &result)
{
    if (result.playlistCount == 0)
        return StartupDecision::welcome;
    // Tested before the first sync: an offline machine whose active playlist has generation 0 gets
    // offlineNoCache, not firstSync.
    if (!result.online)
        return result.hasLiveCatalog ? StartupDecision::offlineWithCache : StartupDecision::offlineNoCache;
    if (result.activePlaylistId && !result.hasLiveCatalog)
        return StartupDecision::firstSync;
    return StartupDecision::startTab;
}

QList<QHostAddress> listInterfaceAddresses()
{
    QList<QHostAddress> out;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (iface.type() == QNetworkInterface::Loopback || iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries())
            out << entry.ip();
    }
    return out;
}

QCoro::Task<bool> hasNetworkConnection(AddressListing listing)
{
    // Named before it is awaited: g++ 12 destroys a lambda temporary of the
    // awaited expression twice.
    auto work = [listing = std::move(listing)] {
        for (const QHostAddress &address : listing()) {
            if (!address.isNull() && !address.isLoopback())
                return true;
        }
        return false;
    };
    const bool online = co_await runOnPool(std::move(work));
    co_return online;
}

StartupLoader::StartupLoader(std::shared_ptr<StartupSources> sources, NetworkCheck networkCheck,
                             std::chrono::milliseconds networkLimit, std::shared_ptr<TimerClock> clock, QObject *parent)
    : QObject(parent), sources_(std::move(sources)), networkCheck_(std::move(networkCheck)),
      networkLimit_(networkLimit), clock_(clock ? std::move(clock) : systemTimerClock())
{}

// A suspended run holds its own reference to this flag, so it can still read it after the loader
// is gone.
StartupLoader::~StartupLoader() { *alive_ = false; }

void StartupLoader::start()
{
    if (disposed_ || pending_ != 0)
        return;
    // Run numbers start at 1, which leaves 0 to mean that nothing is pending.
    pending_ = nextRun_++;
    result_.reset();
    error_.reset();
    phase_ = StartupStep::library;
    notify();
    run(pending_);
}

void StartupLoader::dispose()
{
    disposed_ = true;
    // No run has the number 0, so a waiting run fails its check when it resumes.
    pending_ = 0;
}

void StartupLoader::report(StartupStep step)
{
    if (disposed_ || phase_ == step)
        return;
    phase_ = step;
    notify();
}

void StartupLoader::notify()
{
    if (!disposed_)
        emit changed();
}

QCoro::Task<bool> StartupLoader::checkNetwork()
{
    // The check runs on its own; the loader waits for it at most the limit.
    auto answer = makeCompleter();
    // The lambda captures nothing and takes its arguments by value, so they live in the coroutine
    // and a slow check can go on after the loader has stopped waiting or has been destroyed.
    auto runCheck = [](NetworkCheck check, CompleterPtr done) -> QCoro::Task<void> {
        bool online = true;
        try {
            auto asking = check();
            online = co_await std::move(asking);
        } catch (const std::exception &e) {
            logLine(QStringLiteral("Network check failed, taken as online: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            logLine(QStringLiteral("Network check failed, taken as online"));
        }
        done->complete(online);
    };
    runCheck(networkCheck_, answer);
    // Past the limit the answer is "no answer" (an empty value): online.
    std::unique_ptr<ClockTimer> limit = clock_->createTimer();
    QObject::connect(limit.get(), &ClockTimer::timeout, limit.get(), [answer] { answer->complete(QVariant()); });
    limit->start(networkLimit_);
    const auto value = co_await awaitCompleter(answer);
    // Only the local value is used after the wait, since the loader may be gone by then. A missing
    // or invalid value counts as online; a real false stays false.
    co_return value && value->isValid() ? value->toBool() : true;
}

QCoro::Task<void> StartupLoader::run(quint64 id)
{
    // Copied before the first wait. The checks below test it ahead of pending_, because pending_
    // belongs to the loader and may no longer exist.
    const auto alive = alive_;
    try {
        report(StartupStep::library);
        // Tasks are named before they are awaited: g++ 12 destroys a
        // temporary of an awaited expression twice when it throws.
        auto listing = sources_->listPlaylists();
        const QList<StartupPlaylist> playlists = co_await std::move(listing);
        if (!(*alive && pending_ == id))
            co_return;
        report(StartupStep::playlists);
        StartupResult result;
        result.playlistCount = playlists.size();
        // The first active playlist in the store's order wins; later ones marked active are
        // ignored.
        for (const StartupPlaylist &p : playlists) {
            if (p.active) {
                result.activePlaylistId = p.id;
                break;
            }
        }
        // With no active playlist the generation is not read and hasLiveCatalog stays false.
        // Otherwise generation 0 gives false and 1 or more gives true.
        if (result.activePlaylistId) {
            auto reading = sources_->liveGeneration(*result.activePlaylistId);
            const qint64 generation = co_await std::move(reading);
            if (!(*alive && pending_ == id))
                co_return;
            result.hasLiveCatalog = generation >= 1;
        }
        report(StartupStep::connection);
        auto checking = checkNetwork();
        result.online = co_await std::move(checking);
        if (!(*alive && pending_ == id))
            co_return;
        result_ = result;
        error_.reset();
    } catch (const std::exception &e) {
        if (!(*alive && pending_ == id))
            co_return;
        // result_ is still empty here, as start() cleared it and it is set only after the last
        // check.
        error_ = QString::fromUtf8(e.what());
        logLine(QStringLiteral("Start-up failed: ") + *error_);
    }
    // Cleared before the signal, so a slot sees pending() as false and may call start() again at
    // once.
    pending_ = 0;
    notify();
}

} // namespace torvel
