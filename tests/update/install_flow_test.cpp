// The download and installer hand-off against a host whose "torvel/update"
// answers are scripted (the real method codec on both sides), a loopback
// TLS server serving the installer, and a clock the test moves.

#include "data/catalog_database.h"
#include "start/app_main.h"
#include "update/checking_update_controller.h"
#include "update/installer_bridge.h"
#include "update/update_quit.h"

#include "support/manual_timer_clock.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"
#include "update/support/update_documents.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

namespace install_flow_tests {

using namespace torvel;
using channel::MethodCall;
using channel::MethodReply;
using channel::Value;
using namespace std::chrono_literals;
using test::TestHttpServer;
using test::TestResponse;

// The host's side of "torvel/update" as the host program answers it: the
// four methods reply texts (or null), any other is not implemented. What it
// replies to "runInstaller" and to each poll is scripted; it refuses what
// the real host refuses (an empty path, a digest not 64 long, a foreign
// event name).
class ScriptedUpdateHost {
public:
    // When false, send returns 0 without calling the sink, which is how a host without this
    // channel looks to the caller.
    bool hasHandler = true;
    std::string installMode = "user";
    std::string runReply = "started";
    // Replies to the polls in turn; the last one repeats.
    std::vector<std::string> polls{"handoff"};
    // Decoded calls in order of arrival, refused ones included, because answer records a call
    // before it looks at it.
    std::vector<MethodCall> calls;

    ScriptedUpdateHost()
    {
        interface_.version = TORVEL_HOST_INTERFACE_VERSION;
        interface_.size = sizeof(TorvelHostInterface);
        // The send callback has no captures, since it must be a plain function pointer, and finds
        // its object through this field. A copied or moved host would still point at the old
        // object, so the host has to stay where it was built.
        interface_.host = this;
        interface_.instanceSocket = -1;
        interface_.send = [](void *host, const char *name, const std::uint8_t *data, std::size_t size,
                             TorvelReplySink sink, void *context) -> int {
            auto *self = static_cast<ScriptedUpdateHost *>(host);
            if (std::strcmp(name, "torvel/update") != 0 || !self->hasHandler)
                return 0;
            // The reply lives in this local buffer, so the sink has to take the bytes during the
            // call; they are gone once the callback returns.
            const channel::Bytes reply = channel::encodeReply(self->answer(channel::decodeCall({data, size})));
            sink(context, reply.data(), reply.size());
            return 1;
        };
    }
    HostMessenger messenger() const { return HostMessenger(&interface_); }
    int count(const std::string &method) const
    {
        return int(std::count_if(calls.begin(), calls.end(), [&](const MethodCall &c) { return c.method == method; }));
    }
    // Searches from the newest call back. The pointer leads into calls, so it is good only until
    // the next call is recorded or the list is cleared.
    const MethodCall *last(const std::string &method) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->method == method)
                return &*it;
        return nullptr;
    }

private:
    MethodReply answer(const MethodCall &call)
    {
        calls.push_back(call);
        if (call.method == "getInstallMode")
            return MethodReply::success(Value(installMode));
        if (call.method == "runInstaller") {
            // A missing key and a value that is not a string both read as empty text, so they end
            // in the same refusals as an empty one.
            const auto text = [&](const char *key) {
                const Value *v = call.arguments.find(key);
                const std::string *s = v ? v->get<std::string>() : nullptr;
                return s ? *s : std::string();
            };
            if (text("path").empty() || text("sha256").size() != 64)
                return MethodReply::success(Value("failed:bad_args"));
            if (!text("event").starts_with("Local\\TorvelPlayerUpdate-"))
                return MethodReply::success(Value("failed:bad_event"));
            // Each accepted run starts the poll script from its first entry, so a test that
            // presses several times gets the full script each time.
            polled_ = 0;
            return MethodReply::success(Value(runReply));
        }
        if (call.method == "pollInstaller") {
            // With the script waiting, waiting, handoff the index runs 0, 1, 2 and then stays at
            // 2. The script must not be empty: size() - 1 would wrap around and the index would
            // point past the end.
            const std::size_t at = std::min(polled_++, polls.size() - 1);
            return MethodReply::success(Value(polls[at]));
        }
        if (call.method == "releaseInstaller")
            return MethodReply::success(Value());
        return MethodReply::notImplemented();
    }

    TorvelHostInterface interface_{};
    std::size_t polled_ = 0;
};

