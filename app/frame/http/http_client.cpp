#include "frame/http/http_client.h"

#include "frame/http/http_client_p.h"
#include "frame/http/http_text.h"
#include "frame/redact.h"

#include <QAbstractEventDispatcher>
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

QString urlText(const QUrl &url) { return url.toString(QUrl::FullyEncoded); }

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme().toLower() == u"https" ? 443 : 80) == b.port(b.scheme().toLower() == u"https" ? 443 : 80);
}

// The headers that carry a login or a session: they never follow a
// redirect to another origin.
bool isCredentialHeader(const QByteArray &name)
{
    static const QByteArray names[] = {"authorization", "proxy-authorization", "cookie", "x-backup-password",
                                       "x-torvel-sid"};
    for (const QByteArray &n : names)
        if (name.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The Basic credentials of an address's user information, which the GETs
// the client reads itself send with the request.
QByteArray basicCredentials(const QUrl &url)
{
    const QString pair = url.userName(QUrl::FullyDecoded) + u':' + url.password(QUrl::FullyDecoded);
    return "Basic " + pair.toUtf8().toBase64();
}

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
    timer_ = shared_->options.timers->createTimer();
    connect(timer_.get(), &ClockTimer::timeout, this, &HttpJob::onTimeout);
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
    // A GET's framing is read here, so that a connection that closes before
    // the end of the body ends the reply at once (QtNetwork may hold such a
    // reply open after the close, until the receive limit), and an oversized
    // head is refused as it arrives; an address's user information goes as
    // Basic credentials. Its socket lives on this thread, which needs an
    // event dispatcher for it; through a proxy QtNetwork reads the reply.
    const bool readOwnFraming = currentMethod_ == "GET" && currentBody_.isEmpty() &&
                                reachableWithoutProxy(currentUrl_) && QAbstractEventDispatcher::instance() != nullptr;
    QNetworkRequest req(currentUrl_);
    req.setRawHeader("User-Agent", shared_->userAgent.toUtf8());
    if (readOwnFraming && !currentUrl_.userInfo().isEmpty())
        req.setRawHeader("Authorization", basicCredentials(currentUrl_));
    // Compressed bodies are decoded here, not by QtNetwork (which does so
    // only when it chose the Accept-Encoding itself, and then takes a cut
    // stream for a complete one).
    req.setRawHeader("Accept-Encoding", kAcceptedContentCodings);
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
    if (readOwnFraming)
        reply = new HttpWireReply(req, nam, shared_->wirePool.get());
    else if (currentMethod_ == "GET" && currentBody_.isEmpty())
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
        QStringList texts;
        for (const QSslError &e : errors)
            texts << e.errorString();
        refusedCertificate_ = texts.join(QStringLiteral("; "));
    });
    connect(reply, &QNetworkReply::encrypted, this, [this] {
        if (stage_ == Stage::connecting) {
            stage_ = Stage::sending;
            restartTimer();
        }
    });
    // requestSent comes once the request head is out; a body may follow.
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        if (stage_ >= Stage::waitingForHead || sent <= 0)
            return;
        uploaded_ = sent;
        stage_ = total >= 0 && sent >= total ? Stage::waitingForHead : Stage::sending;
        restartTimer();
    });
    connect(reply, &QNetworkReply::requestSent, this, [this] {
        if (stage_ < Stage::waitingForHead) {
            stage_ = uploaded_ < currentBody_.size() ? Stage::sending : Stage::waitingForHead;
            restartTimer();
        }
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpJob::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &HttpJob::onReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, [this] { restartReceiveTimer(); });
    connect(reply, &QNetworkReply::errorOccurred, this, &HttpJob::onReplyError);
    connect(reply, &QNetworkReply::finished, this, &HttpJob::onFinished);
    stage_ = Stage::connecting;
    restartTimer();
}

