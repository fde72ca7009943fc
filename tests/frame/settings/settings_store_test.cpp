/*
 * Tests SettingsStore as a cache over a key and JSON text table: reads decode the cached text or
 * give the default, writes validate, encode and store, and watchers receive the decoded result.
 * Most tests use a database fixture, one uses an in-memory table that can be told to fail, and the
 * last reopens a database file. The cache is filled only by load, so a change made straight in the
 * table stays unseen until then. Writes and resets announce their key; loads and failed calls
 * announce nothing.
 */
#include "frame/settings/settings_store.h"

#include "frame/support/memory_settings_table.h"
#include "frame/support/settings_db_fixture.h"
#include "support/run_task.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace torvel;
using torvel::test::MemorySettingsTable;
using torvel::test::runTask;

class SettingsStoreTest : public torvel::test::SettingsDbFixture {};

// Over a table that can be made to fail.
class SettingsStoreFailureTest : public ::testing::Test {
protected:
    // Shared with the store so that a test can switch failures on after loading. It must be
    // declared before the store, which is built from it.
    std::shared_ptr<MemorySettingsTable> table = std::make_shared<MemorySettingsTable>();
    SettingsStore store{table};
};

// Collects what one watch emits.
struct Recorder {
    // Must stay declared before the watch: the store calls the listener with the current value
    // while the watch is being made, and that call already appends here. The listener also holds
    // this object's address, so a Recorder has to stay where it was built.
    std::vector<SettingValue> values;
    std::unique_ptr<SettingWatch> watch;
    Recorder(SettingsStore &store, const SettingDescriptor &d)
        : watch(store.watch(d, [this](const SettingValue &v) { values.push_back(v); }))
    {}
};

TEST_F(SettingsStoreTest, EmptyStoreReadsEveryDefault)
{
    for (const SettingDescriptor *d : settingDescriptors()) {
        SCOPED_TRACE(d->key.toStdString());
        EXPECT_EQ(store.read(*d), d->defaultValue);
    }
    // The loop compares each setting with its own descriptor, so it cannot notice a changed
    // default. These two name the expected values outright.
    EXPECT_EQ(store.read(settings::decoderMode), DecoderMode::automatic);
    EXPECT_EQ(store.read(settings::locale), QStringLiteral("system"));
}

TEST_F(SettingsStoreTest, StoredTextsReadAsTheirValueOrAsTheDefaultWithoutTouchingTheTable)
{
    struct Case {
        const SettingDescriptor &d;
        const char *text;
        SettingValue expected;
    };
    // Texts fail in different ways but end the same. For seekStepSec, 7 is a valid number the
    // setting refuses, and "30 31" is not one JSON value, so both read as 10. Types are strict:
    // the quoted "false" is a string, so clock24h stays true, while the bare false is accepted.
    // The text "performance" reads as automatic for decoderMode but comes back unchanged for
    // crashGuardMode.
    const Case cases[] = {
        {settings::seekStepSec, "30", qint64(30)},
        {settings::seekStepSec, "10.0", qint64(10)},
        {settings::seekStepSec, "7", qint64(10)},
        {settings::seekStepSec, "{not json", qint64(10)},
        {settings::seekStepSec, "", qint64(10)},
        {settings::seekStepSec, "30 31", qint64(10)},
        {settings::decoderMode, R"("performance")", DecoderMode::automatic},
        {settings::decoderMode, R"("software")", DecoderMode::software},
        {settings::decoderMode, R"("auto")", DecoderMode::automatic},
        {settings::startScreen, R"("series")", StartScreen::series},
        {settings::startScreen, "2", StartScreen::home},
        {settings::clock24h, R"("false")", true},
        {settings::clock24h, "false", false},
        {settings::audioLang, R"("EN")", QString()},
        {settings::audioLang, R"("ara")", QStringLiteral("ara")},
        {settings::locale, "null", QStringLiteral("system")},
        {settings::clockSkewMs, "-3600000", qint64(-3600000)},
        {settings::parentalLockoutUntilMs, "-1", qint64(0)},
        {settings::crashGuardMode, R"("performance")", QStringLiteral("performance")},
        {settings::subSize, R"("xlarge")", SubSize::xlarge},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.d.key.toStdString() + " = " + c.text);
        // Each load replaces the row of the case before, which is why the table can be compared
        // with a single entry below.
        loadRows({{c.d.key, QString::fromUtf8(c.text)}});
        EXPECT_EQ(store.read(c.d), c.expected) << settingValueText(store.read(c.d)).toStdString();
        // A rejected or broken text stays where it is until the next write or reset.
        EXPECT_EQ(rows(), (std::map<QString, QString>{{c.d.key, QString::fromUtf8(c.text)}}));
    }
}

