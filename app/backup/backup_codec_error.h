#pragma once
// The one error of the backup codec and its kinds. Its text names the kind
// only: never a password, key, salt, nonce, ciphertext or PIN hash.

#include "frame/enum_table.h"

#include <QString>

#include <exception>
#include <string>

namespace torvel {

// Declaration order is part of the format's vocabulary: the backup service
// maps each kind to its own kind of the same name.
enum class BackupCodecError {
    notABackup,
    tooNew,
    tooLarge,
    badHeader,
    needsPassword,
    wrongPasswordOrDamaged,
    invalidContent,
    passwordTooShort,
};
TORVEL_ENUM_TABLE(BackupCodecError, {notABackup, u"notABackup"}, {tooNew, u"tooNew"}, {tooLarge, u"tooLarge"},
                  {badHeader, u"badHeader"}, {needsPassword, u"needsPassword"},
                  {wrongPasswordOrDamaged, u"wrongPasswordOrDamaged"}, {invalidContent, u"invalidContent"},
                  {passwordTooShort, u"passwordTooShort"});

class BackupCodecException : public std::exception {
public:
    explicit BackupCodecException(BackupCodecError error) : error_(error), what_(toString().toStdString()) {}
    BackupCodecError error() const { return error_; }
    // "BackupCodecException(tooLarge)"
    QString toString() const { return QStringLiteral("BackupCodecException(") + enumText(error_) + u')'; }
    const char *what() const noexcept override { return what_.c_str(); }

private:
    BackupCodecError error_;
    std::string what_;
};

} // namespace torvel
