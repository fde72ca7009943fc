// The build-time update settings: which sets turn updates on, and what the
// start-up makes of them on each platform: the trust and the server clock of
// its update clients.

#include "frame/http/http_server_clock.h"
#include "update/checking_update_controller.h"
#include "update/update_controller.h"
#include "update/update_settings.h"

#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"
#include "update/support/update_documents.h"

#include <QCryptographicHash>
#include <QLocale>

#include <gtest/gtest.h>

namespace update_settings_tests {

using namespace torvel;

// Base64 text of a key made of one repeated byte. The default of 32 bytes is the length the
// validation accepts; another length serves to build a key it must refuse.
QString keyText(char fill, int bytes = 32) { return QString::fromLatin1(test::b64(QByteArray(bytes, fill))); }

// The set that the cases start from and then spoil in one place. It has two bases, two release
// keys and one policy key, with no kid shared between the lists, since the validation refuses
// fewer release keys or a shared kid. The fields are filled in the order bases, release keys,
// policy keys, site.
UpdateBuildSettings validSettings()
{
    return {QStringLiteral("https://u1.example/api, https://u2.example/"),
            QStringLiteral("r1:") + keyText('a') + QStringLiteral(",r2:") + keyText('b'),
            QStringLiteral("p1:") + keyText('c'), QStringLiteral("https://torvel.example/download?x=1")};
}

TEST(UpdateSettings, WhichSetsTurnUpdatesOn)
{
    // The change is a plain function pointer, so the lambdas in the table cannot capture; they
    // build their values from literals and keyText.
    struct Case {
        const char *name;
        void (*change)(UpdateBuildSettings &);
        bool valid;
    };
    // One to three https bases pass, without user, query or fragment. The lists treat empty items
    // differently: among the bases they are skipped, while a trailing comma in a key list makes
    // the whole set invalid.
    const std::vector<Case> cases{
        {"the valid set", [](UpdateBuildSettings &) {}, true},
        {"four bases",
         [](UpdateBuildSettings &s) {
             // A fourth base refuses the whole set; it is not cut down to the first three.
             s.baseUrls = QStringLiteral("https://a.example,https://b.example,https://c.example,https://d.example");
         },
         false},
        {"three bases",
         [](UpdateBuildSettings &s) { s.baseUrls = "https://a.example,https://b.example,https://c.example"; }, true},
        {"a base with a query", [](UpdateBuildSettings &s) { s.baseUrls = QStringLiteral("https://a.example/?k=1"); },
         false},
        {"a base with a fragment", [](UpdateBuildSettings &s) { s.baseUrls = QStringLiteral("https://a.example/#f"); },
         false},
        {"a base with a user", [](UpdateBuildSettings &s) { s.baseUrls = QStringLiteral("https://me@a.example/"); },
         false},
        {"an http base", [](UpdateBuildSettings &s) { s.baseUrls = QStringLiteral("http://a.example/"); }, false},
        {"no base", [](UpdateBuildSettings &s) { s.baseUrls = QStringLiteral(" , "); }, false},
        {"spaces and empty items",
         [](UpdateBuildSettings &s) { s.baseUrls = QStringLiteral(" , https://a.example/ ,,"); }, true},
        {"one release key", [](UpdateBuildSettings &s) { s.releaseKeys = QStringLiteral("r1:") + keyText('a'); },
         false},
        {"a trailing comma in the release keys", [](UpdateBuildSettings &s) { s.releaseKeys += QStringLiteral(","); },
         false},
        {"a trailing comma in the policy keys", [](UpdateBuildSettings &s) { s.policyKeys += QStringLiteral(","); },
         false},
        {"a 31-byte key",
         [](UpdateBuildSettings &s) {
             // The second key is sound, so the refusal comes from the first one being a byte
             // short.
             s.releaseKeys = QStringLiteral("r1:") + keyText('a', 31) + ",r2:" + keyText('b');
         },
         false},
        {"a repeated kid",
         [](UpdateBuildSettings &s) { s.releaseKeys = QStringLiteral("r1:") + keyText('a') + ",r1:" + keyText('b'); },
         false},
        {"a kid in both lists", [](UpdateBuildSettings &s) { s.policyKeys = QStringLiteral("r2:") + keyText('c'); },
         false},
        {"no policy key", [](UpdateBuildSettings &s) { s.policyKeys.clear(); }, false},
        {"spaces around the keys",
         [](UpdateBuildSettings &s) {
             s.releaseKeys = QStringLiteral("  r1:") + keyText('a') + QStringLiteral(" , r2:") + keyText('b') + "  ";
         },
         true},
        {"no site", [](UpdateBuildSettings &s) { s.siteUrl.clear(); }, true},
        {"an http site", [](UpdateBuildSettings &s) { s.siteUrl = QStringLiteral("http://torvel.example/"); }, false},
        {"nothing set", [](UpdateBuildSettings &s) { s = {}; }, false},
    };
    for (const Case &c : cases) {
        // A fresh valid copy for each case, so a refusal can come from nothing but that case's own
        // change.
        UpdateBuildSettings s = validSettings();
        c.change(s);
        EXPECT_EQ(validateUpdateSettings(s).has_value(), c.valid) << c.name;
    }
}

TEST(UpdateSettings, BasesAndSiteInTheirForm)
{
    // A base without a trailing slash gets one, so /api becomes /api/. By the rules for relative
    // URLs, "version" resolved against /api/ gives /api/version, but against /api it would replace
    // the last segment and give /version.
    const auto bases = parseUpdateBaseUrls(QStringLiteral(" https://u1.example/api , ,https://u2.example/v1/"));
    ASSERT_TRUE(bases);
    EXPECT_EQ(*bases, (QList<QUrl>{QUrl(QStringLiteral("https://u1.example/api/")),
                                   QUrl(QStringLiteral("https://u2.example/v1/"))}));
    EXPECT_EQ(parseUpdateBaseUrls(QStringLiteral("https://u.example"))->first(),
              QUrl(QStringLiteral("https://u.example/")));
    // The entries keep the order of the list, so index 1 is r2, and the key is held as its 32
    // decoded bytes, no longer as Base64.
    const auto keys = validateUpdateSettings(validSettings());
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->releaseKeys.entries.size(), 2u);
    EXPECT_EQ(keys->releaseKeys.entries[1].id, QStringLiteral("r2"));
    EXPECT_EQ(keys->releaseKeys.entries[1].publicKey, QByteArray(32, 'b'));