TEST_F(SettingsStoreTest, WriteStoresTheJsonOfTheStoredFormAndReadsGiveTheDecodedValue)
{
    struct Case {
        const SettingDescriptor &d;
        SettingValue written;
        const char *storedText;
        SettingValue read;
    };
    // Stored form and value are not always a mirror image: automatic is stored as "default", and
    // performance is stored under its own name yet reads back as automatic.
    const Case cases[] = {
        {settings::decoderMode, DecoderMode::performance, R"("performance")", DecoderMode::automatic},
        {settings::decoderMode, DecoderMode::automatic, R"("default")", DecoderMode::automatic},
        {settings::decoderMode, DecoderMode::software, R"("software")", DecoderMode::software},
        {settings::startScreen, StartScreen::home, R"("home")", StartScreen::home},
        {settings::locale, QStringLiteral("fr"), R"("fr")", QStringLiteral("fr")},
        {settings::clock24h, false, "false", false},
        {settings::seekStepSec, qint64(60), "60", qint64(60)},
        {settings::clockSkewMs, qint64(-5), "-5", qint64(-5)},
        {settings::parentalPinHash, QStringLiteral("pbkdf2-sha256$120000$c2FsdA$aGFzaA"),
         R"("pbkdf2-sha256$120000$c2FsdA$aGFzaA")", QStringLiteral("pbkdf2-sha256$120000$c2FsdA$aGFzaA")},
        {settings::aspectLive, AspectMode::stretch, R"("stretch")", AspectMode::stretch},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.d.key.toStdString() + " <- " + c.storedText);
        // Created before the write, so it records two values: the one held beforehand and the one
        // the write produces. The second is the decoded value, not the one passed in, as the
        // performance case shows.
        Recorder watcher(store, c.d);
        runTask(store.write(c.d, c.written));
        EXPECT_EQ(rows().at(c.d.key), QString::fromUtf8(c.storedText));
        EXPECT_EQ(store.cachedText(c.d.key), QString::fromUtf8(c.storedText));
        EXPECT_EQ(store.read(c.d), c.read);
        ASSERT_EQ(watcher.values.size(), 2u);
        EXPECT_EQ(watcher.values.back(), c.read);
        EXPECT_EQ(watcher.watch->value(), c.read);
    }
    // Typed writes take plain C++ values.
    runTask(store.write(settings::seekStepSec, 15));
    EXPECT_EQ(store.read(settings::seekStepSec), 15);
}

