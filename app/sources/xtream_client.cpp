/*
 * Sends the requests of one login and turns the replies into JSON values, rows or typed items. A
 * single document goes through getJson, which calls sendGet, collects the body up to a limit and
 * decodes it. A list goes through rows, where listRowsOfBody splits the body, and mappedRows can
 * then turn the rows into channels, movies or series while the download runs. Both paths cancel
 * their own token through DoneGuard when they end and report failures through raiseMasked. They
 * share the base URL, which a login answered over https replaces, so requests sent after that go
 * to the new address.
 */
#include "sources/xtream_client.h"

#include "frame/async/delay.h"
#include "frame/http/http_text.h"
#include "frame/redact.h"
#include "sources/m3u_classify.h"
#include "sources/xtream_details.h"

#include <QUrlQuery>

namespace torvel {

namespace {

constexpr int kRowsPerBreak = 256;
constexpr std::chrono::seconds kLoginRetryDelay{2};

// Decides whether login() repeats a request at the same address. Network failures and statuses 500
// to 599 qualify; a TLS failure, a 404 or a rejected login does not.
bool isWorthOneRetry(const XtreamError &e)
{
    if (e.kind() == XtreamErrorKind::network)
        return true;
    const auto *status = dynamic_cast<const XtreamHttpStatusError *>(&e);
    return status && status->statusCode() >= 500 && status->statusCode() <= 599;
}

QString normalisedBase(const QString &text)
{
    QString t = text.trimmed();
    while (t.endsWith(u'/'))
        t.chop(1);
    return t;
}

// Encodes one name or value of the query. A plus sign in the text has already become "%2B" when
// the spaces are replaced, so the two stay distinct: "a b+c" gives "a+b%2Bc".
QString formComponent(const QString &text)
{
    QByteArray encoded = QUrl::toPercentEncoding(text);
    encoded.replace("%20", "+");
    return QString::fromLatin1(encoded);
}

// Takes the body by value, so the generator's frame owns it and dropping the generator destroys
// the HTTP stream too.
ByteStream ownedBodyChunks(std::unique_ptr<HttpBodyStream> body)
{
    while (std::optional<QByteArray> piece = co_await body->next()) {
        // The chunk lives in the frame while the consumer looks at it; it is gone once the next
        // piece is asked for.
        QByteArray chunk = std::move(*piece);
        co_yield chunk;
    }
}

// Cancels the request token when the request's coroutine ends in any way
// (returned, failed, or dropped by its consumer).
struct DoneGuard {
    // A copy of the request's token; copies share one state, so cancelling this one cancels the
    // request.
    CancelToken token;
    ~DoneGuard() { cancelIfActive(token, QStringLiteral("done")); }
};

[[noreturn]] void raise(const XtreamErrorPtr &error)
{
    error->raise();
    std::terminate(); // not reached: raise() always throws
}

// Failures of a list stream as XtreamErrors.
XtreamErrorPtr listFailure(std::exception_ptr error, bool allowBadCert)
{
    // Rethrown so that the handlers can sort it by type. The errors of the array splitter get the
    // same "list: " prefix as those thrown by listRowsOfBody.
    try {
        std::rethrow_exception(error);
    } catch (const XtreamError &) {
        return toXtreamError(error, allowBadCert);
    } catch (const XtreamFormatError &e) {
        return std::make_shared<XtreamUnexpectedResponseError>(QStringLiteral("list: ") + e.text());
    } catch (const JsonNotArray &) {
        return std::make_shared<XtreamUnexpectedResponseError>(QStringLiteral("list: not an array"));
    } catch (...) {
        return toXtreamError(error, allowBadCert);
    }
}

QueryParameters categoryParameter(const std::optional<QString> &categoryId)
{
    if (!categoryId)
        return {};
    return {{QStringLiteral("category_id"), *categoryId}};
}

// Passes on the rows for which map returns a value and skips the others. The source and map are
// held by value because the generator outlives the call that makes it. The map is called once per
// row, in reply order, which a map that counts rows relies on.
template <typename T, typename Map>
QCoro::AsyncGenerator<T> mappedRows(QCoro::AsyncGenerator<Json> source, Map map)
{
    auto it = co_await source.begin();
    while (it != source.end()) {
        if (std::optional<T> value = map(*it))
            co_yield std::move(*value);
        co_await ++it;
    }
}

} // namespace

// The base class is initialised first, so the text is built before the three strings are moved
// into the members. The three-argument arg() replaces all places in one pass, so a "%1" inside a
// value is left as it is.
XtreamArgumentError::XtreamArgumentError(QString name, QString message, QString invalidValue)
    : std::invalid_argument(
          QStringLiteral("Invalid argument (%1): %2: %3").arg(name, message, invalidValue).toStdString()),
      name_(std::move(name)), message_(std::move(message)), invalidValue_(std::move(invalidValue))
{}

LinkedCancelToken linkedCancelToken(const std::optional<CancelToken> &caller)
{
    LinkedCancelToken linked;
    if (!caller)
        return linked;
    // A caller that has already cancelled needs no link: the new token is cancelled at once and
    // the request starts out cancelled.
    if (caller->isCancelled()) {
        cancelIfActive(linked.token, QStringLiteral("caller"));
        return linked;
    }
    // The callback holds its own copy of the token, not a reference to the local struct, which is
    // gone after the return.
    CancelToken own = linked.token;
    linked.link = caller->onCancel([own](const QString &) { cancelIfActive(own, QStringLiteral("caller")); });
    return linked;
}

QCoro::Task<LimitedBytes> collectLimited(ByteStream stream, qsizetype limit, std::function<void()> onLimit)
{
    LimitedBytes out;
    // Moved into a local so that the stream can be destroyed at a chosen point below instead of
    // with the coroutine's frame.
    ByteStream source = std::move(stream);
    // The iterator lives in the inner block so that it is gone before the stream it points into is
    // moved away.
    bool hitLimit = false;
    {
        auto it = co_await source.begin();
        while (it != source.end()) {
            const QByteArray &chunk = *it;
            // Never negative, since no more than the limit is ever kept. With a limit of 10 and
            // two chunks of 6 bytes, the second finds room for 4: those are kept and the result is
            // truncated. A body of exactly 10 bytes is not truncated.
            const qsizetype room = limit - out.bytes.size();
            if (chunk.size() > room) {
                if (room > 0)
                    out.bytes.append(chunk.constData(), room);
                hitLimit = true;
                break;
            }
            out.bytes.append(chunk);
            co_await ++it;
        }
    }
    if (hitLimit) {
        out.truncated = true;
        // The callback runs first, so the request is already cancelled when its stream is
        // destroyed.
        if (onLimit)
            onLimit();
        // Destroys the stream at the end of this block, before the result is handed over.
        ByteStream dropped = std::move(source);
    }
    co_return out;
}

XtreamErrorPtr replyStatusError(int status, const HttpHeaders &headers, const QByteArray &body)
{
    std::optional<QString> retryAfter;
    // The header's text is passed on unparsed; without the header the value stays unset.
    if (auto value = findHeader(headers, "retry-after"))
        retryAfter = QString::fromLatin1(*value);
    return httpStatusToXtreamError(status, retryAfter, body);
}

Json decodeJsonDocument(const QByteArray &bytes)
{
    const qsizetype i = firstContentIndex(bytes);
    // A negative index means that the body holds no content at all.
    if (i < 0)
        throw XtreamEmptyResponseError();
    const char first = bytes[i];
    if (first == '<')
        throw XtreamHtmlPageError(htmlTitleExcerpt(bytes));
    // Every parser failure becomes an XtreamUnexpectedResponseError, so callers see no exception
    // type of the JSON library.
    try {
        return parseJsonLenientUtf8(QByteArrayView(bytes).sliced(i));
    } catch (const JsonNumberOutOfRange &) {
        throw XtreamUnexpectedResponseError(QStringLiteral("undecodable JSON"));
    } catch (const JsonDecodeError &) {
        // The first content byte picks the wording: a cut-off {"a": is malformed JSON, while a
        // plain sentence such as "Access denied" is not JSON.
        throw XtreamUnexpectedResponseError(first == '{' || first == '[' ? QStringLiteral("malformed JSON")
                                                                         : QStringLiteral("not JSON"));
    } catch (const std::exception &) {
        throw XtreamUnexpectedResponseError(QStringLiteral("undecodable JSON"));
    }
}

QCoro::AsyncGenerator<Json> listRowsOfBody(ByteStream body, std::function<void()> stopDownload)
{
    // The first content byte decides how the rest is read: "<" as an error page, "[" as a streamed
    // array, anything else as one whole value.
    PeekedBytes peeked = co_await peekFirstContentByte(std::move(body));
    if (!peeked.first)
        throw XtreamEmptyResponseError();
    if (*peeked.first == '<') {
        const LimitedBytes page = co_await collectLimited(std::move(peeked.rest), kMaxErrorBodyBytes, stopDownload);
        throw XtreamHtmlPageError(htmlTitleExcerpt(page.bytes));
    }
    if (*peeked.first == '[') {
        // Only an array is streamed. Its elements are handed on one by one, so a long list is
        // never held in memory as a whole.
        auto elements = splitJsonArray(std::move(peeked.rest));
        QCORO_FOREACH(Json & row, elements) { co_yield row; }
        co_return;
    }
    // Any other value has to be complete before it can be judged, hence a limit of its own. A
    // truncated value is refused before parsing, as it would otherwise be reported as malformed.
    const LimitedBytes whole = co_await collectLimited(std::move(peeked.rest), kMaxNonArrayBytes, stopDownload);
    if (whole.truncated)
        throw XtreamUnexpectedResponseError(QStringLiteral("list: top-level value too large"));
    Json value;
    try {
        value = parseJsonLenientUtf8(whole.bytes);
    } catch (const std::exception &) {
        throw XtreamUnexpectedResponseError(QStringLiteral("list: malformed JSON"));
    }
    // A null reply counts as an empty list, not as a failure.
    if (value.is_null())
        co_return;
    if (!value.is_object())
        throw XtreamUnexpectedResponseError(QStringLiteral("list: not an array"));
    // An account object came where a list was expected. With "auth" equal to 1 the login is good
    // and the reply is merely the wrong one; any other or missing value is reported as a rejected
    // login, with at most 500 characters of the server's message.
    if (const Json *account = jsonMember(value, "user_info")) {
        if (jsonInt(jsonMember(account, "auth")) == 1)
            throw XtreamUnexpectedResponseError(QStringLiteral("list: account object instead of a list"));
        throw XtreamAuthRejectedError(excerptText(jsonString(jsonMember(account, "message")), 500));
    }
    // An object without "user_info" is taken as a list in object form. Its items that are objects
    // become rows and the others are skipped, so an empty object gives no rows and no error.
    for (Json &item : jsonItems(std::move(value))) {
        if (item.is_object())
            co_yield item;
    }
}

// ---------------------------------------------------------------------------

XtreamClient::XtreamClient(Options options)
    : baseUrl_(normalisedBase(options.baseUrl)), username_(std::move(options.username)),
      password_(std::move(options.password)), allowBadCert_(options.allowBadCert), now_(std::move(options.now))
{
    // Checked on the normalised text, since that is what requests use. The error shows the value
    // as it was passed in, redacted.
    const QUrl parsed(baseUrl_, QUrl::StrictMode);
    const bool schemeOk =
        baseUrl_.startsWith(QLatin1String("http://")) || baseUrl_.startsWith(QLatin1String("https://"));
    if (!parsed.isValid() || !schemeOk)
        throw XtreamArgumentError(QStringLiteral("baseUrl"), QStringLiteral("not an http(s) base"),
                                  redactForLog(options.baseUrl));
    if (options.httpsBaseUrl)
        httpsBaseUrl_ = normalisedBase(*options.httpsBaseUrl);
    // This list is what rows and episodes carry. The HTTP client is given the user agent option
    // separately below.
    headers_.append({QByteArray("User-Agent"), effectiveUserAgent(options.userAgent).toUtf8()});
    HttpClientOptions http;
    http.allowBadCert = allowBadCert_;
    http.userAgent = options.userAgent;
    if (options.timeouts)
        http.timeouts = *options.timeouts;
    if (options.log) {
        // The sink captures copies of the credentials and not this client, so it does not depend
        // on the client's lifetime. Each line is redacted before the caller's log function sees
        // it.
        http.logSink = [log = std::move(options.log), username = username_, password = password_](const QString &line) {
            log(redactWithSecrets(line, {password, username}));
        };
    }
    http_ = createHttpClient(std::move(http));
}

XtreamClient::~XtreamClient() = default;

QString XtreamClient::masked(const QString &text) const { return redactWithSecrets(text, {password_, username_}); }

void XtreamClient::raiseMasked(const XtreamErrorPtr &error) const
{
    // The error is rebuilt only when masking changes its message; otherwise, or when it has no
    // message, the original is thrown.
    if (const auto &message = error->message()) {
        const QString text = masked(*message);
        if (text != *message)
            std::rethrow_exception(error->withMessage(text));
    }
    error->raise();
    std::terminate(); // not reached: raise() always throws
}

void XtreamClient::setBaseUrl(const QString &baseUrl) { baseUrl_ = normalisedBase(baseUrl); }

QDateTime XtreamClient::now() const { return now_ ? now_() : QDateTime::currentDateTime(); }

QUrl XtreamClient::apiUri(const QString &base, const std::optional<QString> &action, const QueryParameters &extra) const
{
    // The query is put together by hand to keep the order and the "+" for spaces: user "a b" with
    // password "p&q" gives "username=a+b&password=p%26q".
    QString query = QStringLiteral("username=") + formComponent(username_) + QStringLiteral("&password=") +
                    formComponent(password_);
    if (action)
        query += QStringLiteral("&action=") + formComponent(*action);
    for (const auto &[key, value] : extra)
        query += u'&' + formComponent(key) + u'=' + formComponent(value);
    QUrl url(base + QStringLiteral("/player_api.php"));
    // Each part is already encoded, so the text is taken strictly and not corrected as if a user
    // had typed it.
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

QCoro::Task<ApiReply> XtreamClient::sendGet(const QString &base, const std::optional<QString> &action,
                                            const QueryParameters &extra, const CancelToken &token)
{
    // The parameters are references, some of them to temporaries of the caller. Callers therefore
    // await this call in the expression that makes it, which keeps those temporaries alive until
    // the reply is there.
    HttpRequest request = HttpRequest::get(apiUri(base, action, extra));
    request.cancel = token;
    // Error statuses come back as replies too, so that the callers can read the error body and the
    // headers.
    request.acceptAnyStatus = true;
    std::unique_ptr<HttpBodyStream> body;
    try {
        body = co_await http_->stream(std::move(request));
    } catch (...) {
        raiseMasked(toXtreamError(std::current_exception(), allowBadCert_));
    }
    ApiReply reply;
    // Status and headers are taken before the body is moved into the generator; after that the
    // pointer is empty.
    reply.statusCode = body->status();
    reply.headers = body->headers();
    reply.body = ownedBodyChunks(std::move(body));
    co_return reply;
}

QCoro::Task<Json> XtreamClient::getJson(std::optional<QString> action, QueryParameters extra,
                                        std::optional<CancelToken> cancel, std::optional<QString> base)
{
    // Order matters here: the guard is declared after the link and so is destroyed first,
    // cancelling the token while the link still exists.
    LinkedCancelToken linked = linkedCancelToken(cancel);
    DoneGuard done{linked.token};
    const CancelToken token = linked.token;
    // Handed to collectLimited so that an oversized body stops the download instead of being read
    // to its end.
    auto stop = [token] { cancelIfActive(token, QStringLiteral("done")); };
    try {
        ApiReply reply = co_await sendGet(base.value_or(baseUrl_), action, extra, token);
        if (reply.statusCode < 200 || reply.statusCode > 299) {
            const LimitedBytes bytes = co_await collectLimited(std::move(reply.body), kMaxErrorBodyBytes, stop);
            // Thrown inside the try block on purpose: status, size and decoding errors all pass
            // the one handler below, which masks them.
            raise(replyStatusError(reply.statusCode, reply.headers, bytes.bytes));
        }
        const LimitedBytes bytes = co_await collectLimited(std::move(reply.body), kMaxJsonDocumentBytes, stop);
        if (bytes.truncated)
            throw XtreamUnexpectedResponseError(QStringLiteral("body too large"));
        co_return decodeJsonDocument(bytes.bytes);
    } catch (...) {
        raiseMasked(toXtreamError(std::current_exception(), allowBadCert_));
    }
}

QCoro::AsyncGenerator<Json> XtreamClient::streamRows(QString action, std::optional<CancelToken> cancel,
                                                     QueryParameters extra)
{
    // The token is made now; the request only when the stream is first read.
    return rows(std::move(action), linkedCancelToken(cancel), std::move(extra));
}

QCoro::AsyncGenerator<Json> XtreamClient::rows(QString action, LinkedCancelToken linked, QueryParameters extra)
{
    DoneGuard done{linked.token};
    const CancelToken token = linked.token;
    auto stop = [token] { cancelIfActive(token, QStringLiteral("done")); };
    // The generator and its iterator live outside the try block so that they can be destroyed in a
    // set order after a failure. They are optional because the request may fail before either
    // exists.
    std::optional<QCoro::AsyncGenerator<Json>> rows;
    std::optional<QCoro::AsyncGenerator<Json>::iterator> it;
    std::exception_ptr failure;
    try {
        // The base URL is read here, when the first row is asked for, and not when the stream was
        // made.
        ApiReply reply = co_await sendGet(baseUrl_, action, extra, token);
        if (reply.statusCode < 200 || reply.statusCode > 299) {
            const LimitedBytes bytes = co_await collectLimited(std::move(reply.body), kMaxErrorBodyBytes, stop);
            raise(replyStatusError(reply.statusCode, reply.headers, bytes.bytes));
        }
        rows.emplace(listRowsOfBody(std::move(reply.body), stop));
        // Reading the first row belongs to the guarded part, since an empty body or an HTML page
        // is detected only here.
        it.emplace(co_await rows->begin());
    } catch (...) {
        failure = std::current_exception();
    }
    int sinceBreak = 0;
    while (!failure) {
        if (*it == rows->end())
            co_return;
        // The row still belongs to the inner generator and is valid until the iterator advances.
        co_yield **it;
        if (++sinceBreak == kRowsPerBreak) {
            // While the body is ahead of the consumer every row passes between
            // the generators without a real suspension; where the compiler does
            // not turn those hand-overs into tail calls (sanitizer builds) the
            // stack grows with each row. A turn of the event loop now and then
            // unwinds it.
            sinceBreak = 0;
            co_await delayFor(std::chrono::milliseconds(0));
        }
        try {
            co_await ++*it;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // The iterator points into the generator, so it has to go first.
    it.reset();
    rows.reset(); // stops the download before the failure is reported
    raiseMasked(listFailure(failure, allowBadCert_));
}

QCoro::Task<AccountInfo> XtreamClient::loginAt(QString base, CancelToken cancel)
{
    const Json value = co_await getJson(std::nullopt, {}, cancel, base);
    // getJson has masked its own failures, but the parser's errors arise after it and may quote
    // the reply, so they are masked here.
    try {
        co_return parseXtreamLogin(value, utcFromDateTime(now()));
    } catch (const XtreamError &) {
        raiseMasked(currentXtreamError(allowBadCert_));
    }
}

QCoro::Task<XtreamLogin> XtreamClient::login(CancelToken cancel)
{
    // A copy, because setBaseUrl may change the member while this coroutine waits.
    const QString base = baseUrl_;
    // The failure is kept for later because co_await is not allowed inside a catch handler.
    XtreamErrorPtr failure;
    try {
        AccountInfo account = co_await loginAt(base, cancel);
        co_return XtreamLogin{base, std::move(account), false};
    } catch (const XtreamError &) {
        failure = currentXtreamError(allowBadCert_);
    }
    const XtreamErrorKind kind = failure->kind();
    const bool unreachable = kind == XtreamErrorKind::network || kind == XtreamErrorKind::tls;
    // An unreachable address is not retried when a different https address is known: that one is
    // tried once, and its error is the one the caller gets. When the base already is the https
    // address, this step is skipped and a network failure goes to the retry below.
    if (unreachable && httpsBaseUrl_ && *httpsBaseUrl_ != base) {
        XtreamLogin atHttps = co_await loginAtHttps(*httpsBaseUrl_, cancel);
        co_return atHttps;
    }
    if (isWorthOneRetry(*failure)) {
        // Gives false when the token is cancelled during the wait, and the login then ends without
        // a second request.
        const bool waited = co_await delayFor(kLoginRetryDelay, cancel);
        if (!waited)
            throw XtreamCancelledError();
        // A failure of this second attempt goes straight to the caller; there is no third.
        AccountInfo account = co_await loginAt(base, cancel);
        co_return XtreamLogin{base, std::move(account), false};
    }
    raise(failure);
}

QCoro::Task<XtreamLogin> XtreamClient::loginAtHttps(QString https, CancelToken cancel)
{
    try {
        AccountInfo account = co_await loginAt(https, cancel);
        // Done only after the reply was accepted, so a failed connection leaves the old base in
        // place. The result carries the normalised form that was stored.
        setBaseUrl(https);
        co_return XtreamLogin{baseUrl_, std::move(account), true};
    } catch (const XtreamError &e) {
        // A rejected login or a status 500 proves that the server speaks https, so the base moves
        // although the login fails. The error is still rethrown, and the next login() starts at
        // https.
        const XtreamErrorKind kind = e.kind();
        // The https address answered: it is the one to use from now on.
        if (kind != XtreamErrorKind::cancelled && kind != XtreamErrorKind::tls && kind != XtreamErrorKind::network)
            setBaseUrl(https);
        throw;
    }
}

QCoro::Task<QList<Category>> XtreamClient::fetchCategories(Section section, std::optional<CancelToken> cancel,
                                                           qint64 playlistId)
{
    QList<Json> rows;
    auto stream = streamRows(categoriesActionOf(section), std::move(cancel));
    // The rows are gathered completely before they are mapped, so a list that breaks off gives an
    // error and no partial result.
    QCORO_FOREACH(Json & row, stream) { rows.append(std::move(row)); }
    co_return categoriesFromRows(rows, playlistId, section);
}

QCoro::AsyncGenerator<Channel> XtreamClient::streamLiveStreams(std::optional<CancelToken> cancel,
                                                               std::optional<QString> categoryId, LiveFormat liveFormat,
                                                               QSet<QString> knownIds, qint64 playlistId)
{
    // Built at the call and not at the first row, so a later change of the base URL does not mix
    // two addresses within one list.
    LiveRowContext context{playlistId, urls(), storedText(liveFormat), headerCopy(), std::move(knownIds)};
    // The position counts rows of the reply, including those that are dropped: if the second of
    // three rows is unusable, the others are mapped with positions 0 and 2. The lambda is mutable
    // for this counter.
    auto map = [context = std::move(context), position = qint64(0)](const Json &row) mutable {
        return channelFromRow(row, position++, context);
    };
    return mappedRows<Channel>(
        streamRows(streamsActionOf(Section::live), std::move(cancel), categoryParameter(categoryId)), std::move(map));
}

QCoro::AsyncGenerator<Movie> XtreamClient::streamVodStreams(std::optional<CancelToken> cancel,
                                                            std::optional<QString> categoryId, QSet<QString> knownIds,
                                                            qint64 playlistId)
{
    ItemRowContext context{playlistId, urls(), headerCopy(), std::move(knownIds)};
    auto map = [context = std::move(context)](const Json &row) { return movieFromRow(row, context); };
    return mappedRows<Movie>(
        streamRows(streamsActionOf(Section::movie), std::move(cancel), categoryParameter(categoryId)), std::move(map));
}

QCoro::AsyncGenerator<Series> XtreamClient::streamSeries(std::optional<CancelToken> cancel,
                                                         std::optional<QString> categoryId, QSet<QString> knownIds,
                                                         qint64 playlistId)
{
    // Series rows are mapped without addresses or headers; only the episodes read by
    // fetchSeriesInfo get them.
    auto map = [playlistId, knownIds = std::move(knownIds)](const Json &row) {
        return seriesFromRow(row, playlistId, knownIds);
    };
    return mappedRows<Series>(
        streamRows(streamsActionOf(Section::series), std::move(cancel), categoryParameter(categoryId)), std::move(map));
}

QCoro::Task<SeriesInfo> XtreamClient::fetchSeriesInfo(QString seriesId, qint64 playlistId)
{
    auto request = getJson(QStringLiteral("get_series_info"), {{QStringLiteral("series_id"), seriesId}});
    const Json reply = co_await std::move(request);
    // The addresses are taken after the wait, so they follow a base URL that changed while the
    // request was running.
    const EpisodeParseContext context{playlistId, xtreamItemKey(seriesId), urls(), headerCopy()};
    co_return seriesInfoFromXtream(reply, context);
}

QCoro::Task<MovieInfo> XtreamClient::fetchVodInfo(QString vodId)
{
    auto request = getJson(QStringLiteral("get_vod_info"), {{QStringLiteral("vod_id"), vodId}});
    const Json reply = co_await std::move(request);
    co_return movieInfoFromXtream(reply);
}

TextMap XtreamClient::headerCopy() const
{
    TextMap copy;
    for (const auto &[name, value] : headers_)
        copy.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    return copy;
}

// Made from the current base URL at each call, so a result from before an https switch can differ
// from a later one.
XtreamUrls XtreamClient::urls() const { return XtreamUrls(baseUrl_, username_, password_); }

void XtreamClient::close() { http_->close(); }

} // namespace torvel
