/*
 * Turns a caught exception, or an HTTP status with its body, into a shared, read-only XtreamError,
 * and gives these errors their log text and their equality. toXtreamError sorts by exception type
 * and passes HttpError to fromTransport, which may send a wrapped inner exception back through it,
 * or a bad response on to httpStatusToXtreamError. The callers' certificate setting travels along
 * this path only to decide whether a TLS error carries a hint. Each concrete constructor fills its
 * fields first and calls cacheText last.
 */
#include "frame/http/xtream_error.h"

#include "frame/http/http_errors.h"
#include "frame/http/http_text.h"
#include "frame/redact.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace torvel {

// Joins the kind name with whichever parts are present, in a fixed order: detail, hint, message. A
// network timeout whose message is "timeout" ends in "timeout, message: timeout)", the first from
// detail() and the second from message_.
QString XtreamError::describe() const
{
    QStringList parts{xtreamErrorKindName(kind())};
    if (const auto d = detail())
        parts << *d;
    if (hint_)
        parts << QStringLiteral("hint: ") + xtreamHintName(*hint_);
    if (message_)
        parts << QStringLiteral("message: ") + *message_;
    // Redaction runs over the joined text, so whatever a subclass returns from detail() passes
    // through it as well as the message.
    return redactForLog(QStringLiteral("XtreamError(") + parts.join(QStringLiteral(", ")) + u')');
}

bool XtreamError::operator==(const XtreamError &other) const
{
    // The kind comparison has to stay ahead of sameFields: the overrides cast `other` to their own
    // class without a check, and && stops before them when the kinds differ.
    return kind() == other.kind() && message_ == other.message_ && hint_ == other.hint_ && sameFields(other);
}

XtreamAuthRejectedError::XtreamAuthRejectedError(std::optional<QString> message, std::optional<XtreamHint> hint)
    : XtreamErrorOf(std::move(message), hint)
{
    // Called in the body of the concrete constructor, when the members are set and virtual calls
    // already reach this class's overrides; during a base constructor they would not.
    cacheText();
}

XtreamAccountStatusError::XtreamAccountStatusError(AccountState status, QString statusName,
                                                   std::shared_ptr<const AccountInfo> account,
                                                   std::optional<QString> message)
    : XtreamErrorOf(std::move(message), std::nullopt), status_(status), statusName_(std::move(statusName)),
      account_(std::move(account))
{
    cacheText();
}

bool XtreamAccountStatusError::sameFields(const XtreamError &other) const
{
    const auto &o = static_cast<const XtreamAccountStatusError &>(other);
    // Accounts are compared by pointer, so two errors holding equal but separately built
    // AccountInfo objects are unequal. statusName_ takes no part.
    return status_ == o.status_ && account_ == o.account_;
}

XtreamEmptyResponseError::XtreamEmptyResponseError() : XtreamErrorOf(std::nullopt, std::nullopt) { cacheText(); }

// The error has no data of its own, so callers can share one object. The local static is built on
// first use, and the language makes that initialisation thread-safe.
std::shared_ptr<const XtreamEmptyResponseError> XtreamEmptyResponseError::instance()
{
    static const auto one = std::make_shared<const XtreamEmptyResponseError>();
    return one;
}

XtreamHtmlPageError::XtreamHtmlPageError(std::optional<QString> pageTitle)
    : XtreamErrorOf(std::move(pageTitle), std::nullopt)
{
    // The page title was handed to the base as the message, so describe() shows it under "message:
    // ".
    cacheText();
}

XtreamUnexpectedResponseError::XtreamUnexpectedResponseError(QString description, std::optional<QString> message)
    : XtreamErrorOf(std::move(message), std::nullopt), description_(std::move(description))
{
    cacheText();
}

bool XtreamUnexpectedResponseError::sameFields(const XtreamError &other) const
{
    return description_ == static_cast<const XtreamUnexpectedResponseError &>(other).description_;
}

XtreamHttpStatusError::XtreamHttpStatusError(int statusCode, std::optional<QString> message,
                                             std::optional<XtreamHint> hint)
    : XtreamErrorOf(std::move(message), hint), statusCode_(statusCode)
{
    cacheText();
}

