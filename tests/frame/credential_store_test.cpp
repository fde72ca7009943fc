/*
 * Drives the credential store against a fake secure storage whose mode decides whether it works,
 * is missing or fails, and checks where a secret ends up: in that storage or as an encrypted row
 * of the fallback table. Most cases run one operation to its end with runTask and then look at the
 * storage entries, the table rows and the in-use flag, which has to agree with whether the table
 * holds rows. The cases on the order fixture start operations while others are unfinished, because
 * table and flag agree only if operations run one after another. The rest cover reads that fail,
 * damaged rows, a store destroyed in mid-operation and the masking of secrets in the log.
 */
#include "frame/credential_store.h"

#include "frame/credential_crypto.h"
#include "frame/log.h"
#include "frame/support/credential_fixture.h"
#include "support/run_task.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using namespace torvel;
using torvel::test::FakeSecureStorage;
using torvel::test::runTask;
using Mode = FakeSecureStorage::Mode;

class CredentialStoreTest : public torvel::test::CredentialFixture {};
// The cases on this fixture reach into the fallback and settings tables directly, to delay an
// answer or hook into a row count. That is how they get one operation to start inside another.
class CredentialStoreOrderTest : public torvel::test::DeferredCredentialFixture {};

TEST_F(CredentialStoreTest, WorkingSecureStorageKeepsTheSecretThereAndTheTableEmpty)
{
    const QString key = passwordKey(QStringLiteral("6b1f0c1e-2c1d-4b7a-9a43-0e5a1c2b3d4e"));
    EXPECT_EQ(key, QStringLiteral("pw:6b1f0c1e-2c1d-4b7a-9a43-0e5a1c2b3d4e"));
    runTask(store().write(key, QStringLiteral("hunter2")));
    EXPECT_EQ(runTask(store().read(key)), QStringLiteral("hunter2"));
    EXPECT_EQ(secure->entries.at(key), QStringLiteral("hunter2"));
    EXPECT_TRUE(fallbackRows().empty());
    EXPECT_FALSE(store().fallbackInUse());
    EXPECT_EQ(store().loginStorage(), LoginStorage::secure);
    // A key that holds nothing reads as nullopt, not as an empty string, since an empty string is
    // itself a secret that can be stored.
    EXPECT_EQ(runTask(store().read(QStringLiteral("pw:none"))), std::nullopt);

    runTask(store().remove(key));
    EXPECT_EQ(runTask(store().read(key)), std::nullopt);
    EXPECT_TRUE(secure->entries.empty());
}

TEST_F(CredentialStoreTest, FailingSecureStorageGivesAnEncryptedFallbackRowAndTheFlagFollowsIt)
{
    // Both modes share one fixture, so the remove at the end of a pass matters: it brings the flag
    // back to false, and without that the second pass would see no change to true and count fewer
    // flag writes.
    for (const Mode mode : {Mode::missing, Mode::platformError}) {
        SCOPED_TRACE(int(mode));
        secure->mode = mode;
        const QString key = QStringLiteral("pw:abc");
        // The ä makes the read further down check as well that text outside ASCII survives
        // encryption and decryption.
        const QString secret = QStringLiteral("s3cr3t-pässword");
        // Capturing starts before the write, so the search for the secret further down covers the
        // log lines of the write, the reads and the remove.
        ScopedLogCapture log;
        int flagWrites = 0;
        auto watch = settings().watch(settings::credentialsFallbackInUse, [&](const SettingValue &) { ++flagWrites; });
        runTask(store().write(key, secret));

        const auto rows = fallbackRows();
        ASSERT_EQ(rows.size(), 1u);
        const QString stored = rows.at(key);
        // The stored form is three parts joined by dots: the version tag, a part of 16 characters
        // and the encrypted secret. The assertion on the count comes before parts[1] is used,
        // since indexing a shorter list would be out of range.
        const QStringList parts = stored.split(QLatin1Char('.'));
        ASSERT_EQ(parts.size(), 3);
        EXPECT_TRUE(stored.startsWith(QStringLiteral("v1.")));
        EXPECT_EQ(parts[1].size(), 16);
        EXPECT_FALSE(stored.contains(secret));
        EXPECT_EQ(fallbackRowsWithTimes().front().updatedAt, test::kFixtureNowMicros);
        EXPECT_TRUE(store().fallbackInUse());
        EXPECT_EQ(store().loginStorage(), LoginStorage::obfuscatedFallback);
        // The flag is checked in the store and again as text in the settings row, because the row
        // is what a later start would find.
        EXPECT_EQ(settingsRowText(settings::credentialsFallbackInUse.key()), QStringLiteral("true"));
        EXPECT_EQ(runTask(store().read(key)), secret);

        runTask(store().remove(key));
        EXPECT_TRUE(fallbackRows().empty());
        EXPECT_FALSE(store().fallbackInUse());
        EXPECT_EQ(settingsRowText(settings::credentialsFallbackInUse.key()), QStringLiteral("false"));
        EXPECT_EQ(runTask(store().read(key)), std::nullopt);
        EXPECT_EQ(flagWrites, 3) << "the current value, then true, then false";
        for (const QString &line : log.lines())
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        EXPECT_FALSE(log.lines().isEmpty()) << "the switch to the fallback is logged";
    }
}

