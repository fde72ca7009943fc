#pragma once
// The one typed failure of a request to a provider. Screens pick their
// wording by kind and hint; raw error text is never shown.

#include "frame/enum_table.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace torvel {

// Defined with the playlist domain values.
enum class AccountState;
class AccountInfo;

enum class XtreamErrorKind {
    authRejected,
    accountStatus,
    emptyResponse,
    htmlPage,
    unexpectedResponse,
    httpStatus,
    network,
    tls,
    rateLimited,
    cancelled,
};
TORVEL_ENUM_TABLE(XtreamErrorKind, {authRejected, u"authRejected"}, {accountStatus, u"accountStatus"},
                  {emptyResponse, u"emptyResponse"}, {htmlPage, u"htmlPage"},
                  {unexpectedResponse, u"unexpectedResponse"}, {httpStatus, u"httpStatus"}, {network, u"network"},
                  {tls, u"tls"}, {rateLimited, u"rateLimited"}, {cancelled, u"cancelled"});

enum class XtreamHint {
    uaBlocked,               // the server refuses this client, typically by its user agent
    passwordSlash,           // the login was refused and the password contains "/"
    allowInvalidCertificate, // accepting invalid certificates for this playlist may help
};
TORVEL_ENUM_TABLE(XtreamHint, {uaBlocked, u"uaBlocked"}, {passwordSlash, u"passwordSlash"},
                  {allowInvalidCertificate, u"allowInvalidCertificate"});

inline QString xtreamErrorKindName(XtreamErrorKind kind) { return enumText(kind); }
inline QString xtreamHintName(XtreamHint hint) { return enumText(hint); }

class XtreamError : public std::exception {
public:
    ~XtreamError() override = default;

    virtual XtreamErrorKind kind() const = 0;
    virtual std::optional<QString> detail() const { return std::nullopt; }
    const std::optional<QString> &message() const { return message_; }
    const std::optional<XtreamHint> &hint() const { return hint_; }

    // "XtreamError(kind, detail, hint: h, message: m)" with the absent parts
    // left out, redacted.
    QString describe() const;
    const char *what() const noexcept override { return what_.c_str(); }

    // Throws a copy of the concrete error.
    [[noreturn]] virtual void raise() const = 0;
    virtual std::exception_ptr toExceptionPtr() const = 0;
    // A copy of the concrete error with another message.
    virtual std::exception_ptr withMessage(std::optional<QString> message) const = 0;

    bool operator==(const XtreamError &other) const;

protected:
    XtreamError(std::optional<QString> message, std::optional<XtreamHint> hint)
        : message_(std::move(message)), hint_(hint)
    {}
    XtreamError(const XtreamError &) = default;
    // Called by each concrete constructor once its own fields are set.
    void cacheText() { what_ = describe().toStdString(); }
    void replaceMessage(std::optional<QString> message)
    {
        message_ = std::move(message);
        cacheText();
    }
    virtual bool sameFields(const XtreamError &) const { return true; }

private:
    std::optional<QString> message_;
    std::optional<XtreamHint> hint_;
    std::string what_;
};

template <typename Self, XtreamErrorKind K>
class XtreamErrorOf : public XtreamError {
public:
    static constexpr XtreamErrorKind staticKind = K;
    XtreamErrorKind kind() const override { return K; }
    [[noreturn]] void raise() const override { throw static_cast<const Self &>(*this); }
    std::exception_ptr toExceptionPtr() const override
    {
        return std::make_exception_ptr(static_cast<const Self &>(*this));
    }
    std::exception_ptr withMessage(std::optional<QString> message) const override
    {
        Self copy(static_cast<const Self &>(*this));
        copy.replaceMessage(std::move(message));
        return std::make_exception_ptr(std::move(copy));
    }

protected:
    using XtreamError::XtreamError;
};

class XtreamAuthRejectedError final : public XtreamErrorOf<XtreamAuthRejectedError, XtreamErrorKind::authRejected> {
public:
    explicit XtreamAuthRejectedError(std::optional<QString> message = std::nullopt,
                                     std::optional<XtreamHint> hint = std::nullopt);
};

