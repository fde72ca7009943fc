// The parental-control service over a real database file and settings
// store, with a hand-moved clock and a fake PIN prompt.

#include "parental/parental_controller.h"

#include "data/database_providers.h"
#include "data/user_reads.h"
#include "frame/provider_container.h"
#include "frame/settings/settings_providers.h"
#include "parental/parental_providers.h"

#include "frame/app_leave_watch.h"
#include "frame/credential_crypto.h"

#include "data/support/db_support.h"
#include "frame/support/memory_settings_table.h"
#include "frame/support/settings_db_fixture.h"
#include "parental/support/parental_printers.h"

#include <QTest>
#include <QWindow>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// The clock's starting point in milliseconds; expected lockout ends are written as offsets from
// it.
constexpr qint64 kStartMs = 1'700'000'000'000;

// Cheap hashes: the lowest iteration count the stored form admits.
std::shared_ptr<const PinHasher> quickHasher() { return std::make_shared<const PinHasher>(1000, secureRandomBytes); }

// Builds the controller with callbacks that stand in for its dialogs. Both callbacks call back
// into the same controller, so a typed PIN passes through the real check and a new PIN through the
// real setPin(). Tests call start() first, then steer the outcome through typedPin, newPin and
// nowMs.
class Parental : public SettingsDbFixture {
protected:
    // The controller's clock callback reads this at each call, so a test moves time just by
    // assigning it.
    qint64 nowMs = kStartMs;
    // The fake prompt types this PIN, or cancels when it is empty.
    QString typedPin;
    // The purpose and category of each prompt, recorded even when the prompt is then cancelled.
    std::vector<std::pair<PinPurpose, std::optional<qint64>>> prompts;
    // The fake PIN setup sets this PIN, or cancels when it is empty.
    QString newPin;
    // Counts the times the PIN setup was opened, cancelled ones included.
    int setups = 0;
    std::unique_ptr<ParentalController> controller;

    void SetUp() override
    {
        // Categories and locks in the tests belong to these two playlists; one test deletes the
        // second to see its lock disappear.
        exec("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'xtream')");
        exec("INSERT INTO playlists (id, uid, kind) VALUES (2, 'p2', 'xtream')");
    }
    // The controller was given the store and the database by reference, so it has to go before the
    // base fixture takes them down.
    void TearDown() override { controller.reset(); }

    void exec(const QString &sql, SqlArgs args = {}) { runTask(db->execute(sql, std::move(args))); }

    void start(SettingsStore &settings)
    {
        // The callbacks reach the controller through the member at call time, because the pointer
        // is assigned only after the constructor has returned.
        controller = std::make_unique<ParentalController>(
            settings, *db, quickHasher(),
            [this](PinPurpose purpose, std::optional<qint64> categoryId) -> QCoro::Task<bool> {
                prompts.emplace_back(purpose, categoryId);
                if (typedPin.isEmpty())
                    co_return false;
                // A wrong typed PIN goes through the same counting as a direct check; the prompt
                // answers true only for an accepted one.
                const PinCheckResult r = co_await controller->verifyPinQueued(typedPin, categoryId, purpose);
                co_return std::holds_alternative<PinAccepted>(r);
            },
            [this]() -> QCoro::Task<bool> {
                ++setups;
                if (newPin.isEmpty())
                    co_return false;
                co_await controller->setPin(newPin);
                co_return true;
            },
            [this] { return utcFromMicros(nowMs * 1000); });
        // Waits for either outcome of the load, so the test of a failing load can use start() as
        // well.
        ASSERT_TRUE(waitUntil([&] { return controller->isLoaded() || controller->loadFailed(); }));
    }
    void start() { start(store); }
    void startWithPin(const QString &pin = QStringLiteral("1234"))
    {
        start();
        runTask(controller->setPin(pin));
    }

