/*
 * Turns errors into backup failures: codec errors by name, raised exceptions by type, and wire
 * codes through a fixed table. Whatever none of these recognises becomes `storage`, so callers get
 * a kind for every input.
 */
#include "backup/backup_result.h"

#include "backup/restore_plan.h"
#include "backup/restore_runner.h"

namespace torvel {

BackupError backupErrorOf(BackupCodecError error)
{
    // The two enums are joined by their table texts alone, so a codec entry renamed on one side
    // only would silently turn into `storage`.
    const std::optional<BackupError> kind = parseEnum<BackupError>(enumText(error));
    return kind.value_or(BackupError::storage);
}

QString BackupFailure::toString() const
{
    QString out = QStringLiteral("BackupFailure(") + enumText(kind);
    if (message)
        out += QStringLiteral(": ") + *message;
    return out + u')';
}

BackupFailure backupFailureOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const BackupCodecException &e) {
        return BackupFailure{backupErrorOf(e.error()), enumText(e.error())};
    } catch (const RestoreStorageException &e) {
        return BackupFailure{BackupError::storage, e.message()};
    } catch (...) {
        return BackupFailure{BackupError::storage, exceptionTypeName(error)};
    }
}

BackupError backupErrorFromWireCode(const std::optional<QString> &code)
{
    // Comparison is exact and case-sensitive. Kinds without a row, such as `pinRequired` and
    // `noSnapshot`, cannot come out of this table.
    static const std::pair<QStringView, BackupError> table[] = {
        {u"unavailable", BackupError::unavailable}, {u"too_large", BackupError::tooLarge},
        {u"bad_file", BackupError::invalidContent}, {u"wrong_password", BackupError::wrongPasswordOrDamaged},
        {u"too_new", BackupError::tooNew},          {u"password_too_short", BackupError::passwordTooShort},
        {u"expired", BackupError::previewExpired},  {u"busy", BackupError::busy},
    };
    if (code) {
        for (const auto &[wire, kind] : table) {
            if (*code == wire)
                return kind;
        }
    }
    return BackupError::storage;
}

} // namespace torvel
