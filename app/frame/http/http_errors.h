#pragma once
// Failures of the HTTP client (transport failures) and the platform errors
// they wrap.

#include "frame/enum_table.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace torvel {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// The first header of that name (case-insensitive), or none.
std::optional<QByteArray> findHeader(const HttpHeaders &headers, const QByteArray &name);

// The Content-Length header as a number of bytes; none when absent,
// unreadable or negative.
std::optional<qint64> contentLength(const HttpHeaders &headers);

enum class TransportErrorKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse,
    cancel,
    connectionError,
    unknown,
};
TORVEL_ENUM_TABLE(TransportErrorKind, {connectionTimeout, u"connectionTimeout"}, {sendTimeout, u"sendTimeout"},
                  {receiveTimeout, u"receiveTimeout"}, {badCertificate, u"badCertificate"},
                  {badResponse, u"badResponse"}, {cancel, u"cancel"}, {connectionError, u"connectionError"},
                  {unknown, u"unknown"});

inline QString transportErrorKindName(TransportErrorKind kind) { return enumText(kind); }

// What arrived of a reply: status, headers and (for failed statuses) the
// first 64 KiB of the body.
struct HttpReplyHead {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    std::optional<QByteArray> header(const QByteArray &name) const { return findHeader(headers, name); }
};

// Base of the platform errors below: a message, kept redacted.
class HttpPlatformError : public std::exception {
public:
    explicit HttpPlatformError(const QString &message);
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return what_.c_str(); }

private:
    QString message_;
    std::string what_;
};

// A TLS handshake or certificate failure of the platform's TLS layer.
class TlsError : public HttpPlatformError {
public:
    using HttpPlatformError::HttpPlatformError;
};

// A socket failure: refused, reset, closed early, host not found.
class SocketError : public HttpPlatformError {
public:
    using HttpPlatformError::HttpPlatformError;
};

// A reply that breaks HTTP: malformed, cut short, undecodable content.
class HttpProtocolError : public HttpPlatformError {
public:
    using HttpPlatformError::HttpPlatformError;
};

// An awaited operation ran out of time.
class TimeoutError : public std::exception {
public:
    const char *what() const noexcept override { return "timeout"; }
};

// A failure of a request sent by the HTTP client.
class HttpError : public std::exception {
public:
    HttpError(TransportErrorKind kind, QByteArray method, QUrl url,
              std::optional<HttpReplyHead> response = std::nullopt, std::exception_ptr inner = nullptr,
              std::optional<QString> message = std::nullopt);

    TransportErrorKind kind() const { return kind_; }
    const QByteArray &method() const { return method_; }
    const QUrl &url() const { return url_; }
    const std::optional<HttpReplyHead> &response() const { return response_; }
    const std::exception_ptr &inner() const { return inner_; }
    const std::optional<QString> &message() const { return message_; }

    // "HttpError(kind, METHOD address, status N, message)", redacted.
    QString describe() const;
    const char *what() const noexcept override { return what_.c_str(); }

private:
    TransportErrorKind kind_;
    QByteArray method_;
    QUrl url_;
    std::optional<HttpReplyHead> response_;
    std::exception_ptr inner_;
    std::optional<QString> message_;
    std::string what_;
};

// A whole body that went past the limit of its read: a failure of kind
// unknown (a network failure to the provider taxonomy) with a type of its own.
class HttpBodyTooLargeError : public HttpError {
public:
    HttpBodyTooLargeError(QByteArray method, QUrl url, std::optional<HttpReplyHead> response, qint64 limit);
    qint64 limit() const { return limit_; }

private:
    qint64 limit_;
};

} // namespace torvel