void HttpJob::restartTimer()
{
    if (isFinished())
        return;
    const HttpTimeouts &t = shared_->options.timeouts;
    const auto limit = stage_ == Stage::connecting ? t.connect : stage_ == Stage::sending ? t.send : t.receive;
    progressAtMs_ = shared_->options.timers->nowMs();
    timer_->start(limit);
}

void HttpJob::restartReceiveTimer()
{
    if (isFinished())
        return;
    if (stage_ < Stage::waitingForHead) {
        stage_ = Stage::waitingForHead;
        restartTimer();
        return;
    }
    // Data flows: only the time of the last progress is noted; the running
    // timer looks at it when it fires (restarting it per piece costs more
    // than the piece).
    progressAtMs_ = shared_->options.timers->nowMs();
    if (!timer_->isActive())
        restartTimer();
}

void HttpJob::onTimeout()
{
    if (isFinished() || !reply_)
        return;
    const HttpTimeouts &t = shared_->options.timeouts;
    const qint64 idle = shared_->options.timers->nowMs() - progressAtMs_;
    if (stage_ >= Stage::waitingForHead && idle >= 0 && idle < t.receive.count()) {
        timer_->start(std::chrono::milliseconds(t.receive.count() - idle));
        return;
    }
    switch (stage_) {
    case Stage::connecting:
        abortWith(Abort::connectTimeout, QStringLiteral("no connection within %1 ms").arg(t.connect.count()));
        break;
    case Stage::sending:
        abortWith(Abort::sendTimeout, QStringLiteral("request not sent, stalled for %1 ms").arg(t.send.count()));
        break;
    default:
        if (streaming_ && reply_->bytesAvailable() > 0 && (!callerWaiting_ || !wokeCaller_)) {
            // A caller busy elsewhere has not taken the data yet: the network
            // is not idle. A caller waiting while data sits unread is woken
            // once; the next tick without progress ends the request.
            if (callerWaiting_) {
                wokeCaller_ = true;
                notify();
            }
            restartTimer();
            return;
        }
        abortWith(Abort::receiveTimeout, QStringLiteral("no data for %1 ms").arg(t.receive.count()));
        break;
    }
}

void HttpJob::abortWith(Abort why, const QString &message)
{
    if (isFinished())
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
    return isSuccessStatus(status);
}

void HttpJob::takeHead()
{
    head.status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    head.url = reply_->url();
    head.headers.clear();
    for (const auto &pair : reply_->rawHeaderPairs())
        head.headers.append(pair);
}

void HttpJob::acceptHead()
{
    takeHead();
    stage_ = isSuccess(head.status) ? Stage::receivingBody : Stage::receivingErrorBody;
    successHeadTaken_ = stage_ == Stage::receivingBody;
    bodyReceived_ = 0;
    const bool hasBody = currentMethod_ != "HEAD" && head.status != 204 && head.status != 304 && head.status >= 200;
    announcedLength_ = successHeadTaken_ && hasBody ? contentLength(head.headers) : std::nullopt;
    inflater_.reset();
    undecodable_ = false;
    if (const auto coding = decodedContentCoding(head.headers); coding && hasBody)
        inflater_ = std::make_unique<HttpInflater>(*coding);
}

HttpReplyHead HttpJob::replyHead() const { return HttpReplyHead{head.status, head.headers, errorBody_}; }

