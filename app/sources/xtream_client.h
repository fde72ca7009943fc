#pragma once

// The client of one Xtream login (server base URL, user name, password).
// Every request to a provider's "/player_api.php" goes through one: the
// login, the category and stream lists, the detail reads. Replies are read
// as byte streams within fixed limits (64 KiB of an error body, 16 MiB of a
// JSON document; lists are streamed row by row, see streamRows), every
// request runs under a cancel token of its own linked to the caller's, and
// every failure is an XtreamError (frame/http/xtream_error.h).
//
// A client lives on the thread that made it; one client may serve several
// requests at once. Only the login changes baseUrl.

#include "frame/async/cancel_token.h"
#include "frame/http/http_client.h"
#include "frame/http/xtream_error.h"
#include "frame/json.h"
#include "sources/xtream_json_stream.h"
#include "sources/xtream_login.h"
#include "sources/xtream_rows.h"
#include "sources/xtream_urls.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace torvel {

inline constexpr qsizetype kMaxErrorBodyBytes = 64 * 1024;
inline constexpr qsizetype kMaxJsonDocumentBytes = 16 * 1024 * 1024;

using QueryParameters = QList<std::pair<QString, QString>>;

// A construction input that cannot be used: names the parameter, says what
// is wrong and shows the value (redacted).
class XtreamArgumentError : public std::invalid_argument {
public:
    XtreamArgumentError(QString name, QString message, QString invalidValue);
    const QString &name() const { return name_; }
    const QString &message() const { return message_; }
    const QString &invalidValue() const { return invalidValue_; }

private:
    QString name_;
    QString message_;
    QString invalidValue_;
};

// The raw reply of one request: status (0 when none), headers, body.
struct ApiReply {
    int statusCode = 0;
    HttpHeaders headers;
    ByteStream body;
};

struct LimitedBytes {
    QByteArray bytes;
    bool truncated = false;
};

// A private token for one request: cancelled with "caller" when the caller's
// token fires (at once when it already has). The link is dropped with it.
struct LinkedCancelToken {
    CancelToken token;
    CancelRegistration link;
};
LinkedCancelToken linkedCancelToken(const std::optional<CancelToken> &caller);

// Reads a stream up to `limit` bytes. At the first chunk that does not fit,
// keeps what fits, calls onLimit and drops the stream (which stops it).
// A stream failure propagates.
QCoro::Task<LimitedBytes> collectLimited(ByteStream stream, qsizetype limit, std::function<void()> onLimit = {});

// The failure of a reply with a status outside 200 to 299.
XtreamErrorPtr replyStatusError(int status, const HttpHeaders &headers, const QByteArray &body);

// A JSON document of a success reply. Throws XtreamEmptyResponseError (no
// content), XtreamHtmlPageError (starts with "<") or
// XtreamUnexpectedResponseError ("malformed JSON", "not JSON",
// "undecodable JSON").
Json decodeJsonDocument(const QByteArray &bytes);

// The rows of a list reply body (see XtreamClient::streamRows); failures are
// already XtreamErrors, except failures of the body stream itself.
QCoro::AsyncGenerator<Json> listRowsOfBody(ByteStream body, std::function<void()> stopDownload = {});

class XtreamClient {
public:
    struct Options {
        QString baseUrl;
        QString username;
        QString password;
        bool allowBadCert = false;
        std::optional<QString> userAgent;
        std::optional<QString> httpsBaseUrl;
        // One redacted line per request, reply and transport failure.
        std::function<void(const QString &line)> log;
        // The client's clock; the current time when not set.
        std::function<QDateTime()> now;
        // The transport's limits; the HTTP client's defaults when not set.
        std::optional<HttpTimeouts> timeouts;
    };

    // Throws XtreamArgumentError("baseUrl", "not an http(s) base", ...) when
    // the normalised base does not parse or does not begin with "http://"
    // or "https://" (lower case).
    explicit XtreamClient(Options options);
    ~XtreamClient();
    XtreamClient(const XtreamClient &) = delete;
    XtreamClient &operator=(const XtreamClient &) = delete;

    const QString &username() const { return username_; }
    const QString &password() const { return password_; }
    bool allowBadCert() const { return allowBadCert_; }
    // "User-Agent" and its value; rows and episodes carry a copy.
    const HttpHeaders &headers() const { return headers_; }
    const QString &baseUrl() const { return baseUrl_; }
    const std::optional<QString> &httpsBaseUrl() const { return httpsBaseUrl_; }
    // Used by the login when the https address answered.
    void setBaseUrl(const QString &baseUrl);
    QDateTime now() const;