    // Just the scheme and host remain; the path and the query are dropped.
    EXPECT_EQ(updateSiteAddress(QStringLiteral("https://torvel.example/download?x=1")),
              QUrl(QStringLiteral("https://torvel.example/")));
    // An unset site and an http one both give no address here, yet the table above shows that the
    // first leaves updates on and the second turns them off.
    EXPECT_EQ(updateSiteAddress(QString()), std::nullopt);
    EXPECT_EQ(updateSiteAddress(QStringLiteral("http://torvel.example/")), std::nullopt);
    // The number after the plus is the build. Where it is missing or no integer, the build is 1,
    // the same fallback the update client uses in its User-Agent.
    EXPECT_EQ(packageVersion(QStringLiteral("1.2.3+45")).build, 45);
    EXPECT_EQ(packageVersion(QStringLiteral("1.2.3+45")).version, QStringLiteral("1.2.3"));
    EXPECT_EQ(packageVersion(QStringLiteral("1.2.3+x")).build, 1);
    EXPECT_EQ(packageVersion(QStringLiteral("1.2.3")).build, 1);
}

TEST(UpdateSettings, TheControllerEachProfileGets)
{
    const auto windows = createUpdateController(DeviceProfile::desktopDefault(DevicePlatform::windows), validSettings(),
                                                HostMessenger(nullptr));
    EXPECT_TRUE(windows->isWorking());
    // The cast gives null for another controller type, so the assertion must come before the
    // pointer is used.
    auto *checking = dynamic_cast<CheckingUpdateController *>(windows.get());
    ASSERT_NE(checking, nullptr);
    EXPECT_TRUE(checking->deviceFacts().windows);
    EXPECT_FALSE(checking->deviceFacts().television);

    const auto linux = createUpdateController(DeviceProfile::desktopDefault(DevicePlatform::linux_), validSettings(),
                                              HostMessenger(nullptr));
    // A platform without updates still gets a controller object, one that reports it is not
    // working, so this call needs no null check.
    EXPECT_FALSE(linux->isWorking());
    EXPECT_EQ(dynamic_cast<CheckingUpdateController *>(linux.get()), nullptr);

    // With one release key the set is invalid, and then even Windows gets a controller that does
    // not work.
    UpdateBuildSettings invalid = validSettings();
    invalid.releaseKeys = QStringLiteral("r1:") + keyText('a');
    EXPECT_FALSE(
        createUpdateController(DeviceProfile::desktopDefault(DevicePlatform::windows), invalid, HostMessenger(nullptr))
            ->isWorking());
    EXPECT_FALSE(createUpdateController(DeviceProfile::desktopDefault(DevicePlatform::windows))->isWorking())
        << "this build sets no update settings";
}

