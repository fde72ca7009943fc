// The client pool and the account refresh over a real database file and the
// fake provider.

#include "sources/account_refresher.h"
#include "sources/playlists_dao.h"
#include "sources/xtream_client_pool.h"

#include "data/database_providers.h"
#include "frame/app_clock.h"
#include "frame/settings/settings_providers.h"
#include "frame/support/credential_fixture.h"
#include "support/fake_provider.h"

using namespace torvel;
using namespace torvel::test;

namespace {

// Stands in for the password store and counts the lookups, so a test can show that a refusal came
// before the password was read.
struct Secrets {
    QMap<QString, QString> values;
    int reads = 0;
    XtreamClientPool::SecretReader reader()
    {
        // The reader points back to this object, so a Secrets must stay in place for as long as a
        // pool uses its reader.
        return [this](QString key) -> QCoro::Task<std::optional<QString>> {
            // Counted before the lookup, so a missing key is counted too.
            ++reads;
            if (values.contains(key))
                co_return values.value(key);
            co_return std::nullopt;
        };
    }
};

// Address and user name come from the running fake provider. The reference for id 1 is "pw:uid-1",
// the same key the pool builds from the uid, so dropping the reference still finds the password.
Playlist xtreamPlaylist(const FakeProvider &provider, qint64 id = 1)
{
    Playlist p;
    p.id = id;
    p.uid = QStringLiteral("uid-%1").arg(id);
    p.kind = PlaylistKind::xtream;
    p.name = QStringLiteral("Provider");
    p.baseUrl = provider.baseUrl();
    p.username = provider.options().username;
    p.passwordRef = QStringLiteral("pw:") + p.uid;
    return p;
}

// No value means that the pool handed out a client. Only RepoUnavailable is turned into a result;
// any other exception fails the test.
std::optional<RepoErrorKind> refusal(XtreamClientPool &pool, const Playlist &p)
{
    try {
        runTask(pool.clientFor(p));
    } catch (const RepoUnavailable &e) {
        return e.kind();
    }
    return std::nullopt;
}

// Wraps a ready client in a task. The parameter is a copy, so the coroutine holds its own share of
// the client.
QCoro::Task<std::shared_ptr<XtreamClient>> readyClient(std::shared_ptr<XtreamClient> client) { co_return client; }

UtcTime fixedNow() { return utcFromMicros(kFixtureNowMicros); }

} // namespace

TEST(XtreamClientPool, OneClientPerPlaylistWhileItsLoginStaysTheSame)
{
    FakeProvider provider;
    Secrets secrets;
    Playlist p = xtreamPlaylist(provider);
    secrets.values.insert(*p.passwordRef, provider.options().password);
    XtreamClientPool pool(secrets.reader(), [] { return toDateTime(fixedNow()); });

    const std::shared_ptr<XtreamClient> first = runTask(pool.clientFor(p));
    // Compares addresses, since an equal but newly built client would also lose the old one's
    // state.
    EXPECT_EQ(runTask(pool.clientFor(p)).get(), first.get());
    EXPECT_EQ(first->now(), toDateTime(fixedNow())) << "the pool's clock";
    runTask(first->login({}));

    // The user agent belongs to what a client is built from, so a change has to give a new client
    // and close the old one.
    p.userAgent = QStringLiteral("Other/1.0");
    const std::shared_ptr<XtreamClient> second = runTask(pool.clientFor(p));
    EXPECT_NE(second.get(), first.get());
    EXPECT_THROW(runTask(first->login({})), XtreamCancelledError) << "the replaced client is closed";
    runTask(second->login({}));

    // The pool still holds a working client, yet the missing password is noticed, so the secret is
    // looked up again on this request.
    secrets.values.clear();
    EXPECT_EQ(refusal(pool, p), RepoErrorKind::credentialsMissing);
    EXPECT_THROW(runTask(second->login({})), XtreamCancelledError) << "closed when the password went";

    secrets.values.insert(QStringLiteral("pw:") + p.uid, provider.options().password);
    // Without a reference the pool falls back to "pw:" plus the uid, where the line above has just
    // put the password.
    p.passwordRef.reset(); // the uid's key
    EXPECT_NO_THROW(runTask(pool.clientFor(p)));
}