TEST_F(CredentialStoreTest, FlagStaysTrueWhileAnyFallbackRowRemains)
{
    secure->mode = Mode::missing;
    runTask(store().write(QStringLiteral("pw:a"), QStringLiteral("1")));
    runTask(store().write(QStringLiteral("pw:b"), QStringLiteral("2")));
    // Two rows minus one leaves one, so the flag has to stay true. A store that cleared the flag
    // on every remove, without counting what is left, would fail here.
    runTask(store().remove(QStringLiteral("pw:a")));
    EXPECT_TRUE(store().fallbackInUse());
    EXPECT_EQ(runTask(store().read(QStringLiteral("pw:b"))), QStringLiteral("2"));

    // Secure storage works again: a new write moves the secret out of the table.
    secure->mode = Mode::working;
    // Storing the new value securely is not enough: the old row has to go too. A fallback row wins
    // over secure storage, so a row left behind would make the next read return "2" instead of
    // "3".
    runTask(store().write(QStringLiteral("pw:b"), QStringLiteral("3")));
    EXPECT_TRUE(fallbackRows().empty());
    EXPECT_FALSE(store().fallbackInUse());
    EXPECT_EQ(runTask(store().read(QStringLiteral("pw:b"))), QStringLiteral("3"));
}

TEST_F(CredentialStoreTest, AFallbackRowWinsOverTheSecureStorageValue)
{
    // The entry is put in place directly, not through a write, so the call counter still stands at
    // 0 when the read starts. The row has to win because a write that reaches secure storage
    // clears it; a row that is still there can therefore be newer than the secure value.
    secure->entries[QStringLiteral("pw:k")] = QStringLiteral("old secure value");
    putFallbackRow(QStringLiteral("pw:k"), encryptFallbackValue(QStringLiteral("pw:k"), QStringLiteral("fallback")));
    EXPECT_EQ(runTask(store().read(QStringLiteral("pw:k"))), QStringLiteral("fallback"));
    EXPECT_EQ(secure->calls, 0) << "the secure storage is not consulted";
}

