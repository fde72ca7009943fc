/*
 * Runs the LAN server on a real socket and checks what a phone gets back for pages, claims,
 * limits, bad requests and broken connections. A test calls start(), which puts a server and a
 * session in place, then sends through helpers such as get() and postJson() or through a raw
 * client when it must control the bytes itself. State shared through the fixture steers the run:
 * the phone address, the session id and a clock that stands still until a test advances it, except
 * in the one real-time test. Because of that clock, a test must first wait until the server has
 * taken its bytes and then move time, or a deadline would count from the wrong moment. The address
 * rule is checked apart, by direct calls without a server.
 */
#include "lan/support/lan_server_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

namespace torvel {
namespace {

using test::Headers;
using test::LanTestClient;
using test::LanTestReply;

class LanServerChecks : public test::LanServerFixture {};

// Compared as a whole string, so a directive that is reordered or spaced differently fails the
// tests just like one that is dropped.
const QByteArray kCsp = "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
                        "connect-src 'self'; form-action 'none'; base-uri 'none'; frame-ancestors 'none'";

// The query holds a t of 22 characters and an extra x, and neither changes the reply: the page is
// the same bytes as the index.html asset.
TEST_F(LanServerChecks, PageIsServedForAnyQueryWithTheSecurityHeadersAndNoServerHeader)
{
    start();
    const auto page = get("/?t=abcdefghijklmnopqrstuv&x=1", false);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, assets.value(QStringLiteral("index.html")));
    EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(page.header("cache-control"), "no-store");
    EXPECT_EQ(page.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(page.header("referrer-policy"), "no-referrer");
    EXPECT_EQ(page.header("content-security-policy"), kCsp);
    EXPECT_EQ(page.header("content-length"), QByteArray::number(page.body.size()));
    // Checks that the header is absent, not that it is empty: header() gives an optional, so a
    // header sent with an empty value would fail here.
    EXPECT_FALSE(page.header("server"));

    struct Case {
        QByteArray path;
        int status;
        QByteArray type;
    };
    // The page answers at "/" but not under its file name, and paths are matched by case, so
    // /index.html and /APP.JS are both 404. The error replies are JSON yet must carry the same
    // policy as the page.
    for (const Case &c :
         {Case{"/app.js", 200, "text/javascript; charset=utf-8"}, Case{"/app.css", 200, "text/css; charset=utf-8"},
          Case{"/logo.svg", 404, "application/json; charset=utf-8"},
          Case{"/index.html", 404, "application/json; charset=utf-8"},
          Case{"/APP.JS", 404, "application/json; charset=utf-8"}}) {
        SCOPED_TRACE(c.path.constData());
        const auto reply = get(c.path, false);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.header("content-type"), c.type);
        EXPECT_EQ(reply.header("content-security-policy"), kCsp);
        if (c.status == 404) {
            EXPECT_EQ(reply.error(), u"not_found");
        }
    }
}

TEST_F(LanServerChecks, PageFilesLoadFromTheirFolderAndAMissingOneIsSkipped)
{
    // The process id in the name keeps two test runs on one machine from writing into, or
    // removing, each other's folder.
    const QString folder =
        QDir::temp().filePath(QStringLiteral("torvel-lan-assets-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(folder);
    for (const char *name : {"index.html", "app.js", "app.css"}) {
        // The file is a local of the loop body, so it is flushed and closed at the end of each
        // pass, before the loader reads the folder.
        QFile file(folder + u'/' + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("stand-in ") + name);
    }
    const LanWebAssets loaded = loadLanWebAssets(folder + u'/');
    // List comparison depends on order, so the names stand here sorted, not in the order in which
    // they were written.
    EXPECT_EQ(loaded.keys(), (QStringList{"app.css", "app.js", "index.html"}));
    EXPECT_EQ(loaded.value(QStringLiteral("app.js")), "stand-in app.js");
    // With the folder gone none of the three files can be read, and the loader must give back an
    // empty set.
    QDir(folder).removeRecursively();
    EXPECT_TRUE(loadLanWebAssets(folder + u'/').isEmpty());
}

// Each case calls start() again and builds its body afterwards, since the body depends on the code
// and token of the session then in place. It also keeps the wrong tries of one case from counting
// towards a block in the next.
TEST_F(LanServerChecks, ClaimAcceptsTheTokenAndTypedFormsOfTheCode)
{
    struct Case {
        const char *what;
        std::function<QByteArray(const PairingSession &)> body;
        int status;
    };
    // Shifts each ASCII digit to the Arabic-Indic digit of the same value: '4' is U+0030 + 4 and
    // becomes U+0660 + 4. The input must hold nothing but the digits 0 to 9, as other characters
    // would land on unrelated code points.
    auto arabic = [](const QString &code) {
        QString s;
        for (QChar c : code)
            s += QChar(u'\u0660' + (c.unicode() - u'0'));
        return s;
    };
    // The refused cases hold values that are right but for their form. The code's 6 digits plus 59
    // spaces make 65 characters, as do the token's 22 plus 43 letters, and both are too long
    // although a single space inside a code is accepted. A number instead of a text is also a
    // plain wrong try (401), not a JSON error.
    const std::vector<Case> cases = {
        {"token", [](const PairingSession &s) { return "{\"t\":\"" + s.token().toLatin1() + "\"}"; }, 200},
        {"space",
         [](const PairingSession &s) {
             // Splits the six digits in the middle, so 123456 is sent as "123 456".
             return "{\"code\":\"" + (s.code().left(3) + u' ' + s.code().mid(3)).toLatin1() + "\"}";
         },
         200},
        {"hyphen",
         [](const PairingSession &s) {
             return "{\"code\":\"" + (s.code().left(3) + u'-' + s.code().mid(3)).toLatin1() + "\"}";
         },
         200},
        {"arabic-indic", [&](const PairingSession &s) { return "{\"code\":\"" + arabic(s.code()).toUtf8() + "\"}"; },
         200},
        {"65 characters",
         [](const PairingSession &s) { return "{\"code\":\"" + (s.code() + QString(59, u' ')).toLatin1() + "\"}"; },
         401},
        {"token as a number", [](const PairingSession &) { return QByteArray("{\"t\":5}"); }, 401},
        {"code as a number",
         [](const PairingSession &s) { return "{\"code\":" + QByteArray::number(s.code().toInt()) + "}"; }, 401},
        {"token of 65 characters",
         [](const PairingSession &s) { return "{\"t\":\"" + (s.token() + QString(43, u'A')).toLatin1() + "\"}"; }, 401},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start();
        const auto reply = postJson("/api/claim", c.body(*session));
        EXPECT_EQ(reply.status, c.status) << reply.body.constData();
        if (c.status == 200) {
            const auto json = reply.json();
            EXPECT_EQ(json["sid"].get<std::string>().size(), 32u);
            EXPECT_EQ(json["mode"], "playlist");
            EXPECT_EQ(json["device"], "Salon TV");
            // The clock has not moved since start(), so the session's full 600 s are left.
            EXPECT_EQ(json["expiresIn"], 600);
        } else {
            EXPECT_EQ(reply.error(), u"bad_code");
        }
    }
}

// Walks one session through its claim outcomes using three phones, so the steps build on each
// other: the first phone gets blocked, the second claims, the third finds the session taken, and
// at last time runs out.
TEST_F(LanServerChecks, ClaimOutcomesOfOneSession)
{
    start(LanMode::backup);
    // A non-text token counts as a wrong try: four more block the phone.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(postJson("/api/claim", "{\"t\":5}").status, 401);
    // The sixth try carries the right code and is still refused, because a block is looked at
    // before the code is.
    const auto blocked = postJson("/api/claim", "{\"code\":\"" + session->code().toLatin1() + "\"}");
    EXPECT_EQ(blocked.status, 429);
    EXPECT_EQ(blocked.error(), u"blocked");

    // A block belongs to one phone address, so another phone can still claim the same session.
    phone = QStringLiteral("192.168.1.30");
    clock->advance(30s);
    const QByteArray first = claim();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(server->requests().size(), 0);
    // The phone that holds the session may claim again. It gets a new id and the earlier one stops
    // working at once, which the two status calls below show.
    const QByteArray second = claim();
    EXPECT_NE(first, second);
    sid = first;
    EXPECT_EQ(get("/api/status/" + QByteArray(22, 'A')).error(), u"no_session");
    sid = second;
    // The request id is made up, so "unknown" is the good answer here: the session check was
    // passed and just the lookup failed. The replaced id above did not get that far.
    EXPECT_EQ(get("/api/status/" + QByteArray(22, 'A')).error(), u"unknown");

    phone = QStringLiteral("192.168.1.31");
    const auto inUse = postJson("/api/claim", "{\"code\":\"" + session->code().toLatin1() + "\"}");
    EXPECT_EQ(inUse.status, 409);
    EXPECT_EQ(inUse.error(), u"in_use");
    EXPECT_EQ(inUse.json()["error"], "in_use");

    // 30 s + 570 s make 600 s since start(). The session's life therefore runs from its start, not
    // from the claim, and for this third phone "expired" now takes the place of "in_use".
    clock->advance(570s);
    const auto expired = postJson("/api/claim", "{\"code\":\"" + session->code().toLatin1() + "\"}");
    EXPECT_EQ(expired.status, 410);
    EXPECT_EQ(expired.error(), u"expired");
}

// Every claim a blocked phone makes while its block stands says "blocked",
// whichever limit holds the claim back first; a phone that is not blocked is
// slowed down as before.
TEST_F(LanServerChecks, EveryClaimOfABlockedPhoneSaysItIsBlocked)
{
    struct Case {
        const char *what;
        // The second case loads the page requestsPerPeer - kFailuresToBlock times. Together with
        // the kFailuresToBlock wrong claims that is exactly requestsPerPeer, so the next request
        // of any kind is over the limit.
        int pageLoads; // before the claims
    };
    const std::vector<Case> cases = {
        {"more claims than a minute's POSTs", 0},
        {"more requests than a minute's", LanServerConfig::requestsPerPeer - PairingSession::kFailuresToBlock},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start();
        phone = QStringLiteral("192.168.1.20");
        for (int i = 0; i < c.pageLoads; ++i)
            ASSERT_EQ(get("/", false).status, 200) << i;
        // Adds one to the code and wraps at a million, so the result differs from the real code
        // and keeps six digits: 000042 gives 000043, and 999999 gives 000000.
        const QString wrongCode =
            QStringLiteral("%1").arg((session->code().toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'));
        ASSERT_EQ(wrongCode.size(), 6);
        const QByteArray wrong = "{\"code\":\"" + wrongCode.toLatin1() + "\"}";
        for (int i = 0; i < PairingSession::kFailuresToBlock; ++i)
            EXPECT_EQ(postJson("/api/claim", wrong).status, 401) << i;
        // One second into the block 599 s remain, while the one-minute rate window would ask for
        // less than a minute. The Retry-After value thus tells which of the two was reported.
        clock->advance(1s);
        const QByteArray right = "{\"code\":\"" + session->code().toLatin1() + "\"}";
        int heldBack = 0;
        // Right and wrong codes are mixed because the answer must not reveal to a blocked phone
        // which one was right.
        for (const QByteArray &body : {wrong, wrong, right, wrong, right}) {
            const auto reply = postJson("/api/claim", body);
            EXPECT_EQ(reply.status, 429) << body.constData();
            EXPECT_EQ(reply.error(), u"blocked") << body.constData();
            if (const auto retry = reply.header("retry-after")) {
                ++heldBack;
                EXPECT_EQ(*retry, "599") << "the block's own time";
            }
        }
        // In the first case five POSTs are already counted and six are allowed, so the first of
        // these claims may still pass the limit and be refused by the session itself. The four
        // after it are over the limit and need a Retry-After.
        EXPECT_GE(heldBack, 4) << "claims past a limit";
        if (c.pageLoads > 0) {
            // Just claims are answered with "blocked"; for its other requests the phone hears of
            // the rate limit.
            EXPECT_EQ(get("/", false).error(), u"slow_down") << "the phone's other requests";
        }
        // A full window later the earlier requests no longer count, so the claim reaches the
        // session, where the block still stands.
        clock->advance(std::chrono::milliseconds(LanServerConfig::rateWindowMs));
        EXPECT_EQ(postJson("/api/claim", right).error(), u"blocked") << "once the limits let the claim in";

        // This phone stops one wrong try short of a block. It then fills its POST allowance with
        // calls that are not claims, so the next claim is held back by the rate limit alone and
        // must say "slow_down".
        phone = QStringLiteral("192.168.1.31");
        for (int i = 0; i < PairingSession::kFailuresToBlock - 1; ++i)
            EXPECT_EQ(postJson("/api/claim", wrong).status, 401) << i;
        for (int i = PairingSession::kFailuresToBlock - 1; i < LanServerConfig::postsPerPeer; ++i)
            EXPECT_EQ(postJson("/api/playlist", "{}").error(), u"no_session");
        const auto slowed = postJson("/api/claim", right);
        EXPECT_EQ(slowed.status, 429);
        EXPECT_EQ(slowed.error(), u"slow_down") << "a phone that is not blocked";
    }
}

// Each phone makes a single wrong try, so neither the block nor the rate limit of one phone comes
// into play and just the session's own total counts. The loop index starts at 0: i == 9 is the
// tenth wrong try, which changes the code, and i == 29 is the thirtieth, which closes the session.
TEST_F(LanServerChecks, WrongClaimsFromManyPhonesRotateAndTheThirtiethCloses)
{
    start();
    const QString firstCode = session->code();
    for (int i = 0; i < 30; ++i) {
        phone = QStringLiteral("10.1.0.%1").arg(i);
        // Worked out anew on every pass, because the code can change on the way. It is 000000
        // unless that is the current code, then 000001.
        const QString wrong = session->code() == u"000000" ? QStringLiteral("000001") : QStringLiteral("000000");
        const auto reply = postJson("/api/claim", "{\"code\":\"" + wrong.toLatin1() + "\"}");
        if (i == 9) {
            EXPECT_NE(session->code(), firstCode);
        }
        // The thirtieth wrong try is itself answered with 410, whereas the tenth still gets a
        // plain 401 although it changes the code.
        EXPECT_EQ(reply.status, i == 29 ? 410 : 401) << i;
        if (i == 9) {
            EXPECT_EQ(session->rotations(), 1);
        }
    }
    // A phone that has made no wrong try is turned away too, even with the session's code, and so
    // is a plain page load.
    phone = QStringLiteral("10.1.1.1");
    const auto later = postJson("/api/claim", "{\"code\":\"" + session->code().toLatin1() + "\"}");
    EXPECT_EQ(later.status, 410);
    EXPECT_EQ(later.error(), u"closed");
    EXPECT_EQ(get("/", false).error(), u"closed");
}

TEST(LanPeerRule, PrivateRangesAndTheBoundAddressNetwork)
{
    // `loopback`: the answer when the server takes phones on this machine
    // (the loopback run), which changes only loopback phones of a server
    // bound to loopback.
    struct Case {
        const char *remote;
        const char *bound;
        bool allowed;
        bool loopback;
    };
    for (const Case &c :
         {Case{"10.4.5.6", "192.168.1.2", true, true}, Case{"172.16.0.1", "192.168.1.2", true, true},
          Case{"172.31.255.255", "192.168.1.2", true, true}, Case{"172.32.0.1", "192.168.1.2", false, false},
          Case{"192.168.200.1", "10.0.0.2", true, true}, Case{"192.169.0.1", "10.0.0.2", false, false},
          Case{"203.0.113.77", "203.0.113.2", true, true}, Case{"203.0.114.77", "203.0.113.2", false, false},
          Case{"8.8.8.8", "192.168.1.2", false, false}, Case{"127.0.0.1", "127.0.0.1", false, true},
          Case{"127.0.0.2", "127.0.0.1", false, true}, Case{"127.0.0.1", "192.168.1.2", false, false},
          Case{"8.8.8.8", "127.0.0.1", false, false}, Case{"fe80::1", "192.168.1.2", false, false},
          Case{"::1", "127.0.0.1", false, false}, Case{"::ffff:192.168.1.5", "192.168.1.2", false, false}}) {
        SCOPED_TRACE(c.remote);
        SCOPED_TRACE(c.bound);
        const QHostAddress remote(QLatin1String(c.remote));
        const QHostAddress bound(QLatin1String(c.bound));
        EXPECT_EQ(isAllowedLanPeer(remote, bound), c.allowed);
        EXPECT_EQ(isAllowedLanPeer(remote, bound, true), c.loopback);
    }
    // An unknown peer is refused. Without a bound address there is no network to compare a public
    // peer with, and the loopback exception has nothing to rest on either.
    EXPECT_FALSE(isAllowedLanPeer(std::nullopt, QHostAddress(QStringLiteral("192.168.1.2"))));
    EXPECT_FALSE(isAllowedLanPeer(QHostAddress(QStringLiteral("203.0.113.77")), std::nullopt));
    EXPECT_FALSE(isAllowedLanPeer(QHostAddress(QStringLiteral("127.0.0.1")), std::nullopt, true));
}

// Each case starts a new server and names the one answer expected from it. Several requests carry
// a body that would also fail later on, such as the "{}" sent to the claim route with a foreign
// origin, so the status shows which check speaks first.
TEST_F(LanServerChecks, ChecksAnswerInTheirOrder)
{
    const QByteArray json = "application/json";
    struct Case {
        const char *what;
        std::function<LanTestReply()> send;
        int status;
        const char *code;
    };
    // No reply, and the connection closed.
    const auto refusedVisit = [&] {
        // Runs after start(), so port is that of the current server. A missing reply becomes a
        // default LanTestReply, which the table matches with status 0 and an empty code.
        LanTestClient client(port);
        client.send(requestBytes("GET", "/"));
        const auto reply = client.reply();
        EXPECT_TRUE(client.isClosed());
        return reply.value_or(LanTestReply{});
    };
    std::vector<Case> cases = {
        // A phone outside the local network is closed before it is read.
        {"IPv6 phone",
         [&] {
             resolved = QStringLiteral("fe80::1");
             return refusedVisit();
         },
         0, ""},
        {"public phone",
         [&] {
             resolved = QStringLiteral("8.8.8.8");
             return refusedVisit();
         },
         0, ""},
        {"wrong host",
         [&] {
             // Written by hand because the host line must be wrong: it names port 1 instead of the
             // server's own.
             LanTestClient client(port);
             client.send("GET / HTTP/1.1\r\nhost: 127.0.0.1:1\r\n\r\n");
             return client.reply().value_or(LanTestReply{});
         },
         421, "bad_host"},
        {"no host",
         [&] {
             LanTestClient client(port);
             client.send("GET / HTTP/1.1\r\n\r\n");
             return client.reply().value_or(LanTestReply{});
         },
         421, "bad_host"},
        {"OPTIONS", [&] { return call("OPTIONS", "/api/claim"); }, 405, "no_cors"},
        {"PUT", [&] { return call("PUT", "/api/claim", "{}"); }, 405, "method"},
        {"unknown path", [&] { return get("/api/nothing", false); }, 404, "not_found"},
        {"bad origin",
         [&] {
             return postJson("/api/claim", "{}", {{"origin", "http://evil.example"}});
         },
         403, "bad_origin"},
        {"cross site",
         [&] {
             return postJson("/api/claim", "{}", {{"sec-fetch-site", "cross-site"}});
         },
         403, "bad_origin"},
        {"text/plain",
         [&] {
             return call("POST", "/api/claim", "{}", {{"content-type", "text/plain"}});
         },
         415, "unsupported_type"},
        {"octet-stream on a JSON route",
         [&] {
             return call("POST", "/api/playlist", "{}", {{"content-type", "application/octet-stream"}});
         },
         415, "unsupported_type"},
        {"no session id", [&] { return postJson("/api/playlist", "{}"); }, 401, "no_session"},
        {"backup route in a playlist session",
         [&] {
             // The claim comes first because a request without a session id is stopped with 401,
             // as in the case above. Only a valid id lets the mode check be reached.
             claim();
             return postWithSid("/api/backup/export", "{}", json);
         },
         409, "wrong_mode"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Two cases set this address; without the reset it would carry over and the next phone
        // would be closed unread.
        resolved.reset();
        start();
        const auto reply = c.send();
        EXPECT_EQ(reply.status, c.status) << reply.body.constData();
        EXPECT_EQ(reply.error(), QLatin1String(c.code));
        // The counters prove that the connection was dropped on its address alone: it was counted
        // as turned away, and not one byte of the request was taken in.
        if (c.status == 0) {
            EXPECT_EQ(server->connectionsTurnedAway(), 1);
            EXPECT_EQ(server->bytesTakenIn(), 0);
            EXPECT_FALSE(server->sawRequest());
        }
    }
    // The right origin, and a JSON type in capitals with a parameter, pass.
    start();
    const auto accepted = call("POST", "/api/claim", "{\"code\":\"" + session->code().toLatin1() + "\"}",
                               {{"content-type", "APPLICATION/JSON; charset=x"},
                                {"origin", "http://" + hostHeader()},
                                {"sec-fetch-site", "same-origin"}});
    EXPECT_EQ(accepted.status, 200) << accepted.body.constData();
}

// The second argument leaves out the resolver that gives test clients a phone address. The server
// then sees the client's real loopback address and must close the connection without a reply.
TEST_F(LanServerChecks, LoopbackPeerWithoutResolverIsRefused)
{
    start(LanMode::addPlaylist, false);
    LanTestClient client(port);
    client.send(requestBytes("GET", "/"));
    EXPECT_FALSE(client.reply());
    EXPECT_TRUE(client.isClosed());
    EXPECT_EQ(server->connectionsTurnedAway(), 1);
    EXPECT_FALSE(server->sawRequest());
}

TEST_F(LanServerChecks, SeventhPostInAMinuteIsSlowedDownWithRetryAfter)
{
    start();
    // The six POSTs arrive at 5, 10, 15, 20, 25 and 30 s. Each fails for lack of a session and
    // still uses up one place in the limit.
    for (int i = 0; i < 6; ++i) {
        clock->advance(5s);
        EXPECT_EQ(postJson("/api/playlist", "{}").status, 401) << i;
    }
    const auto refused = postJson("/api/playlist", "{}");
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.error(), u"slow_down");
    // The oldest POST was 25 s ago: 35 s until it leaves the window.
    EXPECT_EQ(refused.header("retry-after"), "35");
    EXPECT_EQ(get("/", false).status, 200) << "GETs have their own, larger limit";
    // At 65 s the POST from 5 s has left the window and the five from 10 to 30 s remain. The call
    // below passes as the sixth, which also shows that the refused POST took no place.
    clock->advance(35s);
    EXPECT_EQ(postJson("/api/playlist", "{}").status, 401);
}

TEST_F(LanServerChecks, SeventeenthConcurrentRequestIsBusy)
{
    start();
    std::vector<std::unique_ptr<LanTestClient>> slow;
    for (int i = 0; i < 16; ++i) {
        // Every slow client gets its own address; from a single one, the limit of six POSTs a
        // minute would stop the seventh before the server was full.
        phone = QStringLiteral("192.168.2.%1").arg(i + 1);
        auto client = std::make_unique<LanTestClient>(port);
        // Announces 100 body bytes and sends 7, so the request stays in progress and holds its
        // place.
        client->send(requestBytes("POST", "/api/claim", {},
                                  {{"content-type", "application/json"}, {"content-length", "100"}}, false) +
                     "{\"code\"");
        slow.push_back(std::move(client));
        // Waits for each request to be counted before the next one is sent, so the server is known
        // to be full when the seventeenth arrives.
        ASSERT_TRUE(test::spinUntil([&] { return server->requestsInProgress() == i + 1; }));
    }
    phone = QStringLiteral("192.168.2.100");
    const auto busy = get("/", false);
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(busy.error(), u"busy");
    // Their deadline frees them.
    clock->advance(20s);
    for (auto &client : slow) {
        const auto reply = client->reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 408);
    }
    ASSERT_TRUE(test::spinUntil([&] { return server->requestsInProgress() == 0; }));
    EXPECT_EQ(get("/", false).status, 200);
}

TEST_F(LanServerChecks, DeclaredOversizeImportIsRefusedAtOnceAndClosed)
{
    start(LanMode::backup);
    claim();
    // Lets the claim's own connection go first, so that the counts of 1 and 0 further down speak
    // of the import connection alone.
    ASSERT_TRUE(test::spinUntil([&] { return server->openConnections() == 0; }));
    test::PosixTestClient client(port);
    // Sends just the head. The 413 must come from the declared 30 MiB, before any body byte has
    // been sent.
    ASSERT_TRUE(client.send(requestBytes("POST", "/api/backup/import", {},
                                         {{"content-type", "application/octet-stream"},
                                          {"x-torvel-sid", sid},
                                          {"content-length", QByteArray::number(30 * 1024 * 1024)}},
                                         false)));
    ASSERT_TRUE(test::spinUntil([&] { return client.received().contains("\"too_large\""); }));
    EXPECT_TRUE(client.received().startsWith("HTTP/1.1 413 "));
    EXPECT_TRUE(client.received().contains("connection: close\r\n"));
    // The phone keeps sending: the server reads and drops it for 2 s, then
    // cuts the connection.
    const qint64 taken = server->bytesTakenIn();
    ASSERT_TRUE(client.send(QByteArray(64 * 1024, 'x')));
    ASSERT_TRUE(test::spinUntil([&] { return server->bytesTakenIn() >= taken + 64 * 1024; }));
    // Stops 1 ms before the 2 s are over to pin both sides of the limit: still open at 1999 ms,
    // cut at 2000 ms.
    clock->advance(1999ms);
    EXPECT_EQ(server->openConnections(), 1);
    clock->advance(1ms);
    EXPECT_EQ(server->openConnections(), 0);
    // A write can still succeed just after the other side has cut the connection, because the
    // system reports the failure later. So sending is repeated until it fails, and the check below
    // gives the verdict.
    test::spinUntil([&] { return !client.send("x"); }, 2000);
    EXPECT_FALSE(client.send("x")) << "the connection was cut";
}

TEST_F(LanServerChecks, ChunkedOversizeImportIsCutOnceTheLimitPasses)
{
    start(LanMode::backup);
    claim();
    LanTestClient client(port);
    client.send(requestBytes(
        "POST", "/api/backup/import", {},
        {{"content-type", "application/octet-stream"}, {"x-torvel-sid", sid}, {"transfer-encoding", "chunked"}},
        false));
    const QByteArray chunk = QByteArray(1024 * 1024, 'b');
    int sent = 0;
    std::optional<LanTestReply> reply;
    // The body never ends: a reply can only come from the limit.
    while (sent < 64 && !reply) {
        // One chunk as HTTP frames it: the size in hex, here 100000 for 1 MiB, then the data, each
        // followed by a line break.
        client.send(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        ++sent;
        // Waits for the client's buffer to drain, so that the count of sent chunks follows what
        // has left the client instead of what is queued in it.
        test::spinUntil([&] { return client.socket().bytesToWrite() == 0; });
        if (client.received().contains("\r\n\r\n"))
            reply = client.reply();
    }
    if (!reply)
        reply = client.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 413);
    EXPECT_EQ(reply->error(), u"too_large");
    // With chunks of 1 MiB the count is also the size in MiB. The upper bound of 64 keeps the loop
    // finite if no reply comes, and this range rejects a cut that is too early as well as one that
    // never happens.
    EXPECT_GE(sent, 20) << "not before 20 MiB passed";
    EXPECT_LT(sent, 64);
}

// Sends one byte of the 31-byte body per second, 19 in all, so the body is never complete. Steady
// progress must not extend the deadline: there is no reply up to 19 s and a 408 at 20 s.
TEST_F(LanServerChecks, SlowFormTimesOutTwentySecondsAfterItsArrival)
{
    start();
    claim();
    LanTestClient client(port);
    const QByteArray body = "{\"kind\":\"m3u\",\"m3u\":\"http://a\"}";
    client.send(requestBytes("POST", "/api/playlist", {},
                             {{"content-type", "application/json"},
                              {"x-torvel-sid", sid},
                              {"content-length", QByteArray::number(body.size())}},
                             false));
    ASSERT_TRUE(test::spinUntil([&] { return server->requestsInProgress() == 1; }));
    for (int second = 1; second < 20; ++second) {
        const qint64 taken = server->bytesTakenIn();
        client.send(body.mid(second - 1, 1));
        // The byte has to be taken in before the clock moves, otherwise it would arrive a second
        // later than intended.
        ASSERT_TRUE(test::spinUntil([&] { return server->bytesTakenIn() > taken; }));
        clock->advance(1s);
        EXPECT_FALSE(client.received().contains("HTTP/1.1")) << second;
    }
    clock->advance(1s);
    const auto reply = client.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 408);
    EXPECT_EQ(reply->error(), u"timeout");
}

TEST_F(LanServerChecks, HeadsAreBoundedBySizeLinesAndTime)
{
    start();
    {
        LanTestClient client(port);
        const QByteArray head = "GET / HTTP/1.1\r\nhost: " + hostHeader() + "\r\n";
        // Bytes at 0, 9 and 18 s: the head is refused when 20 s have passed.
        for (int i = 0; i < 3; ++i) {
            const qint64 taken = server->bytesTakenIn();
            client.send(head.mid(i, 1));
            ASSERT_TRUE(test::spinUntil([&] { return server->bytesTakenIn() > taken; }));
            EXPECT_FALSE(client.received().contains("HTTP/1.1")) << i;
            clock->advance(i < 2 ? 9s : 2s);
        }
        const auto reply = client.reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 400);
        EXPECT_EQ(reply->error(), u"bad_request");
    }
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    // The host line and 100 numbered lines make 101 header lines.
    QByteArray manyLines = "GET / HTTP/1.1\r\nhost: " + hostHeader() + "\r\n";
    for (int i = 0; i < 100; ++i)
        manyLines += "x-" + QByteArray::number(i) + ": y\r\n";
    // The long request line is sent without the end of the head, and the clock stands still, so
    // its refusal has to come from size alone. Two lengths, or a length together with chunks,
    // leave the end of the body ambiguous. Some of these heads have no host line and still get 400
    // instead of 421, so the form of the head is judged before its host.
    for (const Case &c :
         {Case{"long request line", "GET /" + QByteArray(9000, 'a') + " HTTP/1.1\r\n"},
          Case{"101 header lines", manyLines + "\r\n"},
          Case{"big headers", "GET / HTTP/1.1\r\nx: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n"},
          Case{"folded header", "GET / HTTP/1.1\r\nhost: a\r\n b\r\n\r\n"},
          Case{"two lengths", "POST /api/claim HTTP/1.1\r\ncontent-length: 1\r\ncontent-length: 2\r\n\r\n"},
          Case{"length and chunked",
               "POST /api/claim HTTP/1.1\r\ncontent-length: 1\r\ntransfer-encoding: chunked\r\n\r\n"}}) {
        SCOPED_TRACE(c.what);
        LanTestClient client(port);
        client.send(c.bytes);
        const auto reply = client.reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 400);
        EXPECT_EQ(reply->error(), u"bad_request");
    }
}

// The same head deadline on the system's clock: a byte every 9 s is refused
// once 20 s have passed since the first one, never before. (Only that lower
// bound is checked: a busy machine may answer later, never sooner.)
TEST_F(LanServerChecks, HeadDeadlineHoldsInRealTime)
{
    // Has to be set before start(), which creates the server with the clock it will use.
    realTime = true;
    start();
    LanTestClient client(port);
    const QByteArray head = "GET / HTTP/1.1\r\nhost: " + hostHeader() + "\r\n";
    QElapsedTimer sinceFirstByte;
    for (int i = 0; i < 3; ++i) {
        client.send(head.mid(i, 1));
        if (i == 0)
            sinceFirstByte.start();
        if (i < 2)
            QTest::qWait(9000);
    }
    // About 18 s have gone by at this point and the reply is due some 2 s later; the long wait
    // leaves room for a slow machine.
    const auto reply = client.reply(30000);
    ASSERT_TRUE(reply);
    // The 50 ms allow for this timer and the server's not starting at the same instant.
    EXPECT_GE(sinceFirstByte.elapsed(), 20000 - 50) << "the server counts from the first byte's arrival";
    EXPECT_EQ(reply->status, 400);
    EXPECT_EQ(reply->error(), u"bad_request");
}

TEST_F(LanServerChecks, KeepAliveServesSeveralRequestsAndClosesWhenIdle)
{
    start();
    LanTestClient client(port);
    // Both requests go out in one write, so the server has to keep the second while it answers the
    // first and reply in the same order.
    client.send(requestBytes("GET", "/app.js") + requestBytes("GET", "/app.css"));
    const auto first = client.reply();
    const auto second = client.reply();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->body, assets.value(QStringLiteral("app.js")));
    EXPECT_EQ(second->body, assets.value(QStringLiteral("app.css")));
    // A request after 9 s starts the idle time afresh. The connection is therefore still open 9999
    // ms later, nearly 19 s after the first requests, and closes with the next millisecond.
    clock->advance(9s);
    client.send(requestBytes("GET", "/"));
    ASSERT_TRUE(client.reply());
    clock->advance(9999ms);
    // The condition is never true, so this simply lets events run for 50 ms; a close that came too
    // early would be noticed by then.
    test::spinUntil([] { return false; }, 50);
    EXPECT_FALSE(client.isClosed());
    clock->advance(1ms);
    EXPECT_TRUE(client.waitClosed());
}