TEST(XtreamClientPool, RefusalsNeedNoRequest)
{
    FakeProvider provider;
    Secrets secrets;
    XtreamClientPool pool(secrets.reader(), {});
    Playlist blocked = xtreamPlaylist(provider);
    secrets.values.insert(*blocked.passwordRef, QStringLiteral("secret"));
    blocked.authBlocked = true;
    EXPECT_EQ(refusal(pool, blocked), RepoErrorKind::authBlocked);
    // The password was available but never asked for: the block is checked before the secret store
    // is touched.
    EXPECT_EQ(secrets.reads, 0);

    Playlist m3u;
    m3u.kind = PlaylistKind::m3uUrl;
    m3u.m3uUrl = QStringLiteral("http://h/list.m3u");
    EXPECT_EQ(refusal(pool, m3u), RepoErrorKind::credentialsMissing);

    Playlist noUser = xtreamPlaylist(provider);
    // A user name of blanks counts as missing.
    noUser.username = QStringLiteral("  ");
    EXPECT_EQ(refusal(pool, noUser), RepoErrorKind::credentialsMissing);
    Playlist badBase = xtreamPlaylist(provider);
    badBase.baseUrl = QStringLiteral("ftp://h");
    EXPECT_EQ(refusal(pool, badBase), RepoErrorKind::credentialsMissing);
    // All refusals so far were decided from the playlist itself, before the provider was
    // contacted.
    EXPECT_EQ(provider.apiRequestCount(), 0);

    // Closing goes last, since a closed pool refuses even a playlist that is otherwise complete.
    pool.close();
    EXPECT_EQ(refusal(pool, xtreamPlaylist(provider)), RepoErrorKind::panel);
}

// The fixture owns the database, store and settings, so the shared pointers get deleters that do
// nothing; ordinary ones would delete objects they do not own. The container is declared last and
// so is destroyed first, while everything it refers to still exists.
struct PoolEntry : CredentialFixture {
    std::shared_ptr<CatalogDatabase> dbRef{&db(), [](CatalogDatabase *) {}};
    std::shared_ptr<CredentialStore> storeRef{&store(), [](CredentialStore *) {}};
    std::shared_ptr<SettingsStore> settingsRef{&settings(), [](SettingsStore *) {}};
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
        catalogDatabaseProvider().overrideWithValue(dbRef), credentialStoreProvider().overrideWithValue(storeRef),
        settingsStoreProvider().overrideWithValue(settingsRef),
        nowSourceProvider().overrideWithValue(std::make_shared<TimeSource>(fixedNow))});
};

TEST_F(PoolEntry, DisposingTheContainerClosesThePoolAndItsClients)
{
    FakeProvider provider;
    Playlist p = xtreamPlaylist(provider);
    runTask(store().write(*p.passwordRef, provider.options().password));
    // Holding the pool and a client here keeps both alive after the container is disposed, so
    // their closed state can be checked.
    std::shared_ptr<XtreamClientPool> pool = container->read(xtreamClientPoolProvider());
    // Reading the provider again gives the same pool. Two pools would each keep their own client
    // for one playlist.
    EXPECT_EQ(container->read(xtreamClientPoolProvider()).get(), pool.get());
    const std::shared_ptr<XtreamClient> client = runTask(pool->clientFor(p));
    EXPECT_EQ(client->now(), toDateTime(fixedNow())) << "the corrected clock";
    container->dispose();
    EXPECT_TRUE(pool->isClosed());
    EXPECT_EQ(refusal(*pool, p), RepoErrorKind::panel);
    EXPECT_THROW(runTask(client->login({})), XtreamCancelledError);
}

// ---------------------------------------------------------------------------

struct Refresh : PoolEntry {
    FakeProvider provider;
    PlaylistsDao dao{db()};
    // Comes from the container, so it works with the overridden database, password store and
    // clock. The base class has built the container by the time this runs.
    std::shared_ptr<AccountRefresher> refresher = container->read(accountRefresherProvider());

    qint64 add(Playlist p)
    {
        // The id from the playlist factory is dropped; tests go on with the id the insert returns.
        p.id = 0;
        // The password is stored before the row, under the row's own reference. An m3u playlist
        // has no reference and stores nothing.
        if (p.passwordRef)
            runTask(store().write(*p.passwordRef, provider.options().password));
        return runTask(dao.insertPlaylist(std::move(p)));
    }
    AccountRefreshResult refresh(qint64 id) { return runTask(refresher->refreshAccountInfo(id, {})); }
    // value() throws when the row is missing, so a wrong id fails the test at once.
    Playlist stored(qint64 id) { return runTask(dao.getPlaylist(id)).value(); }
};

TEST_F(Refresh, WritesTheFreshAccountOrSaysWhyNot)
{
    Playlist m3u;
    m3u.uid = QStringLiteral("m3u-1");
    m3u.name = QStringLiteral("List");
    m3u.m3uUrl = QStringLiteral("http://h/list.m3u");
    EXPECT_EQ(refresh(add(m3u)), AccountRefreshResult::unavailable(RepoErrorKind::credentialsMissing));
    EXPECT_EQ(refresh(999), AccountRefreshResult::unavailable(RepoErrorKind::notFound));
    EXPECT_EQ(AccountRefreshResult::unavailable(RepoErrorKind::notFound).toString(),
              QStringLiteral("AccountRefreshResult.unavailable(notFound)"));

    const qint64 id = add(xtreamPlaylist(provider));
    EXPECT_EQ(refresh(id), AccountRefreshResult::refreshed());
    const Playlist fresh = stored(id);
    ASSERT_TRUE(fresh.account);
    EXPECT_EQ(fresh.account->state(), AccountState::active);
    EXPECT_EQ(fresh.account->maxConnections, 2);
    // The time comes from the container's fixed clock, which makes an exact comparison possible.
    EXPECT_EQ(fresh.account->fetchedAt, fixedNow());
    EXPECT_EQ(fresh.serverOffsetMin, 0);
    EXPECT_EQ(fresh.baseUrl, provider.baseUrl());
}