    // Checks a PIN directly, without going through the fake prompt, so `prompts` does not grow.
    PinCheckResult check(const char *pin, PinPurpose purpose = PinPurpose::parentalSettings,
                         std::optional<qint64> categoryId = std::nullopt)
    {
        return runTask(controller->verifyPinQueued(QString::fromUtf8(pin), categoryId, purpose));
    }
    // Reads the settings store and not the controller, so a match shows that the counters were
    // written and not just held in memory.
    LockoutState storedLockout()
    {
        return {store.read(settings::parentalFailedAttempts), store.read(settings::parentalLockoutLevel),
                store.read(settings::parentalLockoutUntilMs)};
    }

    // A section at generation `gen` and a category seen in it; returns its id.
    qint64 category(qint64 playlistId, Section section, const QString &extId, const QString &name, qint64 gen = 1,
                    bool adult = false)
    {
        // The upsert lets a test add several categories to one section: the second call finds the
        // section's row and only sets its generation again.
        exec("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (?, ?, ?, ?) "
             "ON CONFLICT(playlist_id, section) DO UPDATE SET cur_gen = excluded.cur_gen, max_gen = excluded.max_gen",
             {playlistId, storedText(section), gen, gen});
        const SqlResult r = runTask(db->execute(
            "INSERT INTO categories (playlist_id, section, ext_id, name, is_adult, first_seen_gen, last_seen_gen) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            {playlistId, storedText(section), extId, name, adult, gen, gen}));
        return r.lastInsertRowId;
    }
    // Only describes a category and writes nothing, so a test can also pass one that has no row in
    // the database.
    LockableCategory lockable(qint64 id, qint64 playlistId, Section section, const QString &extId,
                              const QString &name = QStringLiteral("News"), bool adult = false)
    {
        return {playlistId, section, id, extId, name, adult};
    }
};

// Reports a result of another kind as a failure that shows what came instead, and returns a
// default T so that the test goes on; std::get alone would throw.
template <typename T>
T as(const PinCheckResult &r)
{
    EXPECT_TRUE(std::holds_alternative<T>(r)) << toString(r).toStdString();
    return std::holds_alternative<T>(r) ? std::get<T>(r) : T{};
}

// Five wrong tries lead to the first wait; from then on one wrong try after each wait is enough
// for the next, longer one.
TEST_F(Parental, WrongPinsCountDownThenWaitsDoubleUpToFifteenMinutes)
{
    startWithPin();
    for (const int left : {4, 3, 2, 1})
        EXPECT_EQ(as<PinWrong>(check("0000")).triesLeft, left);
    EXPECT_EQ(as<PinLockedOut>(check("0000")).remaining, 30s);
    // The fifth failure puts the failed count back to 0 and raises the level to 1, with the end 30
    // s after the start.
    EXPECT_EQ(storedLockout(), (LockoutState{0, 1, kStartMs + 30'000})) << "the counters survive a restart";

    nowMs += 10'000;
    EXPECT_EQ(as<PinLockedOut>(check("1234")).remaining, 20s) << "even the right PIN waits";
    // The format is checked ahead of the lockout: this PIN is called malformed although a wait is
    // still running.
    EXPECT_EQ(check("12a4"), PinCheckResult(PinMalformed{}));

    // 10 s and 20 s reach the end of the 30 s wait exactly, and a check at that moment is judged
    // again.
    nowMs += 20'000;
    // Each turn steps to the exact end of the wait it just got. The waits double from 30 s to 480
    // s; the next would be 960 s and is held at 900 s, where it stays.
    for (const Millis wait : {60s, 120s, 240s, 480s, 900s, 900s}) {
        EXPECT_EQ(as<PinLockedOut>(check("9999")).remaining, wait);
        nowMs += wait.count();
    }
    EXPECT_EQ(check(" \u0661\u0662\u0663\u0664 "), PinCheckResult(PinAccepted{})) << "Arabic-Indic digits, trimmed";
    EXPECT_EQ(controller->lockout(), LockoutState{});
    EXPECT_EQ(storedLockout(), LockoutState{});
    // The level is cleared along with the count, or this first wrong try would start another wait
    // instead of leaving 4 tries.
    EXPECT_EQ(as<PinWrong>(check("0000")).triesLeft, 4) << "a correct PIN starts the count afresh";
}

// A stored end time depends on the clock, so a clock set back would stretch the wait by the same
// amount unless it is limited to the level's full wait.
TEST_F(Parental, ClockMovedBackLeavesAtMostTheFullWait)
{
    startWithPin();
    // Level 3 stands for 120 s, which is 30 s doubled twice, and matches the end time written
    // next.
    runTask(store.write(settings::parentalLockoutLevel, qint64(3)));
    runTask(store.write(settings::parentalLockoutUntilMs, kStartMs + 120'000));
    // A new controller has to load the lockout just written, as it would after a restart.
    controller.reset();
    start();
    // One hour back puts the stored end 3,720 s ahead, and the remaining wait is cut to the 120 s
    // of level 3.
    nowMs = kStartMs - 3'600'000;
    EXPECT_EQ(controller->remainingLockout(), 120s);
    EXPECT_TRUE(waitUntil([&] { return storedLockout().untilMs == nowMs + 120'000; }))
        << "the clamped end is written without waiting for it";
    EXPECT_EQ(as<PinLockedOut>(check("1234")).remaining, 120s);
    // The original end is still an hour away on the moved clock; the right PIN passes because the
    // shortened end has replaced it.
    nowMs += 120'000;
    EXPECT_EQ(check("1234"), PinCheckResult(PinAccepted{}));
}

TEST_F(Parental, LoadClearsAPinLeftWithParentalControlOff)
{
    // Only the hash is written and the enabled setting stays off, which makes this hash a leftover
    // that the load has to clear.
    runTask(store.write(settings::parentalPinHash,
                        QStringLiteral("pbkdf2-sha256$30000$AAECAwQFBgc$CdIrZ2hU1hlj6pH757gFwVJJNQGkfmxFuQ5HigxGnPg")));
    start();
    EXPECT_FALSE(controller->isActive());
    EXPECT_EQ(store.read(settings::parentalPinHash), QString());
    // The row is not deleted: it stays in the table with an empty JSON string as its value.
    EXPECT_EQ(rows()["parental.pinHash"], "\"\"");
    EXPECT_EQ(check("5555"), PinCheckResult(PinAccepted{})) << "no PIN stored: any four digits pass";

    // The controller is active only with both the setting and a PIN, so even a category whose name
    // would lock it automatically stays open.
    runTask(store.write(settings::parentalEnabled, true));
    EXPECT_FALSE(controller->isActive()) << "on without a PIN counts as off";
    const qint64 id = category(1, Section::live, "7", "XXX");
    EXPECT_FALSE(controller->isCategoryLocked(lockable(id, 1, Section::live, "7", "XXX")));
}

// Follows one locked category through its temporary unlock: the PIN opens it once for the whole
// stay, and leaving the application closes it again without touching the lock.
TEST_F(Parental, UnlockLastsUntilTheApplicationIsLeft)
{
    startWithPin();
    const qint64 id = category(1, Section::live, "7", "Night");
    const LockableCategory night = lockable(id, 1, Section::live, "7", "Night");
    typedPin = "1234";
    // A PIN exists, so changing a lock goes through the prompt, which types the right one.
    ASSERT_TRUE(runTask(controller->setCategoryLock(night, true)));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].first, PinPurpose::changeLocks);

    prompts.clear();
    // The PIN given for changing the lock does not open the category. This query also asks nothing
    // itself: the next call brings the first and only prompt.
    EXPECT_FALSE(runTask(controller->mayOpenCategory(night)));
    EXPECT_TRUE(runTask(controller->ensureCategoryUnlocked(night)));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], std::make_pair(PinPurpose::openCategory, std::optional<qint64>(id)));
    // The prompt callback receives just the id, and the name can be looked up by that id.
    EXPECT_EQ(controller->rememberedName(id), "Night");
    EXPECT_TRUE(runTask(controller->ensureCategoryUnlocked(night))) << "no second prompt";
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(controller->isCategoryLocked(night)) << "the lock itself stays";

    AppLeaveWatch leave;
    // The test makes this connection itself. The relock runs directly inside the signal, so the
    // check after hide() needs no wait.
    QObject::connect(&leave, &AppLeaveWatch::left, controller.get(), &ParentalController::relockTemporaryUnlocks);
    QWindow window;
    window.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(runTask(controller->mayOpenCategory(night))) << "showing a window keeps the unlock";
    window.hide();
    EXPECT_FALSE(runTask(controller->mayOpenCategory(night))) << "hiding it locks again";

    // An empty PIN cancels the prompt, yet the prompt still counts, which shows that the relock
    // made the controller ask again.
    typedPin.clear();
    EXPECT_FALSE(runTask(controller->ensureCategoryUnlocked(night)));
    EXPECT_EQ(prompts.size(), 2u);
}

// The window system may report the minimised state later, so this waits for the signal, and it
// accepts more than one.
TEST_F(Parental, MinimisingTheWindowCountsAsLeaving)
{
    AppLeaveWatch leave;
    int left = 0;
    QObject::connect(&leave, &AppLeaveWatch::left, [&] { ++left; });
    QWindow window;
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(left, 0);
    window.showMinimized();
    EXPECT_TRUE(waitUntil([&] { return left > 0; }, 2s));
}

// A restore needs a recent PIN of its own purpose; the window is measured on the test clock from
// the moment of acceptance.
TEST_F(Parental, RestoreNeedsAPinAcceptedWithinTwoMinutes)
{
    start();
    EXPECT_TRUE(controller->isRestoreUnlocked()) << "nothing to protect";
    // Setting a PIN ends the free access and does not itself count as an accepted PIN for a
    // restore.
    runTask(controller->setPin("1234"));
    EXPECT_FALSE(controller->isRestoreUnlocked());
    EXPECT_EQ(check("1234", PinPurpose::restoreBackup), PinCheckResult(PinAccepted{}));
    // The PIN was accepted at the start time: after 119 s the unlock holds, and at exactly 120 s
    // it is over.
    nowMs += 119'000;
    EXPECT_TRUE(controller->isRestoreUnlocked());
    nowMs += 1'000;
    EXPECT_FALSE(controller->isRestoreUnlocked());
    // Now lies 1 ms before the acceptance. A negative age does not count as recent, so setting the
    // clock back cannot prolong the unlock.
    nowMs = kStartMs - 1;
    EXPECT_FALSE(controller->isRestoreUnlocked()) << "a clock moved back before the PIN";
    nowMs = kStartMs;
    EXPECT_EQ(check("1234", PinPurpose::parentalSettings), PinCheckResult(PinAccepted{}));
    runTask(controller->changePin("4321"));
    // After the change the old PIN is an ordinary wrong try and uses up one of the five.
    EXPECT_EQ(check("1234"), PinCheckResult(PinWrong{4}));
    EXPECT_EQ(check("4321", PinPurpose::restoreBackup), PinCheckResult(PinAccepted{}));
    // Without a PIN there is nothing to protect, so restores are open again, as they were at the
    // start.
    runTask(controller->turnOff());
    EXPECT_TRUE(controller->isRestoreUnlocked());
}

// Walks one lock through its states: refused without a PIN, placed with a new one, kept but idle
// while the control is off, and in force again under another PIN.
TEST_F(Parental, LocksWithoutAPinAskForOneAndSurviveTurningOff)
{
    start();
    const qint64 id = category(1, Section::movie, "3", "Horror");
    const LockableCategory horror = lockable(id, 1, Section::movie, "3", "Horror");
    // With no PIN yet, locking opens the PIN setup first; the cancelled setup leaves neither a PIN
    // nor a lock row.
    EXPECT_FALSE(runTask(controller->setCategoryLock(horror, true))) << "the PIN setup was cancelled";
    EXPECT_EQ(setups, 1);
    EXPECT_TRUE(runTask(ParentalLocksDao(*db).all()).empty());

    newPin = "2468";
    // typedPin is still empty here, so a PIN prompt would have been cancelled: the PIN just set up
    // is enough for this first lock.
    EXPECT_TRUE(runTask(controller->setCategoryLock(horror, true)));
    EXPECT_TRUE(controller->isActive());
    EXPECT_EQ(controller->lockStateOf(horror), CategoryLockState::locked);
    typedPin = "2468";
    // The repeated lock returns false because the category was already locked, but the stored name
    // is still brought up to date.
    auto renamed = horror;
    renamed.name = "Horror films";
    EXPECT_FALSE(runTask(controller->setCategoryLock(renamed, true))) << "already locked";
    EXPECT_EQ(runTask(ParentalLocksDao(*db).all()).at(0).name, "Horror films");

    // Turning off keeps the lock rows. lockStateOf() still shows such a lock as inactive, while
    // isCategoryLocked() answers whether it applies now.
    runTask(controller->turnOff());
    EXPECT_EQ(controller->lockStateOf(horror), CategoryLockState::lockedInactive);
    EXPECT_FALSE(controller->isCategoryLocked(horror));
    prompts.clear();
    typedPin.clear();
    // This category was never locked, so the call has nothing to remove and returns false.
    EXPECT_FALSE(runTask(controller->setCategoryLock(lockable(99, 1, Section::movie, "nope"), false)));
    EXPECT_TRUE(prompts.empty()) << "unlocking without a PIN asks nothing";
    // A different PIN from the first one: the kept locks are not tied to the PIN they were placed
    // under.
    runTask(controller->setPin("1357"));
    EXPECT_TRUE(controller->isCategoryLocked(horror)) << "the kept lock applies again";

    // The word "Adult" in a name is not enough for the automatic lock, so this channel stays open
    // until its flag is set.
    const LockableCategory swim = lockable(id + 1, 1, Section::live, "a", "Adult Swim");
    EXPECT_EQ(controller->lockStateOf(swim), CategoryLockState::none);
    auto flagged = swim;
    flagged.isAdult = true;
    EXPECT_EQ(controller->lockStateOf(flagged), CategoryLockState::autoAdult);
    runTask(controller->setAutoLockAdult(false));
    EXPECT_EQ(controller->lockStateOf(flagged), CategoryLockState::none);
}

// Writes around the controller, straight to the lock table and the settings store, to show that it
// watches both and does not rely on its own methods being called.
TEST_F(Parental, FollowsLocksAndSettingsWrittenElsewhere)
{
    startWithPin();
    int changes = 0;
    QObject::connect(controller.get(), &ParentalController::changed, [&] { ++changes; });
    const qint64 id = category(2, Section::series, "s1", "Drama");
    const LockableCategory drama = lockable(id, 2, Section::series, "s1", "Drama");
    runTask(ParentalLocksDao(*db).lock(2, Section::series, "s1", "Drama"));
    EXPECT_TRUE(waitUntil([&] { return controller->isCategoryLocked(drama); }));
    // Only the playlist row is deleted here; its lock goes with it and the controller notices.
    exec("DELETE FROM playlists WHERE id = 2");
    EXPECT_TRUE(waitUntil([&] { return !controller->isCategoryLocked(drama); })) << "gone with its playlist";

    // A settings change reaches the controller at once, so no wait is needed, unlike the database
    // changes above.
    runTask(store.write(settings::parentalPinHash, QString()));
    EXPECT_FALSE(controller->isActive());
    // At least one change each for the new lock, its removal and the cleared PIN; extra signals
    // are allowed.
    EXPECT_GE(changes, 3);
}

// Refusal has to come before the first write, or a failed setPin() could leave the control on
// without a usable PIN.
TEST_F(Parental, AMalformedNewPinIsRefusedBeforeAnythingIsWritten)
{
    start();
    // Caught by hand and not with EXPECT_THROW because the parameter name and the exact message
    // are checked too.
    try {
        runTask(controller->setPin("12345"));
        FAIL() << "no error";
    } catch (const PinArgumentError &e) {
        EXPECT_EQ(e.parameter(), "pin");
        EXPECT_STREQ(e.what(), "Invalid argument (pin): expected exactly 4 digits");
    }
    EXPECT_THROW(runTask(controller->changePin("abcd")), PinArgumentError);
    EXPECT_FALSE(store.read(settings::parentalEnabled));
    EXPECT_EQ(store.read(settings::parentalPinHash), QString());
}

// Clearing a leftover PIN is a write, so a settings table that refuses writes makes the
// controller's load fail; once writes work again, a retry finishes it.
TEST_F(Parental, AFailedLoadFailsTheChecksUntilARetrySucceeds)
{
    auto table = std::make_shared<MemorySettingsTable>();
    // There is no enabled row beside it, so the load must try to clear this hash.
    table->rows["parental.pinHash"] = "\"pbkdf2-sha256$30000$AAECAwQFBgc$CdIrZ2hU1hlj6pH757gFwVJJNQGkfmxFuQ5HigxGnPg\"";
    SettingsStore failing(table);
    runTask(failing.load());
    // Set only after the store has read its rows, so that the failure hits the controller's load
    // and not the store's.
    table->failWrites = true;
    start(failing);
    EXPECT_TRUE(controller->loadFailed());
    EXPECT_FALSE(controller->isActive());
    // isActive() is already false here, so this answer cannot rest on it: with a stored hash and
    // no finished load, restores stay closed.
    EXPECT_FALSE(controller->isRestoreUnlocked()) << "a stored hash protects restores until loaded";
    // The check passes on the error of the failed load and does not judge the PIN, since "no PIN"
    // would let any four digits pass.
    EXPECT_THROW(runTask(controller->verifyPin("1234", std::nullopt, PinPurpose::parentalSettings)), TableFailure);
    // A retry that fails does not throw; the outcome shows only in loadFailed().
    runTask(controller->retryLoad());
    EXPECT_TRUE(controller->loadFailed()) << "the retry fails the same way";
    table->failWrites = false;
    runTask(controller->retryLoad());
    EXPECT_TRUE(controller->isLoaded());
    EXPECT_EQ(failing.read(settings::parentalPinHash), QString());
}

// Collects the sets of one playlist and counts them exactly, so both a missing set and a needless
// one fail the test. The sets change through a lock, a new row id, a temporary unlock and turning
// the control off.
TEST_F(Parental, ExcludedIdsComeOnceEverySectionHasArrivedAndOnlyWhenTheyChange)
{
    startWithPin();
    // All three sections of playlist 1 get a row, because the first set waits until each section
    // has been read.
    const qint64 live = category(1, Section::live, "l1", "News");
    // This one is excluded by its name, the series category below by its adult flag, and the movie
    // category by a lock.
    const qint64 liveAdult = category(1, Section::live, "l2", "XXX Live");
    const qint64 movie = category(1, Section::movie, "m1", "Horror");
    const qint64 series = category(1, Section::series, "s1", "Late", 1, true);
    // It has the same provider id as "News" in playlist 1 and is locked below; neither may show up
    // in the sets of playlist 1.
    category(2, Section::live, "l1", "Other playlist");
    runTask(ParentalLocksDao(*db).lock(1, Section::movie, "m1", "Horror"));
    runTask(ParentalLocksDao(*db).lock(2, Section::live, "l1", "Other"));
    // The watch starts only after the controller has seen the lock; otherwise the first set could
    // come without the movie category.
    ASSERT_TRUE(waitUntil([&] { return controller->isCategoryLocked(lockable(movie, 1, Section::movie, "m1")); }));

    auto log = startCollecting(controller->watchExcludedCategoryIds(1));
    ASSERT_TRUE(waitUntil([&] { return !log->values.empty(); }));
    EXPECT_EQ(log->values[0], (QSet<qint64>{liveAdult, movie, series})) << "the first set already holds every section";

    // Neither name locks the category, so the set stays equal. Had the rename emitted one, it
    // would stand at index 1, where the set with the new lock is expected.
    exec("UPDATE categories SET name = 'World News' WHERE id = ?", {live});
    typedPin = "1234";
    ASSERT_TRUE(runTask(controller->setCategoryLock(lockable(live, 1, Section::live, "l1"), true)));
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 2; }));
    EXPECT_EQ(log->values[1], (QSet<qint64>{live, liveAdult, movie, series}))
        << "a rename that changes nothing emitted nothing";

    // A refresh that gives the movie category a new row id (removed and
    // offered again in one write): the lock follows the provider's id.
    const qint64 movieAgain = runTask(db->transaction([movie](SqlConnection &c) {
        // One transaction hides the moment without a movie category from the watch, which could
        // otherwise emit an extra set in between.
        c.executeWrite(QStringLiteral("DELETE FROM categories WHERE id = ?"), {movie});
        c.executeWrite(QStringLiteral("UPDATE playlist_sections SET cur_gen = 2, max_gen = 2 WHERE playlist_id = 1 "
                                      "AND section = 'movie'"));
        return c
            .execute(QStringLiteral("INSERT INTO categories (playlist_id, section, ext_id, name, first_seen_gen, "
                                    "last_seen_gen) VALUES (1, 'movie', 'm1', 'Horror', 2, 2)"))
            .lastInsertRowId;
    }));
    // Categories added after the movie one still hold higher ids, so the new row cannot get the
    // freed id back.
    ASSERT_NE(movieAgain, movie);
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 3; }));
    EXPECT_EQ(log->values[2], (QSet<qint64>{live, liveAdult, movieAgain, series}));
    EXPECT_TRUE(controller->isCategoryLocked(lockable(movieAgain, 1, Section::movie, "m1")));