    // base + "/player_api.php" with the query username, password, action
    // (when given), then the extra parameters in order; space as "+".
    QUrl apiUri(const QString &base, const std::optional<QString> &action, const QueryParameters &extra = {}) const;

    // One GET of apiUri under the token; every status is a reply. Failures
    // before a reply are XtreamErrors.
    QCoro::Task<ApiReply> sendGet(const QString &base, const std::optional<QString> &action,
                                  const QueryParameters &extra, const CancelToken &token);

    // The decoded JSON value of a reply (null is a valid result).
    QCoro::Task<Json> getJson(std::optional<QString> action, QueryParameters extra = {},
                              std::optional<CancelToken> cancel = std::nullopt,
                              std::optional<QString> base = std::nullopt);

    // The rows of a list action, read while the download runs. Nothing is
    // requested until the first row is asked for; the download goes only as
    // fast as rows are taken; dropping the stream cancels the request.
    // Failures arrive as XtreamErrors and end the stream.
    QCoro::AsyncGenerator<Json> streamRows(QString action, std::optional<CancelToken> cancel = std::nullopt,
                                           QueryParameters extra = {});

    // Logs in at baseUrl. A network or TLS failure there moves to
    // httpsBaseUrl when one is set (which becomes the base once it answers);
    // otherwise a network failure or a 5xx status is tried once more after
    // 2 seconds.
    QCoro::Task<XtreamLogin> login(CancelToken cancel);
    // One login request at `base`, its reply read by parseXtreamLogin.
    QCoro::Task<AccountInfo> loginAt(QString base, CancelToken cancel);

    // The categories of a section, in reply order (see categoriesFromRows).
    QCoro::Task<QList<Category>> fetchCategories(Section section, std::optional<CancelToken> cancel, qint64 playlistId);
    // The items of a section (of one category when categoryId is given), each
    // row mapped as it arrives; unusable rows are dropped. The addresses and
    // the header copy are those of the client when the call is made.
    QCoro::AsyncGenerator<Channel> streamLiveStreams(std::optional<CancelToken> cancel,
                                                     std::optional<QString> categoryId, LiveFormat liveFormat,
                                                     QSet<QString> knownIds, qint64 playlistId);
    QCoro::AsyncGenerator<Movie> streamVodStreams(std::optional<CancelToken> cancel, std::optional<QString> categoryId,
                                                  QSet<QString> knownIds, qint64 playlistId);
    QCoro::AsyncGenerator<Series> streamSeries(std::optional<CancelToken> cancel, std::optional<QString> categoryId,
                                               QSet<QString> knownIds, qint64 playlistId);
    // The details of a series ("get_series_info" with "series_id"), its
    // episodes with this login's addresses and headers. The series key is
    // that of seriesId, built after the request: a blank id then fails with
    // std::invalid_argument("Blank Xtream id").
    QCoro::Task<SeriesInfo> fetchSeriesInfo(QString seriesId, qint64 playlistId);
    // The details of a movie ("get_vod_info" with "vod_id").
    QCoro::Task<MovieInfo> fetchVodInfo(QString vodId);

    // The day guide of a stream ("get_simple_data_table" with stream_id),
    // read by parseXtreamEpgListings (xtream_short_guide.h).
    QCoro::Task<QList<Programme>> fetchShortEpg(QString streamId, std::optional<qint64> serverOffsetMin,
                                                QString defaultChannelId);

    // The request headers as a map, the copy that rows and episodes carry.
    TextMap headerCopy() const;

    XtreamUrls urls() const;

    // Forced close: requests in flight fail; the client is not used afterwards.
    void close();

    // A text with this login's password and user name masked, after the
    // pattern rules of the log redactor.
    QString masked(const QString &text) const;

private:
    // Throws the error with its message masked.
    [[noreturn]] void raiseMasked(const XtreamErrorPtr &error) const;
    QCoro::Task<XtreamLogin> loginAtHttps(QString https, CancelToken cancel);
    QCoro::AsyncGenerator<Json> rows(QString action, LinkedCancelToken linked, QueryParameters extra);

    QString baseUrl_;
    std::optional<QString> httpsBaseUrl_;
    QString username_;
    QString password_;
    bool allowBadCert_ = false;
    HttpHeaders headers_;
    std::function<QDateTime()> now_;
    std::unique_ptr<HttpClient> http_;
};

} // namespace torvel
