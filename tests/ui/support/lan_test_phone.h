/*
 * Replaces the parts a LAN page takes from its provider container, then plays the phones that
 * reach its server. addLanWindowParts fills the harness options, so it has to run before the
 * window is built from them. LanTestPhone looks up the controller's address for each request, and
 * its requests carry a session id only after claim() has succeeded. lanWrongCodeFrom plays a
 * second phone by sending from another loopback address, which the server's resolver turns into
 * another home network address. Both senders run the caller's settle after the answer, so the page
 * can catch up before a test looks at it.
 */
#pragma once
// The LAN pages' window tests: the container's LAN parts for a window (the
// given candidates, servers on 127.0.0.1 whose resolver makes a peer at
// 127.0.0.N a phone at 192.168.1.(N + 19), the hand-moved clock and the
// fake firewall) and the phone that talks to the page's server over real
// HTTP.

#include "frame/json.h"
#include "lan/lan_providers.h"
#include "lan/lan_session_controller.h"
#include "support/manual_timer_clock.h"
#include "support/run_task.h"
#include "support/ui_harness.h"
#include "ui/lan/firewall_dialog.h"
#include "ui/lan/lan_session_provider.h"
#include "ui/support/fake_firewall.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace torvel::test {

struct LanPhoneReply {
    // Stays 0 when no HTTP answer came, because the status attribute read in call() is then unset.
    int status = 0;
    QByteArray body;
    Json json() const
    {
        try {
            return jsonDecodeText(body);
        } catch (...) {
            // A body that does not parse becomes a null value, so field() gives an empty string
            // for it instead of throwing.
            return Json();
        }
    }
    // A text field of the JSON answer; empty when there is none.
    QString field(const char *name) const
    {
        const Json j = json();
        // The checks run in this order so that the key is looked up only in an object and read
        // only when present. A value of another type, such as the number in {"state":3}, also
        // gives an empty string.
        return j.is_object() && j.contains(name) && j[name].is_string()
                   ? QString::fromStdString(j[name].get<std::string>())
                   : QString();
    }
};

inline LanCandidate lanTestCandidate(const char *address = "127.0.0.1", LanTransport transport = LanTransport::wifi)
{
    LanCandidate c;
    c.address = QHostAddress(QString::fromLatin1(address));
    c.interfaceName = QStringLiteral("test");
    c.transport = transport;
    return c;
}

inline void addLanWindowParts(UiHarnessOptions &o, QList<LanCandidate> candidates, QList<quint16> ports,
                              std::shared_ptr<ManualTimerClock> clock, firewall::FakeFirewall &firewall)
{
    // The lister answers with the captured list, so the machine's real network interfaces play no
    // part in the test.
    o.overrides.push_back(lanCandidateListerProvider().overrideWithValue(std::make_shared<LanCandidateLister>(
        [candidates]() -> QCoro::Task<QList<LanCandidate>> { co_return candidates; })));
    o.overrides.push_back(
        lanServerFactoryProvider().overrideWithValue(std::make_shared<LanServerFactory>([ports](LanServerParts parts) {
            LanServerOptions options;
            // Read before the other members of parts are moved into the server below.
            options.clock = parts.clock;
            options.ports = ports;
            options.resolver = [](const QHostAddress &peer) -> std::optional<QHostAddress> {
                // Peers other than IPv4 loopback get no address from the resolver.
                if (!peer.isLoopback() || peer.protocol() != QAbstractSocket::IPv4Protocol)
                    return std::nullopt;
                return QHostAddress(0xC0A80100 + ((peer.toIPv4Address() & 0xFF) + 19));
            };
            return std::make_unique<LanPairingServer>(std::move(parts.assets), std::move(parts.backup),
                                                      std::move(parts.deviceName), std::move(parts.duplicateFinder),
                                                      parts.mode, parts.session, std::move(options));
        })));
    // The pointer is moved from the parameter, so a test keeps its own copy to move the clock by
    // hand.
    o.overrides.push_back(lanTimerClockProvider().overrideWithValue(std::move(clock)));
    o.overrides.push_back(
        firewallActionsProvider().overrideWithValue(std::make_shared<FirewallActions>(firewall.actions())));
}