bool XtreamHttpStatusError::sameFields(const XtreamError &other) const
{
    return statusCode_ == static_cast<const XtreamHttpStatusError &>(other).statusCode_;
}

XtreamNetworkError::XtreamNetworkError(bool isTimeout, std::optional<QString> message)
    : XtreamErrorOf(std::move(message), std::nullopt), isTimeout_(isTimeout)
{
    cacheText();
}

std::optional<QString> XtreamNetworkError::detail() const
{
    if (isTimeout_)
        return QStringLiteral("timeout");
    return std::nullopt;
}

bool XtreamNetworkError::sameFields(const XtreamError &other) const
{
    return isTimeout_ == static_cast<const XtreamNetworkError &>(other).isTimeout_;
}

XtreamTlsError::XtreamTlsError(std::optional<QString> message, std::optional<XtreamHint> hint)
    : XtreamErrorOf(std::move(message), hint)
{
    cacheText();
}

XtreamRateLimitedError::XtreamRateLimitedError(int statusCode, std::optional<std::chrono::milliseconds> retryAfter,
                                               std::optional<QString> message)
    : XtreamErrorOf(std::move(message), std::nullopt), statusCode_(statusCode), retryAfter_(retryAfter)
{
    cacheText();
}

bool XtreamRateLimitedError::sameFields(const XtreamError &other) const
{
    const auto &o = static_cast<const XtreamRateLimitedError &>(other);
    // Two absent delays are equal, while an absent one differs from a present one, even from a
    // delay of zero.
    return statusCode_ == o.statusCode_ && retryAfter_ == o.retryAfter_;
}

XtreamCancelledError::XtreamCancelledError() : XtreamErrorOf(std::nullopt, std::nullopt) { cacheText(); }

std::shared_ptr<const XtreamCancelledError> XtreamCancelledError::instance()
{
    static const auto one = std::make_shared<const XtreamCancelledError>();
    return one;
}

// ---------------------------------------------------------------------------

namespace {

// The hint proposes accepting invalid certificates, so it is left out when the caller already
// does.
std::optional<XtreamHint> certificateHint(bool allowBadCert)
{
    if (allowBadCert)
        return std::nullopt;
    return XtreamHint::allowInvalidCertificate;
}

// Redacts the message itself; callers pass the raw text.
XtreamErrorPtr network(bool timeout, const QString &message)
{
    return std::make_shared<const XtreamNetworkError>(timeout, redactForLog(message));
}

QString typeName(const std::type_info &type)
{
    int status = 0;
    // The demangled name is allocated with malloc and belongs to the caller, so it is copied into
    // a QString before being freed. On failure the mangled name is used, and freeing null does
    // nothing.
    char *name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString out = QString::fromLatin1(status == 0 && name ? name : type.name());
    std::free(name);
    return out;
}

XtreamErrorPtr fromTransport(const HttpError &e, bool allowBadCert)
{
    switch (e.kind()) {
    case TransportErrorKind::connectionTimeout:
    case TransportErrorKind::sendTimeout:
    case TransportErrorKind::receiveTimeout: return network(true, transportErrorKindName(e.kind()));
    case TransportErrorKind::badCertificate:
        return std::make_shared<const XtreamTlsError>(redactForLog(QStringLiteral("bad certificate")),
                                                      certificateHint(allowBadCert));
    case TransportErrorKind::badResponse: {
        std::optional<QString> retryAfter;
        if (e.response())
            if (const auto v = e.response()->header("retry-after"))
                retryAfter = QString::fromLatin1(*v);
        // Without a response the status passed on is 0, which matches none of the special statuses
        // and ends as a plain XtreamHttpStatusError.
        return httpStatusToXtreamError(e.response() ? e.response()->status : 0, retryAfter);
    }
    case TransportErrorKind::cancel: return XtreamCancelledError::instance();
    case TransportErrorKind::connectionError:
    case TransportErrorKind::unknown:
        if (e.inner()) {
            bool innerIsTransport = false;
            try {
                // Rethrowing is the way to learn the type behind an exception_ptr. An inner
                // HttpError is not unwrapped, so toXtreamError does not come back here through a
                // chain of nested transport errors.
                std::rethrow_exception(e.inner());
            } catch (const HttpError &) {
                innerIsTransport = true;
            } catch (...) {}
            if (!innerIsTransport)
                return toXtreamError(e.inner(), allowBadCert);
        }
        return network(false, e.message().value_or(transportErrorKindName(e.kind())));
    }
    // Reached only for a kind that has no case above.
    return network(false, transportErrorKindName(e.kind()));
}

} // namespace

