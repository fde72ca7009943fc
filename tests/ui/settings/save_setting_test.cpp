// Writing a setting from a settings screen over a real database file: a
// saved value reaches the file, the cache and the watch; a rejected value and
// a failing database write each show one "Could not save the change." and
// change nothing; after the screen closed a failure shows nothing.

#include "data/catalog_database.h"
#include "data/settings_dao.h"
#include "frame/provider_container.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "ui/kit/dialog_service.h"
#include "ui/settings/save_setting.h"
#include "ui/settings/settings_texts.h"
#include "ui/support/manual_key_timers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

namespace torvel {
namespace {

using test::runTask;

// The settings table of the file, whose writes fail on demand after a real
// trip to the database worker, as a full disk or a locked file would.
class SaveSettingTable final : public SettingsTableAccess {
public:
    explicit SaveSettingTable(CatalogDatabase &db) : dao_(db) {}
    // Looked at on each write, so a test can switch between working and failing writes on the same
    // table.
    bool failWrites = false;

    QCoro::Task<std::map<QString, QString>> readAll() override { return dao_.readAll(); }
    QCoro::Task<void> upsertSetting(QString key, QString valueJson) override
    {
        if (!failWrites) {
            auto write = dao_.upsertSetting(std::move(key), std::move(valueJson));
            co_await write;
            co_return;
        }
        // The rows read are dropped; the read only makes the coroutine suspend. The error thus
        // arrives after the caller got its pending task back, which leaves a moment to close the
        // screen in between.
        auto trip = dao_.readAll();
        co_await trip;
        throw std::runtime_error("database or disk is full");
    }
    QCoro::Task<int> deleteKey(QString key) override { return dao_.deleteKey(std::move(key)); }

private:
    SettingsDao dao_;
};

class SaveSetting : public ::testing::Test {
protected:
    test::TempDir dir;
    // Members are destroyed in reverse order, so the database goes before the directory holding
    // its file, and the table and store go before the database.
    std::unique_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.file(QStringLiteral("torvel.sqlite")));
    std::shared_ptr<SaveSettingTable> table = std::make_shared<SaveSettingTable>(*db);
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>(table);
    // Time moves only when a test advances it, so a message cannot vanish by itself between two
    // checks.
    test::ManualKeyTimers timers;
    std::shared_ptr<SnackbarService> snackbar = std::make_shared<SnackbarService>(timers.factory());
    // The overrides make the code under test use the very store and snackbar that the tests
    // inspect.
    ProviderContainer container{
        {settingsStoreProvider().overrideWithValue(store), snackbarServiceProvider().overrideWithValue(snackbar)}};
    ScreenScope scope;
    // The tests rely on this setting taking 15, refusing 20, and reading 10 while the file has no
    // row for it.
    const SettingDescriptor &seekStep = settings::seekStepSec.descriptor();

    void SetUp() override { runTask(store->load()); }

