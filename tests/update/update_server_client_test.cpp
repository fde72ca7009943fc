/*
 * Fetches version documents from loopback TLS servers and checks which answers end the search,
 * which pass it on to the next base, and what is logged on the way. A test gives the servers their
 * routes, takes settings that name the first few of them, alters these if needed and runs a fetch
 * to its end. The recorded requests and log lines then show who was asked. The last test leaves
 * the network out and follows how a holder makes, keeps and drops its client, through a factory
 * that counts its runs.
 */
#include "update/update_server_client.h"

#include "support/run_task.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

namespace update_server_client_tests {

using torvel::UpdateApiError;
using torvel::UpdateServerClient;
using torvel::UpdateServerSettings;
using torvel::VersionReply;
using torvel::VersionResult;
using torvel::test::RecordedRequest;
using torvel::test::TestHttpServer;
using torvel::test::TestResponse;
using namespace std::chrono_literals;

// Loopback TLS servers whose certificate is the only root the client trusts.
class UpdateServerClientTest : public ::testing::Test {
protected:
    // The index is not checked; three servers are made, so it must be 0, 1 or 2.
    TestHttpServer &server(int i) { return *servers_[static_cast<std::size_t>(i)]; }
    QUrl base(int i) { return server(i).url(QStringLiteral("/api/")); }

    // Names the first servers as bases in index order, which is the order the client tries them.
    // Pass 0 to 3; zero gives settings with no base at all.
    UpdateServerSettings settings(int bases)
    {
        UpdateServerSettings s;
        for (int i = 0; i < bases; ++i)
            s.baseUrls.append(base(i));
        s.version = QStringLiteral("1.4.0");
        s.build = QStringLiteral("17");
        s.trust = QSslConfiguration::defaultConfiguration();
        // Server 0's certificate is the one root for all bases, so a test that expects a good
        // reply from server 1 or 2 also relies on this root covering theirs.
        s.trust.setCaCertificates({server(0).certificate()});
        s.log = [this](const QString &line) { lines.append(line); };
        return s;
    }
    // Taking the settings by value lets a test go on using its own copy. The client is made anew
    // for each fetch, so no state inside it passes from one case to the next.
    VersionResult fetch(UpdateServerSettings s)
    {
        UpdateServerClient client(std::move(s));
        return torvel::test::runTask(client.fetchVersion(QStringLiteral("windows")));
    }
    int versionRequests(int i) { return server(i).requestCount(QStringLiteral("/api/version")); }

    QStringList lines;

private:
    // GoogleTest builds a new fixture for each test, so routes and requests of one test do not
    // reach another.
    std::vector<std::unique_ptr<TestHttpServer>> servers_ = [] {
        std::vector<std::unique_ptr<TestHttpServer>> v;
        for (int i = 0; i < 3; ++i)
            v.push_back(std::make_unique<TestHttpServer>(TestHttpServer::Options{.tls = true}));
        return v;
    }();
};

const QByteArray goodBody = R"({"ok":true,"release":"TQR1.a.b","policy":"TQP1.c.d","extra":1})";

TEST_F(UpdateServerClientTest, TheQueryAndAGoodReply)
{
    server(0).route(QStringLiteral("/api/version"), TestResponse::json(200, goodBody));
    UpdateServerSettings s = settings(1);
    s.build = QStringLiteral("x");
    EXPECT_EQ(fetch(s), VersionResult(VersionReply{QStringLiteral("TQR1.a.b"), QStringLiteral("TQP1.c.d")}));
    const auto request = server(0).lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->query.query(), QStringLiteral("platform=windows&channel=stable"));
    EXPECT_EQ(request->header("User-Agent"), "TorvelPlayer/1.4.0+1 (windows)") << "a build that is no integer is 1";
    EXPECT_EQ(request->header("X-Torvel-Client"), "windows/1.4.0+1");
    EXPECT_EQ(lines, QStringList{QStringLiteral("update GET version -> 200")});
}

