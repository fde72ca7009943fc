#pragma once
// The connection check of one stored playlist: five independent steps run at
// the same time, each under its own time limit, and each result is reported
// as soon as its step ends: whether the device has a network, whether the
// provider's interface answers the login, whether the playlist itself can be
// fetched, whether a catalog is stored, and whether the provider's pictures
// load. Every failure is reduced to a CheckFailure, from which the screen
// chooses its words. The check changes nothing stored.
//
//   std::unique_ptr<ConnectionCheckRun> run = check->run(playlist);
//   connect(run.get(), &ConnectionCheckRun::stepFinished, ...);
//   run->start();      // nothing runs before
//   run.reset();       // leaving: the unfinished steps' requests are cancelled

#include "data/catalog_database.h"
#include "frame/async/cancel_token.h"
#include "frame/enum_table.h"
#include "frame/provider_container.h"
#include "sources/playlist.h"
#include "sources/playlist_probe.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace torvel {

class XtreamClientPool;

// The start, list and display order of the steps.
enum class CheckItem { internet, api, playlist, catalog, images };
TORVEL_ENUM_TABLE(CheckItem, {internet, u"internet"}, {api, u"api"}, {playlist, u"playlist"}, {catalog, u"catalog"},
                  {images, u"images"});
inline constexpr CheckItem kCheckItems[] = {CheckItem::internet, CheckItem::api, CheckItem::playlist,
                                            CheckItem::catalog, CheckItem::images};

// A step result is ok, failed, timedOut or skipped; the screen shows pending
// and running for steps without one.
enum class CheckStatus { pending, running, ok, failed, timedOut, skipped };
TORVEL_ENUM_TABLE(CheckStatus, {pending, u"pending"}, {running, u"running"}, {ok, u"ok"}, {failed, u"failed"},
                  {timedOut, u"timedOut"}, {skipped, u"skipped"});

enum class CheckFailure {
    noNetwork,      // no network interface with a usable address
    unreachable,    // the server could not be reached
    loginRefused,   // the provider refused the login
    loginBlocked,   // the login is marked blocked or its credentials are missing
    notPlaylist,    // the answer is not a playlist or not the expected data
    fileUnreadable, // the stored playlist file is missing or unreadable
    catalogEmpty,   // no catalog has been stored yet
    other,
};
TORVEL_ENUM_TABLE(CheckFailure, {noNetwork, u"noNetwork"}, {unreachable, u"unreachable"},
                  {loginRefused, u"loginRefused"}, {loginBlocked, u"loginBlocked"}, {notPlaylist, u"notPlaylist"},
                  {fileUnreadable, u"fileUnreadable"}, {catalogEmpty, u"catalogEmpty"}, {other, u"other"});

// What a step raises for a failure it knows.
class ProbeFailure : public std::exception {
public:
    // The detail is redacted.
    explicit ProbeFailure(CheckFailure kind, const QString &detail = {}, std::optional<int> httpStatus = {});
    CheckFailure kind() const { return kind_; }
    const QString &detail() const { return detail_; }
    // The error status the server answered with, when that was the failure.
    const std::optional<int> &httpStatus() const { return httpStatus_; }
    // "ProbeFailure(notPlaylist)" or "ProbeFailure(other: detail)".
    QString toString() const;
    const char *what() const noexcept override { return what_.c_str(); }

private:
    CheckFailure kind_;
    QString detail_;
    std::optional<int> httpStatus_;
    std::string what_;
};

// Items of the current generation of each section.
struct CatalogCounts {
    qint64 live = 0;
    qint64 movies = 0;
    qint64 series = 0;
    bool operator==(const CatalogCounts &) const = default;
};

struct CheckStepResult {
    CheckItem item = CheckItem::internet;
    CheckStatus status = CheckStatus::ok;
    // From the step's start to its result, on a monotonic clock.
    std::chrono::milliseconds elapsed{0};
    // Only with failed.
    std::optional<CheckFailure> failure;
    // Only for a catalog step that succeeded.
    std::optional<CatalogCounts> counts;
    // Only with failed: the error status (outside 200 to 299) the server
    // answered with, which the screen tells before the failure's kind.
    std::optional<int> httpStatus;
};