// Handlers are tried from top to bottom, so a more specific type has to stand before its bases. A
// null pointer becomes a non-timeout network error, since rethrowing null is undefined.
XtreamErrorPtr toXtreamError(std::exception_ptr error, bool allowBadCert)
{
    if (!error)
        return network(false, QStringLiteral("unknown"));
    try {
        std::rethrow_exception(error);
    } catch (const XtreamError &e) {
        // The very object: the exception pointer keeps it alive.
        return XtreamErrorPtr(std::make_shared<std::exception_ptr>(error), &e);
    } catch (const HttpError &e) {
        return fromTransport(e, allowBadCert);
    } catch (const TlsError &e) {
        return std::make_shared<const XtreamTlsError>(redactForLog(e.message()), certificateHint(allowBadCert));
    } catch (const TimeoutError &) {
        return network(true, QStringLiteral("timeout"));
    } catch (const HttpPlatformError &e) { // socket and protocol errors
        return network(false, e.message());
    } catch (const std::exception &e) {
        // typeid on a polymorphic reference gives the thrown type, not std::exception. Only that
        // name goes into the message; what() is not used.
        return network(false, typeName(typeid(e)));
    } catch (...) {
        return network(false, QStringLiteral("unknown"));
    }
}

XtreamErrorPtr asXtreamError(std::exception_ptr error, bool allowBadCert)
{
    return toXtreamError(std::move(error), allowBadCert);
}

// Meant for use inside a catch block; outside one, current_exception() is null and the result is
// the "unknown" network error.
XtreamErrorPtr currentXtreamError(bool allowBadCert) { return toXtreamError(std::current_exception(), allowBadCert); }

XtreamErrorPtr httpStatusToXtreamError(int status, const std::optional<QString> &retryAfter, const QByteArray &body,
                                       const std::optional<QDateTime> &now)
{
    const qsizetype i = firstContentIndex(body);
    const bool blank = i < 0;
    // One character decides: any body whose first content byte is '<' counts as HTML, so XML does
    // too.
    const bool html = !blank && body.at(i) == '<';
    // The search covers the first 65536 bytes and is lower-cased, so the words looked for below
    // must be in lower case.
    const QString keywords = blank ? QString() : QString::fromUtf8(body.left(65536)).toLower();
    const auto delay = http_detail::parseRetryAfter(retryAfter, now);
    const std::optional<QString> title = html ? htmlTitleExcerpt(body) : std::nullopt;

    if (status == 429)
        return std::make_shared<const XtreamRateLimitedError>(429, delay, title);
    // A 503 counts as rate limiting only with a sign of it: a parsed delay, "limit_req" in the
    // body, or an HTML page naming nginx. A plain-text "nginx down" without a delay stays an
    // ordinary status error.
    if (status == 503 && (delay || keywords.contains(QStringLiteral("limit_req")) ||
                          (html && keywords.contains(QStringLiteral("nginx")))))
        return std::make_shared<const XtreamRateLimitedError>(503, delay, title);

    std::optional<XtreamHint> hint;
    // A refusal with a JSON or plain-text body gets no hint; only an empty or HTML answer does.
    if ((status == 401 || status == 403) && (blank || html))
        hint = XtreamHint::uaBlocked;
    std::optional<QString> message;
    if (html) {
        message = title;
    } else if (!blank) {
        const QString decoded = QString::fromUtf8(body.mid(i));
        // Prefers the error message found in the body and falls back to the whole text from its
        // first content byte; either is then excerpted with a limit of 400.
        message = excerptText(http_detail::xtreamErrorMessage(decoded).value_or(decoded), 400);
    }
    return std::make_shared<const XtreamHttpStatusError>(status, message, hint);
}

} // namespace torvel
