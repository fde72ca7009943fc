#include "frame/http/http_client.h"

#include "frame/http/http_client_p.h"
#include "frame/http/http_text.h"
#include "frame/redact.h"

#include <QNetworkRequest>
#include <QSslError>

namespace torvel {

namespace {

constexpr qint64 kStreamBuffer = 1024 * 1024;
constexpr qsizetype kErrorBodyLimit = 65536;

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Errors that QtNetwork reports for a reply that did arrive with a failed status.
bool isStatusError(QNetworkReply::NetworkError e)
{
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
           e == QNetworkReply::ProtocolInvalidOperationError ||
           (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

QString urlText(const QUrl &url) { return url.toString(QUrl::FullyEncoded); }

} // namespace

QString effectiveUserAgent(const std::optional<QString> &userAgent)
{
    if (!userAgent || userAgent->trimmed().isEmpty())
        return kDefaultUserAgent;
    return *userAgent;
}

HttpRequest HttpRequest::get(QUrl url)
{
    HttpRequest r;
    r.url = std::move(url);
    return r;
}

void HttpClient::Shared::log(const QString &line) const
{
    if (options.logSink)
        options.logSink(redactForLog(line));
}

// ---------------------------------------------------------------------------
// HttpJob

HttpJob::HttpJob(std::shared_ptr<HttpClient::Shared> shared, HttpRequest request, bool streaming)
    : shared_(std::move(shared)), request_(std::move(request)), streaming_(streaming),
      gate_(std::make_shared<HttpJobGate>())
{
    gate_->job = this;
    shared_->jobs.append(this);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &HttpJob::onTimeout);
    head.url = request_.url;
}

HttpJob::~HttpJob()
{
    {
        std::lock_guard lock(gate_->mutex);
        gate_->job = nullptr;
    }
    cancelRegistration_.reset();
    shared_->jobs.removeOne(this);
    if (reply_) {
        disconnect(reply_, nullptr, this, nullptr);
        if (!reply_->isFinished())
            reply_->abort();
        reply_->deleteLater();
    }
}

void HttpJob::begin()
{
    shared_->log(QString::fromLatin1(request_.method) + u' ' + urlText(request_.url));

    if (request_.cancel) {
        std::weak_ptr<HttpJobGate> weak = gate_;
        cancelRegistration_ = request_.cancel->onCancel([weak](const QString &reason) {
            const auto gate = weak.lock();
            if (!gate)
                return;
            std::lock_guard lock(gate->mutex);
            if (HttpJob *job = gate->job)
                QMetaObject::invokeMethod(
                    job, [job, reason] { job->abortWith(Abort::cancelled, reason); }, Qt::QueuedConnection);
        });
    }
    if (shared_->closed) {
        abortWith(Abort::closed);
        return;
    }
    if (request_.cancel && request_.cancel->isCancelled()) {
        abortWith(Abort::cancelled, request_.cancel->reason().value_or(QString()));
        return;
    }
    currentUrl_ = request_.url;
    currentMethod_ = request_.method;
    currentBody_ = request_.body;
    sendCurrent();
}

void HttpJob::sendCurrent()
{
    const HttpClientOptions &o = shared_->options;
    QNetworkRequest req(currentUrl_);
    req.setRawHeader("User-Agent", shared_->userAgent.toUtf8());
    for (const auto &[name, value] : request_.headers)
        req.setRawHeader(name, value);
    if (request_.range) {
        QByteArray range = "bytes=" + QByteArray::number(request_.range->from) + '-';
        if (request_.range->to)
            range += QByteArray::number(*request_.range->to);
        req.setRawHeader("Range", range);
    }
    // Redirects are followed here, one hop at a time (QtNetwork's own
    // following may send a redirected request twice).
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute,
                     int(o.timeouts.keepAliveIdle.count()));
    req.setTransferTimeout(0);
    if (o.tlsConfiguration)
        req.setSslConfiguration(*o.tlsConfiguration);

    QNetworkAccessManager *nam = shared_->nam.get();
    QNetworkReply *reply = nullptr;
    if (currentMethod_ == "GET" && currentBody_.isEmpty())
        reply = nam->get(req);
    else if (currentMethod_ == "HEAD")
        reply = nam->head(req);
    else
        reply = nam->sendCustomRequest(req, currentMethod_, currentBody_);
    reply_ = reply;
    // A bounded buffer for whole bodies too: it keeps QtNetwork off its
    // slow unbounded path; the data is taken as soon as it arrives.
    reply->setReadBufferSize(kStreamBuffer);

    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError> &errors) {
        if (shared_->options.allowBadCert) {
            reply_->ignoreSslErrors();
            return;
        }
        certificateRefused_ = true;
        QStringList texts;
        for (const QSslError &e : errors)
            texts << e.errorString();
        certificateText_ = texts.join(QStringLiteral("; "));
    });
    connect(reply, &QNetworkReply::encrypted, this, [this] {
        if (phase_ == Phase::connecting)
            restartTimer(Phase::sending);
    });
    // requestSent comes once the request head is out; a body may follow.
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        if (phase_ == Phase::receiving || sent <= 0)
            return;
        uploaded_ = sent;
        restartTimer(total >= 0 && sent >= total ? Phase::receiving : Phase::sending);
    });
    connect(reply, &QNetworkReply::requestSent, this, [this] {
        if (phase_ != Phase::receiving)
            restartTimer(uploaded_ < currentBody_.size() ? Phase::sending : Phase::receiving);
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpJob::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &HttpJob::onReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, [this] { restartTimer(Phase::receiving); });
    connect(reply, &QNetworkReply::finished, this, &HttpJob::onFinished);
    restartTimer(Phase::connecting);
}

void HttpJob::restartTimer(Phase phase)
{
    if (finished)
        return;
    phase_ = phase;
    const HttpTimeouts &t = shared_->options.timeouts;
    const auto limit = phase == Phase::connecting ? t.connect : phase == Phase::sending ? t.send : t.receive;
    timer_.start(limit);
}

void HttpJob::onTimeout()
{
    if (finished || !reply_)
        return;
    if (phase_ == Phase::receiving && streaming_ && reply_->bytesAvailable() > 0) {
        // The caller has not taken the data yet; the network is not idle.
        restartTimer(Phase::receiving);
        return;
    }
    const HttpTimeouts &t = shared_->options.timeouts;
    switch (phase_) {
    case Phase::connecting:
        abortWith(Abort::connectTimeout, QStringLiteral("no connection within %1 ms").arg(t.connect.count()));
        break;
    case Phase::sending:
        abortWith(Abort::sendTimeout, QStringLiteral("request not sent, stalled for %1 ms").arg(t.send.count()));
        break;
    case Phase::receiving:
        abortWith(Abort::receiveTimeout, QStringLiteral("no data for %1 ms").arg(t.receive.count()));
        break;
    }
}

void HttpJob::abortWith(Abort why, const QString &message)
{
    if (finished)
        return;
    if (abort_ == Abort::none) {
        abort_ = why;
        abortMessage_ = message;
    }
    if (reply_ && !reply_->isFinished()) {
        reply_->abort(); // finishes the reply: onFinished runs
        return;
    }
    if (!reply_)
        onFinished();
}

bool HttpJob::isSuccess(int status) const
{
    if (request_.acceptAnyStatus)
        return status > 0;
    return (status >= 200 && status <= 299) || status == 304;
}

void HttpJob::takeHead()
{
    head.status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    head.url = reply_->url();
    head.headers.clear();
    for (const auto &pair : reply_->rawHeaderPairs())
        head.headers.append(pair);
}

HttpReplyHead HttpJob::replyHead() const { return HttpReplyHead{head.status, head.headers, errorBody_}; }

void HttpJob::onMetaData()
{
    if (!reply_ || headersReady || metaSeen_)
        return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status <= 0)
        return;
    metaSeen_ = true;
    if (!shared_->options.allowBadCert && reply_->hasRawHeader("Date")) {
        if (const auto when = parseHttpDate(QString::fromLatin1(reply_->rawHeader("Date"))))
            shared_->options.serverClock->recordDate(reply_->url().host(), *when);
    }
    if (isRedirectStatus(status) && reply_->hasRawHeader("Location")) {
        redirectPending_ = true; // followed once this reply is complete
        restartTimer(Phase::receiving);
        return;
    }
    takeHead();
    headersReady = true;
    success = isSuccess(head.status);
    errorMode_ = !success;
    if (success && !streaming_) {
        bool ok = false;
        const qint64 length = reply_->rawHeader("Content-Length").toLongLong(&ok);
        if (ok && length > 0 && length <= (qint64(1) << 28) && !reply_->hasRawHeader("Content-Encoding"))
            head.body.reserve(qsizetype(length));
    }
    if (success && streaming_) {
        loggedSuccess_ = true;
        shared_->log(QString::number(head.status) + u' ' + urlText(request_.url));
        notify();
    }
    restartTimer(Phase::receiving);
}

void HttpJob::onReadyRead()
{
    if (!reply_ || finished)
        return;
    onMetaData();
    restartTimer(Phase::receiving);
    if (redirectPending_) {
        reply_->readAll(); // the body of a redirect is not kept
        return;
    }
    if (!headersReady)
        return;
    if (errorMode_) {
        errorBody_ += reply_->read(kErrorBodyLimit - errorBody_.size());
        if (errorBody_.size() >= kErrorBodyLimit)
            abortWith(Abort::errorBodyDone);
        return;
    }
    if (streaming_)
        notify();
    else
        appendAvailable();
}

void HttpJob::fail(std::exception_ptr error)
{
    failure = std::move(error);
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError &e) {
        shared_->log(QStringLiteral("ERR ") + transportErrorKindName(e.kind()) + u' ' + urlText(request_.url) + u' ' +
                     e.message().value_or(QString()));
    } catch (...) {}
}

bool HttpJob::followRedirect()
{
    const QUrl from = reply_->url();
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = from.resolved(QUrl::fromEncoded(reply_->rawHeader("Location")));
    takeHead();
    redirectPending_ = false;
    auto refuse = [&](const QString &why) {
        fail(std::make_exception_ptr(
            HttpError(TransportErrorKind::badResponse, request_.method, request_.url, replyHead(), nullptr, why)));
        finished = true;
        success = false;
        notify();
        return true;
    };
    if (hops_ >= shared_->options.maxRedirects)
        return refuse(QStringLiteral("too many redirects (more than %1)").arg(shared_->options.maxRedirects));
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != u"http" && scheme != u"https"))
        return refuse(QStringLiteral("redirect to an unsupported address refused"));
    if (from.scheme().toLower() == u"https" && scheme != u"https")
        return refuse(QStringLiteral("redirect from https to http refused"));
    ++hops_;
    if (status == 303 ? currentMethod_ != "HEAD" : ((status == 301 || status == 302) && currentMethod_ == "POST")) {
        currentMethod_ = "GET";
        currentBody_.clear();
    }
    currentUrl_ = target;
    disconnect(reply_, nullptr, this, nullptr);
    reply_->deleteLater();
    reply_ = nullptr;
    head = HttpResponse{};
    head.url = target;
    metaSeen_ = false;
    uploaded_ = 0;
    certificateRefused_ = false;
    certificateText_.clear();
    sendCurrent();
    return true;
}

void HttpJob::onFinished()
{
    if (finished)
        return;
    timer_.stop();
    if (abort_ == Abort::none && redirectPending_ && reply_ &&
        (reply_->error() == QNetworkReply::NoError || isStatusError(reply_->error())) && followRedirect())
        return;
    const QByteArray method = request_.method;
    const QUrl url = request_.url;
    auto failWith = [&](TransportErrorKind kind, std::exception_ptr inner, std::optional<QString> message,
                        bool withReply) {
        std::optional<HttpReplyHead> replied;
        if (withReply && head.status > 0)
            replied = replyHead();
        fail(std::make_exception_ptr(HttpError(kind, method, url, replied, std::move(inner), std::move(message))));
    };

    switch (abort_) {
    case Abort::connectTimeout: failWith(TransportErrorKind::connectionTimeout, nullptr, abortMessage_, false); break;
    case Abort::sendTimeout: failWith(TransportErrorKind::sendTimeout, nullptr, abortMessage_, false); break;
    case Abort::receiveTimeout: failWith(TransportErrorKind::receiveTimeout, nullptr, abortMessage_, true); break;
    case Abort::cancelled:
        failWith(TransportErrorKind::cancel, nullptr,
                 abortMessage_.isEmpty() ? QStringLiteral("cancelled") : abortMessage_, true);
        break;
    case Abort::closed: failWith(TransportErrorKind::cancel, nullptr, QStringLiteral("client closed"), true); break;
    case Abort::dropped: failWith(TransportErrorKind::cancel, nullptr, QStringLiteral("stream closed"), true); break;
    case Abort::errorBodyDone:
        failWith(TransportErrorKind::badResponse, nullptr, QStringLiteral("status %1").arg(head.status), true);
        break;
    case Abort::none: {
        const QNetworkReply::NetworkError error = reply_ ? reply_->error() : QNetworkReply::UnknownNetworkError;
        const int status = reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
        const QString text = reply_ ? reply_->errorString() : QStringLiteral("no reply");
        if (status > 0 && (error == QNetworkReply::NoError || isStatusError(error))) {
            if (!headersReady) {
                takeHead();
                headersReady = true;
                success = isSuccess(head.status);
                errorMode_ = !success;
            }
            if (errorMode_) {
                errorBody_ += reply_->read(kErrorBodyLimit - errorBody_.size());
                failWith(TransportErrorKind::badResponse, nullptr, QStringLiteral("status %1").arg(head.status), true);
            } else {
                if (!streaming_)
                    appendAvailable();
                if (!loggedSuccess_) {
                    loggedSuccess_ = true;
                    shared_->log(QString::number(head.status) + u' ' + urlText(request_.url));
                }
            }
            break;
        }
        switch (error) {
        case QNetworkReply::SslHandshakeFailedError:
            if (certificateRefused_)
                failWith(TransportErrorKind::badCertificate,
                         std::make_exception_ptr(TlsError(certificateText_.isEmpty() ? text : certificateText_)), text,
                         false);
            else
                failWith(TransportErrorKind::connectionError, std::make_exception_ptr(TlsError(text)), text, false);
            break;
        case QNetworkReply::TimeoutError: failWith(TransportErrorKind::connectionTimeout, nullptr, text, false); break;
        case QNetworkReply::OperationCanceledError: failWith(TransportErrorKind::cancel, nullptr, text, true); break;
        case QNetworkReply::TooManyRedirectsError:
        case QNetworkReply::InsecureRedirectError:
            if (head.status <= 0 && reply_)
                takeHead();
            failWith(TransportErrorKind::badResponse, nullptr, text, true);
            break;
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::UnknownProxyError:
            failWith(TransportErrorKind::connectionError, std::make_exception_ptr(SocketError(text)), text, true);
            break;
        case QNetworkReply::ProtocolFailure:
        case QNetworkReply::ProtocolUnknownError:
            failWith(TransportErrorKind::connectionError, std::make_exception_ptr(HttpProtocolError(text)), text, true);
            break;
        default: failWith(TransportErrorKind::unknown, nullptr, text, true); break;
        }
        break;
    }
    }
    finished = true;
    if (failure)
        success = false;
    notify();
}

void HttpJob::appendAvailable()
{
    // Read straight into the growing body: no temporary copy per piece.
    while (true) {
        const qint64 n = reply_->bytesAvailable();
        if (n <= 0)
            return;
        const qsizetype old = head.body.size();
        head.body.resize(old + n);
        const qint64 got = reply_->read(head.body.data() + old, n);
        head.body.resize(old + std::max<qint64>(got, 0));
        if (got <= 0)
            return;
    }
}

qint64 HttpJob::available() const { return reply_ ? reply_->bytesAvailable() : 0; }

QByteArray HttpJob::take()
{
    if (!reply_)
        return {};
    QByteArray data = reply_->readAll();
    if (!finished)
        restartTimer(Phase::receiving);
    return data;
}

void HttpJob::notify()
{
    // The waiting caller resumes from the event loop, outside the reply's
    // signals and outside this object's own event handling, since it may
    // delete this job.
    changes_.notify();
}

// ---------------------------------------------------------------------------
// HttpBodyStream

HttpBodyStream::HttpBodyStream(std::unique_ptr<HttpJob> job) : job_(std::move(job)), head_(job_->head) {}

HttpBodyStream::~HttpBodyStream()
{
    if (job_ && !job_->finished)
        job_->abortWith(HttpJob::Abort::dropped);
}

int HttpBodyStream::status() const { return head_.status; }
const QUrl &HttpBodyStream::url() const { return head_.url; }
const HttpHeaders &HttpBodyStream::headers() const { return head_.headers; }

QCoro::Task<std::optional<QByteArray>> HttpBodyStream::next()
{
    HttpJob *job = job_.get();
    while (true) {
        if (job->available() > 0)
            co_return job->take();
        if (job->finished) {
            if (job->failure)
                std::rethrow_exception(job->failure);
            co_return std::nullopt;
        }
        co_await job->nextChange();
    }
}

QCoro::Task<QByteArray> HttpBodyStream::readAll()
{
    QByteArray all;
    while (auto piece = co_await next())
        all += *piece;
    co_return all;
}

void HttpBodyStream::cancel()
{
    if (!job_->finished)
        job_->abortWith(HttpJob::Abort::cancelled, QStringLiteral("stream cancelled"));
}

// ---------------------------------------------------------------------------
// HttpClient

HttpClient::HttpClient(HttpClientOptions options) : shared_(std::make_shared<Shared>())
{
    if (!options.serverClock)
        options.serverClock = ServerClock::shared();
    shared_->userAgent = effectiveUserAgent(options.userAgent);
    shared_->options = std::move(options);
    shared_->nam = std::make_unique<QNetworkAccessManager>();
    shared_->nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    shared_->nam->setAutoDeleteReplies(false);
    shared_->nam->setStrictTransportSecurityEnabled(false);
}

HttpClient::~HttpClient() { close(); }

void HttpClient::close()
{
    shared_->closed = true;
    const QList<HttpJob *> jobs = shared_->jobs;
    for (HttpJob *job : jobs)
        job->abortWith(HttpJob::Abort::closed);
}

bool HttpClient::isClosed() const { return shared_->closed; }
bool HttpClient::allowBadCert() const { return shared_->options.allowBadCert; }
QString HttpClient::userAgent() const { return shared_->userAgent; }

QCoro::Task<std::unique_ptr<HttpJob>> HttpClient::start(HttpRequest request, bool streaming)
{
    auto job = std::make_unique<HttpJob>(shared_, std::move(request), streaming);
    job->begin();
    while (!job->finished && !(streaming && job->headersReady && job->success))
        co_await job->nextChange();
    if (job->failure)
        std::rethrow_exception(job->failure);
    co_return job;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    auto job = co_await start(std::move(request), false);
    co_return std::move(job->head);
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, std::optional<CancelToken> cancel)
{
    HttpRequest request = HttpRequest::get(std::move(url));
    request.cancel = std::move(cancel);
    return send(std::move(request));
}

QCoro::Task<std::unique_ptr<HttpBodyStream>> HttpClient::stream(HttpRequest request)
{
    auto job = co_await start(std::move(request), true);
    co_return std::unique_ptr<HttpBodyStream>(new HttpBodyStream(std::move(job)));
}

std::unique_ptr<HttpClient> createHttpClient(HttpClientOptions options)
{
    return std::unique_ptr<HttpClient>(new HttpClient(std::move(options)));
}

std::unique_ptr<HttpClient> createHttpClient(bool allowBadCert, std::optional<QString> userAgent,
                                             std::function<void(const QString &)> logSink)
{
    HttpClientOptions options;
    options.allowBadCert = allowBadCert;
    options.userAgent = std::move(userAgent);
    options.logSink = std::move(logSink);
    return createHttpClient(std::move(options));
}

} // namespace torvel