void HttpJob::onMetaData()
{
    if (!reply_ || stage_ >= Stage::receivingBody)
        return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status <= 0)
        return;
    if (reply_->rawHeaderPairs().isEmpty()) {
        // Every reply names at least its length or framing; QtNetwork drops
        // the whole header block when it is oversized.
        takeHead();
        abortWith(Abort::headersLost);
        return;
    }
    if (!shared_->options.allowBadCert && reply_->hasRawHeader("Date")) {
        if (const auto when = parseHttpDate(QString::fromLatin1(reply_->rawHeader("Date"))))
            shared_->options.serverClock->recordDate(reply_->url().host(), *when);
    }
    // A client that follows no redirects hands a redirect to a request that
    // accepts every status as its answer.
    const bool redirectIsAnswer = shared_->options.maxRedirects == 0 && request_.acceptAnyStatus;
    if (isRedirectStatus(status) && reply_->hasRawHeader("Location") && !redirectIsAnswer) {
        followRedirect();
        return;
    }
    acceptHead();
    const bool success = stage_ == Stage::receivingBody;
    if (success && !streaming_ && announcedLength_) {
        const qint64 length = *announcedLength_;
        if (length > request_.maxBodyBytes && !inflater_) {
            abortWith(Abort::bodyTooLarge);
            return;
        }
        if (length > 0 && length <= (qint64(1) << 28))
            head.body.reserve(qsizetype(length));
    }
    if (success && streaming_) {
        // The streaming caller gets the head now; the reply's end logs nothing more.
        shared_->log(QString::number(head.status) + u' ' + urlText(request_.url));
        notify();
    }
    restartTimer();
}

void HttpJob::onReadyRead()
{
    if (!reply_ || isFinished())
        return;
    QNetworkReply *const reply = reply_;
    onMetaData();
    if (reply_ != reply || isFinished())
        return; // a redirect was followed, or the request ended
    restartReceiveTimer();
    switch (stage_) {
    case Stage::receivingErrorBody:
        readErrorBody();
        if (errorBody_.size() >= kErrorBodyLimit)
            abortWith(Abort::errorBodyDone);
        break;
    case Stage::receivingBody:
        if (!streaming_)
            appendAvailable();
        else if (callerWaiting_)
            notify(); // a busy caller finds the data when it next asks
        break;
    default: break;
    }
}

void HttpJob::onReplyError(QNetworkReply::NetworkError error)
{
    if (isFinished() || !reply_ || reply_->isFinished() || stage_ != Stage::receivingBody ||
        !isSuccessStatus(head.status) || error == QNetworkReply::OperationCanceledError || bodyError_)
        return;
    // The body of a success failed (for example it did not decompress):
    // QtNetwork may leave such a reply unfinished, so end the request here.
    // The reply stays open until the job goes, so that a stream still hands
    // out the bytes that came before the failure.
    bodyError_ = error;
    bodyErrorText_ = reply_->errorString();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isFinished() || !reply_)
                return;
            timer_->stop();
            failForTransport();
            finish();
        },
        Qt::QueuedConnection);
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

void HttpJob::failWith(TransportErrorKind kind, std::exception_ptr inner, QString message, bool withReply)
{
    std::optional<HttpReplyHead> replied;
    if (withReply && head.status > 0)
        replied = replyHead();
    fail(std::make_exception_ptr(
        HttpError(kind, request_.method, request_.url, replied, std::move(inner), std::move(message))));
}

void HttpJob::onFinished()
{
    if (isFinished())
        return;
    timer_->stop();
    if (abort_ != Abort::none)
        failForAbort();
    else if (endedWithStatus())
        completeWithStatus();
    else
        failForTransport();
    finish();
}

