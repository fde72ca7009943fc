#pragma once
// The start-up loader: opens the library, looks at the playlists and checks
// whether the machine has a network, reporting each phase as it goes. Its
// sources come through StartupSources (the playlists store, the section
// states and the sync requests at start-up; fakes in tests). A run's result
// then decides where the start-up screen sends the user (decideStartup).

#include "frame/enum_table.h"
#include "frame/timer_clock.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace torvel {

enum class StartupStep { library, playlists, connection };
TORVEL_ENUM_TABLE(StartupStep, {library, u"library"}, {playlists, u"playlists"}, {connection, u"connection"});

enum class StartupDecision { welcome, firstSync, offlineWithCache, offlineNoCache, startTab };
TORVEL_ENUM_TABLE(StartupDecision, {welcome, u"welcome"}, {firstSync, u"firstSync"},
                  {offlineWithCache, u"offlineWithCache"}, {offlineNoCache, u"offlineNoCache"},
                  {startTab, u"startTab"});

struct StartupResult {
    qint64 playlistCount = 0;
    std::optional<qint64> activePlaylistId;
    // The active playlist's live section has a visible generation.
    bool hasLiveCatalog = false;
    // The network check passed, or could not be carried out.
    bool online = true;

    bool operator==(const StartupResult &) const = default;
};

// First matching row: no playlists; offline with or without a live catalog;
// an active playlist never synced; otherwise the start screen.
StartupDecision decideStartup(const StartupResult &result);

struct StartupPlaylist {
    qint64 id = 0;
    bool active = false;
};

// What the loader reads, and the sync request its decision makes.
class StartupSources {
public:
    virtual ~StartupSources() = default;
    // Every stored playlist, in the store's order.
    virtual QCoro::Task<QList<StartupPlaylist>> listPlaylists() = 0;
    // The current generation of the playlist's live section (0: never synced).
    virtual QCoro::Task<qint64> liveGeneration(qint64 playlistId) = 0;
    // Asks for a catalog sync of the playlist; returns at once.
    virtual void requestSync(qint64 playlistId) = 0;
};

// The addresses of the machine's network interfaces (every family); may throw.
using AddressListing = std::function<QList<QHostAddress>()>;
QList<QHostAddress> listInterfaceAddresses();
// True as soon as one listed address is not a loopback address; the listing
// runs off the UI thread and its failure reaches the caller.
QCoro::Task<bool> hasNetworkConnection(AddressListing listing = listInterfaceAddresses);

using NetworkCheck = std::function<QCoro::Task<bool>()>;

class StartupLoader : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kNetworkLimit{2500};

    // The network check's limit runs on `clock` (the system's when none).
    StartupLoader(std::shared_ptr<StartupSources> sources, NetworkCheck networkCheck,
                  std::chrono::milliseconds networkLimit = kNetworkLimit, std::shared_ptr<TimerClock> clock = {},
                  QObject *parent = nullptr);
    ~StartupLoader() override;

    // Does nothing while a run is pending; otherwise clears the result and
    // the error, reports phase library and runs.
    void start();
    // No notification is sent afterwards and no late result is kept.
    void dispose();

    bool pending() const { return pending_ != 0; }
    StartupStep phase() const { return phase_; }
    const std::optional<StartupResult> &result() const { return result_; }
    // The message of the last run's failure (reading the playlists or the
    // section state), or none.
    const std::optional<QString> &error() const { return error_; }
    StartupSources &sources() const { return *sources_; }

signals:
    void changed();

private:
    QCoro::Task<void> run(quint64 id);
    QCoro::Task<bool> checkNetwork();
    void report(StartupStep step);
    void notify();

    std::shared_ptr<StartupSources> sources_;
    NetworkCheck networkCheck_;
    std::chrono::milliseconds networkLimit_;
    std::shared_ptr<TimerClock> clock_;
    quint64 pending_ = 0;
    quint64 nextRun_ = 1;
    StartupStep phase_ = StartupStep::library;
    std::optional<StartupResult> result_;
    std::optional<QString> error_;
    bool disposed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvel
