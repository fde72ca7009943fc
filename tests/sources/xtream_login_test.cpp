/*
 * Tests the login of XtreamClient over HTTP against a local fake provider, and the functions that
 * read account fields and the server's clock from a login reply. A login test first sets the
 * fake's reply, then builds a client, usually from loginOf, and runs tryLogin, which turns a
 * thrown XtreamError into a LoginOutcome whose kind and detail can be compared as text. The
 * provider's request counts show what the outcome can't: whether a request was repeated, moved to
 * another address or held back. The retry tests wait in real time, so they take seconds.
 */
#include "sources/xtream_client.h"

#include "support/fake_provider.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono;

namespace {

// Holds either a login or an error. kind gives "ok" when there is no error, and detail gives ""
// both then and for an error without a detail, so check kind first.
struct LoginOutcome {
    std::optional<XtreamLogin> login;
    XtreamErrorPtr error;
    std::string kind() const { return error ? xtreamErrorKindName(error->kind()).toStdString() : "ok"; }
    std::string detail() const { return error ? error->detail().value_or(QString()).toStdString() : ""; }
};

// Holds the client by reference, so the client must live until the task has finished; the callers
// ensure this by running it to the end with runTask. Exceptions that are not an XtreamError pass
// through.
QCoro::Task<LoginOutcome> tryLogin(XtreamClient &client, CancelToken cancel = {})
{
    LoginOutcome out;
    try {
        out.login = co_await client.login(cancel);
    } catch (const XtreamError &) {
        // Takes no exception as an argument and works on the one being handled, so the call has to
        // stay inside the catch block.
        out.error = currentXtreamError(client.allowBadCert());
    }
    co_return out;
}

XtreamClient::Options loginOf(const FakeProvider &provider)
{
    XtreamClient::Options o;
    o.baseUrl = provider.baseUrl();
    o.username = provider.options().username;
    o.password = provider.options().password;
    return o;
}

LoginOutcome loginWithReply(const QByteArray &body)
{
    FakeProvider provider;
    provider.setResponse(QString(), TestResponse::json(200, body));
    XtreamClient client(loginOf(provider));
    return runTask(tryLogin(client));
}

UtcTime utc(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0)
{
    return UtcTime(sys_days(year_month_day{year(y), month(m), day(d)}) + hours(h) + minutes(min) + seconds(s));
}

// This is Unix second 1735689600, the number used in the replies below.
const UtcTime kNewYear2025 = utc(2025, 1, 1);

} // namespace