TEST_F(LanServerChecks, DeeplyNestedJsonIsBadJson)
{
    start();
    // The brackets match, so this is well-formed JSON and it is the depth of 500 that gets it
    // refused.
    const auto reply = postJson("/api/claim", QByteArray(500, '[') + QByteArray(500, ']'));
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.error(), u"bad_json");
    // The array and the text are valid JSON but not objects, the third body holds a byte that is
    // not valid UTF-8, and the last one is cut short.
    for (const QByteArray &body :
         {QByteArray("[1]"), QByteArray("\"t\""), QByteArray("{\"t\":\"\xff\"}"), QByteArray("{")}) {
        EXPECT_EQ(postJson("/api/claim", body).error(), u"bad_json") << body.constData();
        clock->advance(20s);
    }
}

TEST_F(LanServerChecks, HalfClosedPhoneLeavesNothingBehind)
{
    start();
    claim();
    LanTestClient client(port);
    // Announces 50 body bytes and sends 7, so the request is still in progress when the phone
    // stops sending.
    client.send(requestBytes("POST", "/api/playlist", {},
                             {{"content-type", "application/json"}, {"x-torvel-sid", sid}, {"content-length", "50"}},
                             false) +
                "{\"kind\"");
    ASSERT_TRUE(test::spinUntil([&] { return server->requestsInProgress() == 1; }));
    // Closes the sending side alone. The server learns that the rest of the body will not come and
    // has to drop the request at once, without waiting for a deadline, as the clock does not move
    // here.
    client.shutdownWrite();
    ASSERT_TRUE(test::spinUntil([&] { return server->requestsInProgress() == 0; }));
    EXPECT_TRUE(server->requests().isEmpty());
    // "invalid" is a verdict on the empty form, so this new request got as far as having its
    // content checked.
    EXPECT_EQ(postJson("/api/playlist", "{}", {{"x-torvel-sid", sid}}).error(), u"invalid")
        << "the busy mark was cleared";
}

} // namespace
} // namespace torvel
