#pragma once
// One request of the HTTP client: its reply, phase and time limit, and what
// has arrived. Private to http_client.cpp.

#include "frame/async/change_notice.h"
#include "frame/http/http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <mutex>

namespace torvel {

struct HttpClient::Shared {
    HttpClientOptions options;
    QString userAgent;
    std::unique_ptr<QNetworkAccessManager> nam;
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
    enum class Phase { connecting, sending, receiving };
    enum class Abort { none, connectTimeout, sendTimeout, receiveTimeout, cancelled, closed, dropped, errorBodyDone };

    HttpJob(std::shared_ptr<HttpClient::Shared> shared, HttpRequest request, bool streaming);
    ~HttpJob() override;

    void begin();
    void sendCurrent();
    bool followRedirect();
    void abortWith(Abort why, const QString &message = {});
    // Data the streaming caller has not taken yet; the caller took some.
    qint64 available() const;
    QByteArray take();

    bool headersReady = false;
    bool finished = false;
    bool success = false;
    std::exception_ptr failure;
    HttpResponse head; // status, url, headers; body only for whole-body requests

    // Awaiting it suspends until something changes (headers, data, end).
    ChangeNotice::Awaiter nextChange() { return changes_.next(); }

private:
    void notify();
    void restartTimer(Phase phase);
    void onTimeout();
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void takeHead();
    void appendAvailable();
    bool isSuccess(int status) const;
    void fail(std::exception_ptr error);
    HttpReplyHead replyHead() const;

    std::shared_ptr<HttpClient::Shared> shared_;
    HttpRequest request_;
    bool streaming_;
    QPointer<QNetworkReply> reply_;
    QTimer timer_;
    Phase phase_ = Phase::connecting;
    Abort abort_ = Abort::none;
    QString abortMessage_;
    bool certificateRefused_ = false;
    QString certificateText_;
    bool errorMode_ = false;
    QByteArray errorBody_;
    bool loggedSuccess_ = false;
    qint64 uploaded_ = 0;
    QUrl currentUrl_;
    QByteArray currentMethod_;
    QByteArray currentBody_;
    int hops_ = 0;
    bool metaSeen_ = false;
    bool redirectPending_ = false;
    std::shared_ptr<HttpJobGate> gate_;
    ChangeNotice changes_;
    CancelRegistration cancelRegistration_;
};

} // namespace torvel