TEST(XtreamLogin, RepliesGiveAnAccountOrATypedRefusal)
{
    // The auth flag counts as a yes in the form of the text "1", the number 1.0 or the value true,
    // as this and the next two replies show.
    const LoginOutcome active = loginWithReply(R"({"user_info":{"auth":"1","status":"Active"}})");
    ASSERT_TRUE(active.login) << active.kind();
    EXPECT_EQ(active.login->account.state(), AccountState::active);
    EXPECT_FALSE(active.login->https);

    // A missing status doesn't refuse the login. The state is then unknown, and the status text
    // stays unset.
    const LoginOutcome noStatus = loginWithReply(R"({"user_info":{"auth":1.0}})");
    ASSERT_TRUE(noStatus.login);
    EXPECT_EQ(noStatus.login->account.state(), AccountState::unknown);
    EXPECT_FALSE(noStatus.login->account.status);

    // Here auth succeeds, and it is the status that refuses the login. The error still carries the
    // account that was read, with the status trimmed and lower-cased, and the impossible count of
    // -1 left unset.
    const LoginOutcome banned = loginWithReply(
        R"({"user_info":{"auth":true,"status":" Banned ","exp_date":"1735689600","max_connections":"2","active_cons":-1}})");
    EXPECT_EQ(banned.kind(), "accountStatus");
    EXPECT_EQ(banned.detail(), "banned");
    const auto *status = dynamic_cast<const XtreamAccountStatusError *>(banned.error.get());
    ASSERT_TRUE(status && status->account());
    EXPECT_EQ(status->status(), AccountState::banned);
    EXPECT_EQ(status->account()->expDate, kNewYear2025);
    EXPECT_EQ(status->account()->maxConnections, 2);
    EXPECT_FALSE(status->account()->activeConnections);

    // The 600 letters are cut to 500 and an ellipsis is added, so the message has 501 characters.
    const QByteArray longMessage(600, 'm');
    const LoginOutcome refused = loginWithReply(R"({"user_info":{"auth":0,"message":")" + longMessage + R"("}})");
    EXPECT_EQ(refused.kind(), "authRejected");
    ASSERT_TRUE(refused.error && refused.error->message());
    EXPECT_EQ(*refused.error->message(), QString(500, u'm') + QStringLiteral("…"));

    // A JSON array is reported with its length. An object without user_info and a bare number
    // share the other text.
    const struct {
        QByteArray body;
        std::string detail;
    } shapes[] = {
        {"[]", "login: JSON array (0 items)"},
        {"[1,2]", "login: JSON array (2 items)"},
        {R"({"server_info":{}})", "login: no user_info"},
        {"7", "login: no user_info"},
    };
    for (const auto &c : shapes) {
        const LoginOutcome o = loginWithReply(c.body);
        EXPECT_EQ(o.kind(), "unexpectedResponse") << c.body.constData();
        EXPECT_EQ(o.detail(), c.detail) << c.body.constData();
    }
}

TEST(XtreamLogin, AccountFieldsAreReadLeniently)
{
    // The expiry may be text, a float or an integer. Zero means no expiry date and must not turn
    // into 1 January 1970, which would make the account look long expired.
    const struct {
        Json exp;
        std::optional<UtcTime> expected;
    } expiries[] = {
        {"1735689600", kNewYear2025},
        {1735689600.0, kNewYear2025},
        {1735689600, kNewYear2025},
        {nullptr, std::nullopt},
        {0, std::nullopt},
        {"soon", std::nullopt},
    };
    for (const auto &c : expiries) {
        const Json reply = {{"user_info", {{"exp_date", c.exp}}}};
        EXPECT_EQ(accountInfoFromLogin(reply, std::nullopt).expDate, c.expected) << c.exp.dump();
    }
    const Json reply = {{"user_info",
                         {{"allowed_output_formats", {" M3U8 ", "ts", ""}},
                          {"username", " tester "},
                          {"message", " Welcome "},
                          {"is_trial", "1"},
                          {"created_at", 1735689600}}},
                        {"server_info", {{"timezone", " Europe/Paris "}}}};
    const AccountInfo a = accountInfoFromLogin(reply, kNewYear2025);
    // Formats are trimmed and lower-cased, and the blank entry is dropped. The message below keeps
    // its outer blanks, unlike the user name and the time zone.
    EXPECT_EQ(a.allowedOutputFormats, QStringList({QStringLiteral("m3u8"), QStringLiteral("ts")}));
    EXPECT_EQ(a.username, QStringLiteral("tester"));
    EXPECT_EQ(a.message, QStringLiteral(" Welcome "));
    EXPECT_TRUE(a.isTrial);
    EXPECT_EQ(a.createdAt, kNewYear2025);
    EXPECT_EQ(a.serverTimezone, QStringLiteral("Europe/Paris"));
    EXPECT_EQ(a.fetchedAt, kNewYear2025);
}

