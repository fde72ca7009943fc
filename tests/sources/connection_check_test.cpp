// The connection check over a real database file, the client pool against
// the fake provider on 127.0.0.1, stored M3U files and a scripted list of
// network addresses: each step's result, its failure kinds, the time limits
// with their cancelled requests, and a run left before its end.

#include "sources/connection_check.h"
#include "sources/xtream_client_pool.h"

#include "data/repo_unavailable.h"
#include "data/support/db_support.h"
#include "frame/async/async_completer.h"
#include "frame/http/http_errors.h"
#include "frame/http/xtream_error.h"
#include "support/fake_provider.h"

#include <QFile>

#include <map>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

using Kind = PlaylistProbeResult::Kind;
// Must stay equal to the id that SetUp inserts and to the literal 1 that the SQL helpers below use
// as playlist_id.
constexpr qint64 kId = 1;

// M3U probes that never answer until their token is cancelled.
class HangingProber : public PlaylistProber {
public:
    // One token for each probe started, in call order, so a test can count the probes and see
    // whether they were cancelled.
    std::vector<CancelToken> tokens;
    QCoro::Task<PlaylistProbeResult> probeM3uUrl(QString, bool, std::optional<QString>, CancelToken cancel) override
    {
        return hang(std::move(cancel));
    }
    QCoro::Task<PlaylistProbeResult> probeM3uFile(QString, CancelToken cancel) override { return hang(cancel); }

private:
    // Records the token before suspending, then waits on a completer that only the token's
    // cancellation completes. A probe therefore ends with the cancelled result or stays suspended.
    QCoro::Task<PlaylistProbeResult> hang(CancelToken cancel)
    {
        tokens.push_back(cancel);
        CompleterPtr cancelled = makeCompleter();
        // Held in a named local so that the registration lives in the coroutine frame across the
        // await below. The callback has its own copy of the completer pointer.
        const CancelRegistration registration =
            cancel.onCancel([cancelled](const QString &) { cancelled->complete(); });
        co_await awaitCompleter(cancelled);
        co_return PlaylistProbeResult::of(Kind::cancelled);
    }
};

// Probes that give one scripted result.
class ScriptedProber : public PlaylistProber {
public:
    // Read when a probe runs, so a test can change it between steps and keep using the same check.
    Kind kind = Kind::ok;
    // Only the link probe is scripted; a file probe would still go to the base class.
    QCoro::Task<PlaylistProbeResult> probeM3uUrl(QString, bool, std::optional<QString>, CancelToken) override
    {
        co_return PlaylistProbeResult::of(kind);
    }
};

struct ConnectionCheckTest : DatabaseFixture {
    // Stored passwords by passwordRef, such as "pw:u1".
    QMap<QString, QString> secrets;
    // The reader looks into secrets at the time of each call, so a password inserted after the
    // pool was built is still found. A missing key gives nullopt, which is how the tests produce a
    // login without credentials.
    std::shared_ptr<XtreamClientPool> pool = std::make_shared<XtreamClientPool>(
        [this](QString key) -> QCoro::Task<std::optional<QString>> {
            if (secrets.contains(key))
                co_return secrets.value(key);
            co_return std::nullopt;
        },
        [] { return QDateTime::currentDateTimeUtc(); });
    // The second address is not loopback, so the internet step passes unless a test replaces the
    // list.
    QList<QHostAddress> addresses{QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("10.1.2.3"))};
    // Copied when makeCheck runs, so a test has to fill it before making its check. Items left out
    // keep their default limit.
    std::map<CheckItem, std::chrono::milliseconds> limits;
    TempDir files;

    void SetUp() override { exec("INSERT INTO playlists (id, uid, kind) VALUES (1, 'u1', 'xtream')"); }
    void TearDown() override { pool->close(); }

    // Without a prober the check gets a real PlaylistProber, which reads files and fetches links
    // itself.
    std::shared_ptr<ConnectionCheck> makeCheck(std::shared_ptr<PlaylistProber> prober = nullptr)
    {
        ConnectionCheck::Options options;
        options.limits = limits;
        // Reads the fixture's list at each call, unlike the limits, so a test can swap the
        // addresses between steps of one check.
        options.addresses = [this] { return addresses; };
        // The database is a member of the fixture, so the shared pointer gets a deleter that does
        // nothing; the default one would delete an object that was not allocated on its own.
        return std::make_shared<ConnectionCheck>(std::shared_ptr<CatalogDatabase>(&db, [](CatalogDatabase *) {}), pool,
                                                 prober ? std::move(prober) : std::make_shared<PlaylistProber>(),
                                                 options);
    }
    // Every result of one run, by step, and the order they came in.
    struct Outcome {
        // A second result for the same step would overwrite the first here, so repeats show only
        // in the length of order.
        std::map<CheckItem, CheckStepResult> results;
        std::vector<CheckItem> order;
        int finished = 0;
    };
    // Connects to the run before starting it, so no early result is missed, and collects results
    // until the run reports its end.
    Outcome runAll(ConnectionCheck &check, const Playlist &playlist)
    {
        Outcome out;
        std::unique_ptr<ConnectionCheckRun> run = check.run(playlist);
        QObject::connect(run.get(), &ConnectionCheckRun::stepFinished, [&](const CheckStepResult &r) {
            out.results[r.item] = r;
            out.order.push_back(r.item);
        });
        QObject::connect(run.get(), &ConnectionCheckRun::finished, [&] { ++out.finished; });
        // The condition is never true, so this turns the event loop for the full 50 ms and gives a
        // run that began too early time to show itself.
        waitUntil([] { return false; }, 50ms);
        EXPECT_TRUE(out.order.empty()) << "nothing runs before the run is started";
        run->start();
        // A second start must not repeat the steps; the file playlist test would then count more
        // than five results.
        run->start();
        // The 30 s wait is longer than the largest default step limit, 15 s, so a step that hangs
        // can still end as timed out before the wait gives up.
        EXPECT_TRUE(waitUntil([&] { return out.finished == 1; }, 30s));
        return out;
    }
    // Runs one step outside a run. A caller that wants to see the step's cancellation passes its
    // own token; otherwise a fresh one is used.
    CheckStepResult step(ConnectionCheck &check, CheckItem item, const Playlist &playlist,
                         CancelToken token = CancelToken())
    {
        return runTask(check.runStep(item, playlist, token), 30s);
    }
    // The live section gets the given generation as both current and highest, while movies and
    // series stay at generation 1. So sections(3, 12, 4, 2) stores live at generation 3 with 12
    // items, then 4 movies and 2 series.
    void sections(qint64 live, qint64 liveItems, qint64 movieItems = 0, qint64 seriesItems = 0)
    {
        exec("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen, item_count) VALUES (1, 'live', "
             "?, ?, ?), (1, 'movie', 1, 1, ?), (1, 'series', 1, 1, ?)",
             {live, live, liveItems, movieItems, seriesItems});
    }
    // The key comes from the row count, x:1 for the first channel and x:2 for the second, so rows
    // do not collide. The generation has to equal the live section's for the logo to count as
    // current.
    void channelLogo(SqlValue logo, qint64 gen = 1)
    {
        exec("INSERT INTO channels (playlist_id, key, name, logo, url, gen) VALUES (1, ?, 'C', ?, 'http://h/1', ?)",
             {QString("x:%1").arg(scalar("SELECT COUNT(*) FROM channels") + 1), logo, gen});
    }
    // Always generation 1, which matches the movie section that sections() writes.
    void moviePoster(SqlValue poster)
    {
        exec("INSERT INTO movies (playlist_id, key, name, poster, gen) VALUES (1, ?, 'M', ?, 1)",
             {QString("x:%1").arg(scalar("SELECT COUNT(*) FROM movies") + 1), poster});
    }
    // Each call in a test writes the same list.m3u, so a later call replaces the earlier text. The
    // file object closes on return, which flushes the text before a reader opens the path.
    QString m3uFile(const QByteArray &text)
    {
        const QString path = files.file(QStringLiteral("list.m3u"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // The password reference is set in either case; withPassword only decides whether a secret is
    // stored under it. With false, the lookup for "pw:u1" finds nothing unless an earlier call
    // stored it.
    Playlist xtream(const FakeProvider &provider, bool withPassword = true)
    {
        Playlist p{.id = kId, .uid = "u1", .kind = PlaylistKind::xtream, .name = "P"};
        p.baseUrl = provider.baseUrl();
        p.username = provider.options().username;
        p.passwordRef = QStringLiteral("pw:u1");
        if (withPassword)
            secrets.insert(*p.passwordRef, provider.options().password);
        return p;
    }
};

TEST(ClassifyCheckFailure, FirstMatchingRuleGivesTheKind)
{
    struct Case {
        const char *what;
        std::exception_ptr error;
        CheckFailure expected;
    };
    const QUrl url(QStringLiteral("http://h/"));
    // RepoUnavailable is split by its kind: a blocked login and missing credentials ask for a
    // login, network means unreachable, and the rest fall to other. A cancelled request is also
    // other, not unreachable, since it says nothing about the server.
    const Case cases[] = {
        {"a probe failure keeps its kind", std::make_exception_ptr(ProbeFailure(CheckFailure::catalogEmpty)),
         CheckFailure::catalogEmpty},
        {"html page", std::make_exception_ptr(XtreamHtmlPageError()), CheckFailure::notPlaylist},
        {"empty response", std::make_exception_ptr(XtreamEmptyResponseError()), CheckFailure::notPlaylist},
        {"unexpected response", std::make_exception_ptr(XtreamUnexpectedResponseError("list")),
         CheckFailure::notPlaylist},
        {"refused login", std::make_exception_ptr(XtreamAuthRejectedError()), CheckFailure::loginRefused},
        {"blocked login", std::make_exception_ptr(RepoUnavailable(RepoErrorKind::authBlocked)),
         CheckFailure::loginBlocked},
        {"missing credentials", std::make_exception_ptr(RepoUnavailable(RepoErrorKind::credentialsMissing)),
         CheckFailure::loginBlocked},
        {"repository network", std::make_exception_ptr(RepoUnavailable(RepoErrorKind::network)),
         CheckFailure::unreachable},
        {"repository not found", std::make_exception_ptr(RepoUnavailable(RepoErrorKind::notFound)),
         CheckFailure::other},
        {"closed pool", std::make_exception_ptr(RepoUnavailable(RepoErrorKind::panel)), CheckFailure::other},
        {"rate limited", std::make_exception_ptr(XtreamRateLimitedError(429, std::nullopt)), CheckFailure::unreachable},
        {"tls", std::make_exception_ptr(XtreamTlsError()), CheckFailure::unreachable},
        {"network", std::make_exception_ptr(XtreamNetworkError(false)), CheckFailure::unreachable},
        {"status", std::make_exception_ptr(XtreamHttpStatusError(503)), CheckFailure::unreachable},
        {"an HTTP client failure", std::make_exception_ptr(HttpError(TransportErrorKind::badResponse, "GET", url)),
         CheckFailure::unreachable},
        {"a socket failure", std::make_exception_ptr(SocketError("refused")), CheckFailure::unreachable},
        {"a TLS handshake failure", std::make_exception_ptr(TlsError("handshake")), CheckFailure::unreachable},
        {"an HTTP protocol failure", std::make_exception_ptr(HttpProtocolError("bad")), CheckFailure::unreachable},
        {"a cancelled provider request", std::make_exception_ptr(XtreamCancelledError()), CheckFailure::other},
        {"anything else", std::make_exception_ptr(std::runtime_error("x")), CheckFailure::other},
    };
    for (const Case &c : cases)
        EXPECT_EQ(classifyCheckFailure(c.error), c.expected) << c.what;
    EXPECT_EQ(ProbeFailure(CheckFailure::notPlaylist).toString(), "ProbeFailure(notPlaylist)");
    // The user name and password in an address are masked in the text, while the host and path
    // stay readable.
    EXPECT_EQ(ProbeFailure(CheckFailure::other, "at http://joe:pw@h/x").toString(),
              "ProbeFailure(other: at http://***:***@h/x)");
}

TEST_F(ConnectionCheckTest, FilePlaylistIsReadFromItsFileWithoutTheProvider)
{
    sections(1, 0); // synced, but the lists were empty
    // A null logo here and the empty poster below both have to count as no picture.
    channelLogo(SqlValue());
    // The address itself is usable, so if generation 2 were not told apart from the live section's
    // 1, the images step would try it instead of being skipped.
    channelLogo(SqlValue(QString("http://img/old.png")), 2); // not the current generation
    moviePoster(SqlValue(QString("")));
    const Playlist p{
        .id = kId, .kind = PlaylistKind::m3uFile, .m3uFilePath = m3uFile("#EXTM3U\n#EXTINF:-1,One\nhttp://h/1\n")};
    auto check = makeCheck();
    const Outcome out = runAll(*check, p);
    // One entry per report, so five entries with five different steps below mean that no step
    // reported twice.
    ASSERT_EQ(out.order.size(), 5u);
    EXPECT_EQ(out.results.at(CheckItem::internet).status, CheckStatus::ok);
    EXPECT_EQ(out.results.at(CheckItem::api).status, CheckStatus::skipped);
    EXPECT_EQ(out.results.at(CheckItem::playlist).status, CheckStatus::ok);
    EXPECT_EQ(out.results.at(CheckItem::catalog).status, CheckStatus::ok);
    // The section rows exist, so zero items is a good result here. A playlist without section rows
    // fails as catalogEmpty, as the next test shows.
    EXPECT_EQ(out.results.at(CheckItem::catalog).counts, (CatalogCounts{0, 0, 0})) << "0 items";
    EXPECT_EQ(out.results.at(CheckItem::images).status, CheckStatus::skipped) << "no pictures";
    // Holds for the skipped steps as well: being skipped carries no failure kind.
    for (const auto &[item, r] : out.results) {
        EXPECT_EQ(r.failure, std::nullopt);
        EXPECT_GE(r.elapsed.count(), 0);
    }

    struct Case {
        const char *what;
        std::optional<QString> path;
        CheckFailure expected;
    };
    // Building the last case overwrites the list.m3u that p was read from. That does no harm,
    // because the full run is over and each case sets its own path.
    const Case cases[] = {
        {"no stored path", std::nullopt, CheckFailure::fileUnreadable},
        {"a file that is gone", files.file("gone.m3u"), CheckFailure::fileUnreadable},
        {"a file that is no playlist", m3uFile("<html>nothing</html>"), CheckFailure::notPlaylist},
    };
    for (const Case &c : cases) {
        Playlist q = p;
        q.m3uFilePath = c.path;
        const CheckStepResult r = step(*check, CheckItem::playlist, q);
        EXPECT_EQ(r.status, CheckStatus::failed) << c.what;
        EXPECT_EQ(r.failure, c.expected) << c.what;
    }
}

// Both causes have to end in loginBlocked before a request goes out, which the request counts of
// zero confirm.
TEST_F(ConnectionCheckTest, MissingPasswordOrBlockedLoginAsksForANewLogin)
{
    FakeProvider provider;
    auto check = makeCheck();
    const Playlist noPassword = xtream(provider, false);
    const Outcome out = runAll(*check, noPassword);
    // The two steps that need the login each report the missing password on their own; neither is
    // skipped because the other failed.
    for (const CheckItem item : {CheckItem::api, CheckItem::playlist}) {
        EXPECT_EQ(out.results.at(item).status, CheckStatus::failed);
        EXPECT_EQ(out.results.at(item).failure, CheckFailure::loginBlocked);
    }
    EXPECT_EQ(out.results.at(CheckItem::catalog).failure, CheckFailure::catalogEmpty) << "never synced";
    EXPECT_EQ(out.results.at(CheckItem::images).status, CheckStatus::skipped);
    EXPECT_EQ(provider.apiRequestCount(), 0);

    // This call stores the password, so the failure below can only come from the authBlocked flag.
    Playlist blocked = xtream(provider);
    blocked.authBlocked = true;
    EXPECT_EQ(step(*check, CheckItem::api, blocked).failure, CheckFailure::loginBlocked);
    EXPECT_EQ(provider.apiRequestCount(), 0) << "a blocked login is not tried";
}

// A full run against a healthy provider comes first, then single steps with one fault each, then
// the choice of picture address.
TEST_F(ConnectionCheckTest, XtreamLoginListsAndPicturesOfTheProvider)
{
    FakeProvider provider;
    provider.server().route("/logo.png", TestResponse::text(200, QByteArray(40000, 'p'), "image/png"));
    provider.server().route("/gone.png", TestResponse::text(404, "no"));
    // Live is at generation 3, so the logo below is stored with generation 3 to be the current
    // one.
    sections(3, 12, 4, 2);
    // The leading spaces must be trimmed before the address is used; the single request for
    // /logo.png further down shows that it was.
    channelLogo(SqlValue(QString("  ") + provider.server().urlText("/logo.png")), 3);
    auto check = makeCheck();
    const Playlist p = xtream(provider);
    const Outcome out = runAll(*check, p);
    EXPECT_EQ(out.results.at(CheckItem::api).status, CheckStatus::ok);
    EXPECT_EQ(out.results.at(CheckItem::playlist).status, CheckStatus::ok);
    EXPECT_EQ(out.results.at(CheckItem::catalog).counts, (CatalogCounts{12, 4, 2}));
    EXPECT_EQ(out.results.at(CheckItem::images).status, CheckStatus::ok);
    // The login request carries no action, hence the empty name. The counts cover the whole run:
    // the playlist step asks for the categories without adding a second plain login.
    EXPECT_EQ(provider.apiRequestCount(""), 1);
    EXPECT_EQ(provider.apiRequestCount("get_live_categories"), 1);
    EXPECT_EQ(provider.server().requestCount("/logo.png"), 1);

    struct Case {
        const char *what;
        QString action;
        FakeFault fault;
        CheckItem item;
        CheckFailure expected;
        // Stays empty for failures found in the content of an answer; only the refused categories
        // carry a status, 403.
        std::optional<int> httpStatus = std::nullopt;
    };
    // The action names the request that is made to fail, with the empty string for the login, and
    // the item is the step that sends it.
    const Case cases[] = {
        {"login refused", "", FakeFault::authRejected, CheckItem::api, CheckFailure::loginRefused},
        {"login answered by a web page", "", FakeFault::htmlPage, CheckItem::api, CheckFailure::notPlaylist},
        {"categories that are no list", "get_live_categories", FakeFault::notJson, CheckItem::playlist,
         CheckFailure::notPlaylist},
        {"categories refused", "get_live_categories", FakeFault::forbiddenEmpty, CheckItem::playlist,
         CheckFailure::unreachable, 403},
    };
    for (const Case &c : cases) {
        // Faults are kept per action, so without this the login fault of an earlier case would
        // still be set in the cases after it.
        provider.clearFaults();
        provider.setFault(c.action, c.fault);
        const CheckStepResult r = step(*check, c.item, p);
        EXPECT_EQ(r.status, CheckStatus::failed) << c.what;
        EXPECT_EQ(r.failure, c.expected) << c.what;
        EXPECT_EQ(r.httpStatus, c.httpStatus) << c.what;
    }

    // Pictures: the first channel logo of the current generation, else a movie poster.
    exec("DELETE FROM channels");
    // With the channels gone, the step falls back to this poster, whose address answers 404. An
    // address that can be asked but fails gives a failed step, not a skipped one.
    moviePoster(SqlValue(provider.server().urlText("/gone.png")));
    const CheckStepResult gone = step(*check, CheckItem::images, p);
    EXPECT_EQ(gone.status, CheckStatus::failed);
    EXPECT_EQ(gone.failure, CheckFailure::unreachable);
    // A scheme that is not HTTP, text that is no address, and an address without a host: nothing
    // can be fetched from these, so the step is skipped.
    for (const QString &address : {QString("ftp://img/p.png"), QString("not an address"), QString("http:///p.png")}) {
        // Leaves the new poster as the only candidate; the first pass also removes the one that
        // answered 404.
        exec("DELETE FROM movies");
        moviePoster(SqlValue(address));
        EXPECT_EQ(step(*check, CheckItem::images, p).status, CheckStatus::skipped) << address.toStdString();
    }
}

TEST_F(ConnectionCheckTest, AServerThatNeverAnswersTimesOutAtEachLimit)
{
    FakeProvider provider;
    provider.setFault("*", FakeFault::neverRespond);
    // Set before makeCheck, which copies it. The two limits lie well apart so that the order of
    // the results and the elapsed times tell which limit ended which step.
    limits = {{CheckItem::api, 300ms}, {CheckItem::playlist, 700ms}};
    auto check = makeCheck();
    // No limit was set for this step, so the default of 4 s applies, while api returns the 300 ms
    // set above.
    EXPECT_EQ(check->limit(CheckItem::internet), 4s);
    EXPECT_EQ(check->limit(CheckItem::api), 300ms);
    EXPECT_EQ(check->limit(CheckItem::catalog), 3s);
    EXPECT_EQ(check->limit(CheckItem::images), 8s);
    // The defaults do not follow the options: api is still 10 s here although this check uses 300
    // ms.
    EXPECT_EQ(ConnectionCheck::defaultLimit(CheckItem::api), 10s);
    EXPECT_EQ(ConnectionCheck::defaultLimit(CheckItem::playlist), 15s);
    const Playlist p = xtream(provider);

    const Outcome out = runAll(*check, p);
    const CheckStepResult &api = out.results.at(CheckItem::api);
    const CheckStepResult &list = out.results.at(CheckItem::playlist);
    EXPECT_EQ(api.status, CheckStatus::timedOut);
    EXPECT_EQ(list.status, CheckStatus::timedOut);
    // Running out of time is a status of its own and comes without a failure kind.
    EXPECT_EQ(api.failure, std::nullopt);
    EXPECT_GE(api.elapsed, 300ms);
    // Staying under 700 ms shows that the step ended at its own limit and did not wait for the
    // playlist step.
    EXPECT_LT(api.elapsed, 700ms);
    EXPECT_GE(list.elapsed, 700ms);
    // The api step ends near 300 ms and the other three have no server to wait for, so the
    // playlist step at 700 ms is the last.
    EXPECT_EQ(out.order.back(), CheckItem::playlist) << "results come in the order the steps end";

    // The step takes its token by value, but copies share one state, so the cancellation made at
    // the time limit can be seen through this one.
    CancelToken token;
    EXPECT_EQ(step(*check, CheckItem::api, p, token).status, CheckStatus::timedOut);
    EXPECT_TRUE(token.isCancelled()) << "the step's requests are cancelled";
    // Waits instead of checking at once, because the server notices a dropped connection only when
    // the event loop turns.
    EXPECT_TRUE(waitUntil([&] { return provider.server().openConnections() == 0; }))
        << "no request is left waiting on the server";
}

TEST_F(ConnectionCheckTest, InternetNeedsAnAddressThatIsNotLoopback)
{
    auto check = makeCheck();
    const Playlist p{.id = kId};
    struct Case {
        const char *what;
        QList<QHostAddress> addresses;
        CheckStatus status;
        std::optional<CheckFailure> failure;
    };
    // One address that is not loopback is enough, even with a loopback address listed before it,
    // and an IPv6 link-local address counts too.
    const Case cases[] = {
        {"no interface", {}, CheckStatus::failed, CheckFailure::noNetwork},
        {"loopback only",
         {QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("::1"))},
         CheckStatus::failed,
         CheckFailure::noNetwork},
        {"an IPv4 address",
         {QHostAddress(QStringLiteral("::1")), QHostAddress(QStringLiteral("192.168.0.4"))},
         CheckStatus::ok,
         std::nullopt},
        {"an IPv6 link address", {QHostAddress(QStringLiteral("fe80::1"))}, CheckStatus::ok, std::nullopt},
    };
    for (const Case &c : cases) {
        // The check made above reads this list again in each step, so it need not be rebuilt per
        // case.
        addresses = c.addresses;
        const CheckStepResult r = step(*check, CheckItem::internet, p);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.failure, c.failure) << c.what;
    }

    ConnectionCheck::Options failing;
    // An exception from the address list has to become a step result of kind other; it must
    // neither escape from the step nor be told as noNetwork.
    failing.addresses = []() -> QList<QHostAddress> { throw std::runtime_error("netlink refused"); };
    auto broken = std::make_shared<ConnectionCheck>(std::shared_ptr<CatalogDatabase>(&db, [](CatalogDatabase *) {}),
                                                    pool, std::make_shared<PlaylistProber>(), failing);
    const CheckStepResult r = step(*broken, CheckItem::internet, p);
    EXPECT_EQ(r.failure, CheckFailure::other);
}

TEST_F(ConnectionCheckTest, M3uLinkResultsBecomeFailureKinds)
{
    // Kept under its own type so that the loop can change the scripted kind after the check has
    // been made.
    auto prober = std::make_shared<ScriptedProber>();
    auto check = makeCheck(prober);
    const Playlist p{.id = kId, .kind = PlaylistKind::m3uUrl, .m3uUrl = QString("http://lists.example/tv.m3u")};
    // Several probe results share one failure kind: rateLimited becomes unreachable, and blocked
    // becomes notPlaylist. An inactive account and a cancelled probe have no kind of their own and
    // give other.
    const std::pair<Kind, std::optional<CheckFailure>> cases[] = {
        {Kind::ok, std::nullopt},
        {Kind::unreachable, CheckFailure::unreachable},
        {Kind::rateLimited, CheckFailure::unreachable},
        {Kind::fileMissing, CheckFailure::fileUnreadable},
        {Kind::notPlaylist, CheckFailure::notPlaylist},
        {Kind::blocked, CheckFailure::notPlaylist},
        {Kind::loginRefused, CheckFailure::loginRefused},
        {Kind::accountInactive, CheckFailure::other},
        {Kind::cancelled, CheckFailure::other},
    };
    for (const auto &[kind, failure] : cases) {
        prober->kind = kind;
        // For a link playlist both steps go through the prober, so each must translate the same
        // result in the same way.
        for (const CheckItem item : {CheckItem::api, CheckItem::playlist}) {
            const CheckStepResult r = step(*check, item, p);
            EXPECT_EQ(r.failure, failure) << enumText(kind).toStdString();
            EXPECT_EQ(r.status, failure ? CheckStatus::failed : CheckStatus::ok);
        }
    }
    Playlist noLink = p;
    // The prober is still scripted with cancelled, the last case, which would give other. Getting
    // notPlaylist shows that a blank link is settled without the probe's result.
    noLink.m3uUrl = QString("  ");
    EXPECT_EQ(step(*check, CheckItem::api, noLink).failure, CheckFailure::notPlaylist);
}

