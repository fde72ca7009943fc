#pragma once
// The outcome of trying a playlist source once before it is saved, and the
// probes that need no network: a stored M3U file, and an Xtream error turned
// into an outcome.

#include "frame/async/cancel_token.h"
#include "frame/enum_table.h"
#include "frame/provider_container.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace torvel {

class XtreamError;
struct AccountInfo;
enum class AccountState;

struct PlaylistProbeResult {
    enum class Kind {
        ok,
        loginRefused,
        accountInactive,
        unreachable,
        rateLimited, // a kind of unreachable
        notPlaylist,
        blocked, // a kind of notPlaylist
        fileMissing,
        cancelled,
    };
    Kind kind = Kind::notPlaylist;
    // ok
    std::optional<QString> baseUrl;
    std::shared_ptr<const AccountInfo> account;
    QStringList headerEpgUrls;
    bool passwordHasSlash = false;                       // loginRefused
    std::optional<AccountState> state;                   // accountInactive
    bool certificateProblem = false;                     // unreachable
    std::optional<std::chrono::milliseconds> retryAfter; // rateLimited
    // The HTTP status of a server that answered with an error (outside 200
    // to 299), whatever case it gave; the screens tell it first, as the
    // server's own answer.
    std::optional<int> httpStatus;

    // The case, or its general case: rateLimited is unreachable, blocked is notPlaylist.
    bool is(Kind general) const;
    static PlaylistProbeResult of(Kind kind);
};
TORVEL_ENUM_TABLE(PlaylistProbeResult::Kind, {ok, u"ok"}, {loginRefused, u"loginRefused"},
                  {accountInactive, u"accountInactive"}, {unreachable, u"unreachable"}, {rateLimited, u"rateLimited"},
                  {notPlaylist, u"notPlaylist"}, {blocked, u"blocked"}, {fileMissing, u"fileMissing"},
                  {cancelled, u"cancelled"});

PlaylistProbeResult userMessageForError(const XtreamError &error, const QString &password);

// Tries the Xtream login once; the client is closed on every path.
QCoro::Task<PlaylistProbeResult> probeXtreamLogin(QString baseUrl, std::optional<QString> httpsBaseUrl,
                                                  QString username, QString password, std::optional<QString> userAgent,
                                                  bool allowBadCert, CancelToken cancel);

// Downloads the start of an M3U link far enough to see that it is a playlist.
QCoro::Task<PlaylistProbeResult> probeM3uUrl(QString link, bool allowBadCert, std::optional<QString> userAgent,
                                             CancelToken cancel);

// Reads the start of the file at `path` far enough to see that it is a playlist.
QCoro::Task<PlaylistProbeResult> probeM3uFile(QString path, CancelToken cancel);

// The three probes as one object, from the container entry "playlistProber":
// the playlist form, the pairing page and the connection check probe through
// it, and their tests put a fake in its place. It keeps nothing between
// probes.
class PlaylistProber {
public:
    virtual ~PlaylistProber() = default;
    virtual QCoro::Task<PlaylistProbeResult> probeXtreamLogin(QString baseUrl, std::optional<QString> httpsBaseUrl,
                                                              QString username, QString password,
                                                              std::optional<QString> userAgent, bool allowBadCert,
                                                              CancelToken cancel);
    virtual QCoro::Task<PlaylistProbeResult> probeM3uUrl(QString link, bool allowBadCert,
                                                         std::optional<QString> userAgent, CancelToken cancel);
    virtual QCoro::Task<PlaylistProbeResult> probeM3uFile(QString path, CancelToken cancel);
};

const Provider<PlaylistProber> &playlistProberProvider();

} // namespace torvel
