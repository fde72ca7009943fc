#pragma once
// What every backup operation answers: a value, or a failure of a kind with
// an optional message for logs. Messages name the failing step and the
// error's type only, never a password, key or file content. And the guard
// that keeps one backup operation running at a time in the application: the
// flag is tested and set before the operation's first wait, so a second
// call made while one is pending answers `busy` at once and never runs.

#include "backup/backup_codec_error.h"
#include "frame/enum_table.h"

#include <QCoroTask>
#include <QString>

#include <concepts>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

namespace torvel {

enum class BackupError {
    unavailable,
    busy,
    tooLarge,
    notABackup,
    tooNew,
    needsPassword,
    badHeader,
    wrongPasswordOrDamaged,
    invalidContent,
    passwordTooShort,
    pinRequired,
    noSnapshot,
    storage,
    previewExpired,
};
TORVEL_ENUM_TABLE(BackupError, {unavailable, u"unavailable"}, {busy, u"busy"}, {tooLarge, u"tooLarge"},
                  {notABackup, u"notABackup"}, {tooNew, u"tooNew"}, {needsPassword, u"needsPassword"},
                  {badHeader, u"badHeader"}, {wrongPasswordOrDamaged, u"wrongPasswordOrDamaged"},
                  {invalidContent, u"invalidContent"}, {passwordTooShort, u"passwordTooShort"},
                  {pinRequired, u"pinRequired"}, {noSnapshot, u"noSnapshot"}, {storage, u"storage"},
                  {previewExpired, u"previewExpired"});

// The kind of the same name as the codec's.
BackupError backupErrorOf(BackupCodecError error);

// The kind a LAN request's wire code stands for, by the whole text: several
// kinds share one code, so a kind does not always come back as itself; an
// unknown code, or none, is `storage`.
BackupError backupErrorFromWireCode(const std::optional<QString> &code);

struct BackupFailure {
    BackupError kind = BackupError::storage;
    std::optional<QString> message;
    bool operator==(const BackupFailure &) const = default;
    // "BackupFailure(storage: collect: DatabaseError)"
    QString toString() const;
};

// The failure a raised error stands for: the codec's kind with its name,
// `storage` with a restore's stage text, `storage` with the type's name for
// anything else.
BackupFailure backupFailureOf(const std::exception_ptr &error);

template <typename T>
class BackupResult {
public:
    BackupResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    BackupResult(BackupFailure failure) : v_(std::in_place_index<1>, std::move(failure)) {}
    bool ok() const { return v_.index() == 0; }
    const T &value() const { return std::get<0>(v_); }
    T &value() { return std::get<0>(v_); }
    const BackupFailure &failure() const { return std::get<1>(v_); }
    bool operator==(const BackupResult &) const = default;

private:
    std::variant<T, BackupFailure> v_;
};

class BackupGuard {
public:
    bool busy() const { return busy_; }

    // Runs `body` (a callable returning QCoro::Task<BackupResult<T>>) unless
    // another guarded body is running; a raised error becomes its failure.
    template <typename Body>
    auto run(Body body) -> decltype(body())
    {
        using Result = typename decltype(body())::value_type;
        if (busy_)
            return failedAtOnce<Result>();
        busy_ = true; // before the body's first wait
        return guarded<Result>(std::move(body));
    }

private:
    template <typename Result>
    static QCoro::Task<Result> failedAtOnce()
    {
        co_return Result(BackupFailure{BackupError::busy, std::nullopt});
    }
    template <typename Result, typename Body>
    QCoro::Task<Result> guarded(Body body)
    {
        std::optional<Result> result;
        try {
            auto running = body();
            result.emplace(co_await running);
        } catch (...) {
            result.emplace(backupFailureOf(std::current_exception()));
        }
        busy_ = false;
        co_return std::move(*result);
    }

    bool busy_ = false;
};

} // namespace torvel