TEST_F(UpdateServerClientTest, WhichAnswersGoOnToTheNextBase)
{
    struct Case {
        const char *name;
        TestResponse first;
        VersionResult result;
        bool secondAsked;
    };
    const VersionReply good{QStringLiteral("TQR1.a.b"), QStringLiteral("TQP1.c.d")};
    // The body alone would pass as a good reply, so this case shows that the status counts. The
    // second base sends the same documents, and the request counts below tell which answer was
    // used.
    TestResponse redirect = TestResponse::redirect(302, "https://127.0.0.1:1/elsewhere");
    redirect.body = goodBody;
    // A JSON object whose ok is not the boolean true ends the search as a server error, even with
    // status 503. An answer that is no object (HTML, nothing, a list) moves on to the next base.
    // Missing or blank documents come out as none, and the number 12345 as text.
    const Case cases[] = {
        {"302 with a good body", redirect, good, true},
        {"503 with ok false", TestResponse::json(503, R"({"ok":false})"), UpdateApiError::server, false},
        {"200 with ok false", TestResponse::json(200, R"({"ok":false,"release":"x"})"), UpdateApiError::server, false},
        {"200 with ok as a text", TestResponse::json(200, R"({"ok":"true"})"), UpdateApiError::server, false},
        {"503 with HTML", TestResponse::html(503, "<html>down</html>"), good, true},
        {"200 with an empty body", TestResponse::json(200, ""), good, true},
        {"200 with a list", TestResponse::json(200, "[1]"), good, true},
        {"200 ok without documents", TestResponse::json(200, R"({"ok":true})"), VersionReply{}, false},
        {"release as a number and policy as spaces",
         TestResponse::json(200, R"({"ok":true,"release":12345,"policy":"   "})"),
         VersionReply{QStringLiteral("12345"), std::nullopt}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server(0).route(QStringLiteral("/api/version"), c.first);
        server(1).route(QStringLiteral("/api/version"), TestResponse::json(200, goodBody));
        // The servers live through the whole loop; without clearing, the count of 1 expected below
        // would be 2 in the second case.
        server(0).clearRequests();
        server(1).clearRequests();
        EXPECT_EQ(fetch(settings(2)), c.result);
        EXPECT_EQ(versionRequests(0), 1);
        EXPECT_EQ(versionRequests(1), c.secondAsked ? 1 : 0);
    }
}

TEST_F(UpdateServerClientTest, AnUntrustedCertificateIsATlsFailure)
{
    server(0).route(QStringLiteral("/api/version"), TestResponse::json(200, goodBody));
    UpdateServerSettings s = settings(1);
    s.trust.setCaCertificates({}); // not even the platform's roots
    EXPECT_EQ(fetch(s), VersionResult(UpdateApiError::tls));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("update GET version failed: "))) << lines[0].toStdString();

    UpdateServerSettings platformRoots = settings(1);
    platformRoots.trust = QSslConfiguration::defaultConfiguration();
    EXPECT_EQ(fetch(platformRoots), VersionResult(UpdateApiError::tls)) << "the test's root is the only one";
}

TEST_F(UpdateServerClientTest, TwoBasesThatTimeOutThenAGoodThird)
{
    server(0).route(QStringLiteral("/api/version"), TestResponse::hang());
    server(1).route(QStringLiteral("/api/version"), TestResponse::hang());
    server(2).route(QStringLiteral("/api/version"), TestResponse::json(200, goodBody));
    UpdateServerSettings s = settings(3);
    // Two silent servers at 1500 ms each make this test last about three seconds.
    s.timeouts.receive = 1500ms; // the waits that end the first two
    EXPECT_EQ(fetch(s), VersionResult(VersionReply{QStringLiteral("TQR1.a.b"), QStringLiteral("TQP1.c.d")}));
    // Two failures and one success: a line for each base that was asked.
    EXPECT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.value(0), QStringLiteral("update GET version failed: receiveTimeout"));
}

TEST_F(UpdateServerClientTest, NoBaseIsANetworkFailure)
{
    EXPECT_EQ(fetch(settings(0)), VersionResult(UpdateApiError::network));
}

// A server that fails as told.
class ScriptedServer final : public torvel::UpdateServer {
public:
    bool throws = false;
    int calls = 0;
    QCoro::Task<VersionResult> fetchVersion(QString) override
    {
        ++calls;
        // The exception is kept in the task and comes out where the task is awaited, not at the
        // call.
        if (throws)
            throw std::runtime_error("broken");
        co_return VersionReply{QStringLiteral("r"), std::nullopt};
    }
};

TEST(UpdateServerHolder, CreatesOnFirstUseAndAgainAfterAFailure)
{
    int created = 0;
    bool factoryThrows = true;
    // The factory hands out this same object on each success, so the count below tells factory
    // runs, not servers made.
    auto server = std::make_shared<ScriptedServer>();
    torvel::UpdateServerHolder holder([&]() -> QCoro::Task<std::shared_ptr<torvel::UpdateServer>> {
        ++created;
        if (factoryThrows)
            throw std::runtime_error("no client");
        co_return std::shared_ptr<torvel::UpdateServer>(server); // a copy: the test keeps its own
    });
    // The five fetches in turn: the factory throws (1 run), it makes the client (2), the client is
    // reused (2), the query throws and the client is dropped (2), a new one is made (3). Both
    // kinds of exception come out as a network error.
    const auto fetch = [&] { return torvel::test::runTask(holder.fetchVersion(QStringLiteral("windows"))); };
    EXPECT_EQ(fetch(), VersionResult(UpdateApiError::network));
    factoryThrows = false;
    EXPECT_EQ(fetch(), VersionResult(VersionReply{QStringLiteral("r"), std::nullopt}));
    EXPECT_EQ(fetch(), VersionResult(VersionReply{QStringLiteral("r"), std::nullopt}));
    EXPECT_EQ(created, 2) << "the client is kept once made";
    server->throws = true;
    EXPECT_EQ(fetch(), VersionResult(UpdateApiError::network));
    server->throws = false;
    EXPECT_EQ(fetch(), VersionResult(VersionReply{QStringLiteral("r"), std::nullopt}));
    EXPECT_EQ(created, 3) << "a failing query drops the client";
}

} // namespace update_server_client_tests
