// The diagnostics text over an installation full of private values: none of
// them reaches the text, raw, percent-encoded or in any letter case, no host
// name, PIN or PIN hash shows, while the kinds and counts stay right.

#include "ui/help/diagnostics_report.h"

#include "frame/credential_store.h"
#include "frame/log.h"
#include "support/secrets_fixture.h"

#include "frame/support/qt_printers.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace torvel {
namespace diagnostics_secrets_test {
namespace {

using test::SecretsFixture;

QStringList formsOfSecret(const QString &secret)
{
    // As a query or form value would carry it.
    QString form = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    form.replace(QStringLiteral("%20"), QStringLiteral("+"));
    return {secret, QString::fromLatin1(QUrl::toPercentEncoding(secret)), form, secret.toUpper(), secret.toLower()};
}

TEST(DiagnosticsSecrets, NoPrivateValueReachesTheReport)
{
    SecretsFixture world;
    // The guide download really went out and was refused.
    EXPECT_EQ(world.guideRequests(), 1);
    EXPECT_TRUE(CredentialStore::knownSecrets().contains(QString::fromLatin1(SecretsFixture::kPassword)));
    EXPECT_TRUE(world.credentials().fallbackInUse());

    const QString text = world.reportText();
    ASSERT_FALSE(text.isEmpty());
    const QStringList secrets = world.secrets();
    ASSERT_GE(secrets.size(), 26) << "the PIN hash, its salt and its key are among them";
    for (const QString &secret : secrets) {
        ASSERT_FALSE(secret.isEmpty());
        for (const QString &form : formsOfSecret(secret))
            EXPECT_FALSE(text.contains(form, Qt::CaseInsensitive)) << form.toStdString() << "\n" << text.toStdString();
    }
    for (const char *left : {"pbkdf2", "://", "localhost", ".example", "home", "8164"})
        EXPECT_FALSE(text.contains(QString::fromLatin1(left), Qt::CaseInsensitive)) << left;

    // Kinds and counts survive.
    for (const char *line : {
             "\n- Login storage: obfuscated database fallback (not encryption)\n",
             "\n- Catalog database: ok\n",
             "\n- Guide sources: 1 (0 with a guide, last fetched never)\n",
             "\n- Playlists: 3\n",
             "\nPlaylist 1 (xtream, active)\n  Login: ok\n"
             "  Live: 1 items, 1 categories (0 hidden), last sync 2025-02-19T21:20:00Z\n"
             "  Movies: 0 items, 0 categories (0 hidden), last sync never\n",
             "\n  EPG links: 1 added, 0 from the playlist\n",
             "\nPlaylist 2 (m3u_url)\n",
             "\nPlaylist 3 (m3u_file)\n",
             "\nRecent log\n",
         })
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    // The log lines are there, masked.
    EXPECT_TRUE(text.contains(QStringLiteral("  [guide] playlist 1: download of *** failed: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("  [xtream] the provider answered: wrong password ***\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("  [m3u] could not read ***\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("  [start] data folder ***/.local/share/Torvel Player for ***\n")));
}

TEST(DiagnosticsSecrets, TheLogNeverHeldThePasswordAndTheInputsReadTheSameInstallation)
{
    SecretsFixture world;
    for (const QString &line : recentLogLines(30)) {
        EXPECT_FALSE(line.contains(QString::fromLatin1(SecretsFixture::kPassword), Qt::CaseInsensitive))
            << line.toStdString();
        EXPECT_FALSE(line.contains(QString::fromLatin1(SecretsFixture::kGuidePassword))) << line.toStdString();
    }
    const DiagnosticsReport report = test::runTask(collectDiagnostics(world.inputs()));
    ASSERT_EQ(report.playlists.size(), 3u);
    EXPECT_EQ(report.loginStorage, LoginStorage::obfuscatedFallback);
    EXPECT_EQ(report.playlists[0].sections[0].items, 1);
    EXPECT_EQ(report.playlists[0].sections[0].categories, 1);
    EXPECT_TRUE(report.privateStrings.contains(QStringLiteral("localhost")));
    EXPECT_TRUE(report.privateStrings.contains(QString::fromLatin1(SecretsFixture::kGuidePassword)));
    EXPECT_TRUE(report.privateStrings.contains(QString::fromLatin1(SecretsFixture::kUserAgent)));
}

// Many long secrets, of every kind of character, each in every form a log
// line or an address may carry it: the report masks them all, the longest
// (tens of thousands of characters) as the shortest, and keeps the rest.
TEST(DiagnosticsSecrets, ManyLongSecretsAreAllMasked)
{
    const QString alphabet = QStringLiteral("abcXYZ019%/@:+&=._-~ \u00e9\u0639") + QString::fromUcs4(U"\U0001F600");
    quint32 seed = 20251224;
    const auto nextIndex = [&seed](qsizetype size) {
        seed = seed * 1664525u + 1013904223u;
        return qsizetype((seed >> 8) % quint32(size));
    };
    QStringList secrets;
    for (int i = 0; i < 24; ++i) {
        QString secret = QStringLiteral("k%1").arg(i);
        const qsizetype length = 1000 + qsizetype(i) * 1000;
        while (secret.size() < length) {
            const qsizetype at = nextIndex(alphabet.size());
            // The emoji is one character of two units.
            secret += at + 1 < alphabet.size() && alphabet[at].isHighSurrogate() ? alphabet.mid(at, 2)
                      : alphabet[at].isLowSurrogate()                            ? alphabet.mid(at - 1, 2)
                                                                                 : alphabet.mid(at, 1);
        }
        secret += u'q';
        secrets << secret;
    }
    QString text;
    QString expected;
    int line = 0;
    for (const QString &secret : secrets) {
        for (const QString &form : formsOfSecret(secret)) {
            text += QStringLiteral("line %1 kept %2 end\n").arg(++line).arg(form);
            expected += QStringLiteral("line %1 kept *** end\n").arg(line);
        }
    }
    EXPECT_TRUE(redactDiagnostics(text, secrets) == expected);
}

} // namespace
} // namespace diagnostics_secrets_test
} // namespace torvel
