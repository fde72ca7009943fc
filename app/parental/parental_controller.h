#pragma once
// ParentalController: the one app-wide service that owns what parental
// control knows — the PIN hash, whether parental control is on, whether adult
// categories lock themselves, the lockout counters, the locked categories,
// the categories unlocked with the PIN during this run and the time of the
// last accepted PIN per purpose. Every other part asks it instead of reading
// those values itself, and follows its `changed` signal.
//
// Lives on the UI thread. It loads at creation; until loaded nothing is
// active and every asynchronous check waits for the load (and fails with its
// error when it failed). It keeps its copies in step with the settings and
// the locks table, which a backup restore may rewrite. Calls must have
// settled before the controller is destroyed.

#include "data/catalog_database.h"
#include "frame/async/async_completer.h"
#include "frame/async/serial_gate.h"
#include "frame/clock.h"
#include "frame/settings/settings_store.h"
#include "parental/category_locks.h"
#include "parental/pin_hash.h"
#include "parental/pin_lockout.h"
#include "parental/pin_purpose.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace torvel {

// A PIN text that is not four digits handed to setPin or changePin. Names the
// parameter; the typed text itself is kept out of the message.
class PinArgumentError : public std::invalid_argument {
public:
    explicit PinArgumentError(QString parameter);
    const QString &parameter() const { return parameter_; }

private:
    QString parameter_;
};

enum class CategoryLockState { none, locked, lockedInactive, autoAdult };
TORVEL_ENUM_TABLE(CategoryLockState, {none, u"none"}, {locked, u"locked"}, {lockedInactive, u"lockedInactive"},
                  {autoAdult, u"autoAdult"});

namespace detail {
struct ExcludedIdsRun;
}

// The categories of a playlist by section, as the excluded-ids rule reads them.
using CategoriesBySection = std::map<Section, std::vector<LockableCategory>>;

class ParentalController : public QObject {
    Q_OBJECT
public:
    // Asks for the PIN (the PIN screen installs it); true when a PIN was accepted.
    using PinPrompt = std::function<QCoro::Task<bool>(PinPurpose purpose, std::optional<qint64> categoryId)>;
    // Has the user choose a new PIN; true when one was set.
    using PinSetup = std::function<QCoro::Task<bool>()>;

    static constexpr std::chrono::seconds kRestoreWindow{120};

    ParentalController(SettingsStore &settings, CatalogDatabase &db, std::shared_ptr<const PinHasher> hasher,
                       PinPrompt prompt, PinSetup pinSetup, TimeSource clock = systemUtcNow, QObject *parent = nullptr);
    ~ParentalController() override;

    bool isLoaded() const { return loaded_; }
    bool loadFailed() const { return loadFailed_; }
    // Loaded, a PIN hash stored and parental control on.
    bool isActive() const;
    bool autoLockAdult() const { return autoLockAdult_; }
    // A PIN is stored (parental control may still be off).
    bool hasPin() const { return !pinHash_.isEmpty(); }
    const LockoutState &lockout() const { return lockout_; }

    // Locked when active and it has a lock, or adult (flag or name) while
    // automatic adult locks are on. Temporary unlocks are not considered.
    bool isCategoryLocked(const LockableCategory &category) const;
    CategoryLockState lockStateOf(const LockableCategory &category) const;
    // True within 120 s of a PIN accepted for restoreBackup (or when nothing
    // is to be protected).
    bool isRestoreUnlocked() const;
    // The ids of the listed categories that screens must leave out.
    QSet<qint64> excludedCategoryIds(qint64 playlistId, const CategoriesBySection &categories) const;
    // The time left of the present wait, the counters first clamped to the clock.
    Millis remainingLockout();
    // The name of a category that asked for the PIN, for the prompt's title.
    QString rememberedName(qint64 categoryId) const { return rememberedNames_.value(categoryId); }

