// What the television's approval sets off: the phone's playlist tested with
// the real probes against the fake provider on 127.0.0.1 and saved by the
// real playlist service on a database file, the outcome reported through the
// request's final state, and the cases where nothing may be stored.

#include "lan/support/lan_session_fixture.h"

#include "frame/async/async_completer.h"
#include "frame/json.h"
#include "frame/support/credential_fixture.h"
#include "frame/support/qt_printers.h"
#include "sources/playlist_duplicates.h"
#include "sources/playlists_dao.h"
#include "support/fake_provider.h"
#include "support/run_task.h"

#include <QDir>
#include <QDirIterator>
#include <QTcpServer>

using namespace std::chrono_literals;

namespace torvel {
namespace {

using test::FakeProvider;
using test::runTask;

// A header and one entry are enough for the real prober to accept the bytes as a playlist.
// HeldFileProber never looks at the content.
const QByteArray kPlaylistFile = "#EXTM3U\n#EXTINF:-1,One\nhttp://a.example/1.ts\n";

// Holds every check of a file until it is cancelled, then answers that.
class HeldFileProber : public PlaylistProber {
public:
    // Lets a test wait until the check has really begun before it disturbs it.
    int calls = 0;

    QCoro::Task<PlaylistProbeResult> probeM3uFile(QString, CancelToken cancel) override
    {
        // Counted before the coroutine suspends, so a count of 1 means the check is running or
        // already held.
        ++calls;
        const CompleterPtr gate = makeCompleter();
        // The registration is a named local so that it stays in the coroutine frame for as long as
        // the check is held. The callback keeps its own pointer to the gate, and completing the
        // gate is the only way out of the wait below.
        CancelRegistration registration = cancel.onCancel([gate](const QString &) { gate->complete(); });
        co_await awaitCompleter(gate);
        co_return PlaylistProbeResult::of(PlaylistProbeResult::Kind::cancelled);
    }
};

// The save step, the duplicate search and stored() share one device database, so a test reads back
// exactly what the service wrote. Sent files go to a temporary support folder, which
// supportFiles() lists to find copies left behind.
class LanRequestProcessing : public test::LanSessionFixture {
protected:
    // Gives each test a controller over the real prober. A test that needs another prober calls
    // makeController() again before it starts a session.
    void SetUp() override { makeController(playlistDeps(std::make_shared<PlaylistProber>())); }

    LanSessionDeps playlistDeps(std::shared_ptr<PlaylistProber> prober)
    {
        LanSessionDeps deps = baseDeps();
        deps.prober = std::move(prober);
        deps.supportFolder = [this] { return supportFolder(); };
        deps.savePlaylist = [this](PlaylistDraft draft, std::optional<PlaylistProbeResult> probe,
                                   std::optional<qint64> existingId, std::optional<QString> uid) {
            // Counted ahead of the service, so a count of 0 proves that the save step was never
            // reached. An empty playlist table alone would also fit a save that was tried and
            // failed.
            ++saves;
            return service.savePlaylist(std::move(draft), std::move(probe), existingId, std::move(uid));
        };
        deps.duplicateFinder = [this](PlaylistDraft draft) { return duplicateOf(std::move(draft)); };
        deps.newPlaylistId = newUuidV4;
        return deps;
    }

    QCoro::Task<QString> supportFolder()
    {
        const QString path = support.path();
        co_return path;
    }
    QCoro::Task<std::optional<Playlist>> duplicateOf(PlaylistDraft draft)
    {
        PlaylistsDao playlists(*device.db);
        // The lookup is handed the DAO, which is a local of this coroutine and so stays in its
        // frame until the awaited result is in.
        auto finding = findDuplicatePlaylist(playlists, std::move(draft), std::nullopt);
        const std::optional<Playlist> found = co_await finding;
        co_return found;
    }