// A link whose server answers with an error status: both steps that fetch
// it keep the status for the screen to tell.
TEST_F(ConnectionCheckTest, AnM3uLinkAnsweredWithAnErrorStatusKeepsTheStatus)
{
    test::TestHttpServer server;
    // The page contains #EXTM3U, yet the 404 decides: an error page must not pass as a playlist
    // because of its text.
    server.route("/gone.m3u", TestResponse::html(404, "<html><body>#EXTM3U</body></html>"));
    server.route("/down.m3u", TestResponse::text(503, "busy"));
    // No prober is passed, so the real one fetches from the server above.
    auto check = makeCheck();
    // The status decides the kind: 404 gives notPlaylist and 503 gives unreachable. No route is
    // set for /absent.m3u, so its 404 is the server's own answer.
    for (const auto &[path, status, failure] : {std::tuple{"/gone.m3u", 404, CheckFailure::notPlaylist},
                                                std::tuple{"/down.m3u", 503, CheckFailure::unreachable},
                                                std::tuple{"/absent.m3u", 404, CheckFailure::notPlaylist}}) {
        const Playlist p{.id = kId, .kind = PlaylistKind::m3uUrl, .m3uUrl = server.urlText(QString::fromLatin1(path))};
        for (const CheckItem item : {CheckItem::api, CheckItem::playlist}) {
            const CheckStepResult r = step(*check, item, p);
            EXPECT_EQ(r.status, CheckStatus::failed) << path;
            EXPECT_EQ(r.failure, failure) << path;
            EXPECT_EQ(r.httpStatus, std::optional<int>(status)) << path;
        }
    }
}