// The update server and the installer's download answer over TLS with a
// certificate that only one root signs: the test's own, added to the
// extended context beside the public ones; the platform's roots do not hold
// it. Each case builds the controller as the start-up does.
TEST(UpdateSettings, BothUpdateClientsTrustTheExtendedContext)
{
    test::TempDir temp;
    // The variable belongs to the whole process, so its value is kept here and put back at the end
    // for the tests that follow.
    const QByteArray temporaryFolder = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit()); // the updates folder lies in it
    test::TestHttpServer server{test::TestHttpServer::Options{.tls = true}};
    // The release is made with r1 alone. The key r2 is there because the settings need two release
    // keys, and p1 because they need a policy key.
    const test::TestKey r1, r2, p1;
    const QByteArray installer(4096, 'i');
    // Size and hash are computed from the same bytes that the server sends, so the download passes
    // its verification. Change the installer and both follow.
    const Json file{{"arch", "x64"},
                    {"kind", "installer"},
                    {"url", server.urlText(QStringLiteral("/setup.exe")).toStdString()},
                    {"size", qint64(installer.size())},
                    {"sha256", QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex().toStdString()}};
    const QString release = test::windowsRelease130(file, r1);
    // The reply carries a release and no policy, which is still a good answer.
    server.route(QStringLiteral("/api/version"),
                 test::TestResponse::json(
                     200, QByteArray::fromStdString(Json{{"ok", true}, {"release", release.toStdString()}}.dump())));
    // The installer's server runs a day behind.
    const QDateTime serverTime = QDateTime::currentDateTimeUtc().addDays(-1);
    // The C locale keeps the day and month names in English, as an HTTP date requires, whatever
    // the locale of the machine. The quoted GMT is literal text, which is true here because the
    // time is in UTC.
    server.route(
        QStringLiteral("/setup.exe"),
        test::TestResponse::text(200, installer, "application/octet-stream")
            .withHeader(
                "Date",
                QLocale::c().toString(serverTime, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1()));
    // Writes a key in the kid:Base64 form that the settings expect.
    const auto keyOf = [](const char *id, const test::TestKey &key) {
        return QString::fromLatin1(id) + QLatin1Char(':') + QString::fromLatin1(test::b64(key.publicKey()));
    };
    const UpdateBuildSettings settings{server.urlText(QStringLiteral("/api/")),
                                       keyOf("r1", r1) + QLatin1Char(',') + keyOf("r2", r2),
                                       keyOf("p1", p1),
                                       {}};
    const QSslConfiguration platform = QSslConfiguration::defaultConfiguration();
    // If the platform already trusted this certificate, the second case could not fail and the
    // first would prove nothing.
    ASSERT_FALSE(platform.caCertificates().contains(server.certificate()));

    struct Case {
        const char *name;
        ExtendedTrust trust;
        UpdateCheckOutcome outcome;
    };
    // The two trusts differ in one root alone, so the different outcomes come from it: with the
    // root the check finds an optional update, without it the check fails.
    const Case cases[] = {
        {"the test's root among the added ones",
         makeExtendedTrustContext(platform, extendedTrustRoots() << server.certificate()),
         UpdateCheckOutcome::optional},
        {"the public roots only", makeExtendedTrustContext(platform), UpdateCheckOutcome::failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        const auto created = createUpdateController(DeviceProfile::desktopDefault(DevicePlatform::windows), settings,
                                                    HostMessenger(nullptr), c.trust);
        auto *controller = dynamic_cast<CheckingUpdateController *>(created.get());
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(test::runTask(controller->check(true, false)), c.outcome);
        // A failed check leaves nothing to install, so the download is tried in the first case
        // alone.
        if (c.outcome != UpdateCheckOutcome::optional)
            continue;
        // The check has shown that the version client trusts the added root; this download shows
        // the same for the second client, since the request is counted after a TLS handshake.
        test::runTask(controller->startInstall());
        EXPECT_EQ(server.requestCount(QStringLiteral("/setup.exe")), 1);
        EXPECT_EQ(controller->status().errorKind, UpdateErrorKind::install)
            << "downloaded and verified; no host takes the installer here";
        const auto offset = ServerClock::shared()->offset(QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(offset.has_value()) << "the download's date reaches the shared server clock";
        // A day is 24 x 3600 x 1000 = 86400000 ms, negative because the server is behind the local
        // clock. The hour of tolerance leaves room for a slow run.
        EXPECT_NEAR(double(offset->count()), -86400000.0, 3600000.0);
    }
    // An unset variable reads as empty, so empty means removing it again rather than leaving an
    // empty value behind.
    if (temporaryFolder.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", temporaryFolder);
}

} // namespace update_settings_tests