    void startSession()
    {
        // Can be called again in the same test: it then opens and claims a new session on the same
        // controller, with the stored playlists kept.
        run(controller->start(LanMode::addPlaylist));
        ASSERT_EQ(controller->state(), LanUiState::waiting);
        claim();
    }
    static QByteArray xtreamForm(const QString &server, const QString &password = QStringLiteral("secret"),
                                 const QString &name = {})
    {
        nlohmann::ordered_json form = {{"kind", "xtream"},
                                       {"server", server.toStdString()},
                                       {"username", "tester"},
                                       {"password", password.toStdString()}};
        // Without a name the form has no "name" key at all, which is not the same as sending an
        // empty one.
        if (!name.isEmpty())
            form["name"] = name.toStdString();
        return QByteArray::fromStdString(form.dump());
    }
    LanRequestPtr postXtream(const QString &server, const QString &password = QStringLiteral("secret"),
                             const QString &name = {})
    {
        return accepted(postWithSid("/api/playlist", xtreamForm(server, password, name)));
    }
    LanRequestPtr postFile(const QByteArray &bytes, const QString &name)
    {
        // The body is the raw file, so the name has to travel in a header. UTF-8 in base64url
        // keeps it plain ASCII, without padding: "../../x" is sent as Li4vLi4veA.
        const QByteArray header =
            name.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        return accepted(
            postWithSid("/api/playlist/file", bytes, "application/octet-stream", {{"x-playlist-name", header}}));
    }
    nlohmann::ordered_json status(const LanRequestPtr &request)
    {
        // Asks over HTTP as the phone does, so the tests compare what is reported outside with the
        // state of the request object.
        return get("/api/status/" + request->id.toLatin1()).json();
    }
    QList<Playlist> stored()
    {
        PlaylistsDao playlists(*device.db);
        return runTask(playlists.listPlaylists());
    }
    // Every file under the support folder, relative to it.
    QStringList supportFiles() const
    {
        QStringList files;
        // Hidden files are included so that a leftover dot file is noticed too. Folders are not
        // listed, so an empty playlists folder does not count as a leftover copy.
        QDirIterator it(support.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(support.path()).relativeFilePath(it.next());
        return files;
    }
    // The states the request passed through, as the controller's events told.
    QStringList statesOf(const LanRequestPtr &request) const
    {
        QStringList states;
        for (const auto &[id, state] : changes) {
            if (id == request->id)
                states << state;
        }
        return states;
    }
    // Has to be called before the request changes, and again after makeController(), because the
    // connection belongs to the controller it was made on.
    void followRequests()
    {
        QObject::connect(controller.get(), &LanSessionController::serverEvent, [this](const LanServerEvent &event) {
            if (event.kind == LanServerEvent::Kind::requestChanged)
                changes.append({event.request->id, enumText(event.request->state)});
        });
    }

    test::CredentialDevice device;
    test::TempDir support;
    std::vector<qint64> syncs;
    int saves = 0;
    // Declared after device and syncs because members are built in the order of their declaration
    // and the service is given the database and store right away.
    PlaylistService service{*device.db, device.store, [this](qint64 id) { syncs.push_back(id); }};
    QList<std::pair<QString, QString>> changes;
};

TEST_F(LanRequestProcessing, ApprovedLoginIsTestedSavedAndReportsTheAccountsExpiry)
{
    FakeProvider provider;
    followRequests();
    startSession();
    const LanRequestPtr request = postXtream(provider.baseUrl());
    ASSERT_TRUE(request);
    // True says that the approval was taken up, not that the playlist was added: approvals that
    // end in a failed test return true as well.
    EXPECT_TRUE(runTask(controller->approve(request)));
    EXPECT_EQ(statesOf(request), (QStringList{QStringLiteral("testing"), QStringLiteral("added")}));
    const QList<Playlist> playlists = stored();
    ASSERT_EQ(playlists.size(), 1);
    ASSERT_TRUE(playlists[0].account && playlists[0].account->expDate);
    // The expected date is worked out from the stored account, so the test checks that the phone,
    // the request and the database agree without fixing a date of its own.
    const QString expires = lanExpiryDate(*playlists[0].account->expDate);
    EXPECT_EQ(request->expires, expires);
    EXPECT_FALSE(request->detail);
    EXPECT_EQ(playlists[0].username, u"tester");
    // Exactly one sync was asked for, and for the id the database gave the new playlist.
    EXPECT_EQ(syncs, std::vector<qint64>{playlists[0].id});
    EXPECT_EQ(controller->state(), LanUiState::done);
    const auto reply = status(request);
    // Comparing the whole text also fixes the order of the keys and shows that no detail is sent
    // with a success.
    EXPECT_EQ(reply.dump(), "{\"state\":\"added\",\"expires\":\"" + expires.toStdString() + "\"}");

    // The same login from a new session: the stored playlist is updated.
    startSession();
    const LanRequestPtr again = postXtream(provider.baseUrl(), QStringLiteral("secret"), QStringLiteral("Salon"));
    ASSERT_TRUE(again);
    // The duplicate is already reported while the request waits, so the phone learns before the
    // approval that a stored playlist will be updated.
    EXPECT_EQ(status(again)["duplicate"], true);
    EXPECT_TRUE(runTask(controller->approve(again)));
    EXPECT_EQ(again->state, LanRequestState::added);
    EXPECT_EQ(again->detail, u"updated");
    const QList<Playlist> after = stored();
    ASSERT_EQ(after.size(), 1) << "no second playlist";
    // The id stays the same, so whatever refers to the playlist keeps working, while the name
    // takes the value from the second form.
    EXPECT_EQ(after[0].id, playlists[0].id);
    EXPECT_EQ(after[0].name, u"Salon");
}

TEST_F(LanRequestProcessing, ProbeFailuresSettleWithTheirDetailAndSaveNothing)
{
    QTcpServer closed;
    // Listening without a port number makes the system pick a free one. Closing the server again
    // leaves an address where nothing answers, so the connection is refused at once instead of
    // running into a time limit.
    ASSERT_TRUE(closed.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
    const QString unreachable = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();

    FakeProvider::Options expiredAccount;
    expiredAccount.accountStatus = QStringLiteral("Expired");
    FakeProvider active;
    FakeProvider expired(expiredAccount);
    struct Case {
        QString server;
        QString password;
        const char *detail;
    };
    const Case cases[] = {
        {active.baseUrl(), QStringLiteral("wrong"), "auth"},
        {expired.baseUrl(), QStringLiteral("secret"), "expired_account"},
        {unreachable, QStringLiteral("secret"), "unreachable"},
    };
    for (const Case &c : cases) {
        // Each case gets a new session, so the number of requests and posts in one case cannot
        // affect the next.
        startSession();
        const LanRequestPtr request = postXtream(c.server, c.password);
        ASSERT_TRUE(request) << c.detail;
        EXPECT_TRUE(runTask(controller->approve(request)));
        EXPECT_EQ(request->state, LanRequestState::failed) << c.detail;
        EXPECT_EQ(request->detail, QString::fromLatin1(c.detail));
        EXPECT_EQ(status(request)["detail"], c.detail);
        EXPECT_EQ(controller->state(), LanUiState::waiting) << "a failure does not end the session";
    }
    EXPECT_TRUE(stored().isEmpty());
    // Together with the empty table this shows that a failed probe ends the work before the save
    // step.
    EXPECT_EQ(saves, 0);
}

TEST_F(LanRequestProcessing, SentFileIsStoredUnderTheNewIdWithThePhonesNameOnlyAsItsName)
{
    startSession();
    // The name is a path that climbs two folders. It may be shown as it is, but the place of the
    // file has to come from the new uid alone.
    const LanRequestPtr request = postFile(kPlaylistFile, QStringLiteral("../../x"));
    ASSERT_TRUE(request);
    EXPECT_TRUE(runTask(controller->approve(request)));
    EXPECT_EQ(request->state, LanRequestState::added);
    const QList<Playlist> playlists = stored();
    ASSERT_EQ(playlists.size(), 1);
    EXPECT_EQ(playlists[0].name, u"../../x");
    EXPECT_EQ(playlists[0].kind, PlaylistKind::m3uFile);
    const QString relative = QStringLiteral("playlists/") + playlists[0].uid + QStringLiteral(".m3u");
    EXPECT_EQ(playlists[0].m3uFilePath, support.path() + u'/' + relative);
    EXPECT_EQ(supportFiles(), QStringList{relative});
    // Had the name been joined to the playlists folder, playlists/../../x.m3u would have landed
    // one level above the support folder, which is the path looked at here.
    EXPECT_FALSE(QFileInfo::exists(support.path() + QStringLiteral("/../x.m3u")));
}

TEST_F(LanRequestProcessing, FileThatIsNoPlaylistFailsAndItsStoredCopyIsDeleted)
{
    startSession();
    const LanRequestPtr request = postFile("<html>not a playlist</html>", QStringLiteral("Films"));
    ASSERT_TRUE(request);
    EXPECT_TRUE(runTask(controller->approve(request)));
    EXPECT_EQ(request->state, LanRequestState::failed);
    EXPECT_EQ(request->detail, u"not_m3u");
    // The upload is written to the support folder before it is checked, so a failed check has a
    // file to clear away.
    EXPECT_TRUE(supportFiles().isEmpty()) << supportFiles().join(u' ').toStdString();
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(LanRequestProcessing, AControllerThatGoesDuringTheCheckLeavesNoCopyOfTheFile)
{
    const auto prober = std::make_shared<HeldFileProber>();
    // Replaces the controller from SetUp(), so the session has to be started after this line.
    makeController(playlistDeps(prober));
    startSession();
    const LanRequestPtr request = postFile(kPlaylistFile, QStringLiteral("Films"));
    ASSERT_TRUE(request);
    // The task is kept and not awaited, since it cannot finish while the prober holds the check.
    auto approving = controller->approve(request);
    // Going on before the check has started would destroy the controller too early and leave the
    // clean-up of a written copy untested.
    ASSERT_TRUE(test::spinUntil([&] { return prober->calls == 1; }));
    EXPECT_EQ(supportFiles().size(), 1) << "the copy being checked";
    controller.reset();
    // The held prober answers only when cancelled, so the task ending at all shows that destroying
    // the controller cancelled the check. The rest of the approval then runs without a controller
    // and still has to delete the copy.
    EXPECT_TRUE(runTask(std::move(approving)));
    EXPECT_TRUE(supportFiles().isEmpty()) << supportFiles().join(u' ').toStdString();
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(saves, 0);
}

TEST_F(LanRequestProcessing, ApprovingAfterTheSessionExpiredStoresNothing)
{
    startSession();
    clock->advance(590s);
    const LanRequestPtr request = postFile(kPlaylistFile, QStringLiteral("Films"));
    ASSERT_TRUE(request);
    // The session is now 590 + 10.05 = 600.05 s old while the request has waited only 10.05 s. The
    // expiry therefore comes from the session and not from the 120 s a request may wait.
    clock->advance(10'050ms);
    EXPECT_EQ(controller->state(), LanUiState::expired);
    EXPECT_EQ(request->state, LanRequestState::expired);
    // The request is no longer waiting, so the approval is turned down before any file is written.
    EXPECT_FALSE(runTask(controller->approve(request)));
    EXPECT_TRUE(supportFiles().isEmpty());
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(LanRequestProcessing, RejectedRequestEndsWithoutDetail)
{
    startSession();
    const LanRequestPtr request = postFile(kPlaylistFile, QStringLiteral("Films"));
    ASSERT_TRUE(request);
    controller->reject(request);
    // A refusal on the television gives no reason, so the reply holds the state and nothing else.
    EXPECT_EQ(status(request).dump(), "{\"state\":\"rejected\"}");
    EXPECT_FALSE(runTask(controller->approve(request)));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(LanRequestProcessing, StoppingDuringTheTestCancelsItAndSettlesNothing)
{
    FakeProvider provider;
    // The provider takes the request and never replies, so the login test stays open until
    // something cancels it.
    provider.setFault(QString(), test::FakeFault::neverRespond);
    startSession();
    const LanRequestPtr request = postXtream(provider.baseUrl());
    ASSERT_TRUE(request);
    auto approving = controller->approve(request);
    // Waits until the provider has counted the request, so that stop() meets a test that is really
    // under way.
    ASSERT_TRUE(test::spinUntil([&] { return provider.apiRequestCount() == 1; }));
    EXPECT_TRUE(controller->testInProgress());
    run(controller->stop());
    EXPECT_FALSE(controller->testInProgress());
    // The task comes back although the provider never answered, which only the cancelling in
    // stop() can bring about.
    EXPECT_TRUE(runTask(std::move(approving)));
    // A cancelled test is no verdict on the playlist, so the request is neither failed nor added
    // and the save step is skipped.
    EXPECT_EQ(request->state, LanRequestState::testing) << "nothing settled";
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(controller->state(), LanUiState::idle);
}

} // namespace
} // namespace torvel