TEST_F(Refresh, ARefusedLoginBlocksThePlaylist)
{
    const qint64 id = add(xtreamPlaylist(provider));
    provider.setFault(QString(), FakeFault::authRejected);
    EXPECT_EQ(refresh(id), AccountRefreshResult::loginBlocked());
    EXPECT_TRUE(stored(id).authBlocked);
    EXPECT_FALSE(stored(id).account) << "the account stays as it was";
    // The count is taken after the refusal. The next refresh must stop at the stored block and
    // leave it unchanged, so a refused login is not sent to the provider again.
    const int requests = provider.apiRequestCount();
    EXPECT_EQ(refresh(id), AccountRefreshResult::unavailable(RepoErrorKind::authBlocked));
    EXPECT_EQ(provider.apiRequestCount(), requests);

    // A second playlist is needed because the first is now blocked. Id 2 gives it a different uid,
    // as two rows cannot share one. A server error says nothing about the login, so it must not
    // block.
    const qint64 other = add(xtreamPlaylist(provider, 2));
    provider.setFault(QString(), FakeFault::serverError);
    EXPECT_EQ(refresh(other), AccountRefreshResult::failed());
    EXPECT_FALSE(stored(other).authBlocked);
}

TEST_F(Refresh, AnExpiredAccountIsStoredWithItsState)
{
    const qint64 id = add(xtreamPlaylist(provider));
    provider.setResponse(QString(), TestResponse::json(200, R"({"user_info":{"auth":1,"status":"Expired",
        "exp_date":"1735689600"},"server_info":{"time_now":"2025-01-01 02:00:00","timestamp_now":1735689600}})"));
    EXPECT_EQ(refresh(id), AccountRefreshResult::refreshed());
    const Playlist p = stored(id);
    ASSERT_TRUE(p.account);
    EXPECT_EQ(p.account->state(), AccountState::expired);
    // 1735689600 is 2025-01-01 00:00:00 UTC and the server's own clock reads 02:00:00, so it runs
    // two hours ahead: 120 minutes.
    EXPECT_EQ(p.serverOffsetMin, 120);
    // The login itself was accepted, so an expired account is stored as a normal refresh and does
    // not block the playlist.
    EXPECT_FALSE(p.authBlocked);
}

TEST_F(Refresh, AnHttpsOnlyLoginRewritesTheBaseAddress)
{
    FakeProvider::Options secureOptions;
    secureOptions.tls = true;
    FakeProvider secure(secureOptions);
    QString plainBase;
    {
        FakeProvider gone; // nothing listens there any more
        // Only the address is kept; the provider ends with this block, so a plain request finds no
        // server.
        plainBase = gone.baseUrl();
    }
    Playlist p = xtreamPlaylist(provider);
    p.baseUrl = plainBase;
    const qint64 id = add(p);
    // A client whose plain address answers nothing, with the https form.
    XtreamClient::Options o;
    o.baseUrl = plainBase;
    o.httpsBaseUrl = secure.baseUrl();
    o.username = secure.options().username;
    o.password = secure.options().password;
    // Lets the client accept the certificate of the local test server.
    o.allowBadCert = true;
    auto client = std::make_shared<XtreamClient>(o);
    // This refresher gets its client straight from the lambda, whatever the playlist says, and so
    // bypasses the pool. That allows an https address on another port than the plain one.
    AccountRefresher refresher(
        db(), [client](const Playlist &) { return readyClient(client); }, fixedNow);
    EXPECT_EQ(runTask(refresher.refreshAccountInfo(id, {})), AccountRefreshResult::refreshed());
    // The stored address is now the one that answered, so later logins need not try the dead one
    // first.
    EXPECT_EQ(stored(id).baseUrl, secure.baseUrl());
}

TEST_F(Refresh, CancellationReachesTheCaller)
{
    const qint64 id = add(xtreamPlaylist(provider));
    CancelToken cancel;
    // Cancelled before the call, so the outcome does not depend on timing.
    cancel.cancel();
    // Cancellation arrives as an exception and not as a failed() result, so the caller can tell a
    // stopped refresh from a broken one. Nothing is written to the row.
    EXPECT_THROW(runTask(refresher->refreshAccountInfo(id, cancel)), XtreamCancelledError);
    EXPECT_FALSE(stored(id).account);
}
