#pragma once
// A movie's trailer: the provider's trailer text (a bare video id, a watch,
// embed, shorts or short link, with or without a scheme, perhaps wrapped in
// direction marks) reduced to an 11-character video id, and the watch
// address built from it and the video service's web host. The hosts are
// build settings (TORVEL_TRAILER_HOSTS, TORVEL_TRAILER_WEB_HOST,
// TORVEL_TRAILER_SHORT_HOST); an address is never taken from the
// provider's text, only the id.
//
//   if (auto id = trailerVideoId(info.trailer))
//       auto url = co_await launcher.firstOpenable(trailerCandidates(*id));

#include "frame/provider_container.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

namespace torvel {

class UrlLauncher;

// The seven host names of the video service, lower case, as configured.
const QStringList &trailerVideoHosts();
// The service's main web host, which the watch address uses.
QString trailerWatchHost();
// The service's short-link host (one of the seven).
QString trailerShortLinkHost();

// The trimmed text when it is exactly 11 letters A-Z a-z, digits, "_" or "-".
std::optional<QString> validTrailerId(const std::optional<QString> &text);
// The address's query parameter v, when present and a valid id.
std::optional<QString> trailerIdFromQuery(const QUrl &address);
// The video id a trailer text names; none for any other text.
std::optional<QString> trailerVideoId(const std::optional<QString> &text);
// The addresses to try for a video id: its watch address on the web host.
QStringList trailerCandidates(const QString &videoId);

// The container's check of which trailer address the system can open.
class TrailerLauncher {
public:
    explicit TrailerLauncher(std::shared_ptr<UrlLauncher> urls);
    virtual ~TrailerLauncher();
    TrailerLauncher(const TrailerLauncher &) = delete;
    TrailerLauncher &operator=(const TrailerLauncher &) = delete;

    // The first address the URL launcher can open; none when it can open
    // none of them (a check that fails counts as one it cannot open).
    virtual QCoro::Task<std::optional<QString>> firstOpenable(QStringList addresses);

private:
    std::shared_ptr<UrlLauncher> urls_;
};

const Provider<TrailerLauncher> &trailerLauncherProvider();

} // namespace torvel
