/*
 * Keeps the PIN hash, the on/off switch, the locks and the temporary unlocks in memory and answers
 * queries from these copies. A load from the settings and the locks table fills them, then watches
 * keep them current. Changes emit changed(), which also wakes the excluded-id streams to work out
 * their sets again. The load and the locks watch can outlast the object, so they hold a weak
 * reference to alive_ and test it after waiting.
 */
#include "parental/parental_controller.h"

#include "data/catalog_dao.h"
#include "frame/async/run_later.h"
#include "parental/adult_names.h"

#include <algorithm>

namespace torvel {

namespace {

// Feeds just the count of remaining tries in PinWrong; the wait itself comes from LockoutState.
constexpr int kTriesBeforeWait = 5;

// A write whose outcome nobody waits for; a failure is dropped.
QCoro::Task<void> writeIgnoringFailure(SettingsStore &store, Setting<qint64> setting, qint64 value)
{
    try {
        co_await store.write(setting, value);
    } catch (...) {}
}

// Follows a watch for as long as its owner lives; the owner's callbacks run
// only while it does.
template <typename T, typename OnValue>
QCoro::Task<void> followWhileAlive(QCoro::AsyncGenerator<T> stream, std::weak_ptr<int> alive, OnValue onValue)
{
    try {
        auto it = co_await stream.begin();
        while (it != stream.end()) {
            // onValue may capture the owner, so this test has to come before each call.
            if (alive.expired())
                co_return;
            onValue(*it);
            co_await ++it;
        }
    } catch (...) {
        // The owner ignores errors of this watch.
    }
}

// Disconnects when the scope ends, also when a suspended coroutine holding it is destroyed.
struct ConnectionGuard {
    QMetaObject::Connection connection;
    ~ConnectionGuard() { QObject::disconnect(connection); }
};

} // namespace

// One listener of the excluded ids: the latest list of each section, whether
// anything changed since the last look, and the listener's wait.
struct detail::ExcludedIdsRun : std::enable_shared_from_this<ExcludedIdsRun> {
    CategoriesBySection lists;
    std::exception_ptr error;
    // Remembers a change that came while nobody was waiting, so that the next wait returns at
    // once.
    bool dirty = false;
    bool ended = false;  // a category watch ended with the database
    bool closed = false; // the controller goes away
    // Set while a wake is queued, so several touches in a row lead to one resume.
    bool wakePending = false;
    std::coroutine_handle<> waiter;

    // Wakes the listener from the event loop, after the caller has returned.
    void touch()
    {
        dirty = true;
        if (wakePending)
            return;
        wakePending = true;
        runLater([weak = weak_from_this()] {
            const auto run = weak.lock();
            if (!run)
                return;
            // Cleared before resuming, so a touch made by the resumed code queues a wake of its
            // own. The waiter is taken out first for a like reason: the listener may store itself
            // again while it runs.
            run->wakePending = false;
            if (auto h = std::exchange(run->waiter, {}))
                h.resume();
        });
    }
    // Ends the listener's stream now, as the database's watches end when it closes.
    void closeNow()
    {
        // Resumes directly instead of through the event loop, because the controller's destructor
        // can't wait for a later turn.
        closed = true;
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }

    struct Wait {
        explicit Wait(ExcludedIdsRun *r) : run(r) {}
        Wait(const Wait &) = delete;
        // The run can outlive the listener. Without this, a stream destroyed while suspended would
        // leave a handle that a queued wake resumes after its frame is gone.
        ~Wait()
        {
            if (handle && run->waiter == handle)
                run->waiter = {};
        }
        bool await_ready() const noexcept { return run->dirty || run->closed || run->ended; }
        void await_suspend(std::coroutine_handle<> h) noexcept
        {
            handle = h;
            run->waiter = h;
        }
        void await_resume() noexcept {}

