/*
 * Builds an installation full of private values and hands it out as a provider container and as a
 * list of the strings to look for. The constructor works in dependency order: database, settings,
 * credentials, playlists, the live section, the PIN, one guide sync, the log lines, and last the
 * container over those same objects. The clock is one constant wherever the fixture supplies it,
 * so that times in a report do not vary. The readers below the constructor then work on what it
 * stored.
 */
#include "support/secrets_fixture.h"

#include "data/catalog_dao.h"
#include "data/catalog_database.h"
#include "data/credential_store_fallback_dao.h"
#include "data/database_providers.h"
#include "data/sections_dao.h"
#include "data/settings_dao.h"
#include "frame/app_clock.h"
#include "frame/credential_crypto.h"
#include "frame/credential_store.h"
#include "frame/device_profile.h"
#include "frame/log.h"
#include "frame/package_info.h"
#include "frame/settings/setting_descriptors.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "guide/epg_sync_service.h"
#include "parental/parental_controller.h"
#include "parental/parental_providers.h"
#include "parental/pin_hash.h"
#include "sources/playlists_dao.h"
#include "ui/help/diagnostics_report.h"

#include "frame/support/fake_secure_storage.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

namespace torvel::test {

namespace {

// 2025-02-19T21:20:00Z: no digits of the PIN in any time of the report.
constexpr long long kSecretsFixtureNowMicros = 1'740'000'000'000'000LL;

// The constants passed here are plain ASCII. Names with accents are written as QStringLiteral
// instead.
QString latin(const char *text) { return QString::fromLatin1(text); }

} // namespace

// The helpers that the stores work on. parts_ is the first member of the fixture and so is
// destroyed last: the folder under the database file goes after the fixture has let go of db_.
struct SecretsFixture::Parts {
    TempDir dir;
    TempDir guideFolder;
    // Shared with the credential store, so that the constructor can still change its mode after
    // the store has loaded.
    std::shared_ptr<FakeSecureStorage> secure = std::make_shared<FakeSecureStorage>();
    // Version and build number as the container gives them; inputs() spells the same pair out as
    // "1.0.0+7".
    std::shared_ptr<PackageInfoFeed> package =
        std::make_shared<PackageInfoFeed>(PackageInfo{QStringLiteral("1.0.0"), QStringLiteral("7")});
    TestHttpServer guideServer;
};

// Each step uses what the earlier ones made, so the order matters. Coroutine calls go through
// runTask, which gives their results back here as plain values.
SecretsFixture::SecretsFixture() : parts_(std::make_unique<Parts>())
{
    // Captured by value in the clocks below, which then depend neither on this frame nor on the
    // fixture.
    const UtcTime now = utcFromMicros(kSecretsFixtureNowMicros);
    db_ = CatalogDatabase::open(parts_->dir.file(QStringLiteral("torvel.sqlite")));
    // The settings are loaded before the credential store and the parental controller are built on
    // them. Both receive the dereferenced object, not a share in its ownership.
    settings_ = std::make_shared<SettingsStore>(std::make_shared<SettingsDao>(*db_));
    runTask(settings_->load());
    credentials_ = std::make_shared<CredentialStore>(
        parts_->secure, std::make_shared<CredentialFallbackDao>(*db_, [now] { return now; }), *settings_);
    runTask(credentials_->load());
    // The keyring is away: passwords go to the fallback table.
    parts_->secure->mode = FakeSecureStorage::Mode::missing;

    // The guide server refuses the login, as a panel does for a wrong password.
    parts_->guideServer.setFallback([](const RecordedRequest &) { return TestResponse::text(401, "Unauthorized"); });
    guideUrl_ = QStringLiteral("http://%1:%2@localhost:%3/xmltv.php?password=%2")
                    .arg(latin(kGuideUser), latin(kGuidePassword))
                    .arg(parts_->guideServer.port());
    filePath_ = latin(kHomeFolder) + QStringLiteral("/Documents/Listes/soirées famille.m3u");

    PlaylistsDao playlists(*db_);
    Playlist xtream;
    xtream.uid = QStringLiteral("uid-secrets-xtream");
    xtream.kind = PlaylistKind::xtream;
    xtream.name = QStringLiteral("Margaux Premium");
    xtream.baseUrl = QStringLiteral("http://%1:8080").arg(latin(kServerHost));
    xtream.username = latin(kUsername);
    xtream.epgUrls = {guideUrl_};
    xtream.isActive = true;
    // The row id ties the live section, the guide sync and a log line to this playlist.
    xtreamId_ = runTask(playlists.insertPlaylist(xtream));
    // One key serves the write and the read back, so the check below fails if the two do not meet
    // on the same entry.
    const QString passwordRef = passwordKeyOf(xtream);
    runTask(credentials_->write(passwordRef, latin(kPassword)));
    // A sync reads the password back once.
    EXPECT_EQ(runTask(credentials_->read(passwordRef)), latin(kPassword));

    Playlist link;
    link.uid = QStringLiteral("uid-secrets-link");
    link.kind = PlaylistKind::m3uUrl;
    link.name = QStringLiteral("Liste du salon");
    link.m3uUrl = QStringLiteral("https://lists.provider-two.example/get.php?token=%1").arg(latin(kToken));
    runTask(playlists.insertPlaylist(link));

    Playlist file;
    file.uid = QStringLiteral("uid-secrets-file");
    file.kind = PlaylistKind::m3uFile;
    file.name = QStringLiteral("Soirées famille");
    file.m3uFilePath = filePath_;
    file.userAgent = latin(kUserAgent);
    runTask(playlists.insertPlaylist(file));

    // The Xtream live section: one channel in one category.
    SectionsDao sections(*db_);
    CatalogDao catalog(*db_);
    // The generation number goes into both writes and is flipped only after they are done. The
    // categories come first because the channel write needs the ids they return.
    const qint64 gen = runTask(sections.beginGeneration(xtreamId_, Section::live));
    const CategoryIds ids = runTask(catalog.writeCategories(
        xtreamId_, Section::live, gen,
        {Category({.section = Section::live, .extId = QStringLiteral("7"), .name = latin(kCategory)})}));
    // The channel finds its category through the external id "7" given above. Its address carries
    // the password unencoded, slash included, as in /live/margaux.d/p/ss@w0rd:Zq/31.ts, so the
    // secret also sits in the catalog in raw form.
    runTask(catalog.writeChannels(xtreamId_, gen, ids, {},
                                  {Channel({.key = parseItemKey(QStringLiteral("x:31")),
                                            .name = latin(kChannel),
                                            .url = QStringLiteral("http://%1:8080/live/%2/%3/31.ts")
                                                       .arg(latin(kServerHost), latin(kUsername), latin(kPassword)),
                                            .categoryExtIds = {QStringLiteral("7")}})}));
    runTask(sections.flipSection(xtreamId_, Section::live, gen, now));

    // Both callbacks answer false, so no prompt can hold up a test.
    parental_ = std::make_shared<ParentalController>(
        *settings_, *db_, std::make_shared<const PinHasher>(1000, secureRandomBytes),
        [](PinPurpose, std::optional<qint64>) -> QCoro::Task<bool> { co_return false; },
        []() -> QCoro::Task<bool> { co_return false; }, [now] { return now; });
    // The controller loads on its own after construction; the PIN is set once that has ended.
    EXPECT_TRUE(waitUntil([this] { return parental_->isLoaded(); }));
    runTask(parental_->setPin(latin(kPin)));

    // The guide sync of the Xtream playlist: its own link, refused.
    EpgSyncEnvironment environment;
    // The captured pointer lives in the closure and not in the coroutine frame, so the closure has
    // to outlive a pending read. The key is taken by value and therefore lives in the frame.
    environment.passwords = [credentials = credentials_](QString key) -> QCoro::Task<std::optional<QString>> {
        auto reading = credentials->read(key);
        std::optional<QString> password = co_await reading;
        co_return password;
    };
    environment.clock = [now] { return now; };
    environment.runner = EpgSyncRunner::inlined;
    environment.temporaryFolder = [folder = parts_->guideFolder.path()]() -> QCoro::Task<QString> { co_return folder; };
    {
        // The inner block ends the service before the container is made. The loop below then logs
        // one line per source report, with the guide link in full, login included.
        EpgSyncService guide(
            *db_, *settings_, [] { return QStringLiteral("fr_FR"); }, environment);
        const EpgSyncResult result = runTask(guide.syncPlaylist(xtreamId_));
        for (const EpgSourceReport &source : result.sources)
            logLine(QStringLiteral("[guide] playlist %1: download of %2 failed: %3 (%4)")
                        .arg(xtreamId_)
                        .arg(guideUrl_, source.error ? enumText(*source.error) : QStringLiteral("none"),
                             source.message.value_or(QString())));
    }
    logLine(QStringLiteral("[xtream] the provider answered: wrong password ") + latin(kPassword));
    logLine(QStringLiteral("[m3u] could not read ") + filePath_);
    logLine(QStringLiteral("[start] data folder %1/.local/share/Torvel Player for %2")
                .arg(latin(kHomeFolder), latin(kLoginName)));

    // Last, because overrides() copies the pointers as they are now: built earlier, the container
    // would hold null stores.
    container_ = std::make_unique<ProviderContainer>(overrides());
}

// The container goes first because it shares ownership of the stores, then the controller and the
// credentials, which were built on the bare settings and database objects. The remaining members
// follow in reverse order of declaration: settings, database, parts.
SecretsFixture::~SecretsFixture()
{
    container_.reset();
    parental_.reset();
    credentials_.reset();
}

std::vector<ProviderOverride> SecretsFixture::overrides() const
{
    // Copied into the closure below, so that a job can build its inputs without reaching back into
    // the fixture.
    const QString home = latin(kHomeFolder);
    const QString login = latin(kLoginName);
    return {
        catalogDatabaseProvider().overrideWithValue(db_),
        settingsStoreProvider().overrideWithValue(settings_),
        credentialStoreProvider().overrideWithValue(credentials_),
        parentalControllerProvider().overrideWithValue(parental_),
        nowSourceProvider().overrideWithValue(
            std::make_shared<TimeSource>([] { return utcFromMicros(kSecretsFixtureNowMicros); })),
        deviceProfileProvider().overrideWithValue(std::make_shared<DeviceProfile>(DeviceProfile::desktopDefault())),
        formFactorProvider().overrideWithValue(std::make_shared<FormFactor>(FormFactor::desktop)),
        packageInfoProvider().overrideWithValue(parts_->package),
        diagnosticsTextProvider().overrideWith([home, login](ProviderRef &ref) {
            // This is the container that reads the provider, which may be a test's own and not
            // container_. The job's closure keeps a reference to it, so that container must
            // outlive the job.
            ProviderContainer &container = ref.container();
            return std::make_shared<DiagnosticsTextJob>(container, [&container, home, login](QString version) {
                DiagnosticsInputs in = diagnosticsInputsOf(container, std::move(version));
                in.homeFolder = home;
                in.loginName = login;
                return in;
            });
        }),
    };
}

DiagnosticsInputs SecretsFixture::inputs() const
{
    DiagnosticsInputs in = diagnosticsInputsOf(*container_, QStringLiteral("1.0.0+7"));
    in.homeFolder = latin(kHomeFolder);
    in.loginName = latin(kLoginName);
    return in;
}

// Invalidates the provider first, so that the text reflects the installation at the time of the
// call and not an earlier read.
QString SecretsFixture::reportText() const
{
    container_->invalidate(diagnosticsTextProvider());
    const std::shared_ptr<DiagnosticsTextJob> job = container_->read(diagnosticsTextProvider());
    EXPECT_TRUE(waitUntil([&job] { return job->state() != DiagnosticsTextJob::State::loading; }));
    // An expectation does not stop the function: after a failure the job's text is still returned,
    // and the message carries the job's own reason.
    EXPECT_EQ(job->state(), DiagnosticsTextJob::State::ready) << job->failure().toStdString();
    return job->text();
}

QString SecretsFixture::pinHashText() const { return settings_->read(settings::parentalPinHash); }

UtcTime SecretsFixture::now() const { return utcFromMicros(kSecretsFixtureNowMicros); }

int SecretsFixture::guideRequests() const { return parts_->guideServer.requestCount(); }

// Lists some fragments beside the whole values, such as "provider-one" from the server host and
// "MyAgent" from the user agent, so that a value masked in part is still found.
QStringList SecretsFixture::secrets() const
{
    QStringList out{
        latin(kPassword),
        latin(kUsername),
        latin(kServerHost),
        QStringLiteral("provider-one"),
        QStringLiteral("Margaux Premium"),
        QStringLiteral("lists.provider-two.example"),
        latin(kToken),
        QStringLiteral("Liste du salon"),
        latin(kGuideUser),
        latin(kGuidePassword),
        QStringLiteral("localhost"),
        guideUrl_,
        filePath_,
        QStringLiteral("soirées famille.m3u"),
        QStringLiteral("Soirées famille"),
        latin(kHomeFolder),
        latin(kLoginName),
        latin(kUserAgent),
        QStringLiteral("MyAgent"),
        latin(kPin),
        latin(kChannel),
        latin(kCategory),
        parts_->dir.path(),
    };
    // The hash is random per fixture through its salt, so it is read from the settings. If it does
    // not parse, just the whole text is listed.
    const QString hash = pinHashText();
    out << hash;
    if (const std::optional<PinHashParts> pieces = parsePinHash(hash)) {
        out << encodeBase64UrlNoPadding(pieces->salt) << encodeBase64UrlNoPadding(pieces->hash);
    }
    return out;
}

} // namespace torvel::test
