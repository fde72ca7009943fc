#pragma once
// One request of the HTTP client: its reply, stage and time limit, and what
// has arrived. Private to http_client.cpp.

#include "frame/async/change_notice.h"
#include "frame/http/http_client.h"
#include "frame/http/http_inflate.h"
#include "frame/http/http_transport_failure.h"
#include "frame/http/http_wire_reply.h"
#include "frame/timer_clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <mutex>
#include <optional>

namespace torvel {

struct HttpClient::Shared {
    HttpClientOptions options;
    QString userAgent;
    std::unique_ptr<QNetworkAccessManager> nam;
    // The kept-alive connections of the GETs the client reads itself.
    std::unique_ptr<HttpWirePool> wirePool;
    bool closed = false;
    QList<HttpJob *> jobs;

    void log(const QString &line) const;
};

// Lets a cancel callback on any thread reach the job while it exists.
struct HttpJobGate {
    std::mutex mutex;
    HttpJob *job = nullptr;
};

class HttpJob : public QObject {
public:
    // Where the current hop of the request is. A hop moves forward through
    // these; a followed redirect starts the next hop at connecting.
    enum class Stage {
        connecting,         // TCP and TLS handshake: the connect limit runs
        sending,            // the request going out: the send limit runs
        waitingForHead,     // sent; the receive limit runs until the status arrives
        receivingBody,      // a success head is in; the body arrives
        receivingErrorBody, // a failed status is in; the first 64 KiB of the body are kept
        finished,           // succeeded, or failed with `failure`
    };
    using Abort = HttpAbortReason;

    HttpJob(std::shared_ptr<HttpClient::Shared> shared, HttpRequest request, bool streaming);
    ~HttpJob() override;

    void begin();
    void sendCurrent();
    void abortWith(Abort why, const QString &message = {});
    // Data the streaming caller has not taken yet; the caller took some.
    qint64 available() const;
    QByteArray take();
    // After a stream's last piece: fails the request when its compressed
    // body did not come to its end.
    void checkBodyEnd();
    // The streaming caller is suspended until something changes.
    void setCallerWaiting(bool waiting) { callerWaiting_ = waiting; }

    Stage stage() const { return stage_; }
    const HttpRequest &request() const { return request_; }
    bool isFinished() const { return stage_ == Stage::finished; }
    // The head of a success is in: its body (and any later failure) belongs to the caller.
    bool successHeadTaken() const { return successHeadTaken_; }
    std::exception_ptr failure;
    HttpResponse head; // status, url, headers; body only for whole-body requests

    // Awaiting it suspends until something changes (headers, data, end).
    ChangeNotice::Awaiter nextChange() { return changes_.next(); }

private:
    void notify();
    // Starts the time limit of the current stage again.
    void restartTimer();
    // Data or the reply's head is arriving: at least waitingForHead, receive limit.
    void restartReceiveTimer();
    void onTimeout();
    void onMetaData();
    void onReadyRead();
    void onReplyError(QNetworkReply::NetworkError error);
    void takeHead();
    // Takes the reply's head and enters the body stage its status calls for.
    void acceptHead();
    // False when the body went past its limit or did not decode (the
    // request is then aborted).
    bool appendAvailable();
    bool decodeInto(QByteArray &body);
    // The first 64 KiB of a failed status's body, decoded when compressed.
    void readErrorBody();
    // The compressed body of a success did not decode: the request fails.
    void failUndecodable();
    bool isSuccess(int status) const;
    void fail(std::exception_ptr error);
    void failWith(TransportErrorKind kind, std::exception_ptr inner, QString message, bool withReply);
    HttpReplyHead replyHead() const;

    // The end of a hop, step by step in the order of the rules.
    void onFinished();
    // A redirect is followed as soon as its head is in: its body is not read.
    void followRedirect();
    void failForAbort();
    bool endedWithStatus() const;
    void completeWithStatus();
    void failForTransport();
    void failForNetworkError(QNetworkReply::NetworkError error, const QString &text);
    void finish();

    std::shared_ptr<HttpClient::Shared> shared_;
    HttpRequest request_;
    bool streaming_;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<ClockTimer> timer_;
    qint64 progressAtMs_ = 0; // the last progress of the current stage, on the client's clock
    Stage stage_ = Stage::connecting;
    Abort abort_ = Abort::none;
    QString abortMessage_;
    // The TLS layer's complaints about the certificate of this hop, when refused.
    std::optional<QString> refusedCertificate_;
    QByteArray errorBody_;
    // An error QtNetwork reported for the body of a success (it may never
    // finish such a reply on its own).
    std::optional<QNetworkReply::NetworkError> bodyError_;
    QString bodyErrorText_;
    // Of the current success body: its announced length when it is sent as
    // it is, and the bytes read from the reply so far.
    std::optional<qint64> announcedLength_;
    qint64 bodyReceived_ = 0;
    // Decodes the current body when it is compressed.
    std::unique_ptr<HttpInflater> inflater_;
    bool undecodable_ = false;
    bool callerWaiting_ = false;
    bool successHeadTaken_ = false;
    bool wokeCaller_ = false;
    qint64 uploaded_ = 0;
    QUrl currentUrl_;
    QByteArray currentMethod_;
    QByteArray currentBody_;
    int hops_ = 0;
    std::shared_ptr<HttpJobGate> gate_;
    ChangeNotice changes_;
    CancelRegistration cancelRegistration_;
};

} // namespace torvel
