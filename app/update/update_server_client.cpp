/*
 * Asks the update servers for the release and policy texts. UpdateServerClient tries its base
 * addresses in order, and query() turns one exchange into either a reply or an UpdateApiError that
 * decides whether the next address is worth asking. UpdateServerHolder puts off creating its
 * server until the first question and drops it after an exception, so the following question
 * starts with a new one.
 */
#include "update/update_server_client.h"

#include "frame/http/http_errors.h"
#include "frame/json.h"

#include <QUrlQuery>

#include <typeinfo>

namespace torvel {

UpdateServerClient::UpdateServerClient(UpdateServerSettings settings) : settings_(std::move(settings))
{
    HttpClientOptions options;
    options.timeouts = settings_.timeouts;
    options.maxRedirects = 0;
    options.tlsConfiguration = settings_.trust;
    http_ = createHttpClient(std::move(options));
}

void UpdateServerClient::log(const QString &line) const
{
    if (settings_.log)
        settings_.log(line);
}

QCoro::Task<VersionResult> UpdateServerClient::fetchVersion(QString platform)
{
    // This is the answer when there are no base addresses.
    VersionResult result = UpdateApiError::network;
    for (const QUrl &base : settings_.baseUrls) {
        auto asking = query(base, platform);
        result = co_await asking;
        // A reply or a server's refusal is final, while network and TLS failures move on to the
        // next address. If all fail, the last error is returned. The reply is tested first because
        // std::get throws on the other alternative.
        if (std::holds_alternative<VersionReply>(result) || std::get<UpdateApiError>(result) == UpdateApiError::server)
            break;
    }
    co_return result;
}

bool isTlsFailure(std::exception_ptr error)
{
    // Follows the chain of inner errors through at most four levels, so a TLS error wrapped in two
    // HttpErrors is found in the third round. A null error gives false.
    for (int step = 0; step < 4 && error; ++step) {
        try {
            std::rethrow_exception(error);
        } catch (const TlsError &) {
            return true;
        } catch (const HttpError &e) {
            if (e.kind() == TransportErrorKind::badCertificate)
                return true;
            error = e.inner();
        } catch (...) {
            return false;
        }
    }
    return false;
}

QCoro::Task<VersionResult> UpdateServerClient::query(QUrl base, QString platform)
{
    bool ok = false;
    const int build = settings_.build.toInt(&ok);
    // A build that is not a number is sent as 1.
    const QString buildText = QString::number(ok ? build : 1);
    // Resolving replaces whatever follows the last slash of the base: /api/ leads to /api/version,
    // but /api leads to /version.
    QUrl address = base.resolved(QUrl(QStringLiteral("version")));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("platform"), platform);
    query.addQueryItem(QStringLiteral("channel"), QStringLiteral("stable"));
    address.setQuery(query);

    HttpRequest request = HttpRequest::get(address);
    request.acceptAnyStatus = true;
    request.headers = {
        {"User-Agent", QStringLiteral("TorvelPlayer/%1+%2 (%3)").arg(settings_.version, buildText, platform).toUtf8()},
        {"X-Torvel-Client", QStringLiteral("%1/%2+%3").arg(platform, settings_.version, buildText).toUtf8()},
    };
    std::exception_ptr failure;
    HttpResponse response;
    try {
        auto sending = http_->send(std::move(request));
        response = co_await sending;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        QString name;
        try {
            std::rethrow_exception(failure);
        } catch (const HttpError &e) {
            name = transportErrorKindName(e.kind());
        } catch (const std::exception &e) {
            name = QString::fromLatin1(typeid(e).name());
        } catch (...) {
            name = QStringLiteral("unknown");
        }
        log(QStringLiteral("update GET version failed: ") + name);
        // The kind of failure matters to the caller, but both values let fetchVersion() try the
        // next address.
        co_return isTlsFailure(failure) ? UpdateApiError::tls : UpdateApiError::network;
    }
    log(QStringLiteral("update GET version -> ") + QString::number(response.status));
    if (response.status >= 300 && response.status <= 399)
        co_return UpdateApiError::network;
    // An answer counts just when it came over https from the host that was asked.
    if (response.url.scheme() != QLatin1String("https") ||
        response.url.host().compare(base.host(), Qt::CaseInsensitive) != 0)
        co_return UpdateApiError::network;
    if (response.body.isEmpty())
        co_return UpdateApiError::network;
    const Json body = Json::parse(response.body.constBegin(), response.body.constEnd(), nullptr, false);
    // This comes before the status check: a 500 with an HTML page is a network failure and the
    // next address is tried, while a 500 with a JSON object is the server's own answer and ends
    // the search.
    if (body.is_discarded() || !body.is_object())
        co_return UpdateApiError::network;
    const Json *okMember = jsonMember(body, "ok");
    // "ok" has to be the boolean true; a 1 or the text "true" is refused.
    if (response.status != 200 || !okMember || !okMember->is_boolean() || !okMember->get<bool>())
        co_return UpdateApiError::server;
    // The lenient reader: a number reads as its digits, a blank text as none.
    co_return VersionReply{jsonString(jsonMember(body, "release")), jsonString(jsonMember(body, "policy"))};
}

QCoro::Task<VersionResult> UpdateServerHolder::fetchVersion(QString platform)
{
    // The local pointer keeps the server alive during the wait, even if another call resets
    // server_ meanwhile.
    std::shared_ptr<UpdateServer> server = server_;
    bool failed = false;
    if (!server) {
        try {
            auto creating = factory_();
            server = co_await creating;
        } catch (...) {
            failed = true;
        }
        // Nothing is stored after a failed creation, so the next call runs the factory again.
        if (failed || !server)
            co_return UpdateApiError::network;
        server_ = server;
    }
    VersionResult result = UpdateApiError::network;
    try {
        auto asking = server->fetchVersion(std::move(platform));
        result = co_await asking;
    } catch (...) {
        failed = true;
    }
    // Just an exception discards the server. An UpdateApiError returned in the normal way keeps it
    // for the next call.
    if (failed) {
        server_.reset();
        co_return UpdateApiError::network;
    }
    co_return result;
}

} // namespace torvel