TEST(XtreamLogin, ServerClockReadings)
{
    const UtcTime wall = utc(2024, 6, 1, 14, 30, 10);
    const struct {
        // How far the timestamp lies behind the wall clock text. The difference is rounded to the
        // nearest quarter of an hour: 7 min 29 s gives 0 and 7 min 30 s gives 15, with the same
        // step on the negative side. An offset of 14 hours is accepted, 15 hours is not.
        seconds behind;
        std::optional<qint64> minutes;
    } offsets[] = {
        {hours(1) + seconds(2), 60},
        {minutes(7) + seconds(29), 0},
        {minutes(7) + seconds(30), 15},
        {-minutes(7) - seconds(30), -15},
        {hours(14), 840},
        {hours(15), std::nullopt},
    };
    for (const auto &c : offsets) {
        const Json timeNow = "2024-06-01 14:30:10";
        // For the first case the timestamp is 13:30:08 against a wall clock of 14:30:10. The gap
        // of 60 min 2 s becomes 60, so a small delay between the two readings does no harm.
        const Json timestamp = duration_cast<seconds>((wall - c.behind).time_since_epoch()).count();
        EXPECT_EQ(serverUtcOffsetMin(&timeNow, &timestamp), c.minutes) << c.behind.count();
    }
    const Json timestamp = 1717252210;
    EXPECT_FALSE(serverUtcOffsetMin(nullptr, &timestamp));

    // Impossible dates are refused, not rolled into the next month, but second 60 does roll over,
    // here to midnight of 6 March. A fraction and a zone suffix are ignored: 09:05:07.5+02:00 is
    // read as 09:05:07, without shifting by two hours. Hour 24 and a date without a time give
    // nothing.
    const struct {
        Json text;
        std::optional<UtcTime> expected;
    } times[] = {
        {"2023-02-30 10:00:00", std::nullopt},
        {"2024-13-01 10:00:00", std::nullopt},
        {"2024-3-5T9:05", utc(2024, 3, 5, 9, 5)},
        {" 2024-03-05 09:05:07.5+02:00", utc(2024, 3, 5, 9, 5, 7)},
        {"2024-03-05 23:59:60", utc(2024, 3, 6)},
        {"2024-03-05 24:00", std::nullopt},
        {"2024-03-05", std::nullopt},
        {"yesterday", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto &c : times)
        EXPECT_EQ(parseXtreamDateTime(&c.text), c.expected) << c.text.dump();

    const UtcTime fetched = utc(2024, 6, 1);
    // A difference of 1.5 seconds gives no estimate, while 2 seconds gives 2000 milliseconds. The
    // last case shows that a server clock set years off is ignored.
    EXPECT_FALSE(estimateServerClock(0, 0, fetched, fetched + milliseconds(1500)));
    EXPECT_EQ(estimateServerClock(0, 0, fetched, fetched + seconds(2)), 2000);
    EXPECT_EQ(estimateServerClock(5000, 4000, fetched, fetched - seconds(3)), 1000);
    EXPECT_FALSE(estimateServerClock(0, 0, fetched, utc(2019, 12, 31)));
}

TEST(XtreamLogin, UnreachablePlainAddressMovesToTheHttpsForm)
{
    FakeProvider plain;
    plain.setResponse(QString(), TestResponse::hang());
    FakeProvider::Options secureOptions;
    secureOptions.tls = true;
    FakeProvider secure(secureOptions);
    XtreamClient::Options o = loginOf(plain);
    o.httpsBaseUrl = secure.baseUrl();
    o.allowBadCert = true;
    // The plain provider accepts the request but doesn't answer, so the 300 ms receive limit is
    // what ends the first attempt and keeps the test short.
    o.timeouts = HttpTimeouts{.connect = milliseconds(500), .send = milliseconds(500), .receive = milliseconds(300)};
    XtreamClient client(o);

    const LoginOutcome out = runTask(tryLogin(client));
    ASSERT_TRUE(out.login) << out.kind();
    EXPECT_TRUE(out.login->https);
    EXPECT_EQ(out.login->baseUrl, secure.baseUrl());
    // The client itself has to take over the new address, not just report it. The request that
    // follows proves this by arriving at the secure provider and not at the plain one.
    EXPECT_EQ(client.baseUrl(), secure.baseUrl());
    EXPECT_EQ(plain.apiRequestCount(QString()), 1); // no retry at the plain address
    runTask(client.getJson(QStringLiteral("get_live_categories")));
    EXPECT_EQ(secure.apiRequestCount(QStringLiteral("get_live_categories")), 1);
    EXPECT_EQ(plain.apiRequestCount(QStringLiteral("get_live_categories")), 0);
}

TEST(XtreamLogin, HttpsLoginNeverFollowsARedirectToPlainHttp)
{
    FakeProvider plain;
    FakeProvider::Options secureOptions;
    secureOptions.tls = true;
    FakeProvider secure(secureOptions);
    // Following this redirect would move the login from an encrypted connection to a plain one.
    secure.setResponse(QString(), TestResponse::redirect(302, (plain.baseUrl() + "/player_api.php").toUtf8()));
    XtreamClient::Options o = loginOf(secure);
    o.allowBadCert = true;
    XtreamClient client(o);
    const LoginOutcome out = runTask(tryLogin(client));
    EXPECT_FALSE(out.login);
    // This count is the real proof. A missing login alone could also mean that the redirect was
    // followed and the attempt failed afterwards.
    EXPECT_EQ(plain.apiRequestCount(), 0);
}

TEST(XtreamLogin, ServerErrorsAreTriedOnceMoreAfterTwoSeconds)
{
    FakeProvider provider;
    provider.setResponse(QString(), TestResponse::json(503, ""));
    XtreamClient client(loginOf(provider));
    QElapsedTimer timer;
    timer.start();
    const LoginOutcome twice = runTask(tryLogin(client));
    EXPECT_EQ(twice.kind(), "httpStatus");
    EXPECT_EQ(twice.detail(), "503");
    EXPECT_EQ(provider.apiRequestCount(QString()), 2);
    // The bound lies 100 ms under the two-second wait, to allow for timers that fire slightly
    // early.
    EXPECT_GE(timer.elapsed(), 1900);

    TestResponse limited = TestResponse::json(503, "");
    // The Retry-After header turns the same 503 into a rateLimited error, which is not retried
    // after two seconds.
    limited.headers.append(std::pair<QByteArray, QByteArray>("Retry-After", "30"));
    const struct {
        TestResponse reply;
        std::string kind;
    } atOnce[] = {{TestResponse::json(404, ""), "httpStatus"}, {limited, "rateLimited"}};
    // A fresh provider for each case starts its count from zero, so a count of 1 means that there
    // was no second attempt.
    for (const auto &c : atOnce) {
        FakeProvider p;
        p.setResponse(QString(), c.reply);
        XtreamClient once(loginOf(p));
        EXPECT_EQ(runTask(tryLogin(once)).kind(), c.kind);
        EXPECT_EQ(p.apiRequestCount(QString()), 1) << c.kind;
    }
}

TEST(XtreamLogin, CancellingDuringTheRetryWaitSendsNoSecondRequest)
{
    FakeProvider provider;
    provider.setResponse(QString(), TestResponse::json(503, ""));
    XtreamClient client(loginOf(provider));
    CancelToken cancel;
    // The lambda holds a copy of the token, so the test relies on copies sharing one state:
    // cancelling this one must stop the login that was given the other.
    QTimer::singleShot(300, [cancel] { cancel.cancel(); });
    // The cancel ends the two-second wait at once: before a timer started
    // beside it that fires shortly before the wait would end.
    bool waitNearlyOver = false;
    QTimer nearlyOver;
    nearlyOver.setSingleShot(true);
    QObject::connect(&nearlyOver, &QTimer::timeout, [&] { waitNearlyOver = true; });
    // Started before the login, so it is due ahead of the end of the two-second wait. If the flag
    // is still false when the login returns, the wait was cut short.
    nearlyOver.start(1900);
    const LoginOutcome out = runTask(tryLogin(client, cancel));
    EXPECT_EQ(out.kind(), "cancelled");
    EXPECT_FALSE(waitNearlyOver) << "the cancel ends the two-second wait at once";
    EXPECT_EQ(provider.apiRequestCount(QString()), 1);
}
