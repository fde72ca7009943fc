#pragma once
// A LAN session controller on a hand-moved clock whose candidate lister,
// page loader and server factory the test controls: servers are real and
// listen on loopback addresses, and a remote-address resolver maps the
// loopback peer to the phone address the test chooses. The controller's
// playlist and backup services are filled in by the tests that need them.

#include "lan/lan_session_controller.h"
#include "lan/support/lan_test_client.h"
#include "support/manual_timer_clock.h"

#include <gtest/gtest.h>

#include <memory>

namespace torvel::test {

using Headers = QList<QPair<QByteArray, QByteArray>>;

class LanSessionFixture : public ::testing::Test {
protected:
    void TearDown() override;

    static LanCandidate candidateAt(const char *address, const char *name);
    // The fixture's lister, loader and factory, the stand-in page files and
    // a backup export that answers `exportAnswer`.
    LanSessionDeps baseDeps();
    void makeController(LanSessionDeps deps);
    void makeController() { makeController(baseDeps()); }
    // Runs the task under the real-time cap; the clock does not move.
    void run(QCoro::Task<void> task);

    // HTTP to the controller's bound server (an address on 127.0.0.1).
    quint16 port() const;
    LanTestReply call(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                      Headers headers = {});
    // The same to a server that the controller no longer shows, by its
    // "address:port"; a status of 0 when nothing answers there.
    LanTestReply callAt(const QString &hostPort, const QByteArray &method, const QByteArray &path,
                        const QByteArray &body = {}, Headers headers = {});
    QByteArray claim();
    LanTestReply postWithSid(const QByteArray &path, const QByteArray &body,
                             const QByteArray &contentType = "application/json", Headers extra = {});
    LanTestReply get(const QByteArray &path);
    // The id of an accepted request, and its registry entry.
    LanRequestPtr accepted(const LanTestReply &reply);

    std::shared_ptr<ManualTimerClock> clock = std::make_shared<ManualTimerClock>();
    QList<LanCandidate> candidatesNow = {candidateAt("127.0.0.1", "Ethernet")};
    // While set and not complete, listing waits for it.
    std::shared_ptr<Completer> listGate;
    int listings = 0;
    int serversMade = 0;
    QList<quint16> ports = {0};
    QString phone = QStringLiteral("192.168.1.20");
    std::optional<BackupResult<ExportResult>> exportAnswer;
    std::shared_ptr<Completer> exportGate;
    int exports = 0;
    std::unique_ptr<LanSessionController> controller;
    QByteArray sid;

private:
    QCoro::Task<QList<LanCandidate>> listNow();
    QCoro::Task<BackupResult<ExportResult>> exportNow(std::optional<QString> password);
};

} // namespace torvel::test
