#pragma once
// Start-up sources held in memory, and network checks that answer as told.

#include "frame/async/async_completer.h"
#include "frame/startup_loader.h"

#include <map>
#include <stdexcept>

namespace torvel::test {

class FakeStartupSources : public StartupSources {
public:
    QList<StartupPlaylist> playlists;
    std::map<qint64, qint64> generations;
    bool failList = false;
    bool failSection = false;
    // When set, the listing waits for it.
    CompleterPtr holdList;
    int listCalls = 0;
    // Listings that got past the hold (the caller resumes right after).
    int listAnswers = 0;
    QList<qint64> syncRequests;

    QCoro::Task<QList<StartupPlaylist>> listPlaylists() override
    {
        ++listCalls;
        if (holdList)
            co_await awaitCompleter(holdList);
        ++listAnswers;
        if (failList)
            throw std::runtime_error("database is locked");
        // A copy: a member named in co_return is moved from by g++ 12.
        QList<StartupPlaylist> copy = playlists;
        co_return copy;
    }
    QCoro::Task<qint64> liveGeneration(qint64 playlistId) override
    {
        if (failSection)
            throw std::runtime_error("no such table: playlist_sections");
        const auto it = generations.find(playlistId);
        co_return it == generations.end() ? 0 : it->second;
    }
    void requestSync(qint64 playlistId) override { syncRequests << playlistId; }
};

enum class Net { online, offline, throws, hangs };

inline CompleterPtr makeHeldCompleter() { return makeCompleter(); }

// Sources whose listing never answers.
inline std::shared_ptr<FakeStartupSources> heldStartupSources()
{
    auto sources = std::make_shared<FakeStartupSources>();
    sources->holdList = makeCompleter();
    return sources;
}

inline QCoro::Task<bool> offlineWhenReleased(CompleterPtr release, std::shared_ptr<int> waiting)
{
    ++*waiting;
    co_await awaitCompleter(release);
    --*waiting;
    co_return false;
}

// A network check that hangs until the test releases it (then it answers
// offline, late); it counts the checks still waiting, so that the test can
// see them end before it goes.
struct HeldNetwork {
    CompleterPtr release = makeCompleter();
    std::shared_ptr<int> waiting = std::make_shared<int>(0);
    NetworkCheck check() const
    {
        return [release = release, waiting = waiting] { return offlineWhenReleased(release, waiting); };
    }
};

// A hanging check needs the HeldNetwork that releases it.
inline NetworkCheck networkOf(Net net, const HeldNetwork *held = nullptr)
{
    if (net == Net::hangs) {
        if (!held)
            throw std::logic_error("a hanging network check needs its HeldNetwork");
        return held->check();
    }
    return [net]() -> QCoro::Task<bool> {
        if (net == Net::throws)
            throw std::runtime_error("getifaddrs failed");
        co_return net == Net::online;
    };
}

} // namespace torvel::test