// What a step gives when it does not fail.
struct StepOutcome {
    bool skipped = false;
    std::optional<CatalogCounts> counts;
};

// The failure kind of an error a step raised; first match wins.
CheckFailure classifyCheckFailure(std::exception_ptr error);
// The error status of the server's answer in an error a step raised; none
// when the failure was no such answer.
std::optional<int> checkFailureHttpStatus(std::exception_ptr error);

class ConnectionCheckRun;

class ConnectionCheck : public std::enable_shared_from_this<ConnectionCheck> {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The addresses of every network interface of the device.
    using AddressLister = std::function<QList<QHostAddress>()>;

    struct Options {
        // Replace single entries of the fixed limits.
        std::map<CheckItem, std::chrono::milliseconds> limits;
        // The device's interfaces (QNetworkInterface) when not set.
        AddressLister addresses;
        // std::chrono::steady_clock when not set.
        Clock clock;
    };

    // Internet 4 s, API 10 s, playlist 15 s, catalog 3 s, images 8 s.
    static std::chrono::milliseconds defaultLimit(CheckItem item);

    // Shares its services with the steps still running after a run has gone.
    ConnectionCheck(std::shared_ptr<CatalogDatabase> db, std::shared_ptr<XtreamClientPool> pool,
                    std::shared_ptr<PlaylistProber> prober, Options options = {});

    std::chrono::milliseconds limit(CheckItem item) const;

    // One pass over the playlist; it starts when the run is started.
    std::unique_ptr<ConnectionCheckRun> run(Playlist playlist);

    // The step under its time limit; a step that outlasts it has its token
    // cancelled and gives timedOut. Never fails.
    QCoro::Task<CheckStepResult> runStep(CheckItem item, Playlist playlist, CancelToken token);

    QCoro::Task<StepOutcome> checkInternet(Playlist playlist, CancelToken token);
    QCoro::Task<StepOutcome> checkApi(Playlist playlist, CancelToken token);
    QCoro::Task<StepOutcome> checkPlaylist(Playlist playlist, CancelToken token);
    QCoro::Task<StepOutcome> checkCatalog(Playlist playlist, CancelToken token);
    QCoro::Task<StepOutcome> checkImages(Playlist playlist, CancelToken token);

private:
    QCoro::Task<StepOutcome> step(CheckItem item, Playlist playlist, CancelToken token);
    QCoro::Task<StepOutcome> probeM3uSource(Playlist playlist, CancelToken token);

    std::shared_ptr<CatalogDatabase> db_;
    std::shared_ptr<XtreamClientPool> pool_;
    std::shared_ptr<PlaylistProber> prober_;
    Options options_;
};

// One pass of the check: started once, it reports one result per step in the
// order the steps end, then finished(). Cancelling (or destroying it) cancels
// the requests of every step still running, and nothing more is reported.
class ConnectionCheckRun : public QObject {
    Q_OBJECT
public:
    ~ConnectionCheckRun() override;

    // Starts the five steps at once; later calls do nothing.
    void start();
    void cancel();
    bool isStarted() const { return started_; }
    bool isFinished() const { return pending_ == 0; }

signals:
    void stepFinished(const torvel::CheckStepResult &result);
    void finished();

private:
    friend class ConnectionCheck;
    ConnectionCheckRun(std::shared_ptr<ConnectionCheck> check, Playlist playlist);
    void deliver(const CheckStepResult &result);

    std::shared_ptr<ConnectionCheck> check_;
    Playlist playlist_;
    std::vector<CancelToken> tokens_;
    int pending_ = int(std::size(kCheckItems));
    bool started_ = false;
    bool closed_ = false;
};

// The check of the application, over the reader connection, the client pool
// and the playlist probes.
const Provider<ConnectionCheck> &connectionCheckProvider();

} // namespace torvel
