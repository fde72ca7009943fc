// The LAN session controller on a hand-moved clock with real servers on
// loopback addresses: start and stop, binding and rebinding, the network
// re-check, the timers, the end of a session and disposal.

#include "lan/support/lan_session_fixture.h"

#include "frame/async/async_completer.h"
#include "frame/support/qt_printers.h"
#include "support/run_task.h"

#include <QSignalSpy>
#include <QTcpServer>

using namespace std::chrono_literals;

namespace torvel {
namespace {

using test::LanSessionFixture;
using test::runTask;

// Drives the controller through whole sessions and checks its state, address and server after each
// step. A test sets the fixture's inputs (candidatesNow, ports, phone, gates) before the call that
// reads them, runs the controller's tasks with run or runTask, and moves time with clock->advance.
// HTTP requests go to the bound address, so the answers come from the server itself and not from
// the controller's own view. The gates hold a listing or an export half done, so that a stop or
// restart can come in between. Where a session is torn down, a count of zero active timers shows
// that nothing is left to fire later.
class LanSessionControllerTest : public LanSessionFixture {};

TEST_F(LanSessionControllerTest, StartBindsTheFirstCandidateAndShowsTheCode)
{
    makeController();
    QSignalSpy changes(controller.get(), &LanSessionController::changed);
    run(controller->start(LanMode::addPlaylist));
    EXPECT_EQ(controller->state(), LanUiState::waiting);
    ASSERT_TRUE(controller->isRunning());
    EXPECT_EQ(controller->boundAddress(), u"127.0.0.1");
    EXPECT_EQ(controller->currentCandidate(), candidatesNow[0]);
    const QString code = controller->session()->code();
    // The code is shown in two parts: a code such as 123456 would read 123 456. The claim below
    // sends it without the space.
    EXPECT_EQ(controller->displayCode(), code.left(3) + u' ' + code.mid(3));
    EXPECT_EQ(controller->pairingUrl(), QStringLiteral("http://") + *controller->hostPort() + QStringLiteral("/?t=") +
                                            controller->session()->token());
    // Exact equality holds because the clock has not moved since the start.
    EXPECT_EQ(controller->remainingMs(), PairingSession::kLifetimeMs);
    // A lower bound, since start passes through starting before it reaches waiting; further
    // notifications are allowed.
    EXPECT_GE(changes.count(), 2);

    // The claim answers with the trimmed device name.
    const auto reply =
        call("POST", "/api/claim", "{\"code\":\"" + code.toLatin1() + "\"}", {{"content-type", "application/json"}});
    EXPECT_EQ(reply.json()["device"], "Salon TV");

    // The old token is copied first, because renewing replaces it in the same session object's
    // place.
    const QString token = controller->session()->token();
    controller->renewCode();
    EXPECT_NE(controller->session()->token(), token);

    // Stopping a session that is still waiting goes back to idle and clears what the screen shows.
    // A session that has already ended keeps its end state instead, as the wrong-code test checks.
    run(controller->stop());
    EXPECT_EQ(controller->state(), LanUiState::idle);
    EXPECT_FALSE(controller->isRunning());
    EXPECT_FALSE(controller->displayCode());
    EXPECT_FALSE(controller->pairingUrl());
    EXPECT_EQ(controller->remainingMs(), 0);
}

TEST_F(LanSessionControllerTest, StopWhileTheCandidatesAreListedLeavesItIdleWithoutAServer)
{
    makeController();
    // The gate must be in place before start, so that start suspends inside the listing of
    // candidates.
    listGate = makeCompleter();
    auto starting = controller->start(LanMode::addPlaylist);
    // The task runs up to its first wait as soon as it is called, so the state can be read before
    // anything drives it.
    EXPECT_EQ(controller->state(), LanUiState::starting);
    EXPECT_EQ(listings, 1);
    run(controller->stop());
    EXPECT_EQ(controller->state(), LanUiState::idle);
    // Opening the gate resumes a start that the stop has overtaken. It has to notice this after
    // its wait and end without making a server or changing the state.
    listGate->complete();
    run(std::move(starting));
    EXPECT_EQ(controller->state(), LanUiState::idle);
    EXPECT_EQ(serversMade, 0);
    EXPECT_FALSE(controller->server());
}

TEST_F(LanSessionControllerTest, NextAddressWalksTheCandidatesAndWrapsAround)
{
    candidatesNow = {candidateAt("127.0.0.1", "A"), candidateAt("127.0.0.2", "B"), candidateAt("127.0.0.3", "C")};
    makeController();
    run(controller->start(LanMode::addPlaylist));
    QStringList bound{*controller->boundAddress()};
    // Three steps over three candidates take the index from 0 to 1, 2 and back to 0, so the list
    // ends with the first address a second time.
    for (int i = 0; i < 3; ++i) {
        run(controller->nextAddress());
        // A lost address is recorded as an empty string, which fails the comparison below instead
        // of reading an empty optional.
        bound << controller->boundAddress().value_or(QString());
    }
    EXPECT_EQ(bound, (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"),
                                  QStringLiteral("127.0.0.1")}));
    EXPECT_EQ(controller->candidateIndex(), 0);
    EXPECT_EQ(controller->state(), LanUiState::waiting);
    EXPECT_EQ(serversMade, 1) << "one server, bound again";
}

TEST_F(LanSessionControllerTest, ReCheckFollowsTheListAndRebindsFromTheFirstWhenTheAddressIsGone)
{
    candidatesNow = {candidateAt("127.0.0.1", "A"), candidateAt("127.0.0.2", "B")};
    makeController();
    run(controller->start(LanMode::addPlaylist));
    run(controller->nextAddress());
    ASSERT_EQ(controller->boundAddress(), u"127.0.0.2");

    // The bound address moves to another position: only the index follows.
    candidatesNow = {candidateAt("127.0.0.3", "C"), candidateAt("127.0.0.2", "B")};
    // The re-check runs inside this advance. It makes the second listing: start made the first,
    // and nextAddress walked the list it already had.
    clock->advance(10s);
    EXPECT_EQ(listings, 2);
    EXPECT_EQ(controller->boundAddress(), u"127.0.0.2");
    EXPECT_EQ(controller->candidateIndex(), 1);

    // Gone: the next re-check binds from the first candidate.
    candidatesNow = {candidateAt("127.0.0.1", "A"), candidateAt("127.0.0.3", "C")};
    clock->advance(10s);
    EXPECT_EQ(controller->boundAddress(), u"127.0.0.1");
    EXPECT_EQ(controller->candidateIndex(), 0);
    EXPECT_EQ(controller->state(), LanUiState::waiting);

    // No address left: no network, torn down.
    candidatesNow.clear();
    clock->advance(10s);
    EXPECT_EQ(controller->state(), LanUiState::noNetwork);
    EXPECT_FALSE(controller->server());
    EXPECT_EQ(clock->activeTimers(), 0);
}

TEST_F(LanSessionControllerTest, BindFailuresBecomeStates)
{
    // An address this machine does not have is skipped.
    candidatesNow = {candidateAt("192.0.2.1", "Gone"), candidateAt("127.0.0.1", "A")};
    makeController();
    run(controller->start(LanMode::addPlaylist));
    EXPECT_EQ(controller->state(), LanUiState::waiting);
    // The index counts places in the full list, so the skipped address still takes up index 0.
    EXPECT_EQ(controller->candidateIndex(), 1);

    // Only gone addresses: no network.
    candidatesNow = {candidateAt("192.0.2.1", "Gone")};
    // Start is called on a running controller, with no stop before it; the old session gives way
    // to the new attempt.
    run(controller->start(LanMode::addPlaylist));
    EXPECT_EQ(controller->state(), LanUiState::noNetwork);
    EXPECT_FALSE(controller->server());

    // No candidates at all.
    candidatesNow.clear();
    run(controller->start(LanMode::backup));
    EXPECT_EQ(controller->state(), LanUiState::noNetwork);

    // Every port taken.
    QTcpServer taken;
    // Listening without a port number lets the system pick a free one, and the socket holds it
    // until the test ends.
    ASSERT_TRUE(taken.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
    // With the taken port as the sole choice, the bind has nothing to fall back on. The address
    // itself exists, so the outcome is noPort and not noNetwork.
    ports = {taken.serverPort()};
    candidatesNow = {candidateAt("127.0.0.1", "A")};
    run(controller->start(LanMode::addPlaylist));
    EXPECT_EQ(controller->state(), LanUiState::noPort);
    EXPECT_FALSE(controller->server());
    EXPECT_EQ(clock->activeTimers(), 0);
}

TEST_F(LanSessionControllerTest, UnclaimedSessionShowsHelpAfterNinetySecondsAndExpiresAtTenMinutes)
{
    makeController();
    run(controller->start(LanMode::addPlaylist));
    clock->advance(89'999ms);
    EXPECT_FALSE(controller->helpShown());
    clock->advance(1ms);
    EXPECT_TRUE(controller->helpShown());
    // 90,000 ms have passed, so this adds 510,049 ms and stops at 600,049 ms, still waiting. The
    // next millisecond, at 600,050, ends the session: the timer fires 50 ms after the full ten
    // minutes.
    clock->advance(600'049ms - 90'000ms);
    EXPECT_EQ(controller->state(), LanUiState::waiting);
    // Saved now, because the controller gives no address once the session has expired, while the
    // old one still answers for a while.
    const QString hostPort = controller->hostPort().value_or(QString());
    clock->advance(1ms);
    EXPECT_EQ(controller->state(), LanUiState::expired);
    EXPECT_FALSE(controller->server());
    EXPECT_FALSE(controller->isRunning());
    EXPECT_FALSE(controller->hostPort());

    // The page still learns that the session is over, then the server goes.
    const auto answer = [&] { return callAt(hostPort, "GET", "/api/status/x"); };
    EXPECT_EQ(answer().status, 410);
    EXPECT_EQ(answer().error(), u"expired");
    clock->advance(LanSessionController::kEndedAnswerMs * 1ms - 1ms);
    EXPECT_EQ(answer().status, 410);
    clock->advance(1ms);
    // Status 0 means that no answer came. The loop gives the event loop time to finish closing the
    // listener.
    ASSERT_TRUE(test::spinUntil([&] { return answer().status == 0; })) << "nothing listens any more";
    EXPECT_EQ(clock->activeTimers(), 0);

    // A phone that came keeps the help away.
    run(controller->start(LanMode::addPlaylist));
    EXPECT_FALSE(controller->helpShown());
    // The claim comes before the 90 seconds are up; the same wait without a claim brought up the
    // help above.
    claim();
    clock->advance(90s);
    EXPECT_FALSE(controller->helpShown());
}

TEST_F(LanSessionControllerTest, TooManyWrongCodesCloseTheSessionFromInsideTheServer)
{
    makeController();
    run(controller->start(LanMode::addPlaylist));
    const QString hostPort = controller->hostPort().value_or(QString());
    QList<int> statuses;
    QString lastError;
    for (int i = 0; i < 30 && controller->server(); ++i) {
        phone = QStringLiteral("192.168.1.%1").arg(100 + i / 5);
        QByteArray wrong = controller->session()->code().toLatin1();
        // Changing the first digit to 1, or to 2 if it was 1, gives a code that differs from the
        // right one whatever that is.
        wrong[0] = wrong[0] == '1' ? '2' : '1';
        const auto reply =
            call("POST", "/api/claim", "{\"code\":\"" + wrong + "\"}", {{"content-type", "application/json"}});
        statuses << reply.status;
        lastError = reply.error();
    }
    EXPECT_EQ(statuses.size(), 30);
    EXPECT_EQ(statuses.last(), 410) << "the last wrong code is answered, then the session closes";
    EXPECT_EQ(lastError, u"closed");
    EXPECT_EQ(controller->state(), LanUiState::closed);
    // The session closes while the server is still handling the request, so the state changes
    // first and the server is let go on a later turn of the event loop.
    ASSERT_TRUE(test::spinUntil([&] { return !controller->server(); }));
    EXPECT_FALSE(controller->hostPort());
    const auto again = callAt(hostPort, "GET", "/api/status/x");
    EXPECT_EQ(again.status, 410) << "still told, for a moment";
    EXPECT_EQ(again.error(), u"closed");
    // Leaving the screen meanwhile takes it down at once.
    run(controller->stop());
    EXPECT_EQ(controller->state(), LanUiState::closed);
    EXPECT_EQ(clock->activeTimers(), 0);
    EXPECT_EQ(callAt(hostPort, "GET", "/api/status/x").status, 0);
}

TEST_F(LanSessionControllerTest, DoneSessionServesStatusAndDownloadForFiveSeconds)
{
    makeController();
    run(controller->start(LanMode::backup));
    claim();
    QList<LanServerEvent::Kind> events;
    // Connected before the export is requested, so that requestAdded is caught as well.
    QObject::connect(controller.get(), &LanSessionController::serverEvent,
                     [&](const LanServerEvent &event) { events.append(event.kind); });
    const LanRequestPtr request = accepted(postWithSid("/api/backup/export", R"({"password":"secret-1"})"));
    ASSERT_TRUE(request);
    EXPECT_TRUE(runTask(controller->approve(request)));
    EXPECT_EQ(exports, 1);
    EXPECT_EQ(request->state, LanRequestState::ready);
    const QByteArray id = request->id.toLatin1();
    // Fetching the file is what completes the session; approval alone leaves the request ready.
    const auto file = get("/api/backup/file/" + id);
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, "{\"format\":\"torvel-backup\"}");
    ASSERT_TRUE(test::spinUntil([&] { return controller->state() == LanUiState::done; }));
    // One event for the new request, then one for each change of state: testing, ready and
    // downloaded.
    EXPECT_EQ(events, (QList<LanServerEvent::Kind>{
                          LanServerEvent::Kind::requestAdded, LanServerEvent::Kind::requestChanged,
                          LanServerEvent::Kind::requestChanged, LanServerEvent::Kind::requestChanged}));

    clock->advance(4'999ms);
    EXPECT_EQ(get("/api/status/" + id).json()["state"], "downloaded");
    // The file is handed out once. A second fetch gets 410 even while the status is still served.
    EXPECT_EQ(get("/api/backup/file/" + id).status, 410);
    clock->advance(1ms);
    EXPECT_FALSE(controller->server());
    EXPECT_EQ(controller->state(), LanUiState::done);
    EXPECT_EQ(clock->activeTimers(), 0);
}

TEST_F(LanSessionControllerTest, ExportFinishingAfterTheSessionMovedOnChangesNoRequest)
{
    makeController();
    run(controller->start(LanMode::backup));
    claim();
    LanRequestPtr request = accepted(postWithSid("/api/backup/export", R"({"password":"secret-1"})"));
    ASSERT_TRUE(request);
    // Holds the export open after approval, so the request stays in testing while the session is
    // stopped.
    exportGate = makeCompleter();
    auto approving = controller->approve(request);
    EXPECT_EQ(request->state, LanRequestState::testing);
    run(controller->stop());
    exportGate->complete();
    // Approve still returns true; the late result is dropped, which shows in the unchanged state
    // and the empty prepared field.
    EXPECT_TRUE(runTask(std::move(approving)));
    EXPECT_EQ(request->state, LanRequestState::testing);
    EXPECT_FALSE(request->prepared);

    // Restarted while the export runs: the new session's server is not the
    // one the request belongs to.
    run(controller->start(LanMode::backup));
    claim();
    request = accepted(postWithSid("/api/backup/export", R"({"password":"secret-1"})"));
    ASSERT_TRUE(request);
    exportGate = makeCompleter();
    approving = controller->approve(request);
    // A new session exists when the export finishes, so checking merely that some server is
    // running would not be enough to spot the stale request.
    run(controller->start(LanMode::backup));
    exportGate->complete();
    EXPECT_TRUE(runTask(std::move(approving)));
    EXPECT_EQ(request->state, LanRequestState::testing);
    EXPECT_EQ(controller->state(), LanUiState::waiting);

    // A failed export settles the request with the backup code.
    claim();
    // Without a gate the next export runs straight through to the answer set below.
    exportGate.reset();
    exportAnswer = BackupResult<ExportResult>(BackupFailure{BackupError::busy, std::nullopt});
    request = accepted(postWithSid("/api/backup/export", R"({"password":"secret-1"})"));
    ASSERT_TRUE(request);
    // True says that the approval was carried out, not that the export succeeded; the outcome is
    // in the request's state and detail.
    EXPECT_TRUE(runTask(controller->approve(request)));
    EXPECT_EQ(request->state, LanRequestState::failed);
    EXPECT_EQ(request->detail, lanWireErrorOf(BackupError::busy).code);
}

TEST_F(LanSessionControllerTest, DisposeTearsDownAndClosesTheEvents)
{
    makeController();
    run(controller->start(LanMode::addPlaylist));
    // Both spies are attached after start, so its own notifications do not count towards the zero
    // expected below.
    QSignalSpy closed(controller.get(), &LanSessionController::eventsClosed);
    QSignalSpy changes(controller.get(), &LanSessionController::changed);
    run(controller->dispose());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(controller->eventsAreClosed());
    EXPECT_FALSE(controller->server());
    EXPECT_EQ(changes.count(), 0) << "a disposed controller notifies nobody";
    // The call must still finish normally, since run waits for it; it just leaves no server and no
    // timer behind.
    run(controller->start(LanMode::addPlaylist));
    EXPECT_FALSE(controller->server()) << "nothing starts after disposal";
    EXPECT_EQ(clock->activeTimers(), 0);
}

} // namespace
} // namespace torvel
