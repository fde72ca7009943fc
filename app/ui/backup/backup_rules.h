#pragma once
// The pure rules of the backup screen: the byte-size and date formats, the
// columns of the count grid, the export password checks, the delivery of a
// finished backup by form factor, the import phases with what each allows,
// and the focus block a television moves to in each phase.

#include "frame/clock.h"
#include "frame/device_profile.h"
#include "frame/l10n/app_localizations.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace torvel {

// Below 1,048,576 bytes the kilobytes rounded up ("1,024 KB"), from there
// the mebibytes with one decimal truncated ("1.0 MB"); the number in a
// left-to-right isolate, the unit in the language.
QString formatBackupSize(const AppLocalizations &l10n, qint64 bytes);

// The instant in local time: the medium date of the language and the time
// of day, each in a first-strong isolate, joined by one space.
QString formatBackupDateTime(const AppLocalizations &l10n, UtcTime instant, bool use24Hour);

// The count grid's layout: with a finite width and entries, as many columns
// of at least 140 (spacing 8 between) as fit, kept between 1 and the number
// of entries, sharing the width; otherwise tiles of 132.
inline constexpr double kBackupGridSpacing = 8;
inline constexpr double kBackupTileWidth = 132;
struct BackupGridLayout {
    int columns = 0; // 0: no columns (unbounded width or no entries)
    double tileWidth = kBackupTileWidth;
    bool operator==(const BackupGridLayout &) const = default;
};
BackupGridLayout backupGridLayout(std::optional<double> availableWidth, int entries);

// The number of Unicode code points of the text.
qsizetype codePointCount(const QString &text);

struct ExportPasswordCheck {
    bool passwordShort = false;   // not empty and under 6 code points
    bool passwordsDiffer = false; // a confirmation that differs
    bool ready = false;           // at least 6 code points, confirmed
    bool operator==(const ExportPasswordCheck &) const = default;
};
inline constexpr int kExportPasswordMinimum = 6;
ExportPasswordCheck checkExportPassword(const QString &password, const QString &confirmation);

enum class ExportDelivery { share, saveDialog, device };
ExportDelivery exportDeliveryFor(FormFactor formFactor);

enum class ImportPhase { idle, reading, inspecting, needsPassword, preview, restoring, done, failed };

// Reading, inspecting and restoring hold the screen: no other action starts.
bool importPhaseBusy(ImportPhase phase);

// The focus block a television moves to when the phase is entered; none for
// the busy phases, which never move the focus.
enum class ImportFocusBlock { actions, password, mode, notice };
std::optional<ImportFocusBlock> importFocusBlockFor(ImportPhase phase);
// "backupImportActions", "backupImportPassword", "backupImportMode",
// "backupImportNotice".
QString importFocusBlockLabel(ImportFocusBlock block);

// From this window width the export and restore cards stand side by side.
inline constexpr double kBackupTwoColumnWidth = 840;

} // namespace torvel