class XtreamAccountStatusError final : public XtreamErrorOf<XtreamAccountStatusError, XtreamErrorKind::accountStatus> {
public:
    // statusName is the name of status (expired, banned or disabled).
    XtreamAccountStatusError(AccountState status, QString statusName, std::shared_ptr<const AccountInfo> account,
                             std::optional<QString> message = std::nullopt);
    AccountState status() const { return status_; }
    const std::shared_ptr<const AccountInfo> &account() const { return account_; }
    std::optional<QString> detail() const override { return statusName_; }

protected:
    bool sameFields(const XtreamError &other) const override;

private:
    AccountState status_;
    QString statusName_;
    std::shared_ptr<const AccountInfo> account_;
};

class XtreamEmptyResponseError final : public XtreamErrorOf<XtreamEmptyResponseError, XtreamErrorKind::emptyResponse> {
public:
    XtreamEmptyResponseError();
    static std::shared_ptr<const XtreamEmptyResponseError> instance();
};

class XtreamHtmlPageError final : public XtreamErrorOf<XtreamHtmlPageError, XtreamErrorKind::htmlPage> {
public:
    explicit XtreamHtmlPageError(std::optional<QString> pageTitle = std::nullopt);
};

class XtreamUnexpectedResponseError final
    : public XtreamErrorOf<XtreamUnexpectedResponseError, XtreamErrorKind::unexpectedResponse> {
public:
    explicit XtreamUnexpectedResponseError(QString description, std::optional<QString> message = std::nullopt);
    const QString &description() const { return description_; }
    std::optional<QString> detail() const override { return description_; }

protected:
    bool sameFields(const XtreamError &other) const override;

private:
    QString description_;
};

class XtreamHttpStatusError final : public XtreamErrorOf<XtreamHttpStatusError, XtreamErrorKind::httpStatus> {
public:
    explicit XtreamHttpStatusError(int statusCode, std::optional<QString> message = std::nullopt,
                                   std::optional<XtreamHint> hint = std::nullopt);
    int statusCode() const { return statusCode_; }
    std::optional<QString> detail() const override { return QString::number(statusCode_); }

protected:
    bool sameFields(const XtreamError &other) const override;

private:
    int statusCode_;
};

class XtreamNetworkError final : public XtreamErrorOf<XtreamNetworkError, XtreamErrorKind::network> {
public:
    explicit XtreamNetworkError(bool isTimeout, std::optional<QString> message = std::nullopt);
    bool isTimeout() const { return isTimeout_; }
    std::optional<QString> detail() const override;

protected:
    bool sameFields(const XtreamError &other) const override;

private:
    bool isTimeout_;
};

class XtreamTlsError final : public XtreamErrorOf<XtreamTlsError, XtreamErrorKind::tls> {
public:
    explicit XtreamTlsError(std::optional<QString> message = std::nullopt,
                            std::optional<XtreamHint> hint = std::nullopt);
};

class XtreamRateLimitedError final : public XtreamErrorOf<XtreamRateLimitedError, XtreamErrorKind::rateLimited> {
public:
    XtreamRateLimitedError(int statusCode, std::optional<std::chrono::milliseconds> retryAfter,
                           std::optional<QString> message = std::nullopt);
    int statusCode() const { return statusCode_; }
    const std::optional<std::chrono::milliseconds> &retryAfter() const { return retryAfter_; }

protected:
    bool sameFields(const XtreamError &other) const override;

private:
    int statusCode_;
    std::optional<std::chrono::milliseconds> retryAfter_;
};

class XtreamCancelledError final : public XtreamErrorOf<XtreamCancelledError, XtreamErrorKind::cancelled> {
public:
    XtreamCancelledError();
    static std::shared_ptr<const XtreamCancelledError> instance();
};

using XtreamErrorPtr = std::shared_ptr<const XtreamError>;

// Any failure as an XtreamError; an XtreamError comes back unchanged (the
// very object). allowBadCert is the flag of the client that made the request.
XtreamErrorPtr toXtreamError(std::exception_ptr error, bool allowBadCert);
XtreamErrorPtr asXtreamError(std::exception_ptr error, bool allowBadCert);
// The failure being handled (inside a catch block).
XtreamErrorPtr currentXtreamError(bool allowBadCert);

// A failed HTTP status as rateLimited or httpStatus, judged with the
// reply's Retry-After value and body. now defaults to the current UTC time.
XtreamErrorPtr httpStatusToXtreamError(int status, const std::optional<QString> &retryAfter,
                                       const QByteArray &body = {}, const std::optional<QDateTime> &now = std::nullopt);

} // namespace torvel