    // Asks the database directly, past the store and its cache. No row gives an empty result,
    // which differs from a row holding some text.
    std::optional<QString> storedText(const QString &key)
    {
        const auto rows = runTask(db->execute(QStringLiteral("SELECT value_json FROM settings WHERE key = ?"), {key}));
        if (rows.rows.empty())
            return std::nullopt;
        return rows.rows.at(0).at(0).toText();
    }
    void save(SettingValue value, const AppLocalizations &l10n = appLocalizationsFor(AppLanguage::en))
    {
        // Returns only once the save has ended, so the checks after it need no waiting.
        runTask(saveSetting(container, seekStep, std::move(value), scope.token(), l10n));
    }
};

TEST_F(SaveSetting, AFailedWriteShowsOneSnackbarAndLeavesFileCacheAndWatchAsTheyWere)
{
    auto watch = container.read(settingStreamProvider(seekStep));
    QSignalSpy shown(snackbar.get(), &SnackbarService::currentChanged);
    // A good save comes first, so that 15 is in place. As it differs from the default of 10, the
    // later checks can tell "left alone" from "reset".
    save(qint64(15));
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(storedText(seekStep.key), QStringLiteral("15"));
    ASSERT_EQ(std::get<qint64>(watch->value()), 15);

    struct Case {
        const char *name;
        SettingValue value;
        bool failWrites;
        AppLanguage language;
    };
    // Two ways to be rejected are covered: a number the setting does not take (20) and a value of
    // the wrong type (the text "30").
    const Case cases[] = {
        {"rejected by the setting", qint64(20), false, AppLanguage::en},
        {"failed in the database", qint64(30), true, AppLanguage::en},
        {"failed in the database, French", qint64(60), true, AppLanguage::fr},
        {"rejected by the setting, Arabic", SettingValue(QStringLiteral("30")), false, AppLanguage::ar},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        table->failWrites = c.failWrites;
        // Dismissed before the spy is cleared, so a signal from the dismissal is not counted and
        // the message checked below must come from this case.
        snackbar->dismiss();
        shown.clear();
        QSignalSpy announced(store.get(), &SettingsStore::changed);
        QSignalSpy watched(watch.get(), &SettingWatch::valueChanged);
        const AppLocalizations &l10n = appLocalizationsFor(c.language);
        save(c.value, l10n);
        EXPECT_EQ(shown.count(), 1);
        EXPECT_TRUE(snackbar->isVisible());
        EXPECT_EQ(snackbar->message(), settingsText(l10n, SettingsText::couldNotSave));
        // The same 15 is looked up in four places: the typed value, the cached text, the row in
        // the file and the watch.
        EXPECT_EQ(store->read(settings::seekStepSec), 15);
        EXPECT_EQ(store->cachedText(seekStep.key), QStringLiteral("15"));
        EXPECT_EQ(storedText(seekStep.key), QStringLiteral("15"));
        EXPECT_EQ(std::get<qint64>(watch->value()), 15);
        EXPECT_EQ(announced.count(), 0);
        EXPECT_EQ(watched.count(), 0);
    }
    // The last case ran in Arabic and its message is still up, since the timers have not moved
    // yet.
    EXPECT_EQ(snackbar->message(), QStringLiteral("تعذّر حفظ التغيير."));
    // The message goes after its four seconds.
    timers.advance(SnackbarService::kShowMs);
    EXPECT_FALSE(snackbar->isVisible());

    // The same value again is written again and announced.
    table->failWrites = false;
    // A fresh spy, so that only the repeated save is counted. An equal value is not skipped: it
    // still gives one change signal.
    QSignalSpy announced(store.get(), &SettingsStore::changed);
    save(qint64(15));
    EXPECT_EQ(announced.count(), 1);
    EXPECT_FALSE(snackbar->isVisible());
}

TEST_F(SaveSetting, AFailureAfterTheScreenClosedShowsNothing)
{
    QSignalSpy shown(snackbar.get(), &SnackbarService::currentChanged);
    table->failWrites = true;
    // Closed while the write is on its way to the database.
    auto pending = saveSetting(container, seekStep, qint64(30), scope.token(), appLocalizationsFor(AppLanguage::en));
    // The write has started but not failed yet. Its error meets a closed screen when the task is
    // run to its end below.
    scope.dispose();
    runTask(std::move(pending));
    // Closed before a rejected value.
    save(qint64(20));
    // The spy has been counting since before both failures, so zero covers the pending write and
    // the rejected value alike.
    EXPECT_EQ(shown.count(), 0);
    EXPECT_FALSE(snackbar->isVisible());
    // Neither value reached the file, so there is no row at all and the setting reads its default.
    EXPECT_EQ(storedText(seekStep.key), std::nullopt);
    EXPECT_EQ(store->read(settings::seekStepSec), 10);
}

TEST(SaveSettingWithoutStore, AContainerWithoutAStoreShowsTheFailureAndDoesNotThrow)
{
    test::ManualKeyTimers timers;
    auto snackbar = std::make_shared<SnackbarService>(timers.factory());
    // Only the snackbar is provided. The missing store has to end in the same message as a failed
    // write, not in an exception reaching the screen.
    ProviderContainer container{{snackbarServiceProvider().overrideWithValue(snackbar)}};
    ScreenScope scope;
    EXPECT_NO_THROW(runTask(saveSetting(container, settings::clock24h.descriptor(), false, scope.token(),
                                        appLocalizationsFor(AppLanguage::en))));
    // The wording is spelled out here, where the other test compares with the text table; a
    // changed English text shows up here.
    EXPECT_EQ(snackbar->message(), QStringLiteral("Could not save the change."));
}

} // namespace
} // namespace torvel