TEST_F(CredentialStoreTest, RowsThatDoNotDecryptUnderTheirKeyReadAsNoneAndStay)
{
    // With a value waiting in secure storage, a result of none for pw:to shows that a row which
    // does not decrypt still blocks the way there. The read does not fall through to a secret that
    // may be out of date.
    secure->entries[QStringLiteral("pw:to")] = QStringLiteral("ignored");
    // Encrypted for pw:from but stored under pw:to below. The key takes part in the encryption, so
    // a row copied to another key does not decrypt there.
    const QString movedRow = encryptFallbackValue(QStringLiteral("pw:from"), QStringLiteral("x"));
    // The rows fail for different reasons: another key, a body that does not decrypt, an unknown
    // version and a missing part. For the version case, mid(3) drops the three characters "v1."
    // and "v2." takes their place, leaving the rest of the row as it was.
    const QString rows[][2] = {
        {QStringLiteral("pw:to"), movedRow},
        {QStringLiteral("pw:damaged"), QStringLiteral("v1.AAAAAAAAAAAAAAAA.AAAA")},
        {QStringLiteral("pw:v2"), QStringLiteral("v2.") + movedRow.mid(3)},
        {QStringLiteral("pw:two-parts"), QStringLiteral("v1.AAAAAAAAAAAAAAAA")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row[0].toStdString());
        putFallbackRow(row[0], row[1]);
        ScopedLogCapture log;
        EXPECT_EQ(runTask(store().read(row[0])), std::nullopt);
        // The unreadable row is left exactly as it was; reading does not clean up.
        EXPECT_EQ(fallbackRows().at(row[0]), row[1]);
        // Damage is told apart from absence: one line, naming the key only.
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().front().contains(row[0])) << log.lines().front().toStdString();
        EXPECT_FALSE(log.lines().front().contains(row[1])) << log.lines().front().toStdString();
    }
    // A key without a row is ordinary absence, so unlike the damaged rows above it leaves no log
    // line.
    ScopedLogCapture log;
    EXPECT_EQ(runTask(store().read(QStringLiteral("pw:absent"))), std::nullopt);
    EXPECT_TRUE(log.lines().isEmpty());
}

// A checked read tells a secret that cannot be reached from one that is not
// there: a platform error is raised; without any secure storage, and for a
// key that holds nothing, the answer is none; a fallback row still wins.
TEST_F(CredentialStoreTest, ACheckedReadRaisesWhatThePlainReadTakesForNone)
{
    putFallbackRow(QStringLiteral("pw:kept"), encryptFallbackValue(QStringLiteral("pw:kept"), QStringLiteral("k")));
    secure->entries[QStringLiteral("pw:there")] = QStringLiteral("t");
    const struct {
        Mode mode;
        const char *key;
        // What read gives, and also what readChecked gives wherever raises is false.
        std::optional<QString> plain;
        bool raises;
    } cases[] = {
        {Mode::working, "pw:there", QStringLiteral("t"), false},
        {Mode::working, "pw:absent", std::nullopt, false},
        {Mode::missing, "pw:there", std::nullopt, false},
        {Mode::platformError, "pw:there", std::nullopt, true},
        {Mode::platformError, "pw:absent", std::nullopt, true},
        {Mode::platformError, "pw:kept", QStringLiteral("k"), false},
    };
    // The store and its table stay the same throughout and only the mode changes. With a platform
    // error, pw:absent raises just as pw:there does, because the store cannot tell whether the key
    // is empty; pw:kept does not raise, because its row answers before secure storage is asked.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " in mode " + std::to_string(int(c.mode)));
        secure->mode = c.mode;
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(runTask(store().read(key)), c.plain);
        if (c.raises)
            EXPECT_THROW(runTask(store().readChecked(key)), SecureStorageError);
        else
            EXPECT_EQ(runTask(store().readChecked(key)), c.plain);
    }
    // The store goes on after a raised read.
    secure->mode = Mode::working;
    EXPECT_EQ(runTask(store().readChecked(QStringLiteral("pw:there"))), QStringLiteral("t"));
}

TEST_F(CredentialStoreTest, LoadingBringsTheInUseFlagInLineWithTheTable)
{
    putFallbackRow(QStringLiteral("pw:left"), encryptFallbackValue(QStringLiteral("pw:left"), QStringLiteral("x")));
    EXPECT_FALSE(store().fallbackInUse()) << "rows written behind the store's back";
    // The row was put in without the store, so the flag is out of step until load looks at the
    // table and writes the flag to the settings as well.
    runTask(store().load());
    EXPECT_TRUE(store().fallbackInUse());
    EXPECT_EQ(settingsRowText(settings::credentialsFallbackInUse.key()), QStringLiteral("true"));
}