// The next hop, or a badResponse failure when the redirect is refused. The
// redirect's reply ends here, whatever of its body is still to come: a body
// that is endless or slow delays nothing.
void HttpJob::followRedirect()
{
    const QUrl from = reply_->url();
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QUrl target = from.resolved(QUrl::fromEncoded(reply_->rawHeader("Location")));
    takeHead();
    timer_->stop();
    QNetworkReply *redirect = reply_;
    reply_ = nullptr;
    disconnect(redirect, nullptr, this, nullptr);
    if (!redirect->isFinished())
        redirect->abort();
    redirect->deleteLater();
    auto refuse = [&](const QString &why) {
        failWith(TransportErrorKind::badResponse, nullptr, why, true);
        finish();
    };
    if (hops_ >= shared_->options.maxRedirects)
        return refuse(QStringLiteral("too many redirects (more than %1)").arg(shared_->options.maxRedirects));
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != u"http" && scheme != u"https"))
        return refuse(QStringLiteral("redirect to an unsupported address refused"));
    if (from.scheme().toLower() == u"https" && scheme != u"https")
        return refuse(QStringLiteral("redirect from https to http refused"));
    ++hops_;
    if (!sameOrigin(from, target)) {
        request_.headers.removeIf([](const auto &header) { return isCredentialHeader(header.first); });
        target.setUserInfo(QString());
    } else if (target.userInfo().isEmpty()) {
        // The login of the address holds for its whole origin.
        target.setUserInfo(from.userInfo(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    if (status == 303 ? currentMethod_ != "HEAD" : ((status == 301 || status == 302) && currentMethod_ == "POST")) {
        currentMethod_ = "GET";
        currentBody_.clear();
    }
    currentUrl_ = target;
    head = HttpResponse{};
    head.url = target;
    uploaded_ = 0;
    refusedCertificate_.reset();
    sendCurrent();
}

// The client ended the request: a time limit, a cancel, a close, or enough
// of a failed reply's body.
void HttpJob::failForAbort()
{
    QString message;
    switch (abort_) {
    case Abort::cancelled: message = abortMessage_.isEmpty() ? QStringLiteral("cancelled") : abortMessage_; break;
    case Abort::closed: message = QStringLiteral("client closed"); break;
    case Abort::dropped: message = QStringLiteral("stream closed"); break;
    case Abort::errorBodyDone: message = QStringLiteral("status %1").arg(head.status); break;
    case Abort::headersLost: message = QStringLiteral("reply without its headers"); break;
    case Abort::undecodable: failForNetworkError(QNetworkReply::ProtocolFailure, abortMessage_); return;
    case Abort::bodyTooLarge:
        fail(std::make_exception_ptr(
            HttpBodyTooLargeError(request_.method, request_.url, replyHead(), request_.maxBodyBytes)));
        return;
    default: message = abortMessage_; break;
    }
    const TransportFailure rule = transportFailureOf(abort_, QNetworkReply::NoError, false);
    failWith(rule.kind, nullptr, std::move(message), rule.withReply);
}

// The reply came to its end with a status: that status decides. A success
// whose body could not be read (it did not decompress) has not ended so.
bool HttpJob::endedWithStatus() const
{
    if (!reply_ || bodyError_)
        return false;
    const QNetworkReply::NetworkError error = reply_->error();
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status > 0 && (error == QNetworkReply::NoError || (isHttpStatusError(error) && !isSuccessStatus(status)));
}

void HttpJob::completeWithStatus()
{
    // The streaming caller already had the head of a success, and its log line.
    const bool logged = streaming_ && stage_ == Stage::receivingBody;
    if (stage_ != Stage::receivingBody && stage_ != Stage::receivingErrorBody) {
        acceptHead(); // the head came with the end
        if (head.headers.isEmpty()) {
            failWith(TransportErrorKind::badResponse, nullptr, QStringLiteral("reply without its headers"), true);
            return;
        }
    }
    if (stage_ == Stage::receivingErrorBody) {
        readErrorBody();
        failWith(TransportErrorKind::badResponse, nullptr, QStringLiteral("status %1").arg(head.status), true);
        return;
    }
    if (!streaming_ && !appendAvailable()) {
        failForAbort();
        return;
    }
    // QtNetwork may end a reply whose connection closed early as if it were
    // complete: a body short of its announced length failed like a reset.
    const qint64 received = bodyReceived_ + (streaming_ ? reply_->bytesAvailable() : 0);
    if (announcedLength_ && received < *announcedLength_) {
        failForNetworkError(
            QNetworkReply::RemoteHostClosedError,
            QStringLiteral("connection closed after %1 of %2 body bytes").arg(received).arg(*announcedLength_));
        return;
    }
    // A compressed whole body must come to the end of its stream; a stream's
    // is checked once its caller has read it all.
    if (!streaming_ && inflater_ && !inflater_->finish()) {
        undecodable_ = true;
        failForNetworkError(QNetworkReply::ProtocolFailure, *inflater_->error());
        return;
    }
    if (!logged)
        shared_->log(QString::number(head.status) + u' ' + urlText(request_.url));
}

// The request failed below HTTP, or QtNetwork refused the reply.
void HttpJob::failForTransport()
{
    const QNetworkReply::NetworkError error = bodyError_ ? *bodyError_
                                              : reply_   ? reply_->error()
                                                         : QNetworkReply::UnknownNetworkError;
    const QString text = bodyError_ ? bodyErrorText_ : reply_ ? reply_->errorString() : QStringLiteral("no reply");
    failForNetworkError(error, text);
}

void HttpJob::failForNetworkError(QNetworkReply::NetworkError error, const QString &text)
{
    const int status = reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    const TransportFailure rule = transportFailureOf(Abort::none, error, refusedCertificate_.has_value(), status);
    if (rule.readsHead && head.status <= 0 && reply_)
        takeHead();
    std::exception_ptr inner;
    switch (rule.inner) {
    case HttpPlatformErrorType::tls:
        inner = std::make_exception_ptr(
            TlsError(refusedCertificate_ && !refusedCertificate_->isEmpty() ? *refusedCertificate_ : text));
        break;
    case HttpPlatformErrorType::socket: inner = std::make_exception_ptr(SocketError(text)); break;
    case HttpPlatformErrorType::protocol: inner = std::make_exception_ptr(HttpProtocolError(text)); break;
    case HttpPlatformErrorType::none: break;
    }
    failWith(rule.kind, std::move(inner), text, rule.withReply);
}

void HttpJob::finish()
{
    stage_ = Stage::finished;
    notify();
}

bool HttpJob::appendAvailable()
{
    if (inflater_) {
        while (reply_->bytesAvailable() > 0) {
            QByteArray compressed = reply_->read(reply_->bytesAvailable());
            bodyReceived_ += compressed.size();
            inflater_->feed(std::move(compressed));
            if (!decodeInto(head.body))
                return false;
        }
        return true;
    }
    // Read straight into the growing body: no temporary copy per piece.
    while (true) {
        const qint64 n = reply_->bytesAvailable();
        if (n <= 0)
            return true;
        const qsizetype old = head.body.size();
        if (old + n > request_.maxBodyBytes) {
            abortWith(Abort::bodyTooLarge);
            return false;
        }
        head.body.resize(old + n);
        const qint64 got = reply_->read(head.body.data() + old, n);
        head.body.resize(old + std::max<qint64>(got, 0));
        if (got <= 0)
            return true;
        bodyReceived_ += got;
    }
}

// The decoded body of a whole-body read, up to its limit.
bool HttpJob::decodeInto(QByteArray &body)
{
    do {
        if (!inflater_->decode(body, request_.maxBodyBytes - body.size() + 1)) {
            failUndecodable();
            return false;
        }
        if (body.size() > request_.maxBodyBytes) {
            abortWith(Abort::bodyTooLarge);
            return false;
        }
    } while (inflater_->hasPending());
    return true;
}

void HttpJob::readErrorBody()
{
    if (!inflater_) {
        errorBody_ += reply_->read(kErrorBodyLimit - errorBody_.size());
        return;
    }
    // Only for the message of the failure: what decodes is kept, a damaged
    // rest is dropped.
    while (errorBody_.size() < kErrorBodyLimit && reply_->bytesAvailable() > 0 && !inflater_->error()) {
        inflater_->feed(reply_->read(kErrorBodyLimit));
        inflater_->decode(errorBody_, kErrorBodyLimit - errorBody_.size());
    }
}

void HttpJob::failUndecodable()
{
    undecodable_ = true;
    const QString message = inflater_->error().value_or(QString());
    if (!isFinished()) {
        abortWith(Abort::undecodable, message);
        return;
    }
    // The reply had ended as a success; its stream's caller learns now.
    if (!failure)
        failForNetworkError(QNetworkReply::ProtocolFailure, message);
}

void HttpJob::checkBodyEnd()
{
    if (inflater_ && !failure && !undecodable_ && stage_ == Stage::finished && !inflater_->finish())
        failUndecodable();
}

qint64 HttpJob::available() const
{
    if (undecodable_)
        return 0;
    const qint64 waiting = reply_ ? reply_->bytesAvailable() : 0;
    return inflater_ && inflater_->hasPending() ? waiting + 1 : waiting;
}

QByteArray HttpJob::take()
{
    if (!reply_)
        return {};
    QByteArray data;
    if (!inflater_) {
        data = reply_->readAll();
        bodyReceived_ += data.size();
    } else if (!undecodable_) {
        // One compressed piece at a time: the reply's bounded buffer keeps
        // holding the network back while the decoder works through it.
        if (!inflater_->hasPending()) {
            QByteArray compressed = reply_->readAll();
            bodyReceived_ += compressed.size();
            inflater_->feed(std::move(compressed));
        }
        if (!inflater_->decode(data, kStreamBuffer))
            failUndecodable();
    }
    wokeCaller_ = false;
    restartReceiveTimer();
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
    if (job_ && !job_->isFinished())
        job_->abortWith(HttpJob::Abort::dropped);
}

int HttpBodyStream::status() const { return head_.status; }
const QUrl &HttpBodyStream::url() const { return head_.url; }
const HttpHeaders &HttpBodyStream::headers() const { return head_.headers; }

QCoro::Task<std::optional<QByteArray>> HttpBodyStream::next()
{
    HttpJob *job = job_.get();
    while (true) {
        if (job->available() > 0) {
            QByteArray piece = job->take();
            if (!piece.isEmpty())
                co_return piece;
            continue; // compressed bytes that made nothing yet, or a failure
        }
        if (job->isFinished()) {
            job->checkBodyEnd();
            if (job->failure)
                std::rethrow_exception(job->failure);
            co_return std::nullopt;
        }
        job->setCallerWaiting(true);
        co_await job->nextChange();
        job->setCallerWaiting(false);
    }
}

QCoro::Task<QByteArray> HttpBodyStream::readAll(qint64 limit)
{
    QByteArray all;
    while (auto piece = co_await next()) {
        if (all.size() + piece->size() > limit) {
            cancel();
            const HttpRequest &request = job_->request();
            throw HttpBodyTooLargeError(request.method, request.url,
                                        HttpReplyHead{head_.status, head_.headers, QByteArray()}, limit);
        }
        all += *piece;
    }
    co_return all;
}

void HttpBodyStream::cancel()
{
    if (!job_->isFinished())
        job_->abortWith(HttpJob::Abort::cancelled, QStringLiteral("stream cancelled"));
}

// ---------------------------------------------------------------------------
// HttpClient

HttpClient::HttpClient(HttpClientOptions options) : shared_(std::make_shared<Shared>())
{
    if (!options.serverClock)
        options.serverClock = ServerClock::shared();
    if (!options.timers)
        options.timers = systemTimerClock();
    shared_->userAgent = effectiveUserAgent(options.userAgent);
    shared_->options = std::move(options);
    shared_->nam = std::make_unique<QNetworkAccessManager>();
    shared_->nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    shared_->nam->setAutoDeleteReplies(false);
    shared_->nam->setStrictTransportSecurityEnabled(false);
    shared_->wirePool = std::make_unique<HttpWirePool>(
        std::chrono::duration_cast<std::chrono::milliseconds>(shared_->options.timeouts.keepAliveIdle));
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
    while (!job->isFinished() && !(streaming && job->stage() == HttpJob::Stage::receivingBody))
        co_await job->nextChange();
    // A stream whose body failed early still hands out what arrived, then the failure.
    if (job->failure && !(streaming && job->successHeadTaken()))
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
