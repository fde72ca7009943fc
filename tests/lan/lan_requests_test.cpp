/*
 * Drives the pairing server from both sides: HTTP calls as the phone makes them, and direct calls
 * such as approve, reject and markExportReady as the television makes them. A test starts the
 * server in playlist or backup mode and claims the session; a post then registers a request, whose
 * id leads to the LanRequest object that both sides share. The clock stands still unless a test
 * moves it, so time limits are met to the millisecond and tests with many posts have to advance it
 * to stay within the POST rate. Several tests also check that drafts, passwords and prepared files
 * are dropped once a request or its session has ended.
 */
#include "frame/state_error.h"
#include "lan/support/lan_server_fixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>

#include "support/run_task.h"

using namespace std::chrono_literals;

namespace torvel {
namespace {

using test::Headers;
using test::LanTestClient;
using test::LanTestReply;

// The helpers expect a started server and a claimed session. They return ids or request objects,
// so a test can compare the status sent to the phone with the state held by the server.
class LanRequests : public test::LanServerFixture {
protected:
    QByteArray acceptedId(const LanTestReply &reply)
    {
        EXPECT_EQ(reply.status, 202) << reply.body.constData();
        const auto json = reply.json();
        // The key is looked for first because nlohmann does not allow reading an absent key from a
        // const object. An empty id goes back to the caller after the failed expectation above.
        if (!json.is_object() || !json.contains("id"))
            return {};
        return QByteArray::fromStdString(json["id"].get<std::string>());
    }
    QByteArray postForm(const QByteArray &json = "{\"kind\":\"m3u\",\"m3u\":\"http://provider.example/list.m3u\"}")
    {
        return acceptedId(postWithSid("/api/playlist", json, "application/json"));
    }
    nlohmann::ordered_json status(const QByteArray &id) { return get("/api/status/" + id).json(); }
    static QByteArray headerText(const QByteArray &text)
    {
        // Names, addresses and passwords travel in headers as base64url of their UTF-8 bytes. Text
        // such as "%%%" is outside that alphabet and serves the tests as a malformed header.
        return text.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    }
    QByteArray encryptedBackupAt(int iterations)
    {
        QFile file(QStringLiteral(TORVEL_TESTS_DIR "/backup/data/encrypted.json"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        // Only the number in the file is changed; nothing is encrypted again. With a count other
        // than 100000 the password would lead to a different key, so such a file suits only tests
        // that stop before decrypting.
        bytes.replace("\"iterations\":100000", "\"iterations\":" + QByteArray::number(iterations));
        return bytes;
    }
    // Brings an export to the ready state without making a backup: the given bytes stand for the
    // finished file. It needs backup mode, a claimed session and no other request waiting.
    LanRequestPtr readyExport(const QByteArray &fileBytes,
                              const QString &fileName = QStringLiteral("torvel backup.json"))
    {
        const QByteArray id =
            acceptedId(postWithSid("/api/backup/export", "{\"password\":\"secret-1\"}", "application/json"));
        const LanRequestPtr request = server->request(QString::fromLatin1(id));
        // The null check keeps a refused post from being passed on to approve().
        EXPECT_TRUE(request && server->approve(request));
        server->markExportReady(request, LanPreparedFile{fileBytes, fileName});
        EXPECT_EQ(request->state, LanRequestState::ready);
        return request;
    }
};

TEST_F(LanRequests, UnansweredRequestIsRejectedWithTimeoutAfterTwoMinutes)
{
    start();
    claim();
    // Attached after the claim, so the count below covers only what the request itself causes.
    QSignalSpy events(server.get(), &LanPairingServer::event);
    const QByteArray id = postForm();
    const LanRequestPtr request = server->request(QString::fromLatin1(id));
    ASSERT_TRUE(request);
    EXPECT_EQ(status(id)["state"], "waiting_tv");
    EXPECT_EQ(request->summary.playlistKind, PlaylistKind::m3uUrl);
    // The form names no port, and the summary shows the one that http uses by default.
    EXPECT_EQ(request->summary.server, u"provider.example:80");
    EXPECT_EQ(duplicateLookups, 1);
    // Stops one millisecond short of the 120 s limit. The next step of 1 ms reaches it exactly,
    // which pins the limit from both sides.
    clock->advance(119'999ms);
    EXPECT_EQ(status(id)["state"], "waiting_tv");
    clock->advance(1ms);
    const auto after = status(id);
    EXPECT_EQ(after["state"], "rejected");
    EXPECT_EQ(after["detail"], "timeout");
    // The late approval is refused and raises no event, so the spy holds just two: the request
    // added and the request changed by the timeout.
    EXPECT_FALSE(server->approve(request));
    EXPECT_FALSE(request->draft) << "the payload is dropped";
    ASSERT_EQ(events.count(), 2);
    EXPECT_EQ(events.at(0).at(0).value<LanServerEvent>().kind, LanServerEvent::Kind::requestAdded);
    EXPECT_EQ(events.at(1).at(0).value<LanServerEvent>().kind, LanServerEvent::Kind::requestChanged);
}

TEST_F(LanRequests, RegistryMovesOnlyFromTheExpectedStates)
{
    start(LanMode::backup);
    claim();
    const LanRequestPtr request = readyExport("{}");
    // Neither settle() nor returnToWaiting() may move a request that is ready. Both leave it alone
    // without an error, so a late result cannot take a finished file away from the phone.
    server->settle(request, LanRequestState::failed, QStringLiteral("storage"));
    EXPECT_EQ(request->state, LanRequestState::ready) << "a ready export is not settled";
    EXPECT_EQ(status(request->id.toLatin1())["state"], "ready");
    server->returnToWaiting(request);
    EXPECT_EQ(request->state, LanRequestState::ready);
    // A stranger object with the same id is not registered.
    auto copy = std::make_shared<LanRequest>(*request);
    // The copy is set to a state from which approval would be allowed. The refusal can then only
    // come from its being a different object, not from its state.
    copy->state = LanRequestState::waitingTv;
    EXPECT_FALSE(server->approve(copy));
}

TEST_F(LanRequests, FiveRequestsPerSessionOnePendingAtATime)
{
    start();
    claim();
    for (int i = 0; i < 5; ++i) {
        clock->advance(60s); // stays within the POST rate
        const QByteArray id = postForm();
        ASSERT_FALSE(id.isEmpty()) << i;
        // An empty form would normally be answered with its field errors. The 409 shows that a
        // waiting request is looked for before the form is checked.
        const auto pending = postWithSid("/api/playlist", "{}", "application/json");
        EXPECT_EQ(pending.status, 409);
        EXPECT_EQ(pending.error(), u"pending");
        // Answering the request frees the single waiting place for the next round.
        server->reject(server->request(QString::fromLatin1(id)));
        EXPECT_EQ(status(id)["state"], "rejected");
        // A refusal by hand has no detail, which lets the phone tell it from the timeout.
        EXPECT_FALSE(status(id).contains("detail"));
    }
    clock->advance(60s);
    // The refused posts do not use up the five: in the last round four 409 answers have already
    // been given and the fifth form is still accepted. After five registered requests the session
    // takes no more, even with none waiting.
    const auto sixth = postWithSid("/api/playlist", "{}", "application/json");
    EXPECT_EQ(sixth.status, 429);
    EXPECT_EQ(sixth.error(), u"too_many");
}

TEST_F(LanRequests, FormIssuesAnswerWithTheirFields)
{
    start();
    claim();
    // The kind and address are fine and only the name has the wrong type, so the reply can be
    // checked for naming that one field.
    const auto reply = postWithSid("/api/playlist", "{\"kind\":\"m3u\",\"m3u\":\"http://a.example/x\",\"name\":5}",
                                   "application/json");
    EXPECT_EQ(reply.status, 422);
    EXPECT_EQ(reply.error(), u"invalid");
    EXPECT_EQ(reply.json()["fields"]["name"], "invalid");
    EXPECT_EQ(reply.header("connection"), "close");
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(LanRequests, XtreamFormIsSummarisedWithAMaskedUserAndItsDuplicate)
{
    Playlist existing;
    existing.id = 7;
    // This is what the fixture's duplicate search answers with. It is set before start() so that
    // it is in place when the form arrives.
    duplicate = existing;
    start();
    claim();
    const QByteArray id = postForm(
        "{\"kind\":\"xtream\",\"server\":\"http://panel.example:8080\",\"username\":\"alexander\",\"password\":\"pw\"}");
    const LanRequestPtr request = server->request(QString::fromLatin1(id));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->summary.server, u"panel.example:8080");
    // Three letters are kept and the rest becomes a fixed mark: alexander turns into ale***.
    EXPECT_EQ(request->summary.user, u"ale***");
    EXPECT_TRUE(request->summary.duplicate);
    EXPECT_EQ(status(id)["duplicate"], true);
}

TEST_F(LanRequests, FileUploadChecksBodyAndHeaders)
{
    start();
    claim();
    // Both faults are sent at once, an empty body and a malformed name. The reply has to list them
    // together instead of stopping at the first.
    const auto empty = postWithSid("/api/playlist/file", {}, "application/octet-stream", {{"x-playlist-name", "%%%"}});
    EXPECT_EQ(empty.status, 422);
    EXPECT_EQ(empty.json()["fields"]["file"], "required");
    EXPECT_EQ(empty.json()["fields"]["name"], "invalid");
    clock->advance(60s);
    const QByteArray file = "#EXTM3U\n#EXTINF:-1,One\nhttp://a.example/1\n";
    const QByteArray id = acceptedId(postWithSid(
        "/api/playlist/file", file, "application/octet-stream",
        {{"x-playlist-name", headerText("Salon été")}, {"x-playlist-epg", headerText("http://epg.example/g.xml")}}));
    const LanRequestPtr request = server->request(QString::fromLatin1(id));
    ASSERT_TRUE(request);
    // The name is compared after decoding, so a mistake in the base64 step or in reading the UTF-8
    // would show in the accented letters.
    EXPECT_EQ(request->draft->name, u"Salon été");
    EXPECT_EQ(request->draft->epgUrls, QStringList{"http://epg.example/g.xml"});
    // The upload is kept byte for byte, because it is only tested and stored after the approval.
    EXPECT_EQ(request->upload, file);
    EXPECT_EQ(request->summary.size, file.size());
    EXPECT_TRUE(request->summary.hasEpg);
}

TEST_F(LanRequests, ImportIsCheckedWithoutAKeyAndWaitsForApproval)
{
    start(LanMode::backup);
    claim();
    // The body is no backup either, yet the answer speaks of the password: the header is read
    // before the file.
    const auto badHeader =
        postWithSid("/api/backup/import", "{}", "application/octet-stream", {{"x-backup-password", "%%%"}});
    EXPECT_EQ(badHeader.status, 422);
    EXPECT_EQ(badHeader.error(), u"wrong_password");
    const auto empty = postWithSid("/api/backup/import", {}, "application/octet-stream");
    EXPECT_EQ(empty.status, 422);
    EXPECT_EQ(empty.error(), u"bad_file");
    // Valid JSON is not enough; an object without the shape of a backup gets the same error as an
    // empty body.
    const auto notBackup = postWithSid("/api/backup/import", "{\"a\":1}", "application/octet-stream");
    EXPECT_EQ(notBackup.error(), u"bad_file");
    // The file itself shows that it is encrypted, so a missing password is reported at once and
    // not after the approval.
    const auto noPassword = postWithSid("/api/backup/import", encryptedBackupAt(100'000), "application/octet-stream");
    EXPECT_EQ(noPassword.error(), u"wrong_password");
    clock->advance(60s);
    // The file and password of this post are good, so the 409 can only come from the busy service.
    backup->busyNow = true;
    const auto busy = postWithSid("/api/backup/import", encryptedBackupAt(100'000), "application/octet-stream",
                                  {{"x-backup-password", headerText("correct horse")}});
    EXPECT_EQ(busy.status, 409);
    EXPECT_EQ(busy.error(), u"busy");
    backup->busyNow = false;
    // Cleared so that the count further down covers the next post alone.
    backup->busyAsked = 0;

    // Five million iterations would take seconds to derive: nothing is
    // derived before the television approves.
    const QByteArray bytes = encryptedBackupAt(5'000'000);
    const QByteArray id = acceptedId(postWithSid("/api/backup/import", bytes, "application/octet-stream",
                                                 {{"x-backup-password", headerText("correct horse")}}));
    const LanRequestPtr request = server->request(QString::fromLatin1(id));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->state, LanRequestState::waitingTv);
    EXPECT_EQ(request->upload, bytes);
    // The password is kept in clear text with the request, because the decrypting that needs it
    // happens only after the approval.
    EXPECT_EQ(request->password, u"correct horse");
    EXPECT_TRUE(request->summary.encrypted);
    EXPECT_EQ(request->summary.size, bytes.size());
    EXPECT_EQ(backup->busyAsked, 1) << "the service was only asked whether it is free";
    // The file was read on another thread, so the pointer is loaded atomically. Null would mean
    // that the file had not been read at all.
    ASSERT_NE(backup->readOn.load(), nullptr);
    EXPECT_NE(backup->readOn.load(), QThread::currentThread()) << "the file was parsed on the window thread";
}

TEST_F(LanRequests, ExportPasswordRules)
{
    start(LanMode::backup);
    claim();
    // A password of the wrong type is a malformed body and gets 400. A missing or empty one, in
    // the loop below, is a well-formed body that breaks a rule and gets 422.
    for (const QByteArray &body : {QByteArray("{\"password\":5}"), QByteArray("{\"password\":null}")}) {
        const auto wrongType = postWithSid("/api/backup/export", body, "application/json");
        EXPECT_EQ(wrongType.status, 400) << body.constData();
        EXPECT_EQ(wrongType.error(), u"bad_json") << body.constData();
    }
    // Never in the clear: without a password nothing is registered.
    for (const QByteArray &body : {QByteArray("{}"), QByteArray("{\"password\":\"\"}")}) {
        const auto none = postWithSid("/api/backup/export", body, "application/json");
        EXPECT_EQ(none.status, 422) << body.constData();
        EXPECT_EQ(none.error(), u"password_required") << body.constData();
    }
    EXPECT_TRUE(server->requests().isEmpty());
    clock->advance(60s);
    // Five é are ten bytes in UTF-8 and still too short, while the six below are accepted. The
    // minimum is thus 6, counted in characters and not in bytes.
    const auto shortOne = postWithSid("/api/backup/export", "{\"password\":\"ééééé\"}", "application/json");
    EXPECT_EQ(shortOne.status, 422);
    EXPECT_EQ(shortOne.error(), u"password_too_short");
    const QByteArray id =
        acceptedId(postWithSid("/api/backup/export", "{\"password\":\"éééééé\"}", "application/json"));
    const LanRequestPtr request = server->request(QString::fromLatin1(id));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->password, u"éééééé");
    EXPECT_TRUE(request->summary.encrypted);
}

TEST_F(LanRequests, StatusIdsAreBoundedAndUnknownIdsAnswerUnknown)
{
    start();
    claim();
    // An id of 65 characters is turned away as a path that does not exist, while 64 characters are
    // still looked up and found to be unknown. An extra slash or an empty id also counts as no
    // such path.
    EXPECT_EQ(get("/api/status/" + QByteArray(65, 'A')).error(), u"not_found");
    EXPECT_EQ(get("/api/status/" + QByteArray(64, 'A')).error(), u"unknown");
    EXPECT_EQ(get("/api/status/" + QByteArray(22, 'A')).error(), u"unknown");
    EXPECT_EQ(get("/api/status/a/b").error(), u"not_found");
    EXPECT_EQ(get("/api/status/").error(), u"not_found");
}

TEST_F(LanRequests, DownloadCutHalfWayStaysReadyAndASecondOneDelivers)
{
    start(LanMode::backup);
    claim();
    // 20 * 1024 * 1024 is 20,971,520 bytes, large enough that the transfer stalls once the phone
    // stops reading.
    QByteArray file(20 * 1024 * 1024, 'z');
    const LanRequestPtr request = readyExport(file, QStringLiteral("torvel backup (1).json"));
    const QByteArray path = "/api/backup/file/" + request->id.toLatin1();

    // A phone that reads the start, stops reading, and goes away.
    {
        test::PosixTestClient slow(port);
        ASSERT_TRUE(slow.send(requestBytes("GET", path, {}, {{"x-torvel-sid", sid}})));
        ASSERT_TRUE(test::spinUntil([&] { return slow.received().size() > 1000; }));
        // The space and both brackets become underscores, each on its own, so " (1)" turns into
        // "__1_".
        EXPECT_TRUE(slow.received().contains("content-disposition: attachment; filename=\"torvel_backup__1_.json\""));
        // While one connection is being served, a second download of the same file is turned away
        // instead of being sent alongside it.
        const auto during = get(path);
        EXPECT_EQ(during.status, 409);
        EXPECT_EQ(during.error(), u"busy");
        EXPECT_LT(slow.received().size(), file.size()) << "the kernel's buffers cannot hold the whole file";
        slow.abort();
    }
    // The server has to notice the broken connection first; asking earlier could still be answered
    // with busy.
    ASSERT_TRUE(test::spinUntil([&] { return server->openConnections() == 0; }));
    EXPECT_EQ(request->state, LanRequestState::ready);
    EXPECT_EQ(status(request->id.toLatin1())["state"], "ready");

    const auto delivered = get(path);
    EXPECT_EQ(delivered.status, 200);
    EXPECT_EQ(delivered.body.size(), file.size());
    EXPECT_EQ(delivered.header("content-type"), "application/json");
    EXPECT_EQ(delivered.header("connection"), "close");
    // The client can hold the last byte before the server has recorded the delivery, so the state
    // is waited for and not read at once.
    ASSERT_TRUE(test::spinUntil([&] { return request->state == LanRequestState::downloaded; }));
    EXPECT_EQ(session->endReason(), SessionEnd::done);
    // A complete delivery ends the session and releases the file, which is why a further download
    // is answered with gone.
    EXPECT_FALSE(request->prepared);

    // The claiming phone still reads its status; new work is refused.
    EXPECT_EQ(status(request->id.toLatin1())["state"], "downloaded");
    EXPECT_EQ(get(path).error(), u"gone");
    // This form lacks a password, yet the answer is expired: an ended session is noticed before
    // the form is looked at.
    const auto again = postWithSid("/api/backup/export", "{}", "application/json");
    EXPECT_EQ(again.status, 410);
    EXPECT_EQ(again.error(), u"expired");
    // Moves the phone to another address. Reading the status after the end is left to the phone
    // that claimed the session, so this one is refused.
    phone = QStringLiteral("192.168.1.99");
    EXPECT_EQ(get("/api/status/" + request->id.toLatin1()).error(), u"expired");
}

TEST_F(LanRequests, FileNamesOfDownloadsAreMadeSafe)
{
    start(LanMode::backup);
    claim();
    struct Case {
        QString name;
        QByteArray sent;
    };
    // A leading dot or a name of 129 characters gives way to the standard name as a whole. In the
    // third case the quote and the semicolon, which have a meaning in the header, are replaced one
    // by one: a"b;c.json becomes a_b_c.json.
    for (const Case &c :
         {Case{QStringLiteral(".hidden"), "torvel-backup.json"}, Case{QString(129, u'a'), "torvel-backup.json"},
          Case{QStringLiteral("a\"b;c.json"), "a_b_c.json"}}) {
        // The clock is shared by the sessions of this loop, so each round moves it on before
        // posting.
        clock->advance(60s);
        const LanRequestPtr request = readyExport("{}", c.name);
        const auto reply = get("/api/backup/file/" + request->id.toLatin1());
        EXPECT_EQ(reply.header("content-disposition"), "attachment; filename=\"" + c.sent + '"');
        // The session is done after the first: start again for the next.
        start(LanMode::backup);
        claim();
    }
}

TEST_F(LanRequests, NotReadyAndUnknownDownloads)
{
    start(LanMode::backup);
    claim();
    // An id that was never given out is unknown, while the export below exists but waits for its
    // approval and is answered with not_ready.
    EXPECT_EQ(get("/api/backup/file/" + QByteArray(22, 'Q')).error(), u"unknown");
    const QByteArray id =
        acceptedId(postWithSid("/api/backup/export", "{\"password\":\"secret-1\"}", "application/json"));
    const auto waiting = get("/api/backup/file/" + id);
    EXPECT_EQ(waiting.status, 409);
    EXPECT_EQ(waiting.error(), u"not_ready");
}

TEST_F(LanRequests, SessionEndOtherThanDoneExpiresOpenRequests)
{
    start(LanMode::backup);
    claim();
    // A ready export no longer holds the waiting place, so a second export can be posted beside
    // it. The cancel then meets one request in each of the two states.
    const LanRequestPtr ready = readyExport("{}");
    clock->advance(60s);
    const QByteArray id =
        acceptedId(postWithSid("/api/backup/export", "{\"password\":\"secret-1\"}", "application/json"));
    const LanRequestPtr waiting = server->request(QString::fromLatin1(id));
    session->cancel();
    EXPECT_EQ(ready->state, LanRequestState::expired);
    EXPECT_EQ(waiting->state, LanRequestState::expired);
    EXPECT_FALSE(ready->prepared);
    EXPECT_FALSE(waiting->password);
    // Unlike after a completed download, even the phone that claimed the session no longer gets
    // the state of its request.
    EXPECT_EQ(get("/api/status/" + id).error(), u"expired");
}

TEST_F(LanRequests, WholeSessionLogHoldsNoSecret)
{
    // Capturing begins before the server starts, so lines about the address and its token would be
    // caught too.
    ScopedLogCapture log;
    start(LanMode::backup);
    claim();
    const QByteArray id =
        acceptedId(postWithSid("/api/backup/export", "{\"password\":\"hunter-22\"}", "application/json"));
    status(id);
    // A claim with a wrong code adds the messages of a failed attempt to the log.
    postJson("/api/claim", "{\"code\":\"000000\"}");
    test::runTask(server->stop());
    const QString all = log.lines().join(u'\n');
    // An empty log would pass the search below without proving anything.
    EXPECT_FALSE(log.lines().isEmpty());
    for (const QString &secret : {session->token(), session->code(), QString::fromLatin1(sid),
                                  QStringLiteral("hunter-22"), QString::fromLatin1(id)}) {
        EXPECT_FALSE(all.contains(secret)) << secret.toStdString();
    }
}

TEST_F(LanRequests, BindRefusesBadAddressesAndTriesTheNextPort)
{
    start();
    EXPECT_THROW(server->bind(QHostAddress(QStringLiteral("0.0.0.0"))), LanArgumentError);
    EXPECT_THROW(server->bind(QHostAddress(QStringLiteral("::1"))), LanArgumentError);
    // This is a proper IPv4 address, but from a range reserved for documentation, so it belongs to
    // no interface here. That is reported differently from an address of a kind that is never
    // accepted, as in the two lines above.
    EXPECT_THROW(server->bind(QHostAddress(QStringLiteral("192.0.2.1"))), LanAddressGone);
    // Port 0 at the end asks the system for any free port, so the default list still works when
    // the four fixed ports are taken.
    EXPECT_EQ(defaultLanPorts(), (QList<quint16>{8686, 8687, 8688, 9696, 0}));

    QTcpServer taken;
    // Both servers stay open to the end of the test. Closing one would free its port and let the
    // binds below succeed too early.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    QTcpServer alsoTaken;
    ASSERT_TRUE(alsoTaken.listen(QHostAddress::LocalHost, 0));
    LanServerOptions options;
    options.clock = clock;
    options.ports = {taken.serverPort(), alsoTaken.serverPort(), 0};
    PairingSession other(clock);
    LanPairingServer next({}, nullptr, {}, {}, LanMode::addPlaylist, &other, options);
    next.bind(QHostAddress(QStringLiteral("127.0.0.1")));
    const quint16 chosen = quint16(next.hostPort()->section(u':', 1).toUInt());
    EXPECT_NE(chosen, taken.serverPort());
    EXPECT_NE(chosen, alsoTaken.serverPort());
    EXPECT_EQ(*next.pairingUrl(),
              QStringLiteral("http://127.0.0.1:") + QString::number(chosen) + QStringLiteral("/?t=") + other.token());

    // With no 0 in the list there is nothing to fall back on, so a single taken port is enough to
    // make bind() throw.
    options.ports = {taken.serverPort()};
    LanPairingServer none({}, nullptr, {}, {}, LanMode::addPlaylist, &other, options);
    EXPECT_THROW(none.bind(QHostAddress(QStringLiteral("127.0.0.1"))), LanNoPort);
}

TEST_F(LanRequests, StopClosesEverythingAndRefusesLaterWork)
{
    start(LanMode::backup);
    claim();
    const QByteArray id =
        acceptedId(postWithSid("/api/backup/export", "{\"password\":\"secret-1\"}", "application/json"));
    const LanRequestPtr request = server->request(QString::fromLatin1(id));
    test::runTask(server->stop());
    EXPECT_FALSE(server->hostPort());
    EXPECT_FALSE(server->pairingUrl());
    EXPECT_FALSE(server->isListening());
    // stop() drops the password of a request that was still waiting; the test's own pointer keeps
    // the object alive but not its secret.
    EXPECT_FALSE(request->password);
    EXPECT_FALSE(server->approve(request));
    // The waiting request had its 120 s limit running. A timer left behind could fire into a
    // server that has been stopped.
    EXPECT_EQ(clock->activeTimers(), 0);
    // A second stop() has nothing left to do and must simply finish. Binding again afterwards is
    // an error, so a new session needs a new server object.
    test::runTask(server->stop());
    EXPECT_THROW(server->bind(QHostAddress(QStringLiteral("127.0.0.1"))), StateError);
    LanTestClient late(port);
    // The system may refuse the connection outright or let it open and then close it, and either
    // outcome shows that nobody is served on the old port.
    EXPECT_TRUE(late.waitClosed(2000) || !late.isConnected());
}

} // namespace
} // namespace torvel