TEST_F(CredentialStoreTest, AnEmptySecretRoundTripsThroughTheFallback)
{
    secure->mode = Mode::missing;
    runTask(store().write(QStringLiteral("pw:e"), QString()));
    const QStringList parts = fallbackRows().at(QStringLiteral("pw:e")).split(QLatin1Char('.'));
    ASSERT_EQ(parts.size(), 3);
    // Even an empty secret encrypts to 16 bytes, so the third part has content and the row does
    // not look like one with a part missing.
    EXPECT_EQ(base64UrlDecode(parts[2].toLatin1())->size(), 16);
    const auto read = runTask(store().read(QStringLiteral("pw:e")));
    // Both checks are needed: the optional has to hold a value, and that value has to be empty.
    // Returning nullopt here would confuse an empty secret with no secret.
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->isEmpty());
}

TEST_F(CredentialStoreTest, OtherSecureStorageFaultsReachTheCallerAndStoreNothing)
{
    // A missing storage and a platform error lead to the fallback; this fault does not, and passes
    // through write, read and remove alike.
    secure->mode = Mode::unexpectedFault;
    EXPECT_THROW(runTask(store().write(QStringLiteral("pw:u"), QStringLiteral("v"))), test::UnexpectedFault);
    EXPECT_TRUE(fallbackRows().empty());
    // The settings row is absent, not "false": the failed write ended before it touched the flag.
    EXPECT_FALSE(settingsRowText(settings::credentialsFallbackInUse.key()).has_value());
    EXPECT_THROW(runTask(store().read(QStringLiteral("pw:u"))), test::UnexpectedFault);
    EXPECT_THROW(runTask(store().remove(QStringLiteral("pw:u"))), test::UnexpectedFault);
    // The gate is released after a failure: the next operation runs.
    secure->mode = Mode::working;
    runTask(store().write(QStringLiteral("pw:u"), QStringLiteral("v")));
    EXPECT_EQ(runTask(store().read(QStringLiteral("pw:u"))), QStringLiteral("v"));
}

TEST_F(CredentialStoreOrderTest, OverlappingOperationsRunInTheOrderTheyWereCalled)
{
    secure->mode = Mode::missing;
    // The closure is kept in a named variable because a coroutine lambda reads its captures from
    // the closure, not from its own frame. It has to live until runTask returns.
    auto overlap = [this]() -> QCoro::Task<std::optional<QString>> {
        // The five operations are called before the first is awaited, so their order comes from
        // the calls and not from the co_awaits. The read after the remove must give none; had it
        // overtaken the remove, it would give "v".
        auto write = store().write(QStringLiteral("pw:race"), QStringLiteral("v"));
        auto remove = store().remove(QStringLiteral("pw:race"));
        auto readAfter = store().read(QStringLiteral("pw:race"));
        auto writeAgain = store().write(QStringLiteral("pw:race2"), QStringLiteral("w"));
        auto readLast = store().read(QStringLiteral("pw:race2"));
        co_await std::move(write);
        co_await std::move(remove);
        const auto gone = co_await std::move(readAfter);
        EXPECT_EQ(gone, std::nullopt);
        co_await std::move(writeAgain);
        co_return co_await std::move(readLast);
    };
    EXPECT_EQ(runTask(overlap()), QStringLiteral("w"));
    EXPECT_EQ(fallback->rows.size(), 1u);
    EXPECT_TRUE(fallback->rows.count(QStringLiteral("pw:race2")));
    EXPECT_TRUE(store().fallbackInUse());

    auto overlapDelete = [this]() -> QCoro::Task<void> {
        auto write = store().write(QStringLiteral("pw:race"), QStringLiteral("v"));
        auto remove1 = store().remove(QStringLiteral("pw:race"));
        // Removes the row left over from the first half. With pw:race written and removed again,
        // the table goes from one row to two, then one, then none, and the flag has to end false.
        auto remove2 = store().remove(QStringLiteral("pw:race2"));
        co_await std::move(write);
        co_await std::move(remove1);
        co_await std::move(remove2);
    };
    runTask(overlapDelete());
    EXPECT_TRUE(fallback->rows.empty());
    EXPECT_FALSE(store().fallbackInUse());
}

