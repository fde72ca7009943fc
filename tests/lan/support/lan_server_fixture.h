#pragma once
// A pairing server on 127.0.0.1 with a hand-moved clock, stand-in page
// files and a remote-address resolver that maps the loopback peer to the
// phone address the test chooses.

#include "frame/log.h"
#include "lan/lan_pairing_server.h"
#include "lan/support/lan_test_client.h"
#include "support/manual_timer_clock.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

#include <memory>

namespace torvel::test {

// The backup service as the server sees it when an import arrives.
class FakeBackupAccess : public LanBackupAccess {
public:
    bool busy() const override
    {
        ++busyAsked;
        return busyNow;
    }
    BackupHeader readHeader(const QByteArray &bytes) const override
    {
        readOn = QThread::currentThread();
        return LanBackupAccess::readHeader(bytes);
    }
    bool busyNow = false;
    mutable int busyAsked = 0;
    // The thread that last parsed an arriving file.
    mutable std::atomic<QThread *> readOn = nullptr;
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

class LanServerFixture : public ::testing::Test {
protected:
    void TearDown() override;

    // (Re)creates session and server and binds 127.0.0.1 on a free port.
    void start(LanMode mode = LanMode::addPlaylist, bool withResolver = true);
    void stopServer();

    QByteArray hostHeader() const;
    QByteArray requestBytes(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                            const Headers &headers = {}, bool withLength = true) const;
    LanTestReply call(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                      const Headers &headers = {});
    LanTestReply postJson(const QByteArray &path, const QByteArray &json, const Headers &extra = {});
    LanTestReply postWithSid(const QByteArray &path, const QByteArray &body, const QByteArray &contentType,
                             Headers extra = {});
    LanTestReply get(const QByteArray &path, bool withSid = true);
    // Claims with the current code from `phone`; the session id.
    QByteArray claim();
    LanRequestPtr onlyWaitingRequest() const;

    std::shared_ptr<ManualTimerClock> clock = std::make_shared<ManualTimerClock>();
    // The server and session on the system's clock instead (the one case
    // that shows a deadline holds in real time).
    bool realTime = false;
    QString phone = QStringLiteral("192.168.1.20");
    std::optional<QString> resolved;
    // When set, maps each connection's loopback address in place of the
    // mapping above.
    LanRemoteResolver resolver;
    LanWebAssets assets = {{QStringLiteral("index.html"), "<!doctype html><p>stand-in page</p>"},
                           {QStringLiteral("app.js"), "console.log('stand-in');"},
                           {QStringLiteral("app.css"), "body{}"}};
    std::shared_ptr<FakeBackupAccess> backup = std::make_shared<FakeBackupAccess>();
    int duplicateLookups = 0;
    std::optional<Playlist> duplicate;
    std::unique_ptr<PairingSession> session;
    std::unique_ptr<LanPairingServer> server;
    quint16 port = 0;
    QByteArray sid;
};

} // namespace torvel::test
