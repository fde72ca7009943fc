#pragma once
// The update server client: asks the update server, at one to three base
// addresses in turn, which release is current for this platform, and brings
// back the two signed envelopes as texts (checked later by the controller).

#include "frame/http/http_client.h"

#include <QList>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace torvel {

using UpdateLog = std::function<void(const QString &line)>;

struct VersionReply {
    std::optional<QString> release; // the release manifest envelope
    std::optional<QString> policy;  // the update policy envelope
    friend bool operator==(const VersionReply &, const VersionReply &) = default;
};

enum class UpdateApiError { network, server, tls };

using VersionResult = std::variant<VersionReply, UpdateApiError>;

// What the controller asks of the update server.
class UpdateServer {
public:
    virtual ~UpdateServer() = default;
    // Never throws: every failure is an UpdateApiError.
    virtual QCoro::Task<VersionResult> fetchVersion(QString platform) = 0;
};

struct UpdateServerSettings {
    // Each ending in "/", in setting order.
    QList<QUrl> baseUrls;
    // The application's version text and build number (a build that is not
    // an integer counts as 1).
    QString version;
    QString build;
    // The roots the client trusts, given by the caller (the extended trust
    // context in the application).
    QSslConfiguration trust;
    HttpTimeouts timeouts{std::chrono::seconds(10), std::chrono::seconds(15), std::chrono::seconds(15),
                          std::chrono::seconds(15)};
    UpdateLog log;
};

class UpdateServerClient final : public UpdateServer {
public:
    explicit UpdateServerClient(UpdateServerSettings settings);
    QCoro::Task<VersionResult> fetchVersion(QString platform) override;

private:
    QCoro::Task<VersionResult> query(QUrl base, QString platform);
    void log(const QString &line) const;

    UpdateServerSettings settings_;
    std::unique_ptr<HttpClient> http_;
};

// Whether a failure is a TLS one: a TLS error, or a client error of the kind
// "bad certificate", found within four steps down the wrapped errors.
bool isTlsFailure(std::exception_ptr error);

// Creates the client on first use; a failing creation or query gives
// `network` and the next query creates the client again.
class UpdateServerHolder final : public UpdateServer {
public:
    using Factory = std::function<QCoro::Task<std::shared_ptr<UpdateServer>>()>;
    explicit UpdateServerHolder(Factory factory) : factory_(std::move(factory)) {}
    QCoro::Task<VersionResult> fetchVersion(QString platform) override;

private:
    Factory factory_;
    std::shared_ptr<UpdateServer> server_;
};

} // namespace torvel