    QCoro::Task<bool> mayOpenCategory(LockableCategory category);
    // True at once when it may open; otherwise asks for the PIN.
    QCoro::Task<bool> ensureCategoryUnlocked(LockableCategory category);
    // Asks for the PIN when parental control is active; true otherwise.
    QCoro::Task<bool> confirmPinIfActive(PinPurpose purpose);

    QCoro::Task<PinCheckResult> verifyPin(QString pinText, std::optional<qint64> categoryId, PinPurpose purpose);
    // verifyPin once every check queued before it has settled.
    QCoro::Task<PinCheckResult> verifyPinQueued(QString pinText, std::optional<qint64> categoryId, PinPurpose purpose);

    // Turns parental control on with a new PIN; the counters start afresh.
    QCoro::Task<void> setPin(QString pinText);
    QCoro::Task<void> changePin(QString newPinText);
    // Forgets the PIN and turns parental control off; the locks stay.
    QCoro::Task<void> turnOff();
    QCoro::Task<void> setAutoLockAdult(bool value);
    // Locks or unlocks after the PIN (or, without one, a new PIN for
    // locking). True when the lock set changed.
    QCoro::Task<bool> setCategoryLock(LockableCategory category, bool lock);
    // Settles when a new load (after a failed one) or the running one has.
    QCoro::Task<void> retryLoad();

    // The excluded ids of the playlist's categories: first once the live,
    // movie and series lists have all arrived, then whenever the set changes.
    // Ends with the error of a failing category watch, when the database
    // closes and when the controller goes away.
    QCoro::AsyncGenerator<QSet<qint64>> watchExcludedCategoryIds(qint64 playlistId);
    // Every stream of excluded ids has looked at the latest change it was
    // told of and waits for the next one (with the database's watches
    // settled, nothing more comes until something changes again).
    bool excludedIdsSettled() const;

public slots:
    // The user left the application: categories unlocked with the PIN lock again.
    void relockTemporaryUnlocks();

signals:
    void changed();

private:
    void startLoad();
    QCoro::Task<void> runLoad(CompleterPtr done);
    QCoro::Task<void> loadSteps(std::weak_ptr<int> alive);
    QCoro::Task<void> waitForLoad();
    void startWatching();
    void takeLockRows(const std::vector<ParentalLockRow> &rows);
    void notify();
    QCoro::Task<void> saveLockout(LockoutState state);
    // The hash of a typed new PIN; a text that is not four digits fails with
    // PinArgumentError naming `parameter`.
    QCoro::Task<QString> hashNewPin(QString pinText, QString parameter);
    // Brings the held counters back within one wait of now, writing the new
    // end without waiting for it.
    void clampLockout(UtcTime now);
    bool isUnlockedAt(PinPurpose purpose, UtcTime now) const;
    // isAdultCategoryName, remembered by name: the screens ask again for
    // every category at each change of the locks or the categories.
    bool hasAdultName(const QString &name) const;

    SettingsStore &settings_;
    CatalogDatabase &db_;
    std::shared_ptr<const PinHasher> hasher_;
    PinPrompt prompt_;
    PinSetup pinSetup_;
    TimeSource clock_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    bool loaded_ = false;
    bool loadFailed_ = false;
    bool loading_ = false;
    CompleterPtr loadDone_;
    std::exception_ptr loadError_;

    QString pinHash_;
    bool enabled_ = false;
    bool autoLockAdult_ = true;
    LockoutState lockout_;
    QSet<LockKey> lockedCategories_;
    QSet<qint64> unlockedCategoryIds_;
    std::map<PinPurpose, UtcTime> lastUnlockAt_;
    QHash<qint64, QString> rememberedNames_;
    mutable QHash<QString, bool> adultNames_;

    SerialGate checks_;
    bool watching_ = false;
    std::vector<std::unique_ptr<SettingWatch>> settingWatches_;
    std::vector<std::weak_ptr<detail::ExcludedIdsRun>> excludedRuns_;
};

} // namespace torvel
