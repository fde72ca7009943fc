#pragma once
// The HTTP client that every request to a provider, guide host or image
// host goes through, made by createHttpClient so that user agent, time
// limits, redirects, the notion of success and the per-playlist acceptance
// of invalid certificates are the same everywhere.
//
// A client lives on the thread that made it; its requests are QCoro tasks.
// Failures are HttpError (http_errors.h); toXtreamError turns them into the
// provider error taxonomy.
//
// A GET to an address with user information sends it as Basic credentials.
// Redirects are followed one hop at a time; a hop on the same origin keeps
// the address's user information, a hop to another origin loses it and the
// headers that carry a login or a session.
//
// Time limits: connecting (TCP and TLS handshake) has `connect` in all;
// sending the request may stall for at most `send` between progress; the
// reply may stall for at most `receive` between pieces of data (time in which
// a streaming caller leaves data unread does not count).

#include "frame/async/cancel_token.h"
#include "frame/http/http_errors.h"
#include "frame/http/http_server_clock.h"
#include "frame/timer_clock.h"

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace torvel {

inline const QString kDefaultUserAgent = QStringLiteral("Torvel Player/1.0");

// The limit of a whole-body read when the caller sets none.
inline constexpr qint64 kDefaultMaxBodyBytes = 64 * 1024 * 1024;

// The given user agent unchanged, or the default one when it is absent or blank.
QString effectiveUserAgent(const std::optional<QString> &userAgent);

struct HttpTimeouts {
    std::chrono::milliseconds connect{15000};
    std::chrono::milliseconds send{15000};
    std::chrono::milliseconds receive{60000};
    std::chrono::seconds keepAliveIdle{15};
};

struct HttpClientOptions {
    bool allowBadCert = false;
    std::optional<QString> userAgent;
    // When set, every request, success reply and failure is reported as one
    // redacted line.
    std::function<void(const QString &line)> logSink;
    HttpTimeouts timeouts;
    // 0: no redirect is followed; a request that accepts every status then
    // gets the redirect itself as its answer (others fail with badResponse).
    int maxRedirects = 5;
    // For example the extended trust context; the platform's default otherwise.
    std::optional<QSslConfiguration> tlsConfiguration;
    // Receives the Date header of every reply when allowBadCert is false;
    // ServerClock::shared() when not set.
    std::shared_ptr<ServerClock> serverClock;
    // The time limits run on it; the system clock when not set.
    std::shared_ptr<TimerClock> timers;
};

struct HttpRange {
    qint64 from = 0;
    std::optional<qint64> to; // inclusive; open-ended when absent
};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers; // added to the client's base headers; same names replace them
    QByteArray body;
    std::optional<HttpRange> range;
    std::optional<CancelToken> cancel;
    bool acceptAnyStatus = false; // every status with a reply counts as success
    // send() fails with HttpBodyTooLargeError once the (decoded) body goes past it.
    qint64 maxBodyBytes = kDefaultMaxBodyBytes;

    static HttpRequest get(QUrl url);
};

struct HttpResponse {
    int status = 0;
    QUrl url; // after redirects
    HttpHeaders headers;
    QByteArray body;

    std::optional<QByteArray> header(const QByteArray &name) const { return findHeader(headers, name); }
};

class HttpJob;

// A reply whose body is read piece by piece as it arrives; the network is
// read only as fast as the caller takes the pieces.
class HttpBodyStream {
public:
    ~HttpBodyStream(); // stops the download when it is not complete
    HttpBodyStream(const HttpBodyStream &) = delete;
    HttpBodyStream &operator=(const HttpBodyStream &) = delete;

    int status() const;
    const QUrl &url() const;
    const HttpHeaders &headers() const;
    std::optional<QByteArray> header(const QByteArray &name) const { return findHeader(headers(), name); }

    // The next piece of the body, or none at its end. Throws HttpError.
    QCoro::Task<std::optional<QByteArray>> next();
    // The rest of the body; fails with HttpBodyTooLargeError (and stops the
    // download) once it goes past `limit`.
    QCoro::Task<QByteArray> readAll(qint64 limit = kDefaultMaxBodyBytes);
    // Stops the download and closes its connection; next() then fails with cancel.
    void cancel();

private:
    friend class HttpClient;
    explicit HttpBodyStream(std::unique_ptr<HttpJob> job);
    std::unique_ptr<HttpJob> job_;
    HttpResponse head_;
};

class HttpClient {
public:
    ~HttpClient(); // aborts the requests in flight
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // The whole reply. Throws HttpError; a status other than 200 to 299 or
    // 304 is a badResponse failure unless the request accepts every status.
    QCoro::Task<HttpResponse> send(HttpRequest request);
    QCoro::Task<HttpResponse> get(QUrl url, std::optional<CancelToken> cancel = std::nullopt);
    // The reply once its headers are in, with its body as a stream.
    QCoro::Task<std::unique_ptr<HttpBodyStream>> stream(HttpRequest request);

    // Forced close: the requests in flight fail with cancel, later ones too.
    void close();
    bool isClosed() const;

    bool allowBadCert() const;
    QString userAgent() const;

    struct Shared;

private:
    friend std::unique_ptr<HttpClient> createHttpClient(HttpClientOptions options);
    explicit HttpClient(HttpClientOptions options);
    QCoro::Task<std::unique_ptr<HttpJob>> start(HttpRequest request, bool streaming);
    std::shared_ptr<Shared> shared_;
};

// Creating a client never fails.
std::unique_ptr<HttpClient> createHttpClient(HttpClientOptions options);
std::unique_ptr<HttpClient> createHttpClient(bool allowBadCert, std::optional<QString> userAgent = std::nullopt,
                                             std::function<void(const QString &line)> logSink = {});

} // namespace torvel
