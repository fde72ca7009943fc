#include "lan/support/lan_session_fixture.h"

#include "frame/async/async_completer.h"
#include "support/run_task.h"

#include <QCoreApplication>

namespace torvel::test {

void LanSessionFixture::TearDown()
{
    // The controller goes while the fixture's members still exist, because its dependencies call
    // back into them.
    controller.reset();
    // Deferred deletions are sent by name, as processEvents() alone may leave them. The second
    // pass takes those queued in between.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

LanCandidate LanSessionFixture::candidateAt(const char *address, const char *name)
{
    LanCandidate candidate;
    candidate.address = QHostAddress(QString::fromLatin1(address));
    candidate.interfaceName = QString::fromLatin1(name);
    // The kind of network follows from the interface name, so a test chooses it through the name.
    candidate.transport = lanTransportOfName(candidate.interfaceName);
    return candidate;
}

QCoro::Task<QList<LanCandidate>> LanSessionFixture::listNow()
{
    // Counted before the gate, so a test can see that a listing has begun while it is still held.
    ++listings;
    // The local copy keeps the completer alive during the wait, even if the test clears or
    // replaces listGate.
    if (const CompleterPtr gate = listGate)
        co_await awaitCompleter(gate);
    // Read after the gate, so changes made while the listing was held are in the result.
    QList<LanCandidate> listed = candidatesNow;
    co_return listed;
}

QCoro::Task<BackupResult<ExportResult>> LanSessionFixture::exportNow(std::optional<QString> password)
{
    // As with the listing, the call is counted before it may be held at its gate.
    ++exports;
    if (const CompleterPtr gate = exportGate)
        co_await awaitCompleter(gate);
    // An answer set by the test, which may be an error, takes the place of the made-up export
    // below. It is looked up after the gate, so it can still be set while the export is held.
    if (exportAnswer) {
        BackupResult<ExportResult> answer = *exportAnswer;
        co_return answer;
    }
    ExportResult made;
    made.bytes = "{\"format\":\"torvel-backup\"}";
    made.fileName = QStringLiteral("torvel-backup-2025-12-06.json");
    // Only the flag follows the password; the bytes are the same plain text either way.
    made.encrypted = password.has_value();
    co_return made;
}

// The lambdas keep a pointer to the fixture and read its members when called, so a test can change
// ports, candidates or phone after the controller is made.
LanSessionDeps LanSessionFixture::baseDeps()
{
    LanSessionDeps deps;
    deps.deviceName = QStringLiteral(" Salon TV ");
    deps.clock = clock;
    deps.listCandidates = [this] { return listNow(); };
    deps.exportBackup = [this](std::optional<QString> password) { return exportNow(std::move(password)); };
    deps.loadAssets = [] {
        return LanWebAssets{{QStringLiteral("index.html"), "<!doctype html><p>stand-in page</p>"}};
    };
    deps.makeServer = [this](LanServerParts parts) {
        // Lets a test see whether the controller built a new server or kept the one it had.
        ++serversMade;
        LanServerOptions options;
        options.clock = parts.clock;
        options.ports = ports;
        options.resolver = [this](const QHostAddress &peer) -> std::optional<QHostAddress> {
            // Only loopback peers are mapped to the phone's address; for others the resolver gives
            // none.
            if (!peer.isLoopback())
                return std::nullopt;
            return QHostAddress(phone);
        };
        return std::make_unique<LanPairingServer>(std::move(parts.assets), std::move(parts.backup),
                                                  std::move(parts.deviceName), std::move(parts.duplicateFinder),
                                                  parts.mode, parts.session, std::move(options));
    };
    return deps;
}

// The new controller is built before the assignment destroys an old one, so both exist for a
// moment.
void LanSessionFixture::makeController(LanSessionDeps deps)
{
    controller = std::make_unique<LanSessionController>(std::move(deps));
}

void LanSessionFixture::run(QCoro::Task<void> task) { runTask(std::move(task)); }

// Gives 0 while the controller has no address to offer.
quint16 LanSessionFixture::port() const
{
    const auto hostPort = controller->hostPort();
    return hostPort ? quint16(hostPort->section(u':', 1).toUInt()) : 0;
}

LanTestReply LanSessionFixture::call(const QByteArray &method, const QByteArray &path, const QByteArray &body,
                                     Headers headers)
{
    // Without an address the text is empty, the port becomes 0 and no reply can be expected, which
    // is reported below.
    const auto reply = callAt(controller->hostPort().value_or(QString()), method, path, body, std::move(headers));
    if (reply.status == 0)
        ADD_FAILURE() << "no reply to " << method.constData() << ' ' << path.constData();
    return reply;
}

// Unlike call(), this reports no failure: a missing reply comes back with status 0, so a test can
// check that an address no longer answers. Of hostPort only the port is given to the client; the
// address appears just in the host header.
LanTestReply LanSessionFixture::callAt(const QString &hostPort, const QByteArray &method, const QByteArray &path,
                                       const QByteArray &body, Headers headers)
{
    const QByteArray host = hostPort.toLatin1();
    QByteArray bytes = method + ' ' + path + " HTTP/1.1\r\nhost: " + host + "\r\n";
    for (const auto &[name, value] : headers)
        bytes += name + ": " + value + "\r\n";
    // A POST states its length even with an empty body.
    if (method == "POST" || !body.isEmpty())
        bytes += "content-length: " + QByteArray::number(body.size()) + "\r\n";
    LanTestClient client(quint16(hostPort.section(u':', 1).toUInt()));
    client.send(bytes + "\r\n" + body);
    const auto reply = client.reply();
    return reply ? *reply : LanTestReply{};
}

QByteArray LanSessionFixture::claim()
{
    const auto reply = call("POST", "/api/claim", "{\"code\":\"" + controller->session()->code().toLatin1() + "\"}",
                            {{"content-type", "application/json"}});
    EXPECT_EQ(reply.status, 200) << reply.body.constData();
    const auto json = reply.json();
    // A refused claim leaves the sid empty, so an id from an earlier session is not used by
    // mistake.
    sid = json.is_object() && json.contains("sid") ? QByteArray::fromStdString(json["sid"].get<std::string>())
                                                   : QByteArray();
    return sid;
}

LanTestReply LanSessionFixture::postWithSid(const QByteArray &path, const QByteArray &body,
                                            const QByteArray &contentType, Headers extra)
{
    extra.prepend({"x-torvel-sid", sid});
    extra.prepend({"content-type", contentType});
    return call("POST", path, body, extra);
}

LanTestReply LanSessionFixture::get(const QByteArray &path) { return call("GET", path, {}, {{"x-torvel-sid", sid}}); }

// Turns the reply to a post into the server's own request, so a test can watch its state change. A
// status other than 202 is recorded as a failure but does not stop the test.
LanRequestPtr LanSessionFixture::accepted(const LanTestReply &reply)
{
    EXPECT_EQ(reply.status, 202) << reply.body.constData();
    const auto json = reply.json();
    // Null when the reply names no request or the server is already gone; callers check for it
    // before they use the result.
    if (!json.is_object() || !json.contains("id") || !controller->server())
        return nullptr;
    return controller->server()->request(QString::fromStdString(json["id"].get<std::string>()));
}

} // namespace torvel::test
