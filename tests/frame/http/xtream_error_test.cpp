// The provider error taxonomy: mapping of failed statuses and of every kind
// of failure, and the redacted text form.

#include "frame/http/http_errors.h"
#include "frame/http/xtream_error.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace torvel;
using namespace std::chrono_literals;

namespace {

const QDateTime kNow(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC);

struct Expect {
    XtreamErrorKind kind;
    std::optional<int> status;
    std::optional<std::chrono::milliseconds> retryAfter;
    std::optional<XtreamHint> hint;
    std::optional<QString> message;
};

void check(const XtreamError &e, const Expect &x)
{
    EXPECT_EQ(e.kind(), x.kind) << e.what();
    EXPECT_EQ(e.hint(), x.hint) << e.what();
    EXPECT_EQ(e.message(), x.message) << e.what();
    if (const auto *r = dynamic_cast<const XtreamRateLimitedError *>(&e)) {
        EXPECT_EQ(std::optional<int>(r->statusCode()), x.status);
        EXPECT_EQ(r->retryAfter(), x.retryAfter);
    } else if (const auto *h = dynamic_cast<const XtreamHttpStatusError *>(&e)) {
        EXPECT_EQ(std::optional<int>(h->statusCode()), x.status);
    }
}

HttpError transport(TransportErrorKind kind, std::exception_ptr inner = nullptr,
                    std::optional<QString> message = std::nullopt, std::optional<HttpReplyHead> reply = std::nullopt)
{
    return HttpError(kind, "GET", QUrl(QStringLiteral("http://provider.test/player_api.php?username=u&password=p")),
                     std::move(reply), std::move(inner), std::move(message));
}

} // namespace