    // The temporary unlock takes the category out of the set although its lock row remains.
    EXPECT_TRUE(runTask(controller->ensureCategoryUnlocked(lockable(live, 1, Section::live, "l1"))));
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 4; }));
    EXPECT_EQ(log->values[3], (QSet<qint64>{liveAdult, movieAgain, series})) << "unlocked for this run";

    runTask(controller->turnOff());
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 5; }));
    EXPECT_TRUE(log->values[4].isEmpty());
    // Lets the pending reads finish first, so that a late sixth set would be counted too.
    ASSERT_TRUE(waitUntil([&] { return db->watchesSettled() && controller->excludedIdsSettled(); }));
    EXPECT_EQ(log->values.size(), 5u);
    EXPECT_FALSE(log->ended);
    // Destroying the controller must end the stream without an error; a listener would otherwise
    // wait for sets that can no longer come.
    controller.reset();
    EXPECT_TRUE(log->ended) << "the stream ends with the controller";
    EXPECT_FALSE(log->error);
}

// Watches the lock table without the controller and groups the provider ids by section, starting
// with an empty result.
TEST_F(Parental, LockedExtIdsBySectionFollowTheTable)
{
    start();
    auto log = startCollecting(watchLockedExtIdsBySection(*db, 1));
    ASSERT_TRUE(waitUntil([&] { return !log->values.empty(); }));
    EXPECT_TRUE(log->values[0].empty());
    ParentalLocksDao locks(*db);
    runTask(locks.lock(1, Section::movie, "b", "B"));
    runTask(locks.lock(1, Section::movie, "a", "A"));
    runTask(locks.lock(1, Section::live, "c", "C"));
    // Written with raw SQL because the section name is not one the lock methods are given here;
    // the watch lists its "d" under live.
    exec("INSERT INTO parental_locks (playlist_id, section, category_ext_id, name) VALUES (1, 'radio', 'd', 'D')");
    const LockedExtIdsBySection expected{{Section::live, {"c", "d"}}, {Section::movie, {"b", "a"}}};
    // Compares only the latest result, since the four writes may arrive as several sets or
    // together.
    EXPECT_TRUE(waitUntil([&] { return log->values.back() == expected; }));
    EXPECT_EQ(toString(ParentalLock{1, Section::movie, "b", "B"}), "ParentalLock(movie/b, playlist 1)");
}

