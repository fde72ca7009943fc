/*
 * Builds the text of transport failures and looks up reply headers. Messages pass through
 * redactForLog when an error is constructed, and HttpError then composes its what() text once from
 * kind, method, address, status and message. what() can therefore hand out a stored string without
 * allocating or throwing.
 */
#include "frame/http/http_errors.h"

#include "frame/redact.h"

namespace torvel {

std::optional<QByteArray> findHeader(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return std::nullopt;
}

std::optional<qint64> contentLength(const HttpHeaders &headers)
{
    const std::optional<QByteArray> header = findHeader(headers, "Content-Length");
    if (!header)
        return std::nullopt;
    bool ok = false;
    // Text that is no number, or one too large for 64 bits, clears ok, so "12, 12" gives none
    // rather than 12.
    const qint64 length = header->trimmed().toLongLong(&ok);
    if (!ok || length < 0)
        return std::nullopt;
    return length;
}

HttpPlatformError::HttpPlatformError(const QString &message)
    : message_(redactForLog(message)), what_(message_.toStdString())
{}

HttpError::HttpError(TransportErrorKind kind, QByteArray method, QUrl url, std::optional<HttpReplyHead> response,
                     std::exception_ptr inner, std::optional<QString> message)
    : kind_(kind), method_(std::move(method)), url_(std::move(url)), response_(std::move(response)),
      inner_(std::move(inner)), message_(message ? std::optional<QString>(redactForLog(*message)) : std::nullopt)
{
    // Must come after the initialiser list, since describe() reads the members set there.
    what_ = describe().toStdString();
}

QString HttpError::describe() const
{
    QString text = QStringLiteral("HttpError(") + transportErrorKindName(kind_) + QStringLiteral(", ") +
                   QString::fromLatin1(method_) + u' ' + url_.toString(QUrl::FullyEncoded);
    if (response_)
        text += QStringLiteral(", status ") + QString::number(response_->status);
    if (message_)
        text += QStringLiteral(", ") + *message_;
    // url_ is stored as given, user information included, so the whole line is redacted here even
    // though message_ already was.
    return redactForLog(text + u')');
}

HttpBodyTooLargeError::HttpBodyTooLargeError(QByteArray method, QUrl url, std::optional<HttpReplyHead> response,
                                             qint64 limit)
    : HttpError(TransportErrorKind::unknown, std::move(method), std::move(url), std::move(response), nullptr,
                QStringLiteral("body larger than %1 bytes").arg(limit)),
      limit_(limit)
{}

} // namespace torvel