TEST(XtreamError, FailedStatusesByStatusRetryAfterAndBody)
{
    const QByteArray nginx503 = "<html><head><title>503 Service Temporarily Unavailable</title></head>"
                                "<body><center>nginx</center></body></html>";
    const QByteArray json403 = R"({"user_info":{"auth":0},"message":")" + QByteArray(450, 'm') + R"("})";
    struct Case {
        const char *name;
        int status;
        std::optional<QString> retryAfter;
        QByteArray body;
        Expect expect;
    } cases[] = {
        {"429 with seconds", 429, QStringLiteral("120"), {}, {XtreamErrorKind::rateLimited, 429, 120s}},
        {"429 capped at a day", 429, QStringLiteral("90000"), {}, {XtreamErrorKind::rateLimited, 429, 24h}},
        {"429 date in the past",
         429,
         QStringLiteral("Wed, 01 May 2024 11:00:00 GMT"),
         {},
         {XtreamErrorKind::rateLimited, 429, 0s}},
        {"429 unreadable wait", 429, QStringLiteral("later"), {}, {XtreamErrorKind::rateLimited, 429}},
        {"429 html title as message",
         429,
         std::nullopt,
         "<title>Slow down</title>",
         {XtreamErrorKind::rateLimited, 429, std::nullopt, std::nullopt, QStringLiteral("Slow down")}},
        {"429 json body has no message", 429, std::nullopt, R"({"message":"x"})", {XtreamErrorKind::rateLimited, 429}},
        {"503 empty", 503, std::nullopt, {}, {XtreamErrorKind::httpStatus, 503}},
        {"503 with wait", 503, QStringLiteral("30"), {}, {XtreamErrorKind::rateLimited, 503, 30s}},
        {"503 nginx page",
         503,
         std::nullopt,
         nginx503,
         {XtreamErrorKind::rateLimited, 503, std::nullopt, std::nullopt,
          QStringLiteral("503 Service Temporarily Unavailable")}},
        {"503 limit_req in any body",
         503,
         std::nullopt,
         "LIMIT_REQ zone exceeded",
         {XtreamErrorKind::rateLimited, 503}},
        {"503 text mentioning nginx is not html",
         503,
         std::nullopt,
         "nginx says no",
         {XtreamErrorKind::httpStatus, 503, std::nullopt, std::nullopt, QStringLiteral("nginx says no")}},
        {"403 empty", 403, std::nullopt, {}, {XtreamErrorKind::httpStatus, 403, std::nullopt, XtreamHint::uaBlocked}},
        {"401 blank",
         401,
         std::nullopt,
         " \r\n",
         {XtreamErrorKind::httpStatus, 401, std::nullopt, XtreamHint::uaBlocked}},
        {"403 html page",
         403,
         std::nullopt,
         "\xEF\xBB\xBF  <html><title>Access denied</title>",
         {XtreamErrorKind::httpStatus, 403, std::nullopt, XtreamHint::uaBlocked, QStringLiteral("Access denied")}},
        {"403 json message cut",
         403,
         std::nullopt,
         json403,
         {XtreamErrorKind::httpStatus, 403, std::nullopt, std::nullopt, QString(400, u'm') + QChar(0x2026)}},
        {"404 plain text",
         404,
         std::nullopt,
         "  Not <b>here</b>  ",
         {XtreamErrorKind::httpStatus, 404, std::nullopt, std::nullopt, QStringLiteral("Not here")}},
        {"500 json without message uses the text",
         500,
         std::nullopt,
         R"({"code":7})",
         {XtreamErrorKind::httpStatus, 500, std::nullopt, std::nullopt, QStringLiteral(R"({"code":7})")}},
        {"status 0", 0, std::nullopt, {}, {XtreamErrorKind::httpStatus, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        check(*httpStatusToXtreamError(c.status, c.retryAfter, c.body, kNow), c.expect);
    }
}

TEST(XtreamError, EveryFailureBecomesOneKind)
{
    const auto tlsInner = std::make_exception_ptr(TlsError(QStringLiteral("handshake failed")));
    HttpReplyHead limited{429, {{"Retry-After", "60"}}, "<title>ignored</title>"};
    struct Case {
        const char *name;
        std::exception_ptr error;
        bool allowBadCert;
        Expect expect;
        bool timeout = false;
    } cases[] = {
        {"connect timeout",
         std::make_exception_ptr(transport(TransportErrorKind::connectionTimeout)),
         false,
         {XtreamErrorKind::network, {}, {}, {}, QStringLiteral("connectionTimeout")},
         true},
        {"send timeout",
         std::make_exception_ptr(transport(TransportErrorKind::sendTimeout)),
         false,
         {XtreamErrorKind::network, {}, {}, {}, QStringLiteral("sendTimeout")},
         true},
        {"receive timeout",
         std::make_exception_ptr(transport(TransportErrorKind::receiveTimeout)),
         false,
         {XtreamErrorKind::network, {}, {}, {}, QStringLiteral("receiveTimeout")},
         true},
        {"bad certificate",
         std::make_exception_ptr(transport(TransportErrorKind::badCertificate)),
         false,
         {XtreamErrorKind::tls, {}, {}, XtreamHint::allowInvalidCertificate, QStringLiteral("bad certificate")}},
        {"bad certificate, allowed",
         std::make_exception_ptr(transport(TransportErrorKind::badCertificate)),
         true,
         {XtreamErrorKind::tls, {}, {}, {}, QStringLiteral("bad certificate")}},
        {"bad response uses status and retry-after, not the body",
         std::make_exception_ptr(transport(TransportErrorKind::badResponse, nullptr, std::nullopt, limited)),
         false,
         {XtreamErrorKind::rateLimited, 429, 60s}},
        {"bad response without reply",
         std::make_exception_ptr(transport(TransportErrorKind::badResponse)),
         false,
         {XtreamErrorKind::httpStatus, 0}},
        {"cancel", std::make_exception_ptr(transport(TransportErrorKind::cancel)), false, {XtreamErrorKind::cancelled}},
        {"unknown wrapping tls",
         std::make_exception_ptr(transport(TransportErrorKind::unknown, tlsInner)),
         false,
         {XtreamErrorKind::tls, {}, {}, XtreamHint::allowInvalidCertificate, QStringLiteral("handshake failed")}},
        {"connection error wrapping tls, allowed",
         std::make_exception_ptr(transport(TransportErrorKind::connectionError, tlsInner)),
         true,
         {XtreamErrorKind::tls, {}, {}, {}, QStringLiteral("handshake failed")}},
        {"connection error with message",
         std::make_exception_ptr(transport(TransportErrorKind::connectionError, nullptr, QStringLiteral("refused"))),
         false,
         {XtreamErrorKind::network, {}, {}, {}, QStringLiteral("refused")}},
        {"unknown without anything",
         std::make_exception_ptr(transport(TransportErrorKind::unknown)),
         false,
         {XtreamErrorKind::network, {}, {}, {}, QStringLiteral("unknown")}},
        {"wrapping another transport failure",
         std::make_exception_ptr(transport(TransportErrorKind::connectionError,
                                           std::make_exception_ptr(transport(TransportErrorKind::cancel)))),
         false,
         {XtreamErrorKind::network, {}, {}, {}, QStringLiteral("connectionError")}},
        {"wrapping a socket error",
         std::make_exception_ptr(transport(TransportErrorKind::connectionError,
                                           std::make_exception_ptr(SocketError(QStringLiteral("Connection reset"))))),
         false,
         {XtreamErrorKind::network, {}, {}, {}, QStringLiteral("Connection reset")}},
        {"platform tls error",
         tlsInner,
         false,
         {XtreamErrorKind::tls, {}, {}, XtreamHint::allowInvalidCertificate, QStringLiteral("handshake failed")}},
        {"awaited operation timed out",
         std::make_exception_ptr(TimeoutError()),
         false,
         {XtreamErrorKind::network, {}, {}, {}, QStringLiteral("timeout")},
         true},
        {"socket error",
         std::make_exception_ptr(SocketError(QStringLiteral("Host not found"))),
         false,
         {XtreamErrorKind::network, {}, {}, {}, QStringLiteral("Host not found")}},
        {"protocol error",
         std::make_exception_ptr(HttpProtocolError(QStringLiteral("bad chunk"))),
         false,
         {XtreamErrorKind::network, {}, {}, {}, QStringLiteral("bad chunk")}},
        {"other exception by type name",
         std::make_exception_ptr(std::logic_error("secret detail")),
         false,
         {XtreamErrorKind::network, {}, {}, {}, QStringLiteral("std::logic_error")}},
        {"not an exception",
         std::make_exception_ptr(42),
         false,
         {XtreamErrorKind::network, {}, {}, {}, QStringLiteral("unknown")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = toXtreamError(c.error, c.allowBadCert);
        check(*e, c.expect);
        if (const auto *n = dynamic_cast<const XtreamNetworkError *>(e.get())) {
            EXPECT_EQ(n->isTimeout(), c.timeout);
            EXPECT_EQ(n->detail(), c.timeout ? std::optional<QString>(QStringLiteral("timeout")) : std::nullopt);
        }
        EXPECT_EQ(*asXtreamError(c.error, c.allowBadCert), *e);
    }
}

TEST(XtreamError, AnXtreamErrorComesBackUnchanged)
{
    const auto error = std::make_exception_ptr(XtreamUnexpectedResponseError(QStringLiteral("login: no user_info")));
    const auto first = toXtreamError(error, false);
    const auto again = toXtreamError(error, true);
    EXPECT_EQ(first.get(), again.get()); // the very object
    EXPECT_EQ(first->kind(), XtreamErrorKind::unexpectedResponse);
    EXPECT_EQ(first->detail(), QStringLiteral("login: no user_info"));
    EXPECT_EQ(toXtreamError(std::make_exception_ptr(transport(TransportErrorKind::cancel)), false),
              XtreamCancelledError::instance());

    // Raising keeps the concrete type.
    try {
        first->raise();
    } catch (const XtreamUnexpectedResponseError &e) {
        EXPECT_EQ(e, *first);
    }
    EXPECT_EQ(*toXtreamError(httpStatusToXtreamError(404, std::nullopt)->toExceptionPtr(), false),
              XtreamHttpStatusError(404));
}

TEST(XtreamError, TextFormNamesKindDetailHintAndMessageAndHidesSecrets)
{
    struct Case {
        XtreamErrorPtr error;
        const char *text;
    } cases[] = {
        {XtreamCancelledError::instance(), "XtreamError(cancelled)"},
        {XtreamEmptyResponseError::instance(), "XtreamError(emptyResponse)"},
        {std::make_shared<XtreamNetworkError>(true, QStringLiteral("receiveTimeout")),
         "XtreamError(network, timeout, message: receiveTimeout)"},
        {std::make_shared<XtreamHttpStatusError>(403, std::nullopt, XtreamHint::uaBlocked),
         "XtreamError(httpStatus, 403, hint: uaBlocked)"},
        {std::make_shared<XtreamTlsError>(QStringLiteral("bad certificate"), XtreamHint::allowInvalidCertificate),
         "XtreamError(tls, hint: allowInvalidCertificate, message: bad certificate)"},
        {std::make_shared<XtreamRateLimitedError>(429, 5s), "XtreamError(rateLimited)"},
        {std::make_shared<XtreamAuthRejectedError>(QStringLiteral("Wrong login"), XtreamHint::passwordSlash),
         "XtreamError(authRejected, hint: passwordSlash, message: Wrong login)"},
        {std::make_shared<XtreamHtmlPageError>(QStringLiteral("Cloudflare")),
         "XtreamError(htmlPage, message: Cloudflare)"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.error->describe(), QString::fromUtf8(c.text));
        EXPECT_STREQ(c.error->what(), c.text);
    }

    const XtreamNetworkError leaky(false,
                                   QStringLiteral("GET http://h.test/get.php?username=bob&password=hunter2 failed"));
    EXPECT_FALSE(leaky.describe().contains(QStringLiteral("hunter2"))) << leaky.what();
    EXPECT_FALSE(QString::fromUtf8(leaky.what()).contains(QStringLiteral("bob")));

    // Messages made from failures are redacted when they are made.
    const auto fromSocket = toXtreamError(
        std::make_exception_ptr(SocketError(QStringLiteral("cannot reach http://bob:hunter2@h.test/live"))), false);
    ASSERT_TRUE(fromSocket->message().has_value());
    EXPECT_FALSE(fromSocket->message()->contains(QStringLiteral("hunter2")));
}

TEST(XtreamError, TransportFailureTextHidesTheAddressSecrets)
{
    const HttpError e = transport(TransportErrorKind::receiveTimeout, nullptr, QStringLiteral("no data for 60000 ms"));
    const QString text = QString::fromUtf8(e.what());
    EXPECT_TRUE(text.startsWith(QStringLiteral("HttpError(receiveTimeout, GET http://provider.test/"))) << e.what();
    EXPECT_FALSE(text.contains(QStringLiteral("password=p"))) << e.what();
    EXPECT_EQ(transportErrorKindName(TransportErrorKind::badCertificate), QStringLiteral("badCertificate"));
}

TEST(XtreamError, AccountStatusCarriesItsStateAndAccount)
{
    const auto state = static_cast<AccountState>(1);
    const XtreamAccountStatusError expired(state, QStringLiteral("expired"), nullptr,
                                           QStringLiteral("Your plan ended"));
    EXPECT_EQ(expired.kind(), XtreamErrorKind::accountStatus);
    EXPECT_EQ(expired.status(), state);
    EXPECT_EQ(expired.detail(), QStringLiteral("expired"));
    EXPECT_EQ(expired.describe(), QStringLiteral("XtreamError(accountStatus, expired, message: Your plan ended)"));
    EXPECT_FALSE(expired == XtreamAccountStatusError(static_cast<AccountState>(2), QStringLiteral("banned"), nullptr,
                                                     QStringLiteral("Your plan ended")));
    EXPECT_FALSE(expired == XtreamAuthRejectedError(QStringLiteral("Your plan ended")));
}