// Takes the held value through loading, a first set, the control turned off, a failed read and a
// retry, counting the change signals at each step.
TEST_F(Parental, ExcludedIdsValueLoadsFollowsTheControllerAndKeepsItsSetWhenTheWatchFails)
{
    startWithPin();
    const qint64 adult = category(1, Section::live, "l1", "XXX Live");
    category(1, Section::movie, "m1", "Horror");
    category(1, Section::series, "s1", "Drama");
    ExcludedCategoryIds excluded(*controller, 1);
    int changes = 0;
    QObject::connect(&excluded, &ExcludedCategoryIds::changed, [&] { ++changes; });
    EXPECT_FALSE(excluded.hasValue()) << "loading until the first set";
    // Before the first set the filter is already on but names no ids, so a reader must look at
    // hasValue() to tell loading from an empty set.
    EXPECT_EQ(excluded.filter(), (ParentalFilter{true, {}}));

    ASSERT_TRUE(waitUntil([&] { return excluded.hasValue(); }));
    EXPECT_EQ(excluded.filter(), (ParentalFilter{true, {adult}}));
    runTask(controller->turnOff());
    ASSERT_TRUE(waitUntil([&] { return excluded.value().empty(); }));
    EXPECT_EQ(excluded.filter(), (ParentalFilter{false, {}}));
    // One signal for the first set and one for turning off; creating the value sends none.
    EXPECT_EQ(changes, 2);

    // The category table changes under the watch so that its next read fails.
    exec("ALTER TABLE categories RENAME TO categories_old");
    exec("CREATE TABLE categories (id INTEGER PRIMARY KEY)");
    exec("INSERT INTO categories (id) VALUES (1)");
    ASSERT_TRUE(waitUntil([&] { return excluded.failed(); }));
    EXPECT_FALSE(excluded.errorText().isEmpty());
    EXPECT_TRUE(excluded.hasValue()) << "the last set stays";
    // The failure itself is the third change, so a listener learns of it although the set stayed
    // the same.
    EXPECT_EQ(changes, 3);

    // The real table has to be back before reread(), or the new watch would fail like the old one.
    exec("DROP TABLE categories");
    exec("ALTER TABLE categories_old RENAME TO categories");
    excluded.reread();
    EXPECT_FALSE(excluded.failed());
    EXPECT_EQ(changes, 4) << "the retry clears the failure at once";
    // The failure was cleared before the new read had finished, so only after settling does a
    // clear state prove that the read worked.
    ASSERT_TRUE(waitUntil([&] { return db->watchesSettled() && controller->excludedIdsSettled(); }));
    EXPECT_FALSE(excluded.failed()) << "the new watch reads again";
    EXPECT_TRUE(excluded.value().empty());
}

