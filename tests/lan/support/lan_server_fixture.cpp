/*
 * Runs a real pairing server on the loopback address and talks to it with raw HTTP requests.
 * start() builds the session and the server and stores the port; claim() then stores the session
 * id that postWithSid() and get() send along. The requests go through call(), which opens a new
 * connection each time. The server reads the phone address and the duplicate answer from the
 * fixture when it needs them, so a test can change them between requests.
 */
#include "lan/support/lan_server_fixture.h"

#include "lan/lan_clock.h"

#include <QCoreApplication>

namespace torvel::test {

void LanServerFixture::TearDown()
{
    // The server holds a plain pointer to the session, so it is destroyed first.
    server.reset();
    session.reset();
    // Objects given to deleteLater() are not reliably deleted by processEvents() alone, so their
    // events are sent by name. The second pass takes those that were queued while other events
    // ran.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void LanServerFixture::start(LanMode mode, bool withResolver)
{
    // On a restart the old server must go before the assignment below destroys the session it
    // points to.
    server.reset();
    // With realTime set, moving the fixture's clock has no effect on the server or the session.
    const std::shared_ptr<TimerClock> serverClock = realTime ? monotonicTimerClock() : clock;
    session = std::make_unique<PairingSession>(serverClock);
    LanServerOptions options;
    options.clock = serverClock;
    // Port 0 lets the system pick a free port, so tests do not clash; the real one is read back
    // after binding.
    options.ports = {0};
    // A resolver set by the test wins, even when withResolver is false.
    if (resolver) {
        options.resolver = resolver;
    } else if (withResolver) {
        options.resolver = [this](const QHostAddress &peer) -> std::optional<QHostAddress> {
            if (!peer.isLoopback())
                return std::nullopt;
            // Looked up on each call, so a test can appear as another phone without a restart.
            // Text in resolved that is no address gives a null address.
            return QHostAddress(resolved.value_or(phone));
        };
    }
    LanDuplicateFinder finder = [this](PlaylistDraft) -> QCoro::Task<std::optional<Playlist>> {
        ++duplicateLookups;
        co_return duplicate;
    };
    server = std::make_unique<LanPairingServer>(assets, backup, QStringLiteral("  Salon TV "), finder, mode,
                                                session.get(), options);
    server->bind(QHostAddress(QStringLiteral("127.0.0.1")));
    port = quint16(server->hostPort()->section(u':', 1).toUInt());
}

QByteArray LanServerFixture::hostHeader() const { return "127.0.0.1:" + QByteArray::number(port); }

QByteArray LanServerFixture::requestBytes(const QByteArray &method, const QByteArray &path, const QByteArray &body,
                                          const Headers &headers, bool withLength) const
{
    QByteArray bytes = method + ' ' + path + " HTTP/1.1\r\nhost: " + hostHeader() + "\r\n";
    for (const auto &[name, value] : headers)
        bytes += name + ": " + value + "\r\n";
    // A POST states its length even when the body is empty, as "content-length: 0"; a GET without
    // a body has no such line. Passing withLength as false lets a test leave it out.
    if (withLength && (method == "POST" || !body.isEmpty()))
        bytes += "content-length: " + QByteArray::number(body.size()) + "\r\n";
    return bytes + "\r\n" + body;
}

LanTestReply LanServerFixture::call(const QByteArray &method, const QByteArray &path, const QByteArray &body,
                                    const Headers &headers)
{
    LanTestClient client(port);
    client.send(requestBytes(method, path, body, headers));
    const auto reply = client.reply();
    // A missing reply is recorded as a failure without stopping the test; the caller goes on with
    // an empty reply.
    if (!reply) {
        ADD_FAILURE() << "no reply to " << method.constData() << ' ' << path.constData();
        return {};
    }
    return *reply;
}

LanTestReply LanServerFixture::postJson(const QByteArray &path, const QByteArray &json, const Headers &extra)
{
    Headers headers{{"content-type", "application/json"}};
    headers += extra;
    return call("POST", path, json, headers);
}

LanTestReply LanServerFixture::postWithSid(const QByteArray &path, const QByteArray &body,
                                           const QByteArray &contentType, Headers extra)
{
    // Before claim() the sid is empty, and the header is then sent with an empty value.
    extra.prepend({"x-torvel-sid", sid});
    extra.prepend({"content-type", contentType});
    return call("POST", path, body, extra);
}

LanTestReply LanServerFixture::get(const QByteArray &path, bool withSid)
{
    Headers headers;
    if (withSid)
        headers.append({"x-torvel-sid", sid});
    return call("GET", path, {}, headers);
}

QByteArray LanServerFixture::claim()
{
    const auto reply = postJson("/api/claim", "{\"code\":\"" + session->code().toLatin1() + "\"}");
    EXPECT_EQ(reply.status, 200) << reply.body.constData();
    const auto json = reply.json();
    // A refused claim clears the sid, so later requests cannot go on with an older one.
    sid = json.is_object() && json.contains("sid") ? QByteArray::fromStdString(json["sid"].get<std::string>())
                                                   : QByteArray();
    return sid;
}

// Null when nothing waits. If several requests wait, the last in the server's list is returned, so
// the result is clear only with one.
LanRequestPtr LanServerFixture::onlyWaitingRequest() const
{
    LanRequestPtr found;
    for (const auto &request : server->requests()) {
        if (request->state == LanRequestState::waitingTv)
            found = request;
    }
    return found;
}

} // namespace torvel::test