TEST_F(SettingsStoreTest, RejectedWriteFailsWithTheKeyAndValueAndChangesNothing)
{
    // A known row is stored first, so that a refused write which still touched the table or the
    // cache would show up as something other than 30.
    loadRows({{settings::seekStepSec.key(), QStringLiteral("30")}});
    Recorder watcher(store, settings::seekStepSec);
    int announced = 0;
    QObject::connect(&store, &SettingsStore::changed, [&] { ++announced; });
    struct Case {
        const SettingDescriptor &d;
        SettingValue value;
    };
    // Values are refused for their content, such as 7, or for their type. The string "30" is no
    // number here, and the integer 1 is not taken as true.
    const Case cases[] = {
        {settings::seekStepSec, qint64(7)},          {settings::seekStepSec, QStringLiteral("30")},
        {settings::audioLang, QStringLiteral("EN")}, {settings::parentalLockoutUntilMs, qint64(-1)},
        {settings::locale, QStringLiteral("de")},    {settings::clock24h, qint64(1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.d.key.toStdString());
        // Caught by hand because the message, parameter, key and value of the error are all
        // checked. ADD_FAILURE does not stop the test, so the remaining cases still run.
        try {
            runTask(store.write(c.d, c.value));
            ADD_FAILURE() << "write was accepted";
        } catch (const SettingRejectedError &e) {
            EXPECT_EQ(std::string(e.what()), "setting " + c.d.key.toStdString() + " does not accept it");
            EXPECT_EQ(e.parameter(), QStringLiteral("value"));
            EXPECT_EQ(e.key(), c.d.key);
            EXPECT_EQ(e.value(), c.value);
        }
    }
    EXPECT_EQ(rows(), (std::map<QString, QString>{{settings::seekStepSec.key(), QStringLiteral("30")}}));
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(watcher.values.size(), 1u);
    EXPECT_EQ(store.read(settings::seekStepSec), 30);
}

TEST_F(SettingsStoreTest, WriteReplacesABrokenStoredText)
{
    // The old text cannot be parsed, so it reads as the default ask. A write must not depend on
    // decoding what it replaces.
    loadRows({{settings::resumeMode.key(), QStringLiteral("{{")}});
    EXPECT_EQ(store.read(settings::resumeMode), ResumeMode::ask);
    runTask(store.write(settings::resumeMode, ResumeMode::never));
    EXPECT_EQ(rows().at(settings::resumeMode.key()), QStringLiteral(R"("never")"));
    EXPECT_EQ(store.read(settings::resumeMode), ResumeMode::never);
}

TEST_F(SettingsStoreTest, EveryWriteAndResetAnnouncesItsKeyAndOnlyThatKeysWatchersEmit)
{
    Recorder mine(store, settings::subSize);
    Recorder other(store, settings::subBackground);
    ASSERT_EQ(mine.values, std::vector<SettingValue>{SubSize::medium});
    ASSERT_EQ(other.values, std::vector<SettingValue>{SubBackground::translucent});

    runTask(store.write(settings::subSize, SubSize::large));
    runTask(store.write(settings::subSize, SubSize::large)); // unchanged value: stored and announced again
    runTask(store.reset(settings::subSize));
    // The entries in order are the starting medium, the two equal writes of large, and medium
    // again from the reset. Equal values are not merged, unlike in a change-only flag.
    EXPECT_EQ(mine.values,
              (std::vector<SettingValue>{SubSize::medium, SubSize::large, SubSize::large, SubSize::medium}));
    EXPECT_EQ(other.values.size(), 1u);
    // A reset deletes the row instead of storing the default's text.
    EXPECT_FALSE(rows().count(settings::subSize.key()));
}

TEST_F(SettingsStoreTest, ResetOfANeverStoredKeyStillAnnouncesAndWatchersGetTheDefault)
{
    Recorder watcher(store, settings::epgRefreshHours);
    QStringList announced;
    QObject::connect(&store, &SettingsStore::changed, [&](const QString &key) { announced << key; });
    runTask(store.reset(settings::epgRefreshHours));
    EXPECT_EQ(announced, QStringList{QStringLiteral("epgRefreshHours")});
    // The first 12 comes from starting the watch, the second from the reset, although the value
    // never changed.
    EXPECT_EQ(watcher.values, (std::vector<SettingValue>{qint64(12), qint64(12)}));
    // Deleting the key directly yields 0, since neither the reset nor the watch left a row behind.
    EXPECT_EQ(runTask(dao->deleteKey(settings::epgRefreshHours.key())), 0);
}

TEST_F(SettingsStoreTest, EachListenerStartsWithTheCurrentValueAndStopsWhenDestroyed)
{
    Recorder first(store, settings::autoplayNext);
    runTask(store.write(settings::autoplayNext, false));
    // Made after the first write, so it starts with false and never sees the earlier true.
    Recorder second(store, settings::autoplayNext);
    EXPECT_EQ(second.values, std::vector<SettingValue>{false});
    runTask(store.write(settings::autoplayNext, true));
    EXPECT_EQ(first.values, (std::vector<SettingValue>{true, false, true}));
    EXPECT_EQ(second.values, (std::vector<SettingValue>{false, true}));

    // Destroying the watch is what ends the listening. The next write leaves the first list at
    // three entries and brings the second from two to three.
    first.watch.reset();
    runTask(store.write(settings::autoplayNext, false));
    EXPECT_EQ(first.values.size(), 3u);
    EXPECT_EQ(second.values.size(), 3u);

    // A listener may end its own watch from inside its call.
    std::unique_ptr<SettingWatch> selfEnding;
    // The first call happens inside store.watch, before selfEnding has been assigned, so there is
    // nothing to reset yet. The second call comes from the write of true and ends the watch; the
    // write of false then finds no listener, and the count stays at 2.
    int calls = 0;
    selfEnding = store.watch(settings::autoplayNext, [&](const SettingValue &) {
        if (++calls == 2)
            selfEnding.reset();
    });
    runTask(store.write(settings::autoplayNext, true));
    runTask(store.write(settings::autoplayNext, false));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(selfEnding, nullptr);
}

TEST_F(SettingsStoreTest, ReloadAfterTheTableChangedUnderneathAnnouncesNothing)
{
    Recorder watcher(store, settings::locale);
    int announced = 0;
    QObject::connect(&store, &SettingsStore::changed, [&] { ++announced; });
    runTask(store.write(settings::reduceMotion, true));
    // The starting value and the count from the write above are dropped, so anything recorded
    // later could only come from the reload.
    watcher.values.clear();
    announced = 0;
    // A restore changes the table directly, then reloads the store.
    runTask(db->execute(
        QStringLiteral(R"(INSERT INTO settings (key, value_json) VALUES ('locale', '"ar"'), ('seekStepSec', '5'))")));
    // The reload picks up both inserted rows and keeps reduceMotion, which is in the table from
    // the earlier write.
    runTask(store.load());
    EXPECT_EQ(store.read(settings::locale), QStringLiteral("ar"));
    EXPECT_EQ(store.read(settings::seekStepSec), 5);
    EXPECT_EQ(store.read(settings::reduceMotion), true);
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(watcher.values.empty());

    // A key gone from the table is gone from the cache too.
    runTask(db->execute(QStringLiteral("DELETE FROM settings WHERE key = 'locale'")));
    // Loading replaces the cache as a whole. If it only merged the rows it found, the old ar would
    // still be read here.
    runTask(store.load());
    EXPECT_EQ(store.read(settings::locale), QStringLiteral("system"));
}

TEST_F(SettingsStoreFailureTest, DatabaseFailuresReachTheCallerAndLeaveCacheAndAnnouncementsAlone)
{
    table->rows = {{settings::reduceMotion.key(), QStringLiteral("true")}};
    runTask(store.load());
    Recorder watcher(store, settings::reduceMotion);
    table->failWrites = true;
    // The table fails before the cache or the watchers are touched: the setting still reads true
    // afterwards, and the watcher has only its starting value. The same holds for the reset.
    EXPECT_THROW(runTask(store.write(settings::reduceMotion, false)), test::TableFailure);
    EXPECT_THROW(runTask(store.reset(settings::reduceMotion)), test::TableFailure);
    EXPECT_EQ(store.read(settings::reduceMotion), true);
    EXPECT_EQ(watcher.values.size(), 1u);

    table->failReads = true;
    // With the rows gone as well, the true read below can only come from the cache. A load that
    // emptied the cache before reading the table would lose it.
    table->rows.clear();
    EXPECT_THROW(runTask(store.load()), test::TableFailure);
    EXPECT_EQ(store.read(settings::reduceMotion), true) << "the cache keeps what it held";
}

TEST_F(SettingsStoreTest, ReadsOfAnotherValueTypeFailWithATypeErrorOrGiveTheFallback)
{
    loadRows({{settings::seekStepSec.key(), QStringLiteral("30")}});
    EXPECT_EQ(store.readAs<qint64>(settings::seekStepSec), 30);
    EXPECT_THROW(store.readAs<bool>(settings::seekStepSec), SettingTypeError);
    // The type asked for must match the decoded value, not its stored form: decoderMode is stored
    // as text but held as a DecoderMode, so asking for a QString throws.
    EXPECT_THROW(store.readAs<QString>(settings::decoderMode), SettingTypeError);
    // The fallback replaces only a type error. Asking for a bool gives the fallback true, while
    // asking for qint64 gives the stored 30 and ignores the 5. An unset decoderMode still has a
    // default of the right type, so software is not used.
    EXPECT_EQ(readSettingOrFallback<bool>(store, settings::seekStepSec, true), true);
    EXPECT_EQ(readSettingOrFallback<qint64>(store, settings::seekStepSec, 5), 30);
    EXPECT_EQ(readSettingOrFallback<DecoderMode>(store, settings::decoderMode, DecoderMode::software),
              DecoderMode::automatic);
}

TEST_F(SettingsStoreTest, StoredFormOfTheCurrentValueForBackups)
{
    loadRows({{settings::decoderMode.key(), QStringLiteral(R"("software")")},
              {settings::seekStepSec.key(), QStringLiteral("7")}});
    EXPECT_EQ(store.readStoredForm(settings::decoderMode).dump(), R"("software")");
    // The stored 7 is refused on reading, so the form given is that of the default, 10, and not
    // the raw text in the table. A setting without a row gives its default's form in the same way.
    EXPECT_EQ(store.readStoredForm(settings::seekStepSec).dump(), "10");
    EXPECT_EQ(store.readStoredForm(settings::startScreen).dump(), R"("home")");
}

TEST(SettingsStoreFile, ValuesSurviveReopeningTheFileAndOneKeyKeepsOneRow)
{
    torvel::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("torvel.sqlite"));
    {
        // The inner scope ends the first store and database before the file is opened again, so
        // what is read later must come from the file. The database is declared before the store
        // whose dao refers to it, and so outlives it.
        auto db = CatalogDatabase::open(path);
        SettingsStore store(std::make_shared<SettingsDao>(*db));
        runTask(store.load());
        runTask(store.write(settings::startScreen, StartScreen::live));
        runTask(store.write(settings::startScreen, StartScreen::series));
        runTask(store.write(settings::decoderMode, DecoderMode::automatic));
        runTask(store.write(settings::audioLang, QStringLiteral("fra")));
        runTask(store.reset(settings::audioLang));
        // Three keys were written but two rows remain: the second write to startScreen replaced
        // the first, and the reset removed audioLang. Sorting by key fixes which row comes at
        // which index.
        const auto rows = runTask(db->select<SettingRow>(QStringLiteral("SELECT * FROM settings ORDER BY key")));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].key, QStringLiteral("decoderMode"));
        EXPECT_EQ(rows[0].valueJson, QStringLiteral(R"("default")"));
        EXPECT_EQ(rows[1].key, QStringLiteral("startScreen"));
        EXPECT_EQ(rows[1].valueJson, QStringLiteral(R"("series")"));
    }
    auto db = CatalogDatabase::open(path);
    SettingsStore again(std::make_shared<SettingsDao>(*db));
    // Constructing a store reads nothing from the table, so callers must run load before they rely
    // on stored values.
    EXPECT_EQ(again.read(settings::startScreen), StartScreen::home) << "defaults until loaded";
    runTask(again.load());
    EXPECT_EQ(again.read(settings::startScreen), StartScreen::series);
    EXPECT_EQ(again.read(settings::decoderMode), DecoderMode::automatic);
    EXPECT_EQ(again.read(settings::audioLang), QString());
}

} // namespace