// Reads the values through the provider container, which creates its own controller over the
// fixture's store and database.
TEST_F(Parental, ExcludedIdsProviderKeepsOneValuePerPlaylist)
{
    // The deleters do nothing because the fixture owns both objects; a normal shared pointer would
    // destroy them a second time.
    std::shared_ptr<CatalogDatabase> shared(db.get(), [](CatalogDatabase *) {});
    std::shared_ptr<SettingsStore> settings(&store, [](SettingsStore *) {});
    ProviderContainer container(
        {settingsStoreProvider().overrideWithValue(settings), catalogDatabaseProvider().overrideWithValue(shared)});
    const auto first = container.read(excludedCategoryIdsProvider(1));
    EXPECT_EQ(container.read(excludedCategoryIdsProvider(1)), first);
    const auto second = container.read(excludedCategoryIdsProvider(2));
    EXPECT_NE(second, first);
    EXPECT_EQ(second->playlistId(), 2);
    // This is the container's controller; the local name hides the fixture's member, which stays
    // empty because start() is not called.
    auto controller = container.read(parentalControllerProvider());
    ASSERT_TRUE(waitUntil([&] { return controller->isLoaded(); }));
    // All three sections of playlist 2 are filled in, since its value gets no first set before
    // each has arrived.
    category(2, Section::live, "l1", "News");
    category(2, Section::movie, "m1", "Films");
    category(2, Section::series, "s1", "Shows");
    EXPECT_TRUE(waitUntil([&] { return second->hasValue(); }));
    EXPECT_EQ(second->filter(), (ParentalFilter{false, {}})) << "no PIN: nothing is hidden";
    // Disposed while the fixture's store and database still exist, as the container's objects work
    // on them.
    container.dispose();
}

} // namespace