// A typed code that is not the TV's, sent by another phone at 127.0.0.<host>
// (seen as 192.168.1.<host + 19>); the answer's status.
inline int lanWrongCodeFrom(LanSessionController &controller, int host, const std::function<void()> &settle)
{
    // The code is shown with separators for reading; they are stripped so that the request holds
    // the bare characters.
    QString digits = controller.displayCode().value_or(QString());
    digits.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    if (digits.isEmpty())
        return 0;
    // Changing the first digit alone keeps the length and makes the code certainly different: 4
    // becomes 5, and 9 wraps to 0.
    digits[0] = QChar(u'0' + (digits[0].digitValue() + 1) % 10);
    const QString hostPort = controller.hostPort().value_or(QString());
    const QByteArray body = "{\"code\":\"" + digits.toLatin1() + "\"}";
    QTcpSocket socket;
    // Binding before connecting sets the source address the server sees; port 0 lets the system
    // choose a free one.
    EXPECT_TRUE(socket.bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(host)), 0));
    // Only the port is taken from the shown address, as the text after the last colon; the
    // connection itself goes to loopback.
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), quint16(hostPort.section(u':', -1).toUInt()));
    QByteArray answer;
    EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    socket.write("POST /api/claim HTTP/1.1\r\nHost: " + hostPort.toLatin1() +
                 "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // The answer may arrive in pieces, so they are collected until the blank line that ends the
    // headers. The body is not needed.
    EXPECT_TRUE(waitUntil([&] {
        answer += socket.readAll();
        return answer.contains("\r\n\r\n");
    }));
    settle();
    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    // "HTTP/1.1 403 Forbidden" splits into three parts, and the second gives 403. An empty answer
    // has one part and gives 0.
    return statusLine.size() > 1 ? statusLine[1].toInt() : 0;
}

// The phone at 192.168.1.20: its requests carry the session id once it
// claimed the session.
class LanTestPhone {
public:
    // The controller is passed as a function because it is asked for again at each request, so it
    // may be created or replaced after the phone. It must not return null when a request is made.
    LanTestPhone(std::function<LanSessionController *()> controller, std::function<void()> settle)
        : controller_(std::move(controller)), settle_(std::move(settle))
    {}

    LanPhoneReply call(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                       const QByteArray &type = "application/json",
                       const QList<std::pair<QByteArray, QByteArray>> &headers = {})
    {
        const QString hostPort = controller_()->hostPort().value_or(QString());
        QNetworkRequest request(QUrl(QStringLiteral("http://") + hostPort + QString::fromLatin1(path)));
        if (!sid_.isEmpty())
            request.setRawHeader("x-torvel-sid", sid_);
        if (method == "POST")
            request.setHeader(QNetworkRequest::ContentTypeHeader, type);
        // Set last, so a header given by the caller replaces the session id or content type set
        // above.
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        // A method other than POST is sent as GET, and its body is dropped.
        QNetworkReply *reply = method == "POST" ? net_.post(request, body) : net_.get(request);
        LanPhoneReply out;
        EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
        // The reply belongs to the network manager, so without this it would stay until the phone
        // is destroyed.
        reply->deleteLater();
        settle_();
        return out;
    }
    // Claims the session with the token of the page's QR code.
    void claim()
    {
        const QUrl url(controller_()->pairingUrl().value_or(QString()));
        const QString token = QUrlQuery(url).queryItemValue(QStringLiteral("t"));
        const LanPhoneReply reply = call("POST", "/api/claim", "{\"t\":\"" + token.toUtf8() + "\"}");
        // A failed assertion returns from claim() here, so sid_ keeps its former value.
        ASSERT_EQ(reply.status, 200) << reply.body.constData();
        sid_ = reply.field("sid").toLatin1();
    }
    QString requestState(const QString &id) { return call("GET", "/api/status/" + id.toLatin1()).field("state"); }

private:
    std::function<LanSessionController *()> controller_;
    std::function<void()> settle_;
    QNetworkAccessManager net_;
    QByteArray sid_;
};

} // namespace torvel::test
