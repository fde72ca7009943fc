#pragma once
// An installation full of private values, for the tests that check what a
// support report may carry. Everything is made through the real stores on a
// real database file:
// - an active Xtream login whose password lives in the credential store's
//   fallback table (the keyring is away) and was read back once, as a sync
//   reads it, with a guide link of its own that carries a login;
// - an M3U link with a token, and a playlist read from a file under the
//   user's home with a user agent naming the user;
// - a parental PIN set through the parental controller;
// - one channel in one category of the Xtream live section;
// - a real guide sync of the Xtream playlist against a loopback server that
//   refuses the login (401), and log lines of that failure and of echoes of
//   the password, the file path and the home folder.
// The container reads this installation (database, settings, credential
// store, parental controller, a fixed clock, the desktop profile, a settled
// version) and gives a diagnostics text whose home folder and login name are
// the installation's own, so the report sees the user as "odile".

#include "frame/clock.h"
#include "frame/provider_container.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace torvel {
class CatalogDatabase;
class CredentialStore;
class ParentalController;
class SettingsStore;
struct DiagnosticsInputs;
} // namespace torvel

namespace torvel::test {

class SecretsFixture {
public:
    static constexpr const char *kPassword = "p/ss@w0rd:Zq";
    static constexpr const char *kUsername = "margaux.d";
    static constexpr const char *kServerHost = "tv.provider-one.example";
    static constexpr const char *kToken = "Z9fK2qL7";
    static constexpr const char *kGuideUser = "guideuser";
    static constexpr const char *kGuidePassword = "guidepass9";
    static constexpr const char *kHomeFolder = "/home/odile";
    static constexpr const char *kLoginName = "odile";
    static constexpr const char *kUserAgent = "MyAgent/2.0 (odile)";
    static constexpr const char *kPin = "8164";
    static constexpr const char *kChannel = "Zebra Sport HD";
    static constexpr const char *kCategory = "Odile Favoris";

    SecretsFixture();
    ~SecretsFixture();
    SecretsFixture(const SecretsFixture &) = delete;
    SecretsFixture &operator=(const SecretsFixture &) = delete;

    CatalogDatabase &database() const { return *db_; }
    SettingsStore &settings() const { return *settings_; }
    CredentialStore &credentials() const { return *credentials_; }
    ProviderContainer &container() const { return *container_; }
    // What the container overrides, for a test that builds its own (a
    // window harness): the database, stores, parental controller, clock,
    // profile, version and the diagnostics text over this installation.
    std::vector<ProviderOverride> overrides() const;

    // The inputs of a diagnostics report over this installation, read from
    // the container with this installation's home folder and login name.
    DiagnosticsInputs inputs() const;
    // The diagnostics text as the container's provider gives it (empty when
    // the job fails, with a test failure).
    QString reportText() const;

    // Every private value the installation holds: none may reach a report,
    // raw, percent-encoded or in any letter case. Includes the stored PIN
    // hash and its salt and key.
    QStringList secrets() const;
    // The address of the guide link (with its login) on the loopback server.
    const QString &guideUrl() const { return guideUrl_; }
    const QString &playlistFilePath() const { return filePath_; }
    // The stored PIN hash text.
    QString pinHashText() const;
    // The fixture's clock.
    UtcTime now() const;

    qint64 xtreamId() const { return xtreamId_; }
    // How many requests the guide server received.
    int guideRequests() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    std::shared_ptr<CatalogDatabase> db_;
    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<CredentialStore> credentials_;
    std::shared_ptr<ParentalController> parental_;
    std::unique_ptr<ProviderContainer> container_;
    QString guideUrl_;
    QString filePath_;
    qint64 xtreamId_ = 0;
};

} // namespace torvel::test