        ExcludedIdsRun *run;
        std::coroutine_handle<> handle;
    };
    Wait next() { return Wait(this); }
};

namespace {

QCoro::Task<void> feedSection(QCoro::AsyncGenerator<std::vector<CategoryRow>> stream, Section section,
                              std::weak_ptr<detail::ExcludedIdsRun> run)
{
    try {
        auto it = co_await stream.begin();
        while (it != stream.end()) {
            const auto state = run.lock();
            if (!state)
                co_return;
            const std::vector<CategoryRow> &rows = *it;
            std::vector<LockableCategory> list;
            list.reserve(rows.size());
            for (const CategoryRow &row : rows)
                list.push_back(LockableCategory::fromRow(row));
            state->lists[section] = std::move(list);
            state->touch();
            co_await ++it;
        }
        // Reached when the stream ends normally; the listener then ends its own stream too.
        if (const auto state = run.lock()) {
            state->ended = true;
            state->touch();
        }
    } catch (...) {
        if (const auto state = run.lock()) {
            state->error = std::current_exception();
            state->touch();
        }
    }
}

} // namespace

// The base is initialised before the members, so the message is built before parameter is moved
// away.
PinArgumentError::PinArgumentError(QString parameter)
    : std::invalid_argument("Invalid argument (" + parameter.toStdString() + "): expected exactly 4 digits"),
      parameter_(std::move(parameter))
{}

ParentalController::ParentalController(SettingsStore &settings, CatalogDatabase &db,
                                       std::shared_ptr<const PinHasher> hasher, PinPrompt prompt, PinSetup pinSetup,
                                       TimeSource clock, QObject *parent)
    : QObject(parent), settings_(settings), db_(db), hasher_(std::move(hasher)), prompt_(std::move(prompt)),
      pinSetup_(std::move(pinSetup)), clock_(std::move(clock))
{
    // Comes last because the load's coroutine starts running inside this call and uses the
    // members.
    startLoad();
}

ParentalController::~ParentalController()
{
    // Coroutines still under way see this and stop touching the controller;
    // the excluded-id streams end here.
    alive_.reset();
    const auto runs = std::move(excludedRuns_);
    for (const auto &weak : runs)
        if (const auto run = weak.lock())
            run->closeNow();
}

// ---- load -------------------------------------------------------------------

void ParentalController::startLoad()
{
    // Each attempt gets a new completer; loading_ lets retryLoad() join a running attempt instead
    // of starting a second.
    loading_ = true;
    loadDone_ = makeCompleter();
    runLoad(loadDone_);
}

QCoro::Task<void> ParentalController::runLoad(CompleterPtr done)
{
    std::weak_ptr<int> alive = alive_;
    std::exception_ptr error;
    try {
        co_await loadSteps(alive);
    } catch (...) {
        error = std::current_exception();
    }
    if (alive.expired())
        co_return;
    // The results are stored before complete(), so whoever waits on it finds loaded_ or loadError_
    // already set.
    loading_ = false;
    loadError_ = error;
    loadFailed_ = bool(error);
    if (!error) {
        loaded_ = true;
        startWatching();
    }
    done->complete();
    notify();
}

QCoro::Task<void> ParentalController::loadSteps(std::weak_ptr<int> alive)
{
    QString hash = settings_.read(settings::parentalPinHash);
    const bool enabled = settings_.read(settings::parentalEnabled);
    // A PIN never survives with parental control off.
    if (!hash.isEmpty() && !enabled) {
        co_await settings_.write(settings::parentalPinHash, QString());
        if (alive.expired())
            co_return;
        hash.clear();
    }
    ParentalLocksDao locks(db_);
    const std::vector<ParentalLockRow> rows = co_await locks.all();
    if (alive.expired())
        co_return;
    // Assigned together after the last wait: a load that fails earlier leaves these fields alone,
    // and no reader sees half of them.
    pinHash_ = hash;
    enabled_ = enabled;
    autoLockAdult_ = settings_.read(settings::parentalAutoLockAdult);
    lockout_ = {settings_.read(settings::parentalFailedAttempts), settings_.read(settings::parentalLockoutLevel),
                settings_.read(settings::parentalLockoutUntilMs)};
    lockedCategories_ = lockKeysOf(rows);
}

QCoro::Task<void> ParentalController::waitForLoad()
{
    if (loaded_)
        co_return;
    const CompleterPtr done = loadDone_;
    co_await awaitCompleter(done);
    if (!loaded_ && loadError_)
        std::rethrow_exception(loadError_);
}

QCoro::Task<void> ParentalController::retryLoad()
{
    if (loaded_)
        co_return;
    if (!loading_)
        startLoad();
    const CompleterPtr done = loadDone_;
    co_await awaitCompleter(done);
}

void ParentalController::startWatching()
{
    if (watching_)
        return;
    watching_ = true;
    settingWatches_.push_back(settings_.watch(settings::parentalEnabled, [this](const SettingValue &v) {
        const bool value = std::get<bool>(v);
        if (value == enabled_)
            return;
        enabled_ = value;
        // Unlocks from before the switch-on don't carry over; with control off they have no
        // effect, so that case leaves them.
        if (value)
            unlockedCategoryIds_.clear();
        notify();
    }));
    settingWatches_.push_back(settings_.watch(settings::parentalPinHash, [this](const SettingValue &v) {
        const QString &value = std::get<QString>(v);
        if (value == pinHash_)
            return;
        pinHash_ = value;
        // A different PIN ends both the temporary unlocks and the restore window earned with the
        // old one.
        unlockedCategoryIds_.clear();
        lastUnlockAt_.clear();
        notify();
    }));
    settingWatches_.push_back(settings_.watch(settings::parentalAutoLockAdult, [this](const SettingValue &v) {
        const bool value = std::get<bool>(v);
        if (value == autoLockAdult_)
            return;
        autoLockAdult_ = value;
        notify();
    }));
    ParentalLocksDao locks(db_);
    followWhileAlive(locks.watchAll(), alive_,
                     [this](const std::vector<ParentalLockRow> &rows) { takeLockRows(rows); });
}

void ParentalController::takeLockRows(const std::vector<ParentalLockRow> &rows)
{
    QSet<LockKey> keys = lockKeysOf(rows);
    // Row changes that leave the keys alone, such as a new name, aren't announced.
    if (keys == lockedCategories_)
        return;
    lockedCategories_ = std::move(keys);
    notify();
}

void ParentalController::notify() { emit changed(); }

// ---- queries ------------------------------------------------------------------

bool ParentalController::isActive() const { return loaded_ && !pinHash_.isEmpty() && enabled_; }

// Ignores temporary unlocks; mayOpenCategory() and excludedCategoryIds() test those first.
bool ParentalController::isCategoryLocked(const LockableCategory &category) const
{
    if (!isActive())
        return false;
    if (lockedCategories_.contains(LockKey::of(category)))
        return true;
    return autoLockAdult_ && (category.isAdult || hasAdultName(category.name));
}

bool ParentalController::hasAdultName(const QString &name) const
{
    // Bounded: a catalog's names are a few thousand; past the bound the table
    // starts again.
    constexpr qsizetype kRemembered = 50'000;
    // The verdict depends on the name alone, so a remembered one doesn't go stale.
    if (const auto it = adultNames_.constFind(name); it != adultNames_.cend())
        return *it;
    if (adultNames_.size() >= kRemembered)
        adultNames_.clear();
    const bool adult = isAdultCategoryName(name);
    adultNames_.insert(name, adult);
    return adult;
}

CategoryLockState ParentalController::lockStateOf(const LockableCategory &category) const
{
    // An explicit lock wins over the automatic one and is still reported with control off; an
    // adult name alone then gives none.
    if (lockedCategories_.contains(LockKey::of(category)))
        return isActive() ? CategoryLockState::locked : CategoryLockState::lockedInactive;
    return isCategoryLocked(category) ? CategoryLockState::autoAdult : CategoryLockState::none;
}

bool ParentalController::isUnlockedAt(PinPurpose purpose, UtcTime now) const
{
    const auto it = lastUnlockAt_.find(purpose);
    if (it == lastUnlockAt_.end())
        return false;
    const auto elapsed = now - it->second;
    // A clock set back makes elapsed negative, which counts as not unlocked. Exactly
    // kRestoreWindow is already too late.
    return elapsed >= std::chrono::microseconds(0) && elapsed < kRestoreWindow;
}

bool ParentalController::isRestoreUnlocked() const
{
    // Before the load pinHash_ is still empty, so the stored hash is asked instead.
    if (!loaded_)
        return settings_.read(settings::parentalPinHash).isEmpty();
    if (!isActive())
        return true;
    return isUnlockedAt(PinPurpose::restoreBackup, clock_());
}

QSet<qint64> ParentalController::excludedCategoryIds(qint64 playlistId, const CategoriesBySection &categories) const
{
    QSet<qint64> ids;
    if (!isActive())
        return ids;
    for (const auto &[section, list] : categories) {
        for (const LockableCategory &c : list) {
            // A temporary unlock beats both kinds of lock. It goes by row id, while the lock below
            // goes by ext id.
            if (unlockedCategoryIds_.contains(c.categoryId))
                continue;
            const bool locked = lockedCategories_.contains({c.categoryExtId, playlistId, section});
            // Same rule as isCategoryLocked(), with the activity test done once above; the two
            // have to stay in step.
            if (locked || (autoLockAdult_ && (c.isAdult || hasAdultName(c.name))))
                ids.insert(c.categoryId);
        }
    }
    return ids;
}

void ParentalController::clampLockout(UtcTime now)
{
    const LockoutState clamped = lockout_.clampToClock(now);
    if (clamped == lockout_)
        return;
    lockout_ = clamped;
    // Not awaited, because this is an ordinary function; the value in memory is in force already.
    writeIgnoringFailure(settings_, settings::parentalLockoutUntilMs, clamped.untilMs);
}

Millis ParentalController::remainingLockout()
{
    const UtcTime now = clock_();
    clampLockout(now);
    return lockout_.remaining(now);
}

// ---- checks -------------------------------------------------------------------

QCoro::Task<bool> ParentalController::mayOpenCategory(LockableCategory category)
{
    co_await waitForLoad();
    if (isActive() && !unlockedCategoryIds_.contains(category.categoryId))
        co_return !isCategoryLocked(category);
    co_return true;
}

QCoro::Task<bool> ParentalController::ensureCategoryUnlocked(LockableCategory category)
{
    const bool mayOpen = co_await mayOpenCategory(category);
    if (mayOpen)
        co_return true;
    rememberedNames_.insert(category.categoryId, category.name);
    // The prompt's answer is passed on as it is; the unlock itself is recorded by verifyPin().
    auto prompt = prompt_(PinPurpose::openCategory, category.categoryId);
    co_return co_await std::move(prompt);
}

QCoro::Task<bool> ParentalController::confirmPinIfActive(PinPurpose purpose)
{
    co_await waitForLoad();
    if (!isActive())
        co_return true;
    auto prompt = prompt_(purpose, std::nullopt);
    co_return co_await std::move(prompt);
}

QCoro::Task<PinCheckResult> ParentalController::verifyPin(QString pinText, std::optional<qint64> categoryId,
                                                          PinPurpose purpose)
{
    // Malformed input returns before the lockout is read, so it doesn't count as a failed try.
    const std::optional<QString> pin = readFourDigitPin(pinText);
    if (!pin)
        co_return PinMalformed{};
    co_await waitForLoad();
    if (pinHash_.isEmpty())
        co_return PinAccepted{};
    const UtcTime now = clock_();
    clampLockout(now);
    // During a lockout the PIN isn't compared at all, so even the right one is refused and no
    // further failure is added.
    if (const Millis left = lockout_.remaining(now); left > Millis(0))
        co_return PinLockedOut{left};
    const bool correct = co_await verifyPinHash(*pin, pinHash_);
    if (correct) {
        co_await saveLockout({});
        // Other purposes leave the categories closed and just record the time of the unlock.
        if (purpose == PinPurpose::openCategory && categoryId)
            unlockedCategoryIds_.insert(*categoryId);
        lastUnlockAt_[purpose] = now;
        notify();
        co_return PinAccepted{};
    }
    const LockoutState next = lockout_.registerFailure(now);
    co_await saveLockout(next);
    notify();
    if (const Millis left = next.remaining(now); left > Millis(0))
        co_return PinLockedOut{left};
    // At level 0, two failures leave 5 - 2 = 3 tries; at other levels the answer is one try,
    // whatever attempts says.
    co_return PinWrong{next.level == 0 ? std::max(kTriesBeforeWait - int(next.attempts), 0) : 1};
}

QCoro::Task<PinCheckResult> ParentalController::verifyPinQueued(QString pinText, std::optional<qint64> categoryId,
                                                                PinPurpose purpose)
{
    // The pass is held until this coroutine ends, so the next queued check reads the lockout after
    // this one has saved its result.
    const SerialGate::Pass turn = co_await checks_.enter();
    auto check = verifyPin(std::move(pinText), categoryId, purpose);
    co_return co_await std::move(check);
}

QCoro::Task<void> ParentalController::saveLockout(LockoutState state)
{
    // Set before the first write, so checks made during the writes already go by the new state.
    lockout_ = state;
    co_await settings_.write(settings::parentalFailedAttempts, state.attempts);
    co_await settings_.write(settings::parentalLockoutLevel, state.level);
    co_await settings_.write(settings::parentalLockoutUntilMs, state.untilMs);
}

// ---- changes ------------------------------------------------------------------

QCoro::Task<QString> ParentalController::hashNewPin(QString pinText, QString parameter)
{
    const std::optional<QString> pin = readFourDigitPin(pinText);
    if (!pin)
        throw PinArgumentError(std::move(parameter));
    auto hashing = hashPin(*hasher_, *pin);
    co_return co_await std::move(hashing);
}

QCoro::Task<void> ParentalController::setPin(QString pinText)
{
    const QString hash = co_await hashNewPin(std::move(pinText), QStringLiteral("pin"));
    // The switch is stored first: loadSteps() erases a hash found with the switch off, so stopping
    // between the two writes must not leave that pair. turnOff() clears the hash first for the
    // same reason.
    co_await settings_.write(settings::parentalEnabled, true);
    co_await settings_.write(settings::parentalPinHash, hash);
    enabled_ = true;
    pinHash_ = hash;
    unlockedCategoryIds_.clear();
    co_await saveLockout({});
    notify();
}

QCoro::Task<void> ParentalController::changePin(QString newPinText)
{
    const QString hash = co_await hashNewPin(std::move(newPinText), QStringLiteral("newPin"));
    // Unlike setPin(), this leaves the switch and the lockout as they are.
    co_await settings_.write(settings::parentalPinHash, hash);
    pinHash_ = hash;
    unlockedCategoryIds_.clear();
    notify();
}

QCoro::Task<void> ParentalController::turnOff()
{
    co_await settings_.write(settings::parentalPinHash, QString());
    co_await settings_.write(settings::parentalEnabled, false);
    pinHash_.clear();
    enabled_ = false;
    unlockedCategoryIds_.clear();
    lastUnlockAt_.clear();
    co_await saveLockout({});
    notify();
}

QCoro::Task<void> ParentalController::setAutoLockAdult(bool value)
{
    co_await settings_.write(settings::parentalAutoLockAdult, value);
    // Equal after the write means either no change or that the settings watch has taken the value
    // and announced it.
    if (value == autoLockAdult_)
        co_return;
    autoLockAdult_ = value;
    notify();
}

QCoro::Task<bool> ParentalController::setCategoryLock(LockableCategory category, bool lock)
{
    co_await waitForLoad();
    bool permitted = true;
    // With a PIN stored, either change needs a confirmation, which passes unasked while control is
    // off. Without one, locking asks for a PIN to be set up first, and unlocking goes ahead.
    if (!pinHash_.isEmpty()) {
        permitted = co_await confirmPinIfActive(PinPurpose::changeLocks);
    } else if (lock) {
        const bool set = co_await pinSetup_();
        // The setup's answer isn't enough: a lock has no effect without a stored hash.
        permitted = set && !pinHash_.isEmpty();
    }
    if (!permitted)
        co_return false;
    const LockKey key = LockKey::of(category);
    ParentalLocksDao locks(db_);
    if (!lock) {
        const bool deleted = co_await locks.unlock(category.playlistId, category.section, category.categoryExtId);
        if (deleted) {
            lockedCategories_.remove(key);
            unlockedCategoryIds_.remove(category.categoryId);
            notify();
        }
        co_return deleted;
    }
    // Read before the write, since the locks watch may add the key while it runs, and the result
    // tells whether the lock is new.
    const bool known = lockedCategories_.contains(key);
    co_await locks.lock(category.playlistId, category.section, category.categoryExtId, category.name);
    // Locking again closes a category that was open for now. For a key already known that is the
    // one change to announce, and the result stays false.
    const bool wasUnlocked = unlockedCategoryIds_.remove(category.categoryId);
    if (!known) {
        lockedCategories_.insert(key);
        notify();
        co_return true;
    }
    if (wasUnlocked)
        notify();
    co_return false;
}

void ParentalController::relockTemporaryUnlocks()
{
    if (unlockedCategoryIds_.isEmpty())
        return;
    unlockedCategoryIds_.clear();
    notify();
}

// ---- excluded ids ------------------------------------------------------------

bool ParentalController::excludedIdsSettled() const
{
    // True when no listener has work left: each is gone, closed, ended, or waiting with no change
    // noted and no wake queued. No listeners at all also gives true.
    return std::all_of(
        excludedRuns_.begin(), excludedRuns_.end(), [](const std::weak_ptr<detail::ExcludedIdsRun> &weak) {
            const auto run = weak.lock();
            return !run || run->closed || run->ended || (run->waiter && !run->dirty && !run->wakePending);
        });
}

QCoro::AsyncGenerator<QSet<qint64>> ParentalController::watchExcludedCategoryIds(qint64 playlistId)
{
    const std::weak_ptr<int> alive = alive_;
    const auto run = std::make_shared<detail::ExcludedIdsRun>();
    std::erase_if(excludedRuns_, [](const auto &w) { return w.expired(); });
    excludedRuns_.push_back(run);
    const ConnectionGuard link{connect(this, &ParentalController::changed, this, [weak = std::weak_ptr(run)] {
        if (const auto r = weak.lock())
            r->touch();
    })};
    // A failed load is retried elsewhere; the stream starts once one succeeds.
    while (!loaded_) {
        // runLoad() announces its outcome through changed(), which touches the run; a failed load
        // just leads to another round.
        run->dirty = false;
        co_await run->next();
        if (alive.expired())
            co_return;
    }
    for (const Section section : {Section::live, Section::movie, Section::series}) {
        CatalogDao catalog(db_);
        feedSection(catalog.watchVisibleCategories(playlistId, section), section, run);
    }
    std::optional<QSet<qint64>> last;
    while (true) {
        // Cleared before the state is read, so a change arriving during the work or the yield
        // makes the next wait return at once.
        run->dirty = false;
        if (run->error)
            std::rethrow_exception(run->error);
        if (run->ended)
            co_return;
        // Until all three sections have delivered, the set could lack ids, so nothing is yielded.
        if (run->lists.size() == 3) {
            QSet<qint64> ids = excludedCategoryIds(playlistId, run->lists);
            // The first set is yielded even when empty; later ones only if they differ, so after
            // {4, 7} another {4, 7} stays silent.
            if (!last || *last != ids) {
                last = ids;
                co_yield ids;
                if (alive.expired())
                    co_return;
            }
        }
        co_await run->next();
        if (alive.expired())
            co_return;
    }
}

} // namespace torvel
