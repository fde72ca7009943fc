/*
 * Rules and formats of the backup page as free functions that keep no state: sizes and dates as
 * text, the grid's columns, the export password's check, and the mapping from device or import
 * phase to what the page does. The import part uses the phase functions to tell when it is busy
 * and which block gets the focus.
 */
#include "ui/backup/backup_rules.h"

#include "frame/l10n/l10n.h"
#include "ui/backup/backup_texts.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace torvel {

QString formatBackupSize(const AppLocalizations &l10n, qint64 bytes)
{
    constexpr qint64 kib = 1024;
    constexpr qint64 mib = 1'048'576;
    const qint64 b = std::max<qint64>(bytes, 0);
    // Kilobytes round up, so 1 byte shows as 1 and only an empty or negative size as 0. Just below
    // the limit, 1,048,575 bytes give 1024 kilobytes.
    if (b < mib)
        return backupText(l10n, BackupText::sizeKilobytes, isolateLtr(formatThousands((b + kib - 1) / kib)));
    // The tenth is cut off, not rounded: 1,572,864 bytes give 1.5 and 2,097,151 give 1.9.
    const qint64 tenths = (b * 10 / mib) % 10;
    const QString number = formatThousands(b / mib) + u'.' + QString::number(tenths);
    return backupText(l10n, BackupText::sizeMegabytes, isolateLtr(number));
}

QString formatBackupDateTime(const AppLocalizations &l10n, UtcTime instant, bool use24Hour)
{
    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch(floorMillisSinceEpoch(instant), Qt::UTC).toTimeZone(QTimeZone::systemTimeZone());
    const QString language = l10n.localeName();
    // Date and time are isolated separately so that neither reorders the other in mixed-direction
    // text.
    return isolateFirstStrong(formatLocalDate(local, language, DateStyle::medium)) + u' ' +
           isolateFirstStrong(formatTimeOfDay(local, use24Hour, language));
}

BackupGridLayout backupGridLayout(std::optional<double> availableWidth, int entries)
{
    // Requiring at least one entry also keeps the clamp below valid, as its upper bound must not
    // be under 1.
    if (!availableWidth || !std::isfinite(*availableWidth) || entries <= 0)
        return {};
    const double w = *availableWidth;
    // A column counts as 140 including its gap; the last has no gap, so one spacing is added to
    // the width first. A sum of 450 gives 3 columns, or 2 with two entries, which then share the
    // full width.
    const int columns = std::clamp(int(std::floor((w + kBackupGridSpacing) / 140.0)), 1, entries);
    return {columns, (w - (columns - 1) * kBackupGridSpacing) / columns};
}

// Counts characters beyond the 16-bit range once, where QString's size counts two units.
qsizetype codePointCount(const QString &text)
{
    qsizetype n = 0;
    forEachCodePoint(text, [&n](char32_t) {
        ++n;
        return true;
    });
    return n;
}

ExportPasswordCheck checkExportPassword(const QString &password, const QString &confirmation)
{
    ExportPasswordCheck c;
    const qsizetype length = codePointCount(password);
    // Empty fields raise no complaint, yet ready still demands the full length and an equal
    // confirmation.
    c.passwordShort = !password.isEmpty() && length < kExportPasswordMinimum;
    c.passwordsDiffer = !confirmation.isEmpty() && confirmation != password;
    c.ready = length >= kExportPasswordMinimum && confirmation == password;
    return c;
}

ExportDelivery exportDeliveryFor(FormFactor formFactor)
{
    switch (formFactor) {
    case FormFactor::phone: return ExportDelivery::share;
    case FormFactor::tv: return ExportDelivery::device;
    case FormFactor::desktop: return ExportDelivery::saveDialog;
    }
    return ExportDelivery::saveDialog;
}

bool importPhaseBusy(ImportPhase phase)
{
    return phase == ImportPhase::reading || phase == ImportPhase::inspecting || phase == ImportPhase::restoring;
}

std::optional<ImportFocusBlock> importFocusBlockFor(ImportPhase phase)
{
    switch (phase) {
    case ImportPhase::needsPassword: return ImportFocusBlock::password;
    case ImportPhase::preview: return ImportFocusBlock::mode;
    case ImportPhase::failed: return ImportFocusBlock::notice;
    case ImportPhase::idle:
    case ImportPhase::done: return ImportFocusBlock::actions;
    // Busy phases have no block, so the focus stays where it is.
    case ImportPhase::reading:
    case ImportPhase::inspecting:
    case ImportPhase::restoring: return std::nullopt;
    }
    return std::nullopt;
}

QString importFocusBlockLabel(ImportFocusBlock block)
{
    switch (block) {
    case ImportFocusBlock::actions: return QStringLiteral("backupImportActions");
    case ImportFocusBlock::password: return QStringLiteral("backupImportPassword");
    case ImportFocusBlock::mode: return QStringLiteral("backupImportMode");
    case ImportFocusBlock::notice: return QStringLiteral("backupImportNotice");
    }
    return {};
}

} // namespace torvel