// Three steps are held open, the two link probes by the prober and the picture by a server that
// does not answer, while internet and catalog can finish.
TEST_F(ConnectionCheckTest, LeavingAfterTwoResultsCancelsTheRest)
{
    TestHttpServer images;
    images.route("/slow.png", TestResponse::hang());
    sections(1, 5);
    channelLogo(SqlValue(images.urlText("/slow.png")));
    auto prober = std::make_shared<HangingProber>();
    auto check = makeCheck(prober);
    const Playlist p{.id = kId, .kind = PlaylistKind::m3uUrl, .m3uUrl = QString("http://lists.example/tv.m3u")};

    // Declared before the run, whose callbacks write to both by reference, so they are destroyed
    // after it.
    std::vector<CheckItem> order;
    int finished = 0;
    std::unique_ptr<ConnectionCheckRun> run = check->run(p);
    QObject::connect(run.get(), &ConnectionCheckRun::stepFinished,
                     [&](const CheckStepResult &r) { order.push_back(r.item); });
    QObject::connect(run.get(), &ConnectionCheckRun::finished, [&] { ++finished; });
    run->start();
    // Also waits for the picture request to arrive; cancelling before that would leave no open
    // request whose dropping could be checked.
    ASSERT_TRUE(waitUntil([&] { return order.size() == 2 && images.requestCount("/slow.png") == 1; }));
    // Compared as a set because the order in which these two steps end is not fixed here.
    EXPECT_EQ(std::set<CheckItem>(order.begin(), order.end()),
              (std::set<CheckItem>{CheckItem::internet, CheckItem::catalog}));
    // The api and playlist steps each start a probe of their own, so there are two tokens.
    ASSERT_EQ(prober->tokens.size(), 2u);
    EXPECT_FALSE(prober->tokens[0].isCancelled());

    // The tokens are checked right after this call with no turn of the event loop between, so
    // cancel has to reach them before it returns.
    run->cancel();
    for (const CancelToken &t : prober->tokens)
        EXPECT_TRUE(t.isCancelled());
    EXPECT_TRUE(waitUntil([&] { return images.openConnections() == 0; })) << "the picture request is dropped";
    // Turns the event loop for 200 ms so that the cancelled probes can finish and a late report
    // would be caught.
    waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(order.size(), 2u) << "nothing is reported after leaving";
    // A run that was left does not report its end either, so a caller must not wait for finished
    // after cancel.
    EXPECT_EQ(finished, 0);
    run.reset();
}

} // namespace