TEST_F(CredentialStoreOrderTest, ADeleteStartedWhileAWriteCountsRowsWaitsForItSoTheFlagEndsFalse)
{
    // Without serialisation the delete would count no rows and compare with a
    // flag that the write has not yet set, and the write would then set it.
    settingsTable->deferTurns = 3;
    secure->mode = Mode::missing;
    std::optional<QCoro::Task<void>> remove;
    // The hook fires inside the write, once the store counts its rows but before the flag is set.
    // The task is kept in the optional so that it can be awaited after the write has finished.
    fallback->beforeCount = [&] { remove.emplace(store().remove(QStringLiteral("pw:race"))); };
    runTask(store().write(QStringLiteral("pw:race"), QStringLiteral("v")));
    ASSERT_TRUE(remove.has_value());
    runTask(std::move(*remove));
    EXPECT_TRUE(fallback->rows.empty());
    EXPECT_FALSE(store().fallbackInUse());
    EXPECT_EQ(settingsTable->rows.at(settings::credentialsFallbackInUse.key()), QStringLiteral("false"));
}

// The store's owner may go while an operation is on its way (a container
// ended while the fallback table answers): the running operation ends
// without the store (those still in line never run), the secret it was
// writing kept; the settings store, gone too, is not touched.
TEST_F(CredentialStoreOrderTest, TheRunningOperationFinishesWithoutTheStoreWhenItEnds)
{
    // Shared with the test, so it can still be inspected after the settings store built on it is
    // gone.
    auto table = std::make_shared<torvel::test::MemorySettingsTable>();
    auto settings = std::make_unique<SettingsStore>(table);
    auto ended = std::make_unique<CredentialStore>(secure, fallback, *settings);
    secure->mode = Mode::missing;
    auto write = ended->write(QStringLiteral("pw:gone"), QStringLiteral("kept"));
    // The store goes before the settings it was built on. The write has started by now, so its
    // task has to carry on without either of them.
    ended.reset();
    settings.reset();
    runTask(std::move(write));
    ASSERT_EQ(fallback->rows.count(QStringLiteral("pw:gone")), 1u);
    // The secret reached the fallback table, but with the store gone nothing wrote the flag, so
    // there is no settings row.
    EXPECT_TRUE(table->rows.empty());

    // A read past the fallback table, on to the secure storage.
    secure->mode = Mode::working;
    // Without a fallback row the next read has to go on to secure storage, which puts the end of
    // the store at a later stage of the operation.
    fallback->rows.clear();
    runTask(secure->write(QStringLiteral("pw:kept"), QStringLiteral("secret")));
    settings = std::make_unique<SettingsStore>(table);
    ended = std::make_unique<CredentialStore>(secure, fallback, *settings);
    auto read = ended->read(QStringLiteral("pw:kept"));
    ended.reset();
    settings.reset();
    EXPECT_EQ(runTask(std::move(read)), QStringLiteral("secret"));
}

TEST(LoginStorage, NamesForTheDiagnosticsReport)
{
    // The names are spelled out as literals so that renaming a value cannot change the reported
    // text unnoticed.
    EXPECT_EQ(loginStorageName(LoginStorage::secure), QStringLiteral("secure"));
    EXPECT_EQ(loginStorageName(LoginStorage::obfuscatedFallback), QStringLiteral("obfuscatedFallback"));
    EXPECT_EQ(loginStorageName(LoginStorage::unknown), QStringLiteral("unknown"));
}

} // namespace

namespace {

TEST_F(CredentialStoreTest, EverySecretReadOrWrittenIsKnownForMaskingAndNeverStoredInTheClear)
{
    const QString written = QStringLiteral("w1-Known!secret");
    const QString readBack = QStringLiteral("r2-Known!secret");
    runTask(store().write(QStringLiteral("pw:w"), written));
    // Placed directly in the storage, so the read below is what makes this secret known; the other
    // one becomes known through its write.
    secure->entries[QStringLiteral("pw:r")] = readBack;
    EXPECT_EQ(runTask(store().read(QStringLiteral("pw:r"))), readBack);
    const QStringList known = CredentialStore::knownSecrets();
    EXPECT_TRUE(known.contains(written));
    EXPECT_TRUE(known.contains(readBack));
    ScopedLogCapture log;
    // One secret is logged as it is and the other in capitals. Both come out as ***, so masking
    // ignores case.
    logLine(QStringLiteral("login failed for ") + readBack + QStringLiteral(" / ") + written.toUpper());
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("login failed for *** / ***")});
}

} // namespace