// Gives the same prepared answer to each request and ignores its argument. The answer is copied
// into the result, so it survives for a further check.
class FixedVersionServer final : public UpdateServer {
public:
    VersionResult answer = VersionReply{};
    QCoro::Task<VersionResult> fetchVersion(QString) override { co_return VersionResult(answer); }
};

// A body that is the same in each run but not uniform, so misplaced or missing pieces change the
// digest. For i = 9 the sum is 279 + 1 = 280, stored as 24; the pattern repeats after 896 bytes.
QByteArray installerBytes()
{
    QByteArray bytes(200000, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 31 + i / 7) & 0xFF);
    return bytes;
}

// Wires a real controller, downloader and installer bridge to the scripted host, the loopback
// server and the manual clock. A test sets the host's replies, calls press and then looks at the
// recorded calls, phases, log lines and status. The controller is built on first use, so the
// replies and routes can be changed before it exists.
class InstallFlow : public ::testing::Test {
protected:
    InstallFlow()
    {
        QFile f(source.file(QStringLiteral("setup.exe")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closed before the route is set, so that the buffered bytes are on disk when the server
        // reads the file.
        f.close();
        server.route(QStringLiteral("/setup.exe"), TestResponse::file(source.file(QStringLiteral("setup.exe"))));
    }

    // A controller for build 120 that knows release 130.
    CheckingUpdateController &controller(bool signer = true)
    {
        // The first call decides: later ones return the same controller and ignore signer. A test
        // that wants a release without a signer has to call controller(false) before press.
        if (controller_)
            return *controller_;
        // Size and digest come from the very bytes the server sends, so the download passes its
        // verification and the tests reach the installer step.
        Json file{{"arch", "x64"},
                  {"kind", "installer"},
                  {"url", server.urlText(QStringLiteral("/setup.exe")).toStdString()},
                  {"size", qint64(bytes.size())},
                  {"sha256", QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString()}};
        if (signer)
            file["signer_sha256"] = std::string(64, 'c');
        versions->answer = VersionReply{test::windowsRelease130(file, releaseKey), std::nullopt};
        UpdateDownloaderSettings s;
        s.updatesFolder = [this] { return updatesFolder(); };
        s.trust = QSslConfiguration::defaultConfiguration();
        // Replaces the CA list with the server's own certificate, so the loopback TLS connection
        // is accepted without touching the machine's certificates.
        s.trust.setCaCertificates({server.certificate()});
        UpdateControllerDeps deps;
        deps.config.platform = QStringLiteral("windows");
        deps.config.build = 120;
        // The public half of the key that signed the release document above; with another key the
        // check below would not accept the release.
        deps.config.releaseKeys.entries = {{QStringLiteral("r1"), releaseKey.publicKey()}};
        deps.enabled = true;
        deps.server = versions;
        deps.store = store;
        deps.timers = clock;
        deps.downloader = std::make_shared<UpdateDownloader>(std::move(s));
        deps.windowsBridge = std::make_shared<WindowsInstallerBridge>(host.messenger(), clock, nullptr);
        deps.tempFolder = [this] { return home.file(QStringLiteral("temp")); };
        // A fixed process id makes the event name predictable: it ends in -4242.
        deps.processId = [] { return qint64(4242); };
        deps.quit = [this] { ++quits; };
        deps.log = [this](const QString &line) { lines.append(line); };
        controller_ = std::make_unique<CheckingUpdateController>(std::move(deps));
        QObject::connect(controller_.get(), &CheckingUpdateController::statusChanged, [this] {
            // Repeated changes within one phase, such as download progress, are folded into one
            // entry, so phases shows just the transitions.
            if (phases.isEmpty() || phases.last() != controller_->status().phase)
                phases.append(controller_->status().phase);
        });
        // startInstall needs a known release, so the check runs here. The phases it went through
        // are cleared afterwards, which leaves the tests with those of the install alone.
        EXPECT_EQ(test::runTask(controller_->check(true, false)), UpdateCheckOutcome::optional);
        phases.clear();
        return *controller_;
    }
    QString updatesFolder() const { return home.file(QStringLiteral("updates")); }
    // The folders left under the updates folder; the list is also empty when that folder does not
    // exist.
    QStringList attemptFolders() const { return QDir(updatesFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

    // Runs the flows until they end: the clock moves on by the poll
    // interval whenever a wait is armed, the event loop turns otherwise.
    void drive(std::vector<QCoro::Task<void>> &tasks)
    {
        // The tasks are polled instead of awaited, because somebody has to move the clock while
        // they are suspended.
        const auto allReady = [&] {
            return std::all_of(tasks.begin(), tasks.end(), [](const auto &t) { return t.isReady(); });
        };
        QDeadlineTimer limit(60s); // a failing test ends; a passing one never comes near
        while (!allReady() && !limit.hasExpired()) {
            // An armed timer means a flow waits on the manual clock, which nothing else moves.
            // With no timer armed the flow waits on real work, such as the network, and needs the
            // event loop instead.
            if (clock->activeTimers() > 0)
                clock->advance(WindowsInstallerBridge::pollInterval);
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        }
        // A fatal assertion leaves only this function, not the test that called it, so the checks
        // after press still run and may fail too.
        ASSERT_TRUE(allReady());
    }
    void press(int times = 1)
    {
        // The flows are all started before the first is driven, so with times = 2 the second press
        // meets an install that is already under way.
        std::vector<QCoro::Task<void>> tasks;
        for (int i = 0; i < times; ++i)
            tasks.push_back(controller().startInstall());
        drive(tasks);
    }
    // The saved record of the download, or nothing when there is none. The bad signature test
    // reads it to see whether the next press can reuse the file.
    std::optional<QString> storedRecord() { return test::runTask(store->read(QStringLiteral("upd:part"))); }

    // Initialised before the constructor body runs, which writes these bytes to the served file.
    const QByteArray bytes = installerBytes();
    test::TempDir home, source;
    TestHttpServer server{TestHttpServer::Options{.tls = true}};
    ScriptedUpdateHost host;
    test::TestKey releaseKey;
    std::shared_ptr<FixedVersionServer> versions = std::make_shared<FixedVersionServer>();
    std::shared_ptr<MemoryUpdateStore> store = std::make_shared<MemoryUpdateStore>();
    std::shared_ptr<test::ManualTimerClock> clock = std::make_shared<test::ManualTimerClock>();
    QList<UpdatePhase> phases;
    QStringList lines;
    int quits = 0;

private:
    // Declared last and therefore destroyed first, while the host, clock, log and counters that
    // its callbacks reach through this still exist.
    std::unique_ptr<CheckingUpdateController> controller_;
};

TEST(InstallerCommandLine, SwitchesInTheirOrder)
{
    const QString temp = QStringLiteral("C:\\Users\\Ann\\AppData\\Local\\Temp");
    // The log path is quoted, so a temp folder with a space in its name remains one argument. The
    // event name is passed bare.
    EXPECT_EQ(installerCommandLine(WindowsInstallMode::admin, installerLogFile(temp), installerEventName(4242)),
              QStringLiteral("/ALLUSERS /SILENT /SP- /NORESTART /CLOSEAPPLICATIONS /NOCANCEL "
                             "/LOG=\"C:\\Users\\Ann\\AppData\\Local\\Temp\\TorvelPlayer\\update.log\" "
                             "/TORVELEVENT=Local\\TorvelPlayerUpdate-4242"));
    EXPECT_TRUE(installerCommandLine(WindowsInstallMode::user, QStringLiteral("l"), QStringLiteral("e"))
                    .startsWith(QStringLiteral("/CURRENTUSER /SILENT ")));
}

TEST_F(InstallFlow, TwoPressesMakeOneFlowThatHandsOverAndQuits)
{
    // Two waits and then the hand-off make exactly three polls, the count checked below.
    host.polls = {"waiting", "waiting", "handoff"};
    press(2);
    EXPECT_EQ(server.requestCount(QStringLiteral("/setup.exe")), 1);
    EXPECT_EQ(host.count("runInstaller"), 1);
    EXPECT_EQ(host.count("pollInstaller"), 3);
    EXPECT_EQ(host.count("releaseInstaller"), 0) << "the installer keeps its handles after the hand-off";
    // One entry per phase although two presses were made: the second press adds no download and no
    // phases of its own.
    EXPECT_EQ(phases, (QList<UpdatePhase>{UpdatePhase::downloading, UpdatePhase::verifying, UpdatePhase::installing,
                                          UpdatePhase::waitingInstaller}));
    EXPECT_TRUE(controller().handedOff());
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("update: installer took over, exiting")));

    const MethodCall *run = host.last("runInstaller");
    ASSERT_NE(run, nullptr);
    const QString temp = home.file(QStringLiteral("temp"));
    EXPECT_EQ(
        *run->arguments.find("args")->get<std::string>(),
        installerCommandLine(WindowsInstallMode::user, installerLogFile(temp), installerEventName(4242)).toStdString());
    EXPECT_EQ(*run->arguments.find("event")->get<std::string>(), "Local\\TorvelPlayerUpdate-4242");
    EXPECT_EQ(*run->arguments.find("signerSha256")->get<std::string>(), std::string(64, 'c'));
    // The file name carries version and architecture from the release, not the setup.exe of the
    // URL. Reading it back shows that the host got the path of the complete file.
    const QString path = QString::fromStdString(*run->arguments.find("path")->get<std::string>());
    EXPECT_TRUE(path.endsWith(QStringLiteral("/torvel-player-1.0.130-x64.exe")));
    QFile installer(path);
    ASSERT_TRUE(installer.open(QIODevice::ReadOnly));
    EXPECT_EQ(installer.readAll(), bytes);
    EXPECT_TRUE(QFileInfo(installerLogFolder(temp)).isDir());

    press();
    EXPECT_EQ(host.count("runInstaller"), 1) << "after a hand-off nothing starts again";
    EXPECT_EQ(server.requestCount(QStringLiteral("/setup.exe")), 1);
}

TEST_F(InstallFlow, EveryEndingOfTheInstallerAndWhatItShows)
{
    // One row is one press. An empty polls list stands for a script that is not reached. releases
    // is 1 where the run was started, because the bridge then has something to give back, and 0
    // where the host refused to start it.
    struct Case {
        const char *name;
        std::string run;
        std::vector<std::string> polls;
        UpdatePhase phase;
        std::optional<UpdateErrorKind> kind;
        std::optional<QString> detail;
        int releases;
    };
    using K = UpdateErrorKind;
    // Exit codes 1223 and 2 count as the user's decision and show no error; another code or text
    // becomes the detail of an install error. The row with the changed file has to stay last: the
    // rows before it share one download, which the count after the loop relies on.
    const std::vector<Case> cases{
        {"the user refused the installer", "started", {"waiting", "exited:1223"}, UpdatePhase::cancelled, {}, {}, 1},
        {"a cancelled setup", "started", {"exited:2"}, UpdatePhase::cancelled, {}, {}, 1},
        {"a failing installer", "started", {"exited:3"}, UpdatePhase::error, K::install, QStringLiteral("3"), 1},
        {"an exit that is no number", "started", {"exited:x"}, UpdatePhase::error, K::install, QStringLiteral("x"), 1},
        {"an unknown state", "started", {"idle"}, UpdatePhase::error, K::install, QStringLiteral("idle"), 1},
        {"an empty state", "started", {""}, UpdatePhase::error, K::install, QStringLiteral("unknown"), 1},
        {"the elevation refused",
         "failed:launch_1223",
         {},
         UpdatePhase::error,
         K::install,
         QStringLiteral("launch_1223"),
         0},
        {"an empty answer", "", {}, UpdatePhase::error, K::install, QStringLiteral("unknown"), 0},
        {"a changed file", "hashMismatch", {}, UpdatePhase::error, K::damaged, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The controller and its file are shared by the rows, but the call counts must belong to
        // the current row alone.
        host.calls.clear();
        host.runReply = c.run;
        // The script may not be empty, so rows without polls get a filler that is not consumed.
        host.polls = c.polls.empty() ? std::vector<std::string>{"waiting"} : c.polls;
        press();
        const UpdateStatus &s = controller().status();
        EXPECT_EQ(s.phase, c.phase);
        EXPECT_EQ(s.errorKind, c.kind);
        EXPECT_EQ(s.errorDetail, c.detail);
        EXPECT_EQ(host.count("releaseInstaller"), c.releases);
        EXPECT_TRUE(s.release.has_value()) << "the release stays";
        EXPECT_FALSE(controller().handedOff());
    }
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(server.requestCount(QStringLiteral("/setup.exe")), 1)
        << "a verified file is installed again without downloading, until the host finds it changed";
}

TEST_F(InstallFlow, AnInstallerThatNeverTakesOverIsGivenUpAfterTenMinutes)
{
    host.polls = {"waiting"};
    const qint64 before = clock->nowMs();
    press();
    EXPECT_EQ(controller().status().phase, UpdatePhase::cancelled);
    EXPECT_EQ(host.last("pollInstaller") != nullptr, true);
    EXPECT_EQ(host.count("releaseInstaller"), 1);
    // Release is the very last call, so polling has stopped by the time the handles are given
    // back.
    EXPECT_EQ(host.calls.back().method, "releaseInstaller");
    EXPECT_GE(clock->nowMs() - before, WindowsInstallerBridge::pollLimitMs);
    // The clock moves in steps of one poll interval, so the limit can be noticed up to one step
    // late.
    EXPECT_LE(clock->nowMs() - before, WindowsInstallerBridge::pollLimitMs + 250);
    // Ten minutes are 600000 ms; divided by 2400 polls that is one poll each 250 ms.
    EXPECT_EQ(host.count("pollInstaller"), 2400);
}

TEST_F(InstallFlow, ABadSignatureDeletesTheFileAndTryAgainDownloadsAgain)
{
    host.runReply = "badSignature";
    press();
    EXPECT_EQ(controller().status().errorKind, UpdateErrorKind::signature);
    // File and record have to go together. A record left behind would describe a file that is no
    // longer there.
    EXPECT_TRUE(attemptFolders().isEmpty());
    EXPECT_FALSE(storedRecord().has_value());

    host.runReply = "started";
    // An exit with code 0 but without a hand-off still ends as cancelled, and the application
    // keeps running.
    host.polls = {"exited:0"};
    press();
    EXPECT_EQ(server.requestCount(QStringLiteral("/setup.exe")), 2);
    EXPECT_EQ(controller().status().phase, UpdatePhase::cancelled);
    EXPECT_EQ(attemptFolders().size(), 1) << "kept for the next try";
    ASSERT_TRUE(storedRecord().has_value());
    // The verified mark survives in the store along with the file, so a later press can go
    // straight to the installer.
    EXPECT_EQ(PartialDownload::fromJsonText(*storedRecord())->verified, true);
}

TEST_F(InstallFlow, AHostWithoutTheChannel)
{
    // The download still works here; the flow fails only when the bridge calls the host and gets
    // no reply.
    host.hasHandler = false;
    press();
    EXPECT_EQ(controller().status().phase, UpdatePhase::error);
    EXPECT_EQ(controller().status().errorKind, UpdateErrorKind::install);
    EXPECT_EQ(controller().status().errorDetail, QStringLiteral("no_channel"));
    EXPECT_TRUE(lines.contains(QStringLiteral("update failed: install (no_channel)")));
}

TEST_F(InstallFlow, AReleaseWithoutSignerSendsNull)
{
    // Must come before press, which would otherwise build the controller with a signer.
    controller(false);
    press();
    const MethodCall *run = host.last("runInstaller");
    ASSERT_NE(run, nullptr);
    // The key is present with a null value, not left out, so the host can tell that no signer was
    // given.
    ASSERT_NE(run->arguments.find("signerSha256"), nullptr);
    EXPECT_TRUE(run->arguments.find("signerSha256")->isNull());
}

TEST_F(InstallFlow, CancellingTheDownloadGoesBackToIdle)
{
    // Takes the place of the fixture's route with a response that does not finish, which keeps the
    // download open until it is cancelled.
    server.route(QStringLiteral("/setup.exe"), TestResponse::hang());
    std::vector<QCoro::Task<void>> tasks;
    tasks.push_back(controller().startInstall());
    QDeadlineTimer limit(30s);
    // Waits until the server has seen the request, so the cancel hits a running download and not
    // one that has yet to begin.
    while (server.requestCount(QStringLiteral("/setup.exe")) == 0 && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    EXPECT_EQ(controller().status().phase, UpdatePhase::downloading);
    controller().cancelDownload();
    // cancelDownload only asks for the end; the flow still has to run on and finish before the
    // status is final.
    drive(tasks);
    EXPECT_EQ(controller().status().phase, UpdatePhase::idle);
    EXPECT_EQ(controller().status().received, 0);
    EXPECT_EQ(host.count("runInstaller"), 0);
}

TEST_F(InstallFlow, ProgressChangesTheStatusOncePerWholePercent)
{
    int downloadingChanges = 0;
    // Calling controller() here builds it and runs its check first, so the counter sees the
    // changes of the install only.
    QObject::connect(&controller(), &CheckingUpdateController::statusChanged, [&] {
        if (controller().status().phase == UpdatePhase::downloading)
            ++downloadingChanges;
    });
    host.polls = {"exited:0"};
    press();
    // Whole percents from 0 to 100 are 101 values. With 200000 bytes one percent is 2000 bytes, so
    // smaller pieces must not each cause a change.
    EXPECT_LE(downloadingChanges, 101);
    EXPECT_GE(downloadingChanges, 2);
}

// The quit sequence after a hand-off, on the test's clock.
TEST(UpdateQuit, EachStepIsCutAtItsLimitAndTheProcessExitsWithZero)
{
    auto clock = std::make_shared<test::ManualTimerClock>();
    QStringList steps;
    std::optional<int> exitCode;
    // A step that ends only when the manual clock has moved on by d. The timer lives in the
    // coroutine's frame and so stays armed while it is suspended. The captured clock belongs to
    // the lambda, which therefore has to outlive the tasks it returns.
    const auto hangFor = [clock](std::chrono::milliseconds d) -> QCoro::Task<void> {
        const auto done = makeCompleter();
        auto timer = clock->createTimer(false);
        QObject::connect(timer.get(), &ClockTimer::timeout, [done] { done->complete(); });
        timer->start(d);
        co_await awaitCompleter(done);
    };
    UpdateQuitSteps quit;
    quit.timers = clock;
    quit.stopPlayback = [&]() -> QCoro::Task<void> {
        steps.append(QStringLiteral("stop"));
        // Two seconds and, below, one hour are far beyond the limits of 500 ms and 400 ms, so
        // neither step can end by itself before it is cut.
        return hangFor(2s);
    };
    quit.closeDatabase = [&]() -> QCoro::Task<void> {
        steps.append(QStringLiteral("close"));
        return hangFor(1h);
    };
    quit.exit = [&](int code) { exitCode = code; };
    auto sequence = updateQuitSequence(quit);
    // Several rounds, because a resumed coroutine may queue more events that a single round would
    // not reach.
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    EXPECT_EQ(steps, QStringList{QStringLiteral("stop")});
    // 499 ms and then 1 ms bracket the limit from both sides. The 400 ms of the close are counted
    // from its own start, not from the start of the sequence, so the exit comes at 900 ms in
    // total.
    clock->advance(499ms);
    settle();
    EXPECT_EQ(steps.size(), 1) << "the stop may take 500 ms";
    clock->advance(1ms);
    settle();
    EXPECT_EQ(steps, (QStringList{QStringLiteral("stop"), QStringLiteral("close")}));
    clock->advance(399ms);
    settle();
    EXPECT_FALSE(exitCode.has_value()) << "the close may take 400 ms";
    clock->advance(1ms);
    settle();
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(sequence.isReady());
    // Only 900 ms have passed so far. Two hours fire the 2 s and the 1 h timers, so the suspended
    // steps finish while the locals they use are still alive.
    clock->advance(2h); // the cut steps end
    settle();
}

// Rows of the settings table as another connection sees the file.
int committedSettings(const QString &path)
{
    sqlite3 *db = nullptr;
    // Stays -1 when the file cannot be opened or queried, so a failure is not mistaken for an
    // empty table.
    int rows = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM settings", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            rows = sqlite3_column_int(statement, 0);
        // Finalizing a null statement does nothing, so this also fits a failed prepare. The close
        // below is needed even after a failed open, which can still hand out a handle.
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return rows;
}

// A write held on the database's worker until the test lets it go (or, so
// that a fault cannot hang the run, for at most a minute).
struct HeldWrite {
    // Guards the three flags, which the worker sets and the test thread reads or, for released,
    // sets.
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool released = false;
    bool finished = false;
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Takes a pointer to member, so one locked read serves each of the three flags.
    bool is(bool HeldWrite::*flag)
    {
        std::lock_guard lock(mutex);
        return this->*flag;
    }
};

TEST(UpdateQuit, ABusyDatabaseWorkerHoldsTheExitNoLongerThan400msAndLeavesNothingHalfWritten)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("torvel.sqlite"));
    std::shared_ptr<CatalogDatabase> database = CatalogDatabase::open(path);
    auto held = std::make_shared<HeldWrite>();
    // The lambda is called at once and its closure is gone after this statement, while the
    // coroutine lives on. Database and held state are therefore parameters, which are copied into
    // the coroutine's frame, and not captures.
    auto writing = [](std::shared_ptr<CatalogDatabase> db, std::shared_ptr<HeldWrite> held) -> QCoro::Task<void> {
        try {
            auto job = db->transaction([held](SqlConnection &c) {
                // Inserted before the wait, so the transaction is open with one uncommitted row
                // for as long as the worker is held.
                c.execute(QStringLiteral("INSERT INTO settings (key, value_json) VALUES ('held', '1')"));
                std::unique_lock lock(held->mutex);
                held->started = true;
                held->changed.notify_all();
                // Waiting gives up the mutex, so the test can read the flags meanwhile. The
                // condition also covers a release that came before the wait and wake-ups without
                // cause.
                held->changed.wait_for(lock, std::chrono::minutes(1), [&] { return held->released; });
                held->finished = true;
            });
            co_await job;
        } catch (...) {}
    }(database, held);
    // The worker is a real thread, so this waits in real time; the manual clock has no power over
    // it. Without it the close could begin before the write does.
    ASSERT_TRUE(test::waitUntil([&] { return held->is(&HeldWrite::started); }, 20s));

    auto clock = std::make_shared<test::ManualTimerClock>();
    std::optional<int> exitCode;
    UpdateQuitSteps quit;
    quit.timers = clock;
    // No stopPlayback step is set, so the 400 ms of the close begin right away.
    quit.closeDatabase = [database] { return closeDatabaseForQuit(database); };
    quit.exit = [&](int code) { exitCode = code; };
    auto sequence = updateQuitSequence(quit);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    clock->advance(399ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(exitCode.has_value()) << "the close may take 400 ms";
    clock->advance(1ms);
    EXPECT_TRUE(test::waitUntil([&] { return exitCode.has_value(); }, 20s));
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(held->is(&HeldWrite::finished)) << "the exit did not wait for the job";
    // A second connection sees committed rows only, and the insert is still inside its open
    // transaction.
    EXPECT_EQ(committedSettings(path), 0) << "the pending write is not seen half-done";

    // Here the process would be gone, and the next start would find the file
    // as it was before the write; in the test the write goes on to its
    // commit, and the worker stops after it.
    held->release();
    ASSERT_TRUE(test::waitUntil([&] { return writing.isReady() && database->isClosed(); }, 20s));
    // The cut close was not undone: the write commits its one row first, and only then is the
    // database closed.
    EXPECT_EQ(committedSettings(path), 1);

    // The sequence keeps the steps it cut until it runs again: a run with a
    // step that ends at once lets go of this one and of the database.
    UpdateQuitSteps again;
    again.timers = clock;
    again.closeDatabase = []() -> QCoro::Task<void> { co_return; };
    test::runTask(updateQuitSequence(again));
}

TEST(UpdateQuit, FailingStepsDoNotStopIt)
{
    std::optional<int> exitCode;
    UpdateQuitSteps quit;
    quit.timers = std::make_shared<test::ManualTimerClock>();
    // The co_return behind the throw makes this lambda a coroutine, so the exception is kept in
    // the task and appears when the sequence awaits it. Without it the throw would come straight
    // out of the call.
    quit.stopPlayback = []() -> QCoro::Task<void> {
        throw std::runtime_error("no player");
        co_return;
    };
    quit.closeDatabase = []() -> QCoro::Task<void> { co_return; };
    quit.exit = [&](int code) { exitCode = code; };
    test::runTask(updateQuitSequence(quit));
    // The failed stop neither ends the sequence nor changes the exit code.
    EXPECT_EQ(exitCode, 0);
}

} // namespace install_flow_tests
